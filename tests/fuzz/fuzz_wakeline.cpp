// Feeds arbitrary bytes to the readers of the single-instance wake-up: the
// request line the running instance takes from its socket, and the answer
// the second start reads back. A request that reads is written again the way
// the second start writes it (instance::FormatWakeRequest) and must read the
// same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/instance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)instance::ParseWakeAnswer(text);
  instance::WakeRequest r;
  if (!instance::ParseWakeRequest(text, &r)) return 0;
  if (!r.token.empty() && !instance::IsTokenSafe(r.token)) abort();
  const std::string line = instance::FormatWakeRequest(r);
  if (line.empty() || line.back() != '\n') abort();
  instance::WakeRequest again;
  if (!instance::ParseWakeRequest(line, &again)) abort();
  if (again.msg != r.msg || again.wParam != r.wParam || again.lParam != r.lParam || again.token != r.token) abort();
  // Blanks at the end of a title do not survive the trimming of the line.
  std::u16string trimmed = r.title;
  while (!trimmed.empty() && (trimmed.back() == u' ' || (trimmed.back() >= u'\t' && trimmed.back() <= u'\r')))
    trimmed.pop_back();
  if (again.title != trimmed) abort();
  return 0;
}
