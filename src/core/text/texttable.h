// The user-interface text table: 325 texts read from the chosen language's
// text.xml (keys are child elements of a `config` element inside the root).
// Windows take their texts from `g_Text` when they draw or build controls and
// read them again after a language change. UI thread only.
#pragma once
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/markup.h"

constexpr int TEXT_SLOT_COUNT = 325;

// Single texts: key and slot. Slot numbers are fixed; other code addresses
// texts by them.
#define MORVAK_TEXT_SINGLES(X)                                                                                   \
  X(tc_title, 0) X(tc_mutex, 1) X(tc_config, 2) X(tc_exit, 3) X(tc_version, 4) X(tc_web, 5) X(tc_facebook, 6)      \
  X(tc_twitter, 7) X(tc_restore, 8) X(tc_ok, 9) X(tc_cancel, 10) X(tc_apply, 11) X(tc_protitle, 12)                 \
  X(tc_proname, 13) X(tc_tips2, 14) X(tc_click, 15) X(tc_menu, 16) X(tc_middle, 17) X(tc_forward, 18)               \
  X(tc_back, 19) X(tc_scrollup, 20) X(tc_scrolldown, 21) X(tc_dclick, 22) X(tc_mac_def, 23) X(tc_key_off, 24)       \
  X(tc_combokey, 25) X(tc_media, 26) X(tc_snipe, 27) X(tc_reportsw, 28) X(tc_three, 29) X(tc_rgb, 30)               \
  X(tc_rgbsw, 31) X(tc_stroke, 32) X(tc_mdsw, 33) X(tc_titlt1, 34) X(tc_titlt2, 35) X(tc_dpi, 36) X(tc_dpiadd, 37)  \
  X(tc_dpisub, 38) X(tc_dpiloop, 39) X(tc_customkey, 40) X(tc_hz, 41) X(tc_keysnipe, 42) X(tc_keysnipe2, 43)        \
  X(tc_fire, 64) X(tc_fire1, 65) X(tc_fire2, 66) X(tc_fire3, 67) X(tc_PL, 68) X(tc_stop, 69) X(tc_pre_media, 70)    \
  X(tc_next_media, 71) X(tc_vol_up, 72) X(tc_vol_dw, 73) X(tc_mute, 74) X(tc_kbmedia_stop, 75)                      \
  X(tc_kbmedia_search, 76) X(tc_kbmedia_mail, 77) X(tc_kbmedia_main, 78) X(tc_kbmedia_explore, 79)                  \
  X(tc_kbmedia_cal, 80) X(tc_kbmedia_refresh, 81) X(tc_kbmedia_favor, 82) X(tc_kbmedia_msel, 83) X(tc_macro, 84)    \
  X(tc_macro_stop, 85) X(tc_macro_start, 86) X(tc_macro_list, 87) X(tc_macro_key_list, 88) X(tc_macro_auto, 89)     \
  X(tc_macro_loop, 90) X(tc_macro_loop1, 91) X(tc_macro_loop2, 92) X(tc_macro_loop3, 93) X(tc_macro_msg1, 94)       \
  X(tc_macro_msg2, 95) X(tc_macro_msg3, 96) X(tc_macro_msg4, 97) X(tc_macro_msg5, 98) X(tc_macro_msg6, 99)          \
  X(tc_macro_msg7, 100) X(tc_macro_msg8, 101) X(tc_macro_msg9, 102) X(tc_macro_msg10, 103) X(tc_macro_msg11, 104)   \
  X(tc_macro_msg12, 105) X(tc_macro_msg13, 106) X(tc_macro_msg14, 107) X(tc_macro_msg15, 108)                       \
  X(tc_macro_msg16, 109) X(tc_macro_msg17, 110) X(tc_macro_msg18, 111) X(tc_macro_msg19, 112)                       \
  X(tc_macro_msg20, 113) X(tc_macro_msg21, 114) X(tc_macro_msg22, 115) X(tc_macro_msg23, 116)                       \
  X(tc_macro_msg24, 117) X(tc_macro_msg25, 118) X(tc_macro_msg26, 119) X(tc_macro_msg27, 120)                       \
  X(tc_macro_msg28, 121) X(tc_macro_msg29, 122) X(tc_macro_msg30, 123) X(tc_macro_msg31, 124)                       \
  X(tc_macro_msg32, 125) X(tc_macro_msg33, 126) X(tc_macro_msg34, 127) X(tc_macro_msg35, 128)                       \
  X(tc_macro_msg36, 129) X(tc_brightness, 270) X(tc_speed, 271) X(tc_direct, 272) X(tc_sys_str1, 307)               \
  X(tc_sys_str2, 308) X(tc_sys_str3, 309) X(tc_sys_str4, 310) X(tc_sys_str5, 311)

