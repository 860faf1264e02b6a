// The functions a mouse key can take: the popup menu the mouse key panel
// offers for a key, what each menu value needs before it becomes a key
// record (a dialog, or nothing), and the packing of every function into its
// 88-byte KeyInfo. Qt-free: the panel shows the rows, runs the dialogs and
// hands their results to the packers here; the assignment rules that decide
// whether a packed record may be stored live in mouserules.h.
//
// A menu value is a function code (type << 24 | value) except for the
// entries that open a dialog: 0x05000000 (macro picker), 0x020000A1 (key
// capture), 0x080000A4 (rapid fire), 0x080000AF (colour of the sniper key)
// and the game-mode entries of type 10, which are never stored as they are.
#pragma once
#include <string>
#include <vector>

#include "base/types.h"
#include "core/keys/gun.h"
#include "core/keys/keycombo.h"
#include "core/keys/keyinfo.h"

struct PROFILE;

// Menu values of the entries that are not plain function codes.
constexpr DWORD MS_MENU_MACRO = 0x05000000;
constexpr DWORD MS_MENU_COMBO = 0x020000A1;
constexpr DWORD MS_MENU_FIRE = 0x080000A4;
constexpr DWORD MS_MENU_KEY_SNIPE = 0x080000AF;
constexpr DWORD MS_MENU_CUSTOM_KEY = 0x080000AD;
constexpr DWORD MS_MENU_GUN = 0x0A0000C0;       // opens the game-mode gun dialog
constexpr DWORD MS_MENU_GAME_KEY = 0x0A0000C2;  // stored as 0x080000C2
constexpr DWORD MS_MENU_EXKEY = 0x0B000000;     // + extra-key index 0..5
constexpr DWORD MS_MENU_DPI_HEAD = 0x08000000;
constexpr DWORD MS_MENU_MEDIA_HEAD = 0x04000000;
constexpr DWORD MS_MENU_SNIPE_HEAD = 0x080000A6;

// Function codes the rules test.
constexpr DWORD MS_CODE_LEFT_CLICK = 0x01000011;
constexpr DWORD MS_CODE_MODE_SWITCH = 0x080000AB;
constexpr DWORD MS_CODE_GUN = 0x080000C0;
constexpr DWORD MS_CODE_GAME_KEY = 0x080000C2;
constexpr DWORD MS_CODE_BULLET = 0x0C000000;

// Parent of a top-level menu row.
constexpr int MS_MENU_TOP = 255;
// Rows the menu holds at most; rows past it are left out.
constexpr int MS_MENU_ROWS_MAX = 50;
// Bytes of [MS] SnipMenu: enable, count, then the DPI level indexes.
constexpr int MS_SNIP_MENU_BYTES = 28;

struct MsMenuRow {
  int parent;  // MS_MENU_TOP, or the index of the row whose submenu holds it
  DWORD value;
  std::u16string text;
};

// What the menu depends on besides the texts.
struct MsMenuInputs {
  bool gunEntries = false;      // IsGunModeActive and [MS] ShowPUBGMenu
  bool rgbEntry = false;        // a default key of any mode holds 0x080000A7
  bool rgbSwEntry = false;      // a default key holds 0x080000AE, or [MS] RgbSW
  bool customKeyEntry = false;  // the sensor's custom-key parameter is set
  bool keySnipeEntry = false;   // [MS] ShowKeySnip
  bool exEntries = false;       // a profile, and [MS] ShowEx enables its mouse mode
  BYTE snipMenu[MS_SNIP_MENU_BYTES] = {};
  bool sensorDpiFound = false;  // the current sensor's DPI list exists
  std::vector<DWORD> sensorDpi; // its DPI values, step by step
};

// The inputs from the configuration, the default keys and the current sensor
// for the key menu of `current` (null: no profile).
MsMenuInputs GetMsMenuInputs(const PROFILE* current);

// The menu rows in the order they are built: the top-level entries, the
// three heads (DPI, media, sniper DPI), then the media, DPI and sniper
// submenus. At most MS_MENU_ROWS_MAX rows. A sniper entry whose level index
// is not below the sensor's DPI count is left out with a log line.
std::vector<MsMenuRow> BuildMsKeyMenu(const MsMenuInputs& in);
// Rows of the top-level menu (heads included), for placing the popup.
int CountMsKeyMenuRows(const MsMenuInputs& in);

// What a menu value needs before it becomes a key record.
enum class MsPickStep {
  Ready,      // PackPlainMsKey
  Macro,      // the macro picker, then PackMacroMsKey
  KeyCombo,   // the key capture, then KeyInfoFromCombo (comboinfo.h)
  RapidFire,  // the rapid-fire dialog, then PackFireMsKey
  KeySnipe,   // the colour panel, then PackKeySnipeMsKey
  GameGun,    // the gun dialog, then PackGunMsKey
};
MsPickStep GetMsPickStep(DWORD value);

// Why a pick or an assignment is refused; each has one message.
enum class MsRefusal {
  None,
  NoProfile,        // no current profile, or identifier 0: nothing happens, no message
  EmptyMacroStore,  // tc_msg9
  KeySnipeTaken,    // tc_keysnipe2
  WrongExKey,       // "Wrong Ex Key Index"
  TooManyGunKeys,   // tc_chiji20
  LastLeftClick,    // tc_ms12
  MacroCapacity,    // past the mouse's buffers: MacroCapacityText (mouserules.h) names the limit
};
// The message shown for a refusal; empty for None and NoProfile.
std::u16string MsRefusalText(MsRefusal r);

// Packers: each returns a zeroed record holding the function.
// Menu values that need no dialog: the sniper DPI level (parameter = level
// index + 1), the custom key ([MS] custom-key parameter), the extra keys
// (parameter ExKey[i]; refused for an index of 6 or more or an ExKey of 0),
// the game-mode companion key and every plain function code.
MsRefusal PackPlainMsKey(DWORD value, DWORD customParam, const int (&exKeys)[6], KeyInfo* out);
KeyInfo PackMacroMsKey(DWORD macroId);
// 0x080000A4, parameter key << 16 | speed << 8 | count.
KeyInfo PackFireMsKey(BYTE key, BYTE speed, BYTE count);
// 0x080000AF, parameter the colour.
KeyInfo PackKeySnipeMsKey(COLORREF colour);
// The gun packed as gun.h says, code 0x0C000000 when the dialog ended on its
// recoil-macro page, else 0x080000C0. The option word is not touched.
KeyInfo PackGunMsKey(const ST_GUN& gun, bool bulletPage);
