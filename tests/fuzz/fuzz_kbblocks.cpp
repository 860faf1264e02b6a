// Feeds arbitrary bytes to the readers of the blocks the keyboards send
// back: the 475 keyboard's configuration block (the data report that answers
// its read command) and key matrix, and the 639 keyboard's key matrix, each
// then changed the way the program changes it before writing it back. The
// blocks live in heap buffers of their exact size, so the sanitizers catch
// any access outside one; no word but the switch keys' may change.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/app/gvar.h"
#include "core/app/log.h"
#include "quietlog.h"
#include "core/device/kb475/dev475.h"
#include "core/device/kb639/dev639.h"
#include "core/store/profile.h"

namespace {


// The input from `offset` on, cut or zero-filled to `n` bytes.
std::vector<BYTE> Block(const uint8_t* data, size_t size, size_t offset, size_t n) {
  std::vector<BYTE> b(n, 0);
  if (offset < size) std::memcpy(b.data(), data + offset, std::min(n, size - offset));
  return b;
}

// The 4-byte words that differ between two blocks, a flag per word.
std::vector<bool> ChangedWords(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
  std::vector<bool> changed(a.size() / 4);
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) changed[i / 4] = true;
  return changed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::QuietLog();
  // Switch keys, their matrix words and the mode first; the block follows.
  const std::vector<BYTE> head = Block(data, size, 0, 7);
  const BYTE* vk = head.data();
  const BYTE* index = head.data() + 3;
  const int mode = head[6] & 1 ? 1 : 0;
  auto allowed = [&](size_t word) {
    for (int i = 0; i < 3; ++i)
      if (vk[i] != 0 && index[i] == word) return true;
    return false;
  };

  // 475: the configuration block out of the answering report, and the
  // lighting configuration the apply builds into it.
  std::vector<BYTE> payload = Block(data, size, 7, KB475_DATA_PAYLOAD);
  std::vector<BYTE> cfg(KB_CFG_BLOCK_LEN);
  if (Kb475ConfigFromReport(payload.data(), cfg.data())) {
    if (payload[0] != 0x83 || std::memcmp(cfg.data(), payload.data() + KB475_DATA_HEADER, cfg.size()) != 0) abort();
    static PROFILE profile;
    CDev475 dev;
    dev.InitProfile(&profile);
    cfg[13] = 0;
    cfg[14] = 0;
    dev.BuildLedConfig(&profile.Kb, cfg.data() + KB_LED_CFG_OFFSET);
  } else if (payload[0] == 0x83) {
    abort();
  }

  // 475: the key matrix.
  std::vector<BYTE> raw = Block(data, size, 7, KB475_DATA_MAX);
  const std::vector<BYTE> raw0 = raw;
  const bool changed475 = SetKb475SwitchKeys(raw.data(), mode, vk, index);
  const std::vector<bool> words475 = ChangedWords(raw0, raw);
  bool any = false;
  for (size_t w = 0; w < words475.size(); ++w) {
    if (words475[w] && !allowed(w)) abort();
    any = any || words475[w];
  }
  if (any && !changed475) abort();

  // 639: the key matrix.
  std::vector<BYTE> matrix = Block(data, size, 7, KB639_MATRIX_LEN);
  const std::vector<BYTE> matrix0 = matrix;
  const bool changed639 = SetKb639SwitchKeys(matrix.data(), mode, vk, index);
  const std::vector<bool> words639 = ChangedWords(matrix0, matrix);
  any = false;
  for (size_t w = 0; w < words639.size(); ++w) {
    if (words639[w] && !allowed(w)) abort();
    any = any || words639[w];
  }
  if (any && !changed639) abort();
  return 0;
}
