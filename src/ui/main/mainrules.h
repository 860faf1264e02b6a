// The main window's rules that need no window: layout rectangles, section
// placement, device-name matching, behaviour-report texts, progress and
// notification geometry, and the profile and macro checks behind the main
// window's commands. The shared dialogs' rules are in ui/common/dlgrules.h.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "core/device/devmatch.h"
#include "core/device/families.h"
#include "core/store/macrofile.h"
#include "core/store/prolist.h"
#include "platform/desknotes.h"

struct PROFILE;
struct ST_DPI_LEVEL;
struct ST_SENSOR_CFG;
struct KeyInfo;

// ---- Layout of the main window (client coordinates) ----

struct MAIN_LAYOUT {
  RECT rcMin, rcClose;
  RECT rcKeyArea, rcKeyPanel;
  RECT rcEditorBtn;
  RECT rcProfileSel, rcAdd, rcDel, rcProMenu;
  RECT rcEdit;
  RECT rcDevList;
  RECT rcOptions;
  RECT rcHomeLink;
  RECT rcCaption;
  POINT ptSectionOrigin;
  RECT rcReset, rcApply;
};

constexpr int SECTION_COUNT = 4;
constexpr int SECTION_W = 245;
constexpr int SECTION_H = 25;
constexpr int SECTION_STEP = 30;

// 290 without a mouse; otherwise (KEYH + 25) x key count + KEYY + 2 of the
// current sensor configuration (290 when there is none).
int CalcKeyPanelHeight();
// The device list's rows are 26 high; the list is 55 high, or as high as its
// rows and frame when more than two device kinds are configured, so that
// every device shows without scrolling.
constexpr int DEVLIST_ROW_H = 26;
int DeviceListHeight();
MAIN_LAYOUT CalcMainLayout();

// The editor button of a page: under the key panel on the mouse page, under
// the key area otherwise.
RECT EditorButtonRect(int page, const MAIN_LAYOUT& lay);
// The recoil-macro editor button: 5 pixels below the editor button, height 24.
RECT BulletButtonRect(const RECT& editor);

// Window position on the screen: (screen - image) / 2 taken as unsigned
// 32-bit before halving; 0 or a position past the screen becomes 10.
int CenterCoord(int screen, int image);

// Mode buttons: the width for a mode count, and the rectangle of button i (0-2).
int ModeButtonWidth(int modes);
RECT ModeButtonRect(int i, int modes, const RECT& keyPanel);

// The slot of section n's panel: its top-left corner is the bottom-left of
// section button n's 245 x 25 slot, walking from the origin in steps of 30.
RECT GetSectionPanelRect(POINT origin, int n, const RECT& panel);

// Where OpenSection puts things: for each section whether it shows, its
// button's top, and the panel's top (the open section only).
struct SECTION_PLACE {
  bool shown[SECTION_COUNT];
  int buttonTop[SECTION_COUNT];
  int panelTop;  // -1 when no panel is shown
};
// exists: the section's button exists; panelHeight: client height of the
// open section's panel, -1 when it has none.
SECTION_PLACE PlaceSections(POINT origin, int open, const bool exists[SECTION_COUNT], int panelHeight);
// The lowest line the section buttons and the open section's panel may
// reach: 5 pixels above Reset and Apply where they stand within the
// sections' column (origin.x .. origin.x + SECTION_W), otherwise the bottom
// of a window `windowH` high.
int SectionAreaBottom(const MAIN_LAYOUT& lay, int windowH);
// The height an open section's panel has room for between the sections'
// origin and `bottom`, every section button shown.
int SectionPanelRoom(POINT origin, int bottom);
// Section 1 is hidden when the low byte of [MS] ShowLED is 0 or its second
// byte is not 0; section 3 when [MS] ShowUsbRate is 0.
bool IsSectionHidden(int n);

// ---- Device arrival and removal ----


// Which device an event names: MatchDeviceKind (core/device/devmatch.h).

// Tries and the wait before each try, per kind.
constexpr int ARRIVAL_TRIES = 6;
int ArrivalWaitMs(int kind);

// ---- Behaviour reports ----

// The mouse mode (1-3) the window shows while the mouse reports mode
// `reported` (1-3): a mode past those the sensor configuration gives (its
// MDNUM, the mode buttons shown; 3 without one) is shown as the last of them,
// as there is no button for it. 0 for a report outside 1-3.
int ShownMouseMode(int reported, const ST_SENSOR_CFG* sensor);

struct BEHAVIOR_TEXT {
  std::u16string line1, line2, line3, line4;
};
// The four notification lines of a report in mode b0 (1-3) at DPI level
// `level` (0-based) of the sensor `sensor`.
BEHAVIOR_TEXT BuildBehaviorLines(int b0, int level, const ST_DPI_LEVEL& entry, DWORD sensor);

// ---- Progress window ----

