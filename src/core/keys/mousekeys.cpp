/*
 * Builds the mouse key popup menu and turns picked menu values into key records. GetMsMenuInputs
 * gathers the configuration switches, the default-key tests and the current sensor's DPI list into
 * MsMenuInputs. BuildMsKeyMenu then lays out rows through CMenuBuilder, where a row's parent is
 * MS_MENU_TOP or the index of its head row, and the row count is capped. GetMsPickStep tells the
 * panel which dialog a picked value needs first. The Pack functions turn the value, or the
 * dialog's result, into a zeroed KeyInfo; MsRefusalText gives the message for a refused pick.
 */
#include "core/keys/mousekeys.h"

#include <algorithm>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/config/sensor.h"
#include "core/keys/mouserules.h"
#include "core/store/profile.h"
#include "core/text/texttable.h"

namespace {

// A submenu entry: its menu value and the text key looked up through GetUiTextByKey.
struct MenuEntry {
  DWORD value;
  const char* textKey;
};

// The top-level entries in menu order, each with the test that offers it.
enum class Offer { Always, Gun, Rgb, RgbSw, CustomKey, KeySnipe };
struct TopEntry {
  DWORD value;
  const char* textKey;
  Offer offer;
};

// An entry whose Offer test fails is skipped, so later entries move up rather than leaving a gap.
constexpr TopEntry kTopBeforeEx[] = {
    {0x01000011, "tc_click", Offer::Always},      {0x01000013, "tc_menu", Offer::Always},
    {0x01000012, "tc_middle", Offer::Always},     {0x01000014, "tc_forward", Offer::Always},
    {0x01000015, "tc_back", Offer::Always},       {0x01000018, "tc_scrollup", Offer::Always},
    {0x01000019, "tc_scrolldown", Offer::Always}, {0x01000017, "tc_three", Offer::Always},
    {MS_MENU_GUN, "tc_chiji1", Offer::Gun},       {MS_MENU_GAME_KEY, "tc_chiji3", Offer::Gun},
    {MS_MENU_FIRE, "tc_fire", Offer::Always},     {MS_MENU_COMBO, "tc_combokey", Offer::Always},
    {0x080000A7, "tc_rgb", Offer::Rgb},           {0x080000AE, "tc_rgbsw", Offer::RgbSw},
    {MS_MENU_MACRO, "tc_mac_def", Offer::Always}, {MS_MENU_CUSTOM_KEY, "tc_customkey", Offer::CustomKey},
    {0x080000A2, "tc_key_off", Offer::Always},    {MS_MENU_KEY_SNIPE, "tc_keysnipe", Offer::KeySnipe},
};

constexpr MenuEntry kMedia[] = {
    {0x04000021, "tc_kbmedia_msel"}, {0x04000022, "tc_PL"},           {0x04000025, "tc_next_media"},
    {0x04000024, "tc_pre_media"},    {0x04000023, "tc_stop"},         {0x04000028, "tc_mute"},
    {0x04000026, "tc_vol_up"},       {0x04000027, "tc_vol_dw"},       {0x03000030, "tc_kbmedia_mail"},
    {0x03000031, "tc_kbmedia_cal"},  {0x03000032, "tc_kbmedia_explore"}, {0x03000034, "tc_kbmedia_main"},
};

constexpr MenuEntry kDpi[] = {
    {0x080000A8, "tc_dpiadd"},
    {0x080000A9, "tc_dpisub"},
    {0x080000AA, "tc_dpiloop"},
};

bool Offered(Offer o, const MsMenuInputs& in) {
  switch (o) {
    case Offer::Always: return true;
    case Offer::Gun: return in.gunEntries;
    case Offer::Rgb: return in.rgbEntry;
    case Offer::RgbSw: return in.rgbSwEntry;
    // The custom key also needs a non-empty tc_customkey text, so a language lacking that text
    // hides the entry.
    case Offer::CustomKey: return in.customKeyEntry && !GetUiTextByKey("tc_customkey").empty();
    case Offer::KeySnipe: return in.keySnipeEntry;
  }
  // Reached only for a value outside the enumerators.
  return false;
}

class CMenuBuilder {
 public:
  // Writes into the caller's vector by reference; that vector must outlive the builder.
  explicit CMenuBuilder(std::vector<MsMenuRow>& rows) : m_rows(rows) {}
  // Index of the new row, -1 when the menu is full.
  int Add(int parent, DWORD value, std::u16string text) {
    // Once the cap is reached the row is dropped; callers test -1 on head rows so a dropped head
    // also drops its submenu.
    if (static_cast<int>(m_rows.size()) >= MS_MENU_ROWS_MAX) return -1;
    // Texts longer than 39 UTF-16 units are cut to 39.
    if (text.size() > 39) text.resize(39);
    m_rows.push_back({parent, value, std::move(text)});
    return static_cast<int>(m_rows.size()) - 1;
  }
  bool Full() const { return static_cast<int>(m_rows.size()) >= MS_MENU_ROWS_MAX; }

