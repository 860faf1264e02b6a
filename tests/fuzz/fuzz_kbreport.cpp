// Builds the keyboard's and the pad's reports from arbitrary configuration
// values, keyboard and pad blocks (as a damaged pro.dct or import gives them)
// and macro records. Every report must be built inside its buffer; the
// sanitizers catch any write outside one.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/app/gvar.h"
#include "core/app/log.h"
#include "quietlog.h"
#include "core/device/kb475/dev475.h"
#include "core/device/pad/devpad.h"
#include "core/keys/defkeys.h"
#include "core/keys/keynames.h"
#include "core/store/macro.h"
#include "core/store/profile.h"
#include "platform/msgbox.h"

namespace {


class SilentBox : public IMessageBox {
 public:
  int Show(HWND, const std::string&, const std::string&, UINT) override { return IDOK; }
};

// Reads the input front to back; past its end every value is 0.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
  int Short() { return int16_t(uint16_t(Byte()) | uint16_t(Byte()) << 8); }
  void Copy(void* dest, size_t n) {
    const size_t take = m_pos < m_size ? std::min(n, m_size - m_pos) : 0;
    std::memset(dest, 0, n);
    std::memcpy(dest, m_data + m_pos, take);
    m_pos += take;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

constexpr int kMacros = 12;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static SilentBox box;
  static bool once = [] {
    fuzzsupport::QuietLog();
    SetDebugSink(fuzzsupport::QuietLine);
    g_nDebugLevel = 1;  // the dumps run too
    SetMessageBoxImpl(&box);
    InitMacroList();
    return true;
  }();
  (void)once;
  Reader in(data, size);

  // The configuration: every value the encoders take from it.
  ST_KB_VAR& kb = gVar.Kb;
  kb.LedModeSelectOffset = in.Byte();
  kb.EffectOffset = in.Byte();
  kb.EffectNum = in.Byte();
  kb.EffectBase = in.Byte();
  kb.StartGp = in.Byte();
  kb.GaoshouAddr = in.Byte();
  kb.GaoshouGroupNum = in.Byte() % (KB_GAOSHOU_GROUPS + 1);  // the reader cuts it to 10
  for (BYTE& b : kb.RGBIndex) b = in.Byte();
  kb.KeyNum = in.Short();
  kb.clrGaoshou = RGB(in.Byte(), in.Byte(), in.Byte());
  in.Copy(kb.LEDParam, sizeof kb.LEDParam);
  for (int& d : kb.DefLed) d = in.Short();
  for (int g = 0; g < KB_GAOSHOU_GROUPS; ++g)
    for (int k = 0; k < 8; ++k) kb.GaoshouKey[g][in.Byte() % KB_GAOSHOU_KEYS] = in.Byte();
  for (BYTE& b : gVar.Ms.KeySwVk) b = in.Byte();
  g_nMacroMaxBytes = in.Short();
  for (int& p : gVar.Pad.LedParam) p = in.Short();

  // Default keys: plain keys whose matrix indexes the input may move.
  std::memset(g_defKEY, 0, sizeof g_defKEY);
  for (int i = 0; i < KB_KEY_SLOTS; ++i) {
    KeyInfo& k = g_defKEY[i];
    k.dwFuncCode = MakeFuncCode(FUN_TYPE_KEY, FUN_KEY_VALUE);
    k.byVk = HidUsageToVk(DWORD(4 + i % 100));
    k.dwMatrixInx = int8_t(in.Byte());
    k.dwLedInx = i;
    k.nFnInx = -1;
  }
  in.Copy(g_defGestKEY, sizeof g_defGestKEY);

  // Macros the keys may play, numbered 1 to 12.
  FreeMacroList();
  InitMacroList();
  for (int i = 0; i < kMacros; ++i) {
    ST_MACRO m{};
    in.Copy(&m, 64 + 8 * (i % 4));
    for (int e = 0; e < 16; ++e) m.Events[e] = MakeMacroEvent(WORD(in.Byte()), in.Byte() & 1, DWORD(in.Short()) & 0xFFFF);
    m.dwMagic = MACRO_MAGIC;
    m.dwId = DWORD(i + 1);
    TerminateMacroRecord(&m);
    AddMacro(&m);
  }

  static PROFILE profile;
  std::memset(&profile, 0, sizeof profile);
  profile.dwMagic = PROFILE_MAGIC;
  profile.dwId = 1;
  in.Copy(&profile.Kb, sizeof profile.Kb);
  in.Copy(&profile.Pad, sizeof profile.Pad);
  for (KeyInfo& k : profile.Kb.Keys)
    if (FuncType(k) == FUN_TYPE_MACRO) k.dwMacroId = 1 + k.dwMacroId % (kMacros + 1);

  CDev475 dev;
  static DWORD matrix[KB_MATRIX_WORDS];
  static BYTE macros[KB_MACRO_AREA];
  int count = 0;
  dev.FillMatrix(&profile.Kb, matrix, macros, &count);
  if (count < 0 || count > KB_MATRIX_KEYS + KB_GESTURE_KEYS) abort();
  SwapMatrixBytes(matrix, KB_MATRIX_WORDS);

  BYTE ledCfg[KB_LED_CFG_LEN];
  dev.BuildLedConfig(&profile.Kb, ledCfg);
  if (ledCfg[62] != 0x5A || ledCfg[63] != 0xA5) abort();
  BYTE table[KB_RGB_TAB_LEN];
  dev.BuildRgbTab(&profile.Kb, table);
  BYTE packet[KB_LED_PACKET];
  dev.BuildLedPacket(&profile, profile.Kb.Led.nCurGameGroup, packet);
  dev.BuildLedPacket(&profile, int(profile.Kb.Led.nSelected), packet);

  BYTE general[PAD_GENERAL_LEN] = {0x12, 0x34};
  BuildPadGeneral(&profile, general);
  if (general[0] != 0x12 || general[1] != 0x34 || general[4] > 0x80) abort();

  // A new profile's defaults from this configuration.
  dev.InitProfile(&profile);
  CDevPad pad;
  pad.InitProfile(&profile);
  if (profile.Pad.Led.nSelected > 10) abort();
  return 0;
}
