// The mouse-pad family: finding the pad, the pad block's defaults and the
// apply that patches the general data with the selected lighting effect.
#include "core/device/pad/devpad.h"

#include <cerrno>
#include <cstring>

#include "base/strutil.h"
#include "core/app/fwcodes.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/lighting/padledrules.h"
#include "core/store/profile.h"
#include "platform/msghub.h"

namespace {

constexpr WORD kVendorPage = 0xFF00;
constexpr WORD kUsage = 1;
// The feature report carries the identifier byte too: 26 + 1 = 27.
constexpr int kGeneralFeatureLength = int(PAD_GENERAL_LEN) + 1;

// The collection is chosen by feature length alone; usage, input and output sizes are ignored.
int IsGeneralCollection(int /*usage*/, int /*input*/, int /*output*/, int feature) {
  return feature == kGeneralFeatureLength;
}

// InitProfile copies this whole palette into every entry.
constexpr COLORREF kDefaultColors[PAD_LED_ENTRY_COLORS] = {0x0000FF, 0xFF0000, 0x00FF00, 0xFF0080,
                                                           0x03C6FA, 0x6A03FA, 0xFFFFFF};

// The result goes into the high nibble of byte 3. Only exactly 32, 80 and 112 map to 1 to 3. Any
// other value, including the default 256, gives 4.
BYTE BrightnessCode(DWORD value) {
  switch (value) {
    case 32: return 1;
    case 80: return 2;
    case 112: return 3;
    default: return 4;
  }
}

}  // namespace

CDrvPad::~CDrvPad() { ClearHandle(); }

int CDrvPad::LoadDll(HWND wnd) {
  CHidDrv::LoadDll(wnd);
  return 1;
}

int CDrvPad::UnloadDll() {
  CHidDrv::UnloadDll();
  return 1;
}

void CDrvPad::ClearHandle() {
  g_pfnLog("CDrvPad::ClearHandle");
  // The exchange takes the handle and leaves null in one step, so two callers cannot both close
  // the same handle.
  HidHandle h = m_hGeneral.exchange(nullptr);
  CloseCollection(h);
}

int CDrvPad::GetGeneral(BYTE* data) {
  return GetReport(m_hGeneral.load(), PAD_GENERAL_REPORT_ID, data, PAD_GENERAL_LEN, "GetCommand err=%d");
}

int CDrvPad::SetGeneral(const BYTE* data) {
  return SendReport(m_hGeneral.load(), PAD_GENERAL_REPORT_ID, data, PAD_GENERAL_LEN, "SendCommand err=%d");
}

int CDrvPad::FindDev() {
  ClearHandle();
  const std::string filter8 = IdFilter8(false);
  const std::u16string filter = FromUtf8(filter8);
  g_pfnLog("CDrvPad  FindDev: looking for %s", filter8.c_str());
  // The filter is converted from UTF-8 because OpenCollection takes a UTF-16 string.
  m_hGeneral = OpenCollection(kVendorPage, kUsage, filter.c_str(), IsGeneralCollection, m_config.debugLevel, 0);
  g_pfnLog("m_hGeneral=0x%zx", reinterpret_cast<size_t>(m_hGeneral.load()));
  if (!m_hGeneral.load()) {
    ClearHandle();
    return 0;
  }
  BYTE general[PAD_GENERAL_LEN] = {};
  // A handle is kept only if a general-data read succeeds; otherwise FindDev returns 0 with no
  // handle.
  if (!GetGeneral(general)) {
    g_pfnLog("FindDev: Get general data error, err=0x%x", errno);
    ClearHandle();
    return 0;
  }
  return 1;
}

CDrvPad* CDevPad::Drv() const { return dynamic_cast<CDrvPad*>(m_pDrv); }

void CDevPad::InitProfile(PROFILE* profile) { InitProfile(profile, CurrentApplyContext()); }

void CDevPad::InitProfile(PROFILE* profile, const APPLY_CONTEXT& ctx) {
  if (!profile) return;
  PadLedBlock& led = profile->Pad.Led;
  // Zeroing the block first leaves nSelected at 0 and every field not set below at zero.
  std::memset(&led, 0, sizeof led);
  for (PAD_LED_ENTRY& e : led.Entry) {
    e.nSpeed = 2;
    e.nBright = 256;
    e.nDirection = 5;
    e.nOption = 0;
    std::memcpy(e.clr, kDefaultColors, sizeof kDefaultColors);
    // Only bits 0 to 6 are read by BuildPadGeneral, so this enables all seven colours.
    e.dwColorMask = 0xFFFF;
  }
  const int* p = ctx.Pad().LedParam;
  // LedParam is used only when one of its first four values is nonzero. An all-zero LedParam keeps
  // the defaults with entry 0 selected.
  if (p[0] || p[1] || p[2] || p[3]) {
    if (p[0] < 0 || p[0] >= PAD_LED_EFFECTS) {
      g_pfnLog("InitProfile: pad LedParam entry %d outside 0-%d, ignored", p[0], PAD_LED_EFFECTS - 1);
    } else {
      led.nSelected = DWORD(p[0]);
      PAD_LED_ENTRY& e = led.Entry[p[0]];
      e.nSpeed = DWORD(p[1]);
      e.nBright = DWORD(p[2]);
      e.nDirection = DWORD(p[3]);
      e.nOption = DWORD(p[4]);
    }
  }
  // Stored as the lighting panel shows it: a level or direction from
  // LedParam that the panel cannot show is stored as the panel shows it.
  PadLedAsShown(&led);
}

