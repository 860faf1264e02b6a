// The 639 keyboard controller family. It serves only as the key-switch
// keyboard: the program reads its key matrix and turns the switch keys on and
// off; nothing else is written to it.
#pragma once
#include <atomic>
#include <cstddef>

#include "base/types.h"
#include "core/device/dev.h"

constexpr BYTE KB639_MATRIX_REPORT_ID = 9;
constexpr size_t KB639_MATRIX_LEN = 504;     // matrix report bytes after the identifier
constexpr int KB639_MATRIX_WORDS = 126;      // little-endian words, one per matrix index

class CDrv639 : public CHidDrv {
 public:
  CDrv639() = default;
  ~CDrv639() override;

  int FindDev() override;
  int ProbeDev() override;
  HidHandle GetHandle() override { return m_hMatrix.load(); }
  void ClearHandle() override;

  // The 504-byte key matrix.
  int GetMatrix(BYTE* matrix);
  int SetMatrix(const BYTE* matrix);

 private:
  std::atomic<HidHandle> m_hMatrix{nullptr};
  // The family's other collections; never opened.
  std::atomic<HidHandle> m_hLed{nullptr};
  std::atomic<HidHandle> m_hColor{nullptr};
  std::atomic<HidHandle> m_hMacro{nullptr};
};

class CDev639 : public CHidDev {
 public:
  CDev639() = default;

  int GetKeyCount() override { return 126; }
  int GetKeypadEnterIndex() override { return 124; }
  void InitProfile(PROFILE* profile) override {}
  // A plain key as its matrix word (usage << 16); none for anything else.
  DWORD keyinfo_to_hardware_code(const KeyInfo* key) override;
  int StMacro_To_HdMacro(const ST_MACRO* macro, BYTE* dest) override { return 0; }
  int Apply(PROFILE* profile, const APPLY_CONTEXT& ctx) override { return 0; }
  // Switch keys on (mode 1) or off.
  int UpdateMatrix(int mode, const APPLY_CONTEXT& ctx) override;

 private:
  CDrv639* Drv() const;
};

// Matrix words of a switch key: switched on, the bytes 01 00 30 code; off,
// the key's HID usage in the third byte.
DWORD Kb639SwitchOnWord(BYTE code);
DWORD Kb639SwitchOffWord(BYTE code);
// Switches the switch keys on (mode 1) or off in a key matrix read from the
// keyboard (KB639_MATRIX_LEN bytes): key i has the virtual-key code vk[i] (0:
// none) and the matrix word index[i]; an index outside the matrix is logged
// and skipped. True when a word changed.
bool SetKb639SwitchKeys(BYTE* matrix, int mode, const BYTE vk[3], const BYTE index[3]);