// A position outside minimum..maximum becomes the minimum.
int ClampProgressPos(int pos, int minimum, int maximum);
// The right edge of the revealed fill: bar left + bar width x (pos - min) /
// (max - min); the bar's left edge when the range is empty.
int ProgressFillRight(const RECT& bar, int pos, int minimum, int maximum);

// ---- Notification popup ----

// Band height: a third of the height, a quarter when line 3 is shown.
int NotifyBandHeight(int height, bool hasLine3);
// The time between two steps of the fade, each 10 less alpha.
constexpr int NOTIFY_FADE_STEP_MS = 20;
// The note the desktop shows in place of the card with these lines (top to
// bottom): the first line that is not empty as its summary, the other lines
// that are not empty below it in their order as its body; it shows as long as
// the card would (the display time, then the fade from the start alpha).
DeskNote NotifyNote(const std::u16string (&lines)[4], int showMs, BYTE startAlpha);

// ---- Profiles and commands ----

// The game-mode check before an Apply on the current profile: 1 = the Apply
// may go on.
int CheckGameModeKeys();
// 1 when no key of any profile of the list (and of the current profile)
// refers to the macro (type 5, mouse and keyboard keys) or the recoil macro
// (type 12, mouse keys) with this identifier.
int IsMacroFree(DWORD id, bool bullet);
// The refusal to delete that macro or recoil macro while a key plays it,
// naming the macro, the first such key and its profile; empty when none does.
std::u16string MacroInUseRefusal(DWORD id, bool bullet);
// The keyboard key table of a profile (150 records in the keyboard block);
// copies of one record.
constexpr int KB_PROFILE_KEYS = 150;
KeyInfo GetKbProfileKey(const PROFILE* profile, int slot);

struct MENU_ROW {
  int id;
  std::u16string text;
  bool enabled = true;
};
// The profile menu (kind 1): one row per profile, at most 50; the command
// menu (kind 2): export, import, [key configuration export, import], rename.
// The key-configuration import changes the mouse's keys alone: it can be
// picked only with the mouse page shown (`page`, the kind of the page shown).
std::vector<MENU_ROW> BuildProfileMenu(int kind, int page = DEV_MOUSE);

// A name typed for a new or renamed profile that is empty once its blanks
// (spaces, tabs, no-break and other Unicode spaces) are trimmed: refused as
// an empty entry is, so nothing is added or renamed. Any other name is kept
// as typed, blanks around it included.
bool IsEmptyProfileName(std::u16string_view entry);

// The question before a profile is deleted: it names the profile as the
// profile selector shows it.
std::u16string ProfileDeleteQuestion(const PROFILE& profile);

// The question when the program is closed and files could not be saved:
// each file (its name, folder and why, and what becomes of it: a file that
// was there stays as it was, one that was not is not made) and what each
// answer does: OK ends the program, what the files would have held lost;
// Cancel keeps it open as it is, so that the user can make room and close
// it again.
std::u16string CloseNotSavedQuestion(const std::vector<NOT_SAVED>& notSaved);

// The refusal of a rename whose new name `entry` is the name of another
// profile (`holder`): which profile kept its name, the name refused, and
// whose name it is (as the profile selector shows each).
std::u16string ProfileNotRenamedMessage(const PROFILE& profile, std::u16string_view entry, const PROFILE& holder);

// The profile list from pro.dct and curid.dct, with [OPT] ProfileNum fresh
// profiles (never past twelve) when no profile loaded; makes and returns the
// current profile: the one curid.dct names, else the first. Saves nothing but
// what loading a damaged pro.dct writes at once (CProList::LoadProfiles).
PROFILE* LoadProfileList();
// The start-up message for the macro files and folders the load found and
// did not load: each (its path under the user data folder, VisibleName) with why, at most
// MACRO_NOT_LOADED_SHOWN of them and how many more, and that the keys using
// them keep them. Empty when the list is.
constexpr size_t MACRO_NOT_LOADED_SHOWN = 8;
std::u16string MacroFilesNotLoadedMessage(const std::vector<MACRO_NOT_LOADED>& list);
// Why a file was not loaded, in the language of the loaded text file.
std::u16string MacroNotLoadedReason(MacroNotLoaded why);
// The start-up message when the stores' limits left macro or recoil-macro
// files on disk: how many of each, which, and that they are still there
// (MacroFilesLeftText). Empty when none was left.
std::u16string MacroFilesLeftMessage(const MACRO_LOAD_LEFT& left);
// The file of the device-access rule in the program folder, and the command
// that installs it and reloads udev ("sudo <program folder>install-udev-rules").
constexpr const char* UDEV_RULES_FILE = "70-morvak.rules";
std::string UdevInstallCommand();
// The message for device nodes this user may not open: which nodes, and the
// command that gives the logged-in user access.
std::string DeniedDeviceMessage(const std::vector<std::string>& nodes);
// The default sound path: DrvSound.wav of the program folder.
std::u16string DefaultSoundPath();