void BuildPadGeneral(const PROFILE* profile, BYTE* general) {
  if (!profile || !general) return;
  const PadLedBlock& led = profile->Pad.Led;
  DWORD selected = led.nSelected;
  if (selected >= DWORD(PAD_LED_EFFECTS)) {
    g_pfnLog("Apply_PAD_STD: selected entry %u outside 0-%d, entry 0 taken", selected, PAD_LED_EFFECTS - 1);
    selected = 0;
  }
  // The pad gets what the lighting panel shows of the entry.
  const PAD_LED_ENTRY e = PadEntryAsShown(led.Entry[selected]);
  // Entry n is sent as mode n + 1, so entry 0 gives 1 and entry 3 gives 4. Entry 10 is the
  // exception and sends 0.
  const BYTE mode = selected == 10 ? 0 : BYTE(selected + 1);
  general[2] = mode;
  // Only the speed's low four bits are kept. Example: brightness 80 and speed 2 give 0x22.
  general[3] = BYTE(BrightnessCode(e.nBright) << 4 | (e.nSpeed & 0x0F));
  // Bytes 4 to 25 are cleared so that colour slots from the previous setting do not survive.
  std::memset(general + 4, 0, PAD_GENERAL_LEN - 4);
  int colours = 0;
  for (int i = 0; i < PAD_LED_ENTRY_COLORS; ++i) {
    if (!(e.dwColorMask & (1u << i))) continue;
    // Enabled colours are packed back to back from byte 5 as red, green and blue, skipping
    // disabled ones. Mask 0b101 puts colour 0 at bytes 5 to 7 and colour 2 at bytes 8 to 10. Seven
    // colours end exactly at byte 25.
    BYTE* at = general + 5 + 3 * colours;
    at[0] = GetRValue(e.clr[i]);
    at[1] = GetGValue(e.clr[i]);
    at[2] = GetBValue(e.clr[i]);
    ++colours;
  }
  // Byte 4 means different things by mode. Mode 4 stores the colour count; modes 1 and 3 store
  // 0x80 only when the direction is 6.
  if (mode == 4) general[4] = BYTE(colours);
  else if (mode == 1 || mode == 3) general[4] = e.nDirection == 6 ? 0x80 : 0;
  else general[4] = 0;
}

int CDevPad::Apply(PROFILE* profile, const APPLY_CONTEXT& ctx) {
  if (ctx.padFw != PAD_FW_STD) return 0;
  return Apply_PAD_STD(profile, ctx);
}

int CDevPad::Apply_PAD_STD(PROFILE* profile, const APPLY_CONTEXT& ctx) {
  const HWND wnd = ctx.wnd;
  const UINT msg = ctx.msg;
  g_pfnLog("Apply_PAD_STD");
  const bool goOn = ctx.goWithNoDev;
  CDrvPad* drv = Drv();
  // A profile with id 0 is never applied.
  if (!drv || !profile || profile->dwId == 0) return 0;
  const bool hasWnd = wnd && msghub::IsWindow(wnd);
  if (!hasWnd) g_pfnLog("hWnd=0");
  auto progress = [&](int percent) {
    if (hasWnd) PostMessage(wnd, msg, WPARAM(percent), 0);
  };
  progress(20);

  BYTE general[PAD_GENERAL_LEN] = {};
  bool write = true;
  // The pad's current data is read first so that BuildPadGeneral keeps its bytes 0 and 1.
  if (!drv->GetGeneral(general)) {
    g_pfnLog("Get general data error, err=0x%x", errno);
    if (!goOn) return 0;
    // Bytes 0 and 1 are the pad's own: a connected pad whose data could not
    // be read is left as it is rather than given zeros there.
    if (drv->GetHandle()) {
      g_pfnLog("General data not read from the connected pad: not written");
      write = false;
    }
    std::memset(general, 0, sizeof general);
  }
  HexDump(general, sizeof general, 0, "General(Load): ");

  BuildPadGeneral(profile, general);
  g_pfnLog("General(Save):-------------");
  HexDump(general, sizeof general, 0, nullptr);
  SleepMs(20);

  // Cancellation is checked after building and before writing. A cancelled request leaves the pad
  // unwritten and returns 0.
  if (ctx.Cancelled()) return 0;
  if (write && !drv->SetGeneral(general)) {
    g_pfnLog("Set general data error, err=0x%x", errno);
    // With goWithNoDev a failed write still returns 1 and reports progress.
    if (!goOn) return 0;
  }
  progress(80);
  if (hasWnd) {
    progress(100);
    SleepMs(500);
  }
  return 1;
}