 private:
  std::vector<MsMenuRow>& m_rows;
};

// The level indexes the sniper submenu lists, as many as the bytes hold.
std::vector<BYTE> SnipLevels(const MsMenuInputs& in) {
  // Byte 1 holds the count and the level indexes start at byte 2; the cap keeps a large count byte
  // inside the array, e.g. a count of 30 yields 26 levels.
  const int count = std::min<int>(in.snipMenu[1], MS_SNIP_MENU_BYTES - 2);
  return std::vector<BYTE>(in.snipMenu + 2, in.snipMenu + 2 + count);
}

}  // namespace

MsMenuInputs GetMsMenuInputs(const PROFILE* current) {
  MsMenuInputs in;
  in.gunEntries = IsGunModeActive(current) && gVar.Ms.ShowPUBGMenu != 0;
  in.rgbEntry = IsInDefaultMouseKeys(FUN_TYPE_SPECIAL, FUN_RGB);
  in.rgbSwEntry = IsInDefaultMouseKeys(FUN_TYPE_SPECIAL, FUN_RGB_SWITCH) || gVar.Ms.RgbSW != 0;
  in.customKeyEntry = gVar.Ms.SpecialAdParam != 0;
  in.keySnipeEntry = gVar.Ms.ShowKeySnip != 0;
  // Without a profile exEntries stays false.
  if (current) {
    const int mode = GetMouseMode(current);
    // ShowEx holds one byte per mouse mode: for mode 1 bits 8..15 are tested, so ShowEx 0x0100
    // enables the extra keys in mode 1 only.
    in.exEntries = ((static_cast<DWORD>(gVar.Ms.ShowEx) >> (8 * mode)) & 0xFF) != 0;
  }
  std::copy(std::begin(gVar.Ms.SnipMenu), std::end(gVar.Ms.SnipMenu), in.snipMenu);
  const ST_SENSOR_CFG* cfg = pSensorCfg;
  const DWORD* list = nullptr;
  DWORD count = 0;
  // Both a successful lookup and a non-null list are required; otherwise sensorDpiFound stays
  // false and the sniper head gets no entries.
  if (cfg && GetSensorDpiList(cfg->Sensor, &list, &count) && list) {
    in.sensorDpiFound = true;
    // The DPI values are copied so the inputs do not point into the sensor table.
    in.sensorDpi.assign(list, list + count);
  }
  return in;
}

std::vector<MsMenuRow> BuildMsKeyMenu(const MsMenuInputs& in) {
  std::vector<MsMenuRow> rows;
  CMenuBuilder b(rows);
  for (const TopEntry& e : kTopBeforeEx)
    if (Offered(e.offer, in)) b.Add(MS_MENU_TOP, e.value, GetUiTextByKey(e.textKey));
  if (in.exEntries) {
    // At most six extra keys, stopping at the first empty text; the third one gets value
    // 0x0B000002.
    for (int i = 0; i < 6; ++i) {
      const std::u16string text = g_Text.tc_ex(i + 1);
      if (text.empty()) break;
      b.Add(MS_MENU_TOP, MS_MENU_EXKEY + static_cast<DWORD>(i), text);
    }
  }
  // Heads are added before any submenu row so their indexes exist as parents.
  const int dpiHead = b.Add(MS_MENU_TOP, MS_MENU_DPI_HEAD, GetUiTextByKey("tc_dpi"));
  const int mediaHead = b.Add(MS_MENU_TOP, MS_MENU_MEDIA_HEAD, GetUiTextByKey("tc_media"));
  // snipMenu[0] is the enable byte; when it is 0 the head is not added and snipeHead stays -1.
  const int snipeHead = in.snipMenu[0] ? b.Add(MS_MENU_TOP, MS_MENU_SNIPE_HEAD, GetUiTextByKey("tc_snipe")) : -1;
  if (mediaHead >= 0)
    for (const MenuEntry& e : kMedia) b.Add(mediaHead, e.value, GetUiTextByKey(e.textKey));
  if (dpiHead >= 0)
    for (const MenuEntry& e : kDpi) b.Add(dpiHead, e.value, GetUiTextByKey(e.textKey));
  if (snipeHead >= 0 && in.sensorDpiFound) {
    for (BYTE level : SnipLevels(in)) {
      // The level indexes the sensor's DPI list: with 4 DPI values, level 4 is logged and skipped.
      if (level >= in.sensorDpi.size()) {
        g_pfnLog("SnipMenu level %d is not below the sensor's %d DPI values", int(level), int(in.sensorDpi.size()));
        continue;
      }
      // The level rides in bits 8..15 above FUN_SNIPE; PackPlainMsKey reads it back and stores
      // level + 1 as the parameter.
      const DWORD value = MakeFuncCode(FUN_TYPE_SPECIAL, static_cast<DWORD>(level) << 8 | FUN_SNIPE);
      // The row text is the DPI value itself; the loop stops once the menu is full.
      if (b.Add(snipeHead, value, FromUtf8(StrFormat("%u", in.sensorDpi[level]))) < 0) break;
    }
  }
  return rows;
}