// Numbered series: name, first slot, slots, texts loaded. Keys are the name
// followed by the number, counted from 1 ("tc_msg1" is slot 130).
#define MORVAK_TEXT_SERIES(X)                                                                                    \
  X(tc_chiji, 44, 20, 20) X(tc_msg, 130, 30, 30) X(tc_ms, 160, 21, 21) X(tc_kb, 181, 7, 7)                        \
  X(tc_ms_led, 188, 15, 15) X(tc_ms2_led, 203, 15, 15) X(tc_ms3_led, 218, 10, 10) X(tc_kb_led, 228, 17, 17)       \
  X(tc_pad_led, 245, 15, 15) X(tc_game_mode, 260, 10, 10) X(tc_adv_str, 273, 10, 10) X(tc_bullet, 283, 20, 20)    \
  X(tc_hw, 303, 4, 4) X(tc_ex, 312, 6, 4) X(tc_gunname, 318, 7, 7)

class TEXT_TABLE {
 public:
  // Text of a slot; an empty text outside 0 to 324.
  const std::u16string& operator[](int slot) const;
  std::u16string& Slot(int slot);
  // Text by its key ("tc_ok", "tc_msg3"); empty for a key the table lacks.
  const std::u16string& ByKey(std::string_view key) const;
  // Slot of a key, or -1.
  static int SlotOfKey(std::string_view key);
  // Key of a slot ("tc_msg1" for 130); empty for slots 316, 317 and outside.
  static std::string KeyOfSlot(int slot);

#define MORVAK_TEXT_SINGLE_ACCESSOR(name, slot) \
  const std::u16string& name() const { return m_slots[slot]; }
  MORVAK_TEXT_SINGLES(MORVAK_TEXT_SINGLE_ACCESSOR)
#undef MORVAK_TEXT_SINGLE_ACCESSOR

  // A series' text by the number in its key (1 = the first); empty outside.
#define MORVAK_TEXT_SERIES_ACCESSOR(name, first, slots, loaded) \
  const std::u16string& name(int n) const { return SeriesText(first, slots, n); }
  MORVAK_TEXT_SERIES(MORVAK_TEXT_SERIES_ACCESSOR)
#undef MORVAK_TEXT_SERIES_ACCESSOR

 private:
  const std::u16string& SeriesText(int first, int slots, int n) const;
  std::array<std::u16string, TEXT_SLOT_COUNT> m_slots;
};

extern TEXT_TABLE g_Text;
extern CMarkupDoc g_TextXml;

// Loads the text file at `path` (UTF-8) and fills every loaded slot of
// `g_Text`; a missing key empties its slot, and an empty tc_hz reads "Hz".
void LoadUiTexts(const std::string& path);
// Loads the file into `g_TextXml`; true when it was read and is well formed.
bool OpenTextXml(const std::string& path);
// Text of `key` inside the first `section` element of the root of
// `g_TextXml`; empty when the file, the section or the key is missing.
std::u16string GetXmlText(const char16_t* section, const char16_t* key);

// A message of the chosen language's file by a key outside the slots (texts
// added since the table was laid out), its "%1" to "%9" replaced by `args` in
// order (a replaced text is not searched again); `english` when the file lacks
// the key, as a language file of an older version does.
std::string MessageText(const char16_t* key, const char* english, std::initializer_list<std::string> args = {});
std::string MessageText(const char16_t* key, const char* english, const std::vector<std::string>& args);

// Shorthands for start-up.
std::u16string GetUiText(int slot);
std::u16string GetUiTextByKey(const char* key);
