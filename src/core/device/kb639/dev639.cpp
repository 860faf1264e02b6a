// The 639 keyboard family: finding the key-switch keyboard and switching its
// switch keys in the key matrix.
#include "core/device/kb639/dev639.h"

#include <cstring>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/keys/keyinfo.h"
#include "core/keys/keynames.h"

namespace {

// Vendor-defined usage page and usage of the matrix collection; IsMatrixCollection tells it apart
// from the family's other collections with the same page and usage.
constexpr WORD kVendorPage = 0xFF00;
constexpr WORD kUsage = 1;
// Feature report length of the matrix collection: the identifier byte plus the 504 matrix bytes,
// 505 in all.
constexpr int kMatrixFeatureLength = int(KB639_MATRIX_LEN) + 1;

// Only the feature report length decides; input and output lengths are ignored.
int IsMatrixCollection(int /*usage*/, int /*input*/, int /*output*/, int feature) {
  return feature == kMatrixFeatureLength;
}

// Little-endian: bytes 01 00 30 04 read as 0x04300001, and WriteWord stores that value back as the
// same four bytes.
DWORD ReadWord(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }
void WriteWord(BYTE* p, DWORD w) {
  p[0] = BYTE(w);
  p[1] = BYTE(w >> 8);
  p[2] = BYTE(w >> 16);
  p[3] = BYTE(w >> 24);
}

}  // namespace

// For code 0x04 this gives 0x04300001, stored as 01 00 30 04; the on word carries the virtual-key
// code itself.
DWORD Kb639SwitchOnWord(BYTE code) { return DWORD(code) << 24 | 0x30u << 16 | 0x01u; }
// The off word carries the HID usage in bits 16-23, so a virtual key with usage 0 gives an
// all-zero word.
DWORD Kb639SwitchOffWord(BYTE code) { return DWORD(VkToHidUsage(code)) << 16; }

bool SetKb639SwitchKeys(BYTE* matrix, int mode, const BYTE vk[3], const BYTE index[3]) {
  bool changed = false;
  for (int i = 0; i < 3; ++i) {
    const BYTE code = vk[i];
    if (code == 0) continue;
    // Checked before the pointer is formed: 126 words of 4 bytes fill the 504-byte matrix, so
    // index 125 starts at byte 500.
    if (index[i] >= KB639_MATRIX_WORDS) {
      g_pfnLog("UpdateMatrix: matrix index %d of switch key %d outside 0-%d, skipped", index[i], i,
               KB639_MATRIX_WORDS - 1);
      continue;
    }
    const DWORD word = mode == 1 ? Kb639SwitchOnWord(code) : Kb639SwitchOffWord(code);
    BYTE* at = matrix + 4 * index[i];
    // Only differing words are written, so `changed` stays false when the matrix already holds
    // every word and UpdateMatrix can skip the send.
    if (ReadWord(at) != word) {
      WriteWord(at, word);
      changed = true;
    }
  }
  return changed;
}

CDrv639::~CDrv639() { ClearHandle(); }

void CDrv639::ClearHandle() {
  g_pfnLog("CDrv639::ClearHandle");
  // exchange leaves each slot null before its handle is closed, so GetHandle reports none and a
  // second ClearHandle (the destructor after FindDev) finds nothing left to close.
  for (std::atomic<HidHandle>* slot : {&m_hMatrix, &m_hLed, &m_hColor, &m_hMacro}) {
    HidHandle h = slot->exchange(nullptr);
    CloseCollection(h);
  }
}

int CDrv639::ProbeDev() {
  const std::u16string filter = FromUtf8(IdFilter8(true));
  return CollectionExists(kVendorPage, kUsage, filter.c_str(), IsMatrixCollection) ? 1 : 0;
}

int CDrv639::FindDev() {
  ClearHandle();
  const std::string filter8 = IdFilter8(true);
  const std::u16string filter = FromUtf8(filter8);
  g_pfnLog("FindDev: looking for %s", filter8.c_str());
  m_hMatrix = OpenCollection(kVendorPage, kUsage, filter.c_str(), IsMatrixCollection, m_config.debugLevel, 0);
  g_pfnLog("m_hMatrix=0x%zx, m_hLed=0x%zx, m_hColor=0x%zx, m_hMacro=0x%zx",
           reinterpret_cast<size_t>(m_hMatrix.load()), reinterpret_cast<size_t>(m_hLed.load()),
           reinterpret_cast<size_t>(m_hColor.load()), reinterpret_cast<size_t>(m_hMacro.load()));
  // The other three slots are never opened here, so success depends on the matrix collection
  // alone.
  if (m_hMatrix.load()) return 1;
  ClearHandle();
  return 0;
}

int CDrv639::GetMatrix(BYTE* matrix) {
  return GetReport(m_hMatrix.load(), KB639_MATRIX_REPORT_ID, matrix, KB639_MATRIX_LEN);
}

int CDrv639::SetMatrix(const BYTE* matrix) {
  return SendReport(m_hMatrix.load(), KB639_MATRIX_REPORT_ID, matrix, KB639_MATRIX_LEN);
}

CDrv639* CDev639::Drv() const { return dynamic_cast<CDrv639*>(m_pDrv); }

DWORD CDev639::keyinfo_to_hardware_code(const KeyInfo* key) {
  // 0xFFFFFFFF means no code: no record, a function other than a plain key, virtual key 0, or a
  // key without HID usage.
  if (!key || FuncType(key->dwFuncCode) != FUN_TYPE_KEY || key->byVk == 0) return 0xFFFFFFFF;
  const BYTE usage = VkToHidUsage(key->byVk);
  return usage ? DWORD(usage) << 16 : 0xFFFFFFFF;
}

int CDev639::UpdateMatrix(int mode, const APPLY_CONTEXT& ctx) {
  CDrv639* drv = Drv();
  BYTE matrix[KB639_MATRIX_LEN] = {};
  // The matrix is read back first, so every word other than the switch keys' is sent back as the
  // keyboard holds it.
  if (!drv || !drv->GetMatrix(matrix)) {
    g_pfnLog("UpdateMatrix GetCommand Err.");
    return 0;
  }
  // Nothing changed: success without writing to the keyboard.
  if (!SetKb639SwitchKeys(matrix, mode, ctx.Ms().KeySwVk, ctx.Ms().KeySwVkMatrix)) return 1;
  g_pfnLog("UpdateMatrix SendCommand.");
  SleepMs(15);
  if (!drv->SetMatrix(matrix)) {
    g_pfnLog("UpdateMatrix SendCommand Err.");
    return 0;
  }
  return 1;
}
