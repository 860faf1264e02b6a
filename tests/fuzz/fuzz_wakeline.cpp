// Feeds arbitrary bytes to the readers of the single-instance wake-up: the
// request line the running instance takes from its socket, and the answer
// the second start reads back. A request that reads is written again the way
// the second start writes it and must read the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/strutil.h"
#include "platform/instance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)instance::ParseWakeAnswer(text);
  instance::WakeRequest r;
  if (!instance::ParseWakeRequest(text, &r)) return 0;
  const std::string line = StrFormat("POST %u %llu %lld %s\n", r.msg, (unsigned long long)r.wParam,
                                     (long long)r.lParam, ToUtf8(r.title).c_str());
  instance::WakeRequest again;
  // The title goes through a C string there, so it ends at a 0 character.
  const std::u16string title = r.title.substr(0, r.title.find(u'\0'));
  if (!instance::ParseWakeRequest(line, &again)) abort();
  if (again.msg != r.msg || again.wParam != r.wParam || again.lParam != r.lParam) abort();
  // Blanks at the end of a title do not survive the trimming of the line.
  std::u16string trimmed = title;
  while (!trimmed.empty() && (trimmed.back() == u' ' || (trimmed.back() >= u'\t' && trimmed.back() <= u'\r')))
    trimmed.pop_back();
  if (again.title != trimmed) abort();
  return 0;
}