int CountMsKeyMenuRows(const MsMenuInputs& in) {
  // Rebuilds the whole menu, so the count reflects the same offers and row cap that BuildMsKeyMenu
  // applies.
  const std::vector<MsMenuRow> rows = BuildMsKeyMenu(in);
  return static_cast<int>(
      std::count_if(rows.begin(), rows.end(), [](const MsMenuRow& r) { return r.parent == MS_MENU_TOP; }));
}

MsPickStep GetMsPickStep(DWORD value) {
  const DWORD type = FuncType(value), v = FuncValue(value);
  if (type == FUN_TYPE_MACRO) return MsPickStep::Macro;
  if (type == FUN_TYPE_KEY) return MsPickStep::KeyCombo;
  if (v == FUN_FIRE) return MsPickStep::RapidFire;
  // The sniper key is matched on the low byte of the value only.
  if (type == FUN_TYPE_SPECIAL && (v & 0xFF) == FUN_KEY_SNIPE) return MsPickStep::KeySnipe;
  if (type == FUN_TYPE_MENU && v == FUN_GAME_GUN) return MsPickStep::GameGun;
  // Everything else, including sniper DPI levels, the custom key, extra keys and the game-mode
  // companion key, needs no dialog.
  return MsPickStep::Ready;
}

std::u16string MsRefusalText(MsRefusal r) {
  switch (r) {
    case MsRefusal::None:
    // NoProfile has no message: the panel simply does nothing.
    case MsRefusal::NoProfile: return {};
    case MsRefusal::EmptyMacroStore: return g_Text.tc_msg(9);
    case MsRefusal::KeySnipeTaken: return g_Text.tc_keysnipe2();
    // A literal that is not taken from the text table.
    case MsRefusal::WrongExKey: return u"Wrong Ex Key Index";
    case MsRefusal::TooManyGunKeys: return g_Text.tc_chiji(20);
    case MsRefusal::LastLeftClick: return g_Text.tc_ms(12);
    case MsRefusal::MacroCapacity: return g_Text.tc_msg(26);
  }
  return {};
}

MsRefusal PackPlainMsKey(DWORD value, DWORD customParam, const int (&exKeys)[6], KeyInfo* out) {
  if (!out) return MsRefusal::None;
  KeyInfo r{};
  const DWORD type = FuncType(value), v = FuncValue(value);
  // The stored code drops the level bits; the parameter is level + 1, so level 0 stores parameter
  // 1.
  if (type == FUN_TYPE_SPECIAL && (v & 0xFF) == FUN_SNIPE) {
    r.dwFuncCode = MakeFuncCode(FUN_TYPE_SPECIAL, FUN_SNIPE);
    r.dwParameter = ((v >> 8) & 0xFF) + 1;
  } else if (type == FUN_TYPE_SPECIAL && (v & 0xFF) == FUN_CUSTOM_KEY) {
    r.dwFuncCode = MS_MENU_CUSTOM_KEY;
    r.dwParameter = customParam;
  } else if (type == FUN_TYPE_EXKEY) {
    // v is the extra-key index taken from the menu value; a configured ExKey of 0 is refused like
    // a bad index.
    if (v >= 6 || exKeys[v] == 0) return MsRefusal::WrongExKey;
    r.dwFuncCode = value;
    r.dwParameter = static_cast<DWORD>(exKeys[v]);
  } else if (type == FUN_TYPE_MENU && v == FUN_GAME_KEY) {
    // The type-10 menu value is stored under its function code MS_CODE_GAME_KEY.
    r.dwFuncCode = MS_CODE_GAME_KEY;
  } else {
    r.dwFuncCode = value;
  }
  *out = r;
  return MsRefusal::None;
}

KeyInfo PackMacroMsKey(DWORD macroId) {
  KeyInfo r{};
  r.dwFuncCode = MS_MENU_MACRO;
  r.dwMacroId = macroId;
  return r;
}

KeyInfo PackFireMsKey(BYTE key, BYTE speed, BYTE count) {
  KeyInfo r{};
  r.dwFuncCode = MS_MENU_FIRE;
  // Example: key 0x41, speed 10, count 3 pack to 0x00410A03.
  r.dwParameter = static_cast<DWORD>(key) << 16 | static_cast<DWORD>(speed) << 8 | count;
  return r;
}

KeyInfo PackKeySnipeMsKey(COLORREF colour) {
  KeyInfo r{};
  r.dwFuncCode = MS_MENU_KEY_SNIPE;
  r.dwParameter = colour;
  return r;
}

KeyInfo PackGunMsKey(const ST_GUN& gun, bool bulletPage) {
  KeyInfo r{};
  PackGunKeyInfo(&r, &gun);
  // Set after PackGunKeyInfo, so this code replaces whatever function code the packer wrote.
  r.dwFuncCode = bulletPage ? MS_CODE_BULLET : MS_CODE_GUN;
  return r;
}
