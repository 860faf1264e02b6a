// The mouse-pad family: one 26-byte general-data report holds the pad's whole
// setting (lighting only).
#pragma once
#include <atomic>
#include <cstddef>

#include "base/types.h"
#include "core/device/dev.h"

struct PROFILE;

constexpr BYTE PAD_GENERAL_REPORT_ID = 0x30;
constexpr size_t PAD_GENERAL_LEN = 26;       // report bytes after the identifier
constexpr int PAD_MAX_COLORS = 7;

// Request bits of the pad's apply. The pad always writes its whole general
// data; the bits only say what the request was for.
constexpr DWORD PAD_APPLY_LIGHTING = 0x02;  // a lighting change of the pad panel
constexpr DWORD PAD_APPLY_FULL = 0x07;      // Apply and Reset of the main window

class CDrvPad : public CHidDrv {
 public:
  CDrvPad() = default;
  ~CDrvPad() override;

  int FindDev() override;
  int ProbeDev() override { return 1; }
  int LoadDll(HWND wnd) override;
  int UnloadDll() override;
  HidHandle GetHandle() override { return m_hGeneral.load(); }
  void ClearHandle() override;

  // The 26 bytes of the general data.
  int GetGeneral(BYTE* data);
  int SetGeneral(const BYTE* data);

 private:
  std::atomic<HidHandle> m_hGeneral{nullptr};
};

class CDevPad : public CHidDev {
 public:
  CDevPad() = default;

  // The pad block's defaults, with [PAD] LedParam's effect, stored as the
  // lighting panel shows them (PadLedAsShown, core/lighting/padledrules.h);
  // the form without a context takes the program's current configuration.
  void InitProfile(PROFILE* profile) override;
  void InitProfile(PROFILE* profile, const APPLY_CONTEXT& ctx);
  // Apply_PAD_STD when the context's PadFw is PAD_FW_STD, otherwise 0. The
  // request bits are not used.
  int Apply(PROFILE* profile, const APPLY_CONTEXT& ctx) override;
  int Apply_PAD_STD(PROFILE* profile, const APPLY_CONTEXT& ctx);

 private:
  CDrvPad* Drv() const;
};

// Patches the general data with the selected effect of the pad block, as
// the lighting panel shows it (PadEntryAsShown): bytes 2 to 25; bytes 0 and
// 1 are the pad's own and stay as they are.
void BuildPadGeneral(const PROFILE* profile, BYTE* general);
