/*
 * Computes the main window's rectangles and section placement from gVar.Opt and the current sensor
 * configuration, and builds the texts, menu rows and desktop notes the window shows. Most
 * functions only read globals (gVar, g_ProList, g_Text, pSensorCfg) and return values;
 * LoadProfileList is the exception, refilling g_ProList under CProfileLock and setting its current
 * profile. CalcMainLayout uses CalcKeyPanelHeight and DeviceListHeight, and the MAIN_LAYOUT it
 * returns is the input of EditorButtonRect and SectionAreaBottom. The macro checks walk each
 * profile's mouse and keyboard key tables for a key that plays a given macro.
 */
#include "ui/main/mainrules.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/blankname.h"
#include "base/shownname.h"
#include "base/strutil.h"
#include "core/app/fwcodes.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/config/sensor.h"
#include "core/device/families.h"
#include "core/exchange/exchange.h"
#include "core/keys/gun.h"
#include "core/keys/mouserules.h"
#include "core/store/keepfile.h"
#include "core/store/linkhold.h"
#include "core/store/macrolimit.h"
#include "core/store/macrorules.h"
#include "core/store/profilelock.h"
#include "core/store/prolist.h"
#include "core/text/filereason.h"
#include "core/text/texttable.h"

// ---- Layout ----

int CalcKeyPanelHeight() {
  // Without mouse firmware the panel keeps the fixed 290 of the key area; otherwise the sensor
  // configuration sizes it.
  if (gVar.Opt.MsFw == 0) return 290;
  const ST_SENSOR_CFG* s = pSensorCfg.get();
  if (!s) return 290;
  // Example: KEYH 30, KM 5 and KEYY 20 give (30 + 25) x 5 + 20 + 2 = 297.
  return static_cast<int>((s->KEYH + 25) * s->KM + s->KEYY + 2);
}

int DeviceListHeight() {
  int kinds = 0;
  for (int kind : {DEV_MOUSE, DEV_KEYBOARD, DEV_PAD})
    if (SelectedFamily(kind)) ++kinds;
  // Example: three configured kinds give 3 x 26 + 2 = 80; two give 54, raised to the 55 minimum.
  return std::max(55, kinds * DEVLIST_ROW_H + 2);
}

MAIN_LAYOUT CalcMainLayout() {
  const ST_OPT_VAR& o = gVar.Opt;
  MAIN_LAYOUT l{};
  l.rcMin = {o.ptMinBtn.x, o.ptMinBtn.y, o.ptMinBtn.x + 16, o.ptMinBtn.y + 16};
  // Close sits 6 pixels right of the 16 x 16 minimize button and has the same size.
  l.rcClose = {l.rcMin.right + 6, l.rcMin.top, l.rcMin.right + 22, l.rcMin.bottom};
  const int kx = o.ptKeyMsDlg.x, ky = o.ptKeyMsDlg.y;
  // The key area is fixed at 240 x 290; the key panel shares its origin and width but takes
  // CalcKeyPanelHeight's height.
  l.rcKeyArea = {kx, ky, kx + 240, ky + 290};
  l.rcKeyPanel = {kx, ky, kx + 240, ky + CalcKeyPanelHeight()};
  l.rcEditorBtn = {l.rcKeyArea.left + 80, l.rcKeyArea.bottom + 20, l.rcKeyArea.left + 180, l.rcKeyArea.bottom + 44};
  const int sl = l.rcKeyPanel.left + 12;
  l.rcProfileSel = {sl, o.ProfileGpY, l.rcKeyPanel.left + 201, o.ProfileGpY + 25};
  // Under the 25-high profile row, Add, Delete and the menu button are each 46 x 20 and 24 pixels
  // apart; the edit box lies 40 pixels below them.
  l.rcAdd = {sl, l.rcProfileSel.bottom + 10, sl + 46, l.rcProfileSel.bottom + 30};
  l.rcDel = {l.rcAdd.right + 24, l.rcAdd.top, l.rcAdd.right + 70, l.rcAdd.bottom};
  l.rcProMenu = {l.rcDel.right + 24, l.rcDel.top, l.rcDel.right + 70, l.rcDel.bottom};
  l.rcEdit = {l.rcAdd.left, l.rcAdd.bottom + 40, l.rcAdd.left + 189, l.rcAdd.bottom + 60};
  l.rcDevList = {sl, o.DevListGpY, sl + 180, o.DevListGpY + DeviceListHeight()};
  // A DrvGpY of 0 places the options row 10 pixels under the device list.
  const int y = o.DrvGpY != 0 ? o.DrvGpY : l.rcDevList.bottom + 10;
  l.rcOptions = {l.rcDevList.left, y, l.rcDevList.right, y + 20};
  // The home link and caption stack as 20-high rows under the options row, 30 pixels wider than
  // the edit box.
  l.rcHomeLink = {l.rcEdit.left, l.rcOptions.bottom, l.rcEdit.right + 30, l.rcOptions.bottom + 20};
  l.rcCaption = {l.rcEdit.left, l.rcHomeLink.bottom, l.rcEdit.right + 30, l.rcHomeLink.bottom + 20};
  l.ptSectionOrigin = o.ptDpiDlg;
  // Reset is 92 x 27; Apply, 89 wide, stands 8 pixels to its right on the same row.
  l.rcReset = {o.ptResetBtn.x, o.ptResetBtn.y, o.ptResetBtn.x + 92, o.ptResetBtn.y + 27};
  l.rcApply = {l.rcReset.right + 8, l.rcReset.top, l.rcReset.right + 97, l.rcReset.bottom};
  return l;
}

RECT EditorButtonRect(int page, const MAIN_LAYOUT& lay) {
  // Both buttons are 100 x 24 and 20 pixels below their anchor; the mouse page indents 80 from the
  // key panel, other pages 70 from the key area.
  if (page == DEV_MOUSE)
    return {lay.rcKeyPanel.left + 80, lay.rcKeyPanel.bottom + 20, lay.rcKeyPanel.left + 180,
            lay.rcKeyPanel.bottom + 44};
  return {lay.rcKeyArea.left + 70, lay.rcKeyArea.bottom + 20, lay.rcKeyArea.left + 170, lay.rcKeyArea.bottom + 44};
}

RECT BulletButtonRect(const RECT& e) { return {e.left, e.bottom + 5, e.right, e.bottom + 5 + 24}; }

int CenterCoord(int screen, int image) {
  // Example: screen 1920, image 800 gives 560; image 2000 wraps to 4294967216, whose half
  // 2147483608 is past the screen, so 10.
  const uint32_t diff = static_cast<uint32_t>(screen) - static_cast<uint32_t>(image);
  const uint32_t half = diff / 2;
  // Positions beyond the screen (an image larger than the screen wraps to a
  // huge value) and 0 become 10.
  if (half == 0 || half >= static_cast<uint32_t>(screen)) return 10;
  return static_cast<int>(half);
}

int ModeButtonWidth(int modes) { return modes == 2 ? 87 : 59; }

RECT ModeButtonRect(int i, int modes, const RECT& keyPanel) {
  const int w = ModeButtonWidth(modes);
  // Buttons start at x 76 with 2-pixel gaps: lefts 76, 137 and 198 for three modes, 76 and 165 for
  // two; each is 18 high and ends 2 pixels above the key panel.
  const int left = 76 + i * (w + 2);
  return {left, keyPanel.top - 20, left + w, keyPanel.top - 2};
}

RECT GetSectionPanelRect(POINT origin, int n, const RECT& panel) {
  const int left = origin.x;
  // Section n's panel starts right under its button: origin.y + n x 30 + 25, e.g. origin.y + 85
  // for section 2, and keeps the panel's own size.
  const int top = origin.y + n * SECTION_STEP + SECTION_H;
  return {left, top, left + RectWidth(panel), top + RectHeight(panel)};
}

int SectionAreaBottom(const MAIN_LAYOUT& lay, int windowH) {
  const int left = lay.ptSectionOrigin.x, right = left + SECTION_W;
  // Reset and Apply count as under the column when the span from Reset's left to Apply's right
  // overlaps it; the higher of their tops, less 5, is then the limit.
  const bool under = lay.rcReset.left < right && lay.rcApply.right > left;
  return under ? std::min(lay.rcReset.top, lay.rcApply.top) - 5 : windowH;
}

// Example: the buttons take 4 x 30 - 5 = 115 pixels, so with origin.y 100 and bottom 400 the panel
// may be 185 high.
int SectionPanelRoom(POINT origin, int bottom) {
  // Every button takes its step, the last one only its own height.
  return bottom - origin.y - (SECTION_COUNT * SECTION_STEP - (SECTION_STEP - SECTION_H));
}

bool IsSectionHidden(int n) {
  // The configuration reader keeps ShowLED's low byte in [0], its second in [1].
  if (n == 1) return gVar.Ms.ShowLED[0] == 0 || gVar.Ms.ShowLED[1] != 0;
  if (n == 3) return gVar.Ms.ShowUsbRate == 0;
  // Sections 0 and 2, and any other number, are never hidden here.
  return false;
}

SECTION_PLACE PlaceSections(POINT origin, int open, const bool exists[SECTION_COUNT], int panelHeight) {
  SECTION_PLACE p{};
  p.panelTop = -1;
  int y = origin.y;
  for (int i = 0; i < SECTION_COUNT; ++i) {
    p.buttonTop[i] = -1;
    if (!exists[i] || IsSectionHidden(i)) continue;
    p.shown[i] = true;
    p.buttonTop[i] = y;
    // An open section whose panel height is -1 takes one step like the others and leaves panelTop
    // at -1.
    if (i == open && panelHeight >= 0) {
      p.panelTop = y + SECTION_H;
      y += panelHeight + SECTION_STEP;
    } else {
      y += SECTION_STEP;
    }
  }
  return p;
}

// ---- Devices ----

int ArrivalWaitMs(int kind) {
  // Any other kind waits 0 ms.
  switch (kind) {
    case DEV_MOUSE: return 200;
    case DEV_KEYBOARD: return 1000;
    case DEV_PAD: return 100;
    default: return 0;
  }
}

// ---- Behaviour reports ----

int ShownMouseMode(int reported, const ST_SENSOR_CFG* sensor) {
  // Example: MDNUM 2 and a report of 3 show mode 2; an MDNUM of 0 counts as 1, so every valid
  // report then shows as 1.
  if (reported < 1 || reported > 3) return 0;
  const int modes = sensor ? std::clamp(static_cast<int>(sensor->MDNUM), 1, 3) : 3;
  return std::min(reported, modes);
}

BEHAVIOR_TEXT BuildBehaviorLines(int b0, int level, const ST_DPI_LEVEL& e, DWORD sensor) {
  BEHAVIOR_TEXT t;
  // Formats a single long into a 32-byte buffer, enough for any long behind the short prefixes
  // used here.
  auto fmt = [](const char* f, long v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, f, v);
    return FromUtf8(buf);
  };
  // level is 0-based and shown 1-based: level 0 reads DPI-1.
  t.line4 = fmt("DPI-%ld", level + 1);
  // With separate X and Y, line3 holds X and line2 Y; otherwise line3 holds the single value and
  // line2 stays empty.
  if (SensorHasSeparateXY(sensor, gVar.Ms.ShowXY)) {
    t.line3 = fmt("X %ld", static_cast<long>(e.dwX));
    t.line2 = fmt("Y %ld", static_cast<long>(e.dwY));
  } else {
    t.line3 = fmt("%ld", static_cast<long>(e.dwX));
  }
  if (gVar.Ms.PopByte1 == 1) {
    if (MsFwHasGun()) {
      if (b0 == 1) t.line1 = g_Text.tc_chiji(17);
      else if (b0 == 2) t.line1 = g_Text.tc_chiji(19);
    } else {
      t.line1 = g_Text.tc_ms(7) + u" " + fmt("%ld", b0);
    }
  }
  // Each line holds at most 29 characters.
  for (auto* s : {&t.line1, &t.line2, &t.line3, &t.line4})
    if (s->size() > 29) s->resize(29);
  return t;
}

// ---- Progress window ----

int ClampProgressPos(int pos, int minimum, int maximum) {
  // An out-of-range position falls back to the minimum rather than the nearer bound: 150 in 0..100
  // gives 0.
  return (pos < minimum || pos > maximum) ? minimum : pos;
}

int ProgressFillRight(const RECT& bar, int pos, int minimum, int maximum) {
  // An empty range would divide by zero: nothing of the bar is filled.
  if (maximum <= minimum) return bar.left;
  // 64-bit arithmetic keeps width x done from overflowing int. Example: a bar 200 wide with pos 30
  // in 0..120 fills to left + 200 x 30 / 120 = left + 50.
  const long long span = static_cast<long long>(maximum) - minimum;
  const long long done = static_cast<long long>(ClampProgressPos(pos, minimum, maximum)) - minimum;
  return bar.left + static_cast<int>(RectWidth(bar) * done / span);
}

// ---- Notification popup ----

int NotifyBandHeight(int height, bool hasLine3) { return hasLine3 ? height / 4 : height / 3; }

// Example: lines "", "A", "", "B" give summary "A" and body "B"; the timeout is computed even when
// every line is empty.
DeskNote NotifyNote(const std::u16string (&lines)[4], int showMs, BYTE startAlpha) {
  DeskNote note;
  for (const std::u16string& line : lines) {
    if (line.empty()) continue;
    if (note.summary.empty())
      note.summary = line;
    else
      note.body += (note.body.empty() ? u"" : u"\n") + line;
  }
  // The fade's steps, as the card takes them: 10 less alpha each, until 10
  // or less is left.
  int steps = 0;
  BYTE alpha = startAlpha;
  // The do-while takes at least one step. Example: a start alpha of 255 takes 25 steps, ending at
  // 5, so the note lasts showMs + 25 x 20 = showMs + 500 ms.
  do {
    ++steps;
    alpha = static_cast<BYTE>(alpha - 10);
  } while (alpha > 10);
  note.timeoutMs = showMs + steps * NOTIFY_FADE_STEP_MS;
  return note;
}

// ---- Profiles and commands ----

int CheckGameModeKeys() {
  PROFILE* p = GetCurProfile();
  // No current profile gives 0; game mode switched off, or no key table, gives 1.
  if (!p) return 0;
  if (GetGameModeOption() == 0) return 1;
  const KeyInfo* keys = GetKeyTable(p, 1, -1);
  if (!keys) return 1;
  // Only the keys the mouse has: a gun or companion key past its key count is
  // never sent.
  const int keyCount = GetMsKeyCount();
  bool hasGame = false, hasC2 = false;
  for (int i = 0; i < MS_KEY_COUNT; ++i) {
    if (!MsHasKey(keyCount, i)) continue;
    if (keys[i].dwFuncCode == 0x080000C0) hasGame = true;
    if (keys[i].dwFuncCode == 0x080000C2) hasC2 = true;
  }
  // 0 only when some present key carries 0x080000C0 and none carries 0x080000C2.
  return !hasGame || hasC2 ? 1 : 0;
}

KeyInfo GetKbProfileKey(const PROFILE* profile, int slot) {
  KeyInfo k{};
  // A null profile or a slot outside 0..149 gives a zeroed record; memcpy reads the record out of
  // the byte block without needing it aligned.
  if (!profile || slot < 0 || slot >= KB_PROFILE_KEYS) return k;
  // The key table starts 8 bytes into the keyboard block (after the current
  // layer and a reserved word).
  std::memcpy(&k, profile->Kb.abyData + 8 + sizeof(KeyInfo) * static_cast<size_t>(slot), sizeof k);
  return k;
}

namespace {

// The first key of the profile that plays the macro (type 5, mouse and
// keyboard keys) or the recoil macro (type 12, mouse keys) with this
// identifier; false when none does.
bool KeyPlayingMacro(const PROFILE* p, DWORD id, bool bullet, LEFT_OUT_KEY* found) {
  // Mode, keyset and key order decide which key is found first; the keyboard is searched only
  // after every mouse table, and only for type 5.
  const DWORD type = bullet ? 12 : 5;
  if (gVar.Opt.MsFw != 0) {
    for (int m = 0; m < MS_MODE_COUNT; ++m)
      for (int s = 0; s < MS_KEYSET_COUNT; ++s) {
        const KeyInfo* keys = GetKeyTable(const_cast<PROFILE*>(p), m, s);
        if (!keys) continue;
        for (int i = 0; i < MS_KEY_COUNT; ++i)
          if (FuncType(keys[i]) == type && keys[i].dwMacroId == id) {
            *found = {m, s, i};
            return true;
          }
      }
  }
  if (!bullet && gVar.Opt.KbFw != 0) {
    // Clamping KeyNum to 0..150 keeps each slot inside the keyboard table.
    const int n = std::clamp(gVar.Kb.KeyNum, 0, KB_PROFILE_KEYS);
    for (int i = 0; i < n; ++i) {
      const KeyInfo k = GetKbProfileKey(p, i);
      if (FuncType(k) == type && k.dwMacroId == id) {
        *found = {-1, 0, i};
        return true;
      }
    }
  }
  return false;
}

}  // namespace

std::u16string MacroInUseRefusal(DWORD id, bool bullet) {
  const PROFILE* user = nullptr;
  LEFT_OUT_KEY key{};
  // The first listed profile that plays the macro wins; later ones are passed over by the !user
  // test.
  g_ProList.ForEach([&](PROFILE* p) {
    if (!user && KeyPlayingMacro(p, id, bullet, &key)) user = p;
  });
  // The current profile is checked last, and only when no listed profile plays the macro.
  if (PROFILE* cur = GetCurProfile(); !user && cur && KeyPlayingMacro(cur, id, bullet, &key)) user = cur;
  if (!user) return {};
  std::u16string name;
  {
    // The macro or recoil-macro store is read under CProfileLock; an id with no record leaves the
    // name empty.
    CProfileLock lock;
    if (const ST_MACRO* rec = bullet ? FindBullet(id) : FindMacro(id)) name = MacroName(rec);
  }
  // The message names the macro, the first playing key through LeftOutKeysList, and the profile
  // from its fixed-size szName.
  return RefusalMessage(g_Text.tc_macro_msg18(),
                        {u"tc_refused_delete_used", "Not deleted: \"%1\"; it is played by %2 in the profile \"%3\".",
                         {ToUtf8(ShownName(name)), ToUtf8(LeftOutKeysList({key})),
                          ToUtf8(ShownName(U16View(user->szName, PROFILE_NAME_CHARS)))}});
}

// Builds the whole refusal text and reports 1 when it is empty.
int IsMacroFree(DWORD id, bool bullet) { return MacroInUseRefusal(id, bullet).empty() ? 1 : 0; }

std::vector<MENU_ROW> BuildProfileMenu(int kind, int page) {
  std::vector<MENU_ROW> rows;
  // Kind 1 uses profile ids as row ids and stops at 50 rows; kind 2 uses fixed ids 3 to 7; any
  // other kind gives no rows.
  if (kind == 1) {
    g_ProList.ForEach([&](PROFILE* p) {
      if (rows.size() < 50) rows.push_back({static_cast<int>(p->dwId), ShownName(U16Str(p->szName))});
    });
  } else if (kind == 2) {
    rows.push_back({3, g_Text.tc_msg(4)});
    rows.push_back({4, g_Text.tc_msg(5)});
    if (MsFwHasGun()) {
      // Rows 5 and 6 need gun firmware and a non-empty text; row 6 is disabled unless the mouse
      // page is shown.
      if (!g_Text.tc_ms(19).empty()) rows.push_back({5, g_Text.tc_ms(19)});
      if (!g_Text.tc_ms(20).empty()) rows.push_back({6, g_Text.tc_ms(20), page == DEV_MOUSE});
    }
    rows.push_back({7, g_Text.tc_macro_msg20()});
  }
  return rows;
}

bool IsEmptyProfileName(std::u16string_view entry) { return IsBlankName(entry); }

std::u16string ProfileDeleteQuestion(const PROFILE& profile) {
  return FromUtf8(MessageText(u"tc_profile_delete", "Delete the profile \"%1\"?",
                              {ToUtf8(ShownName(U16View(profile.szName, PROFILE_NAME_CHARS)))}));
}

std::u16string CloseNotSavedQuestion(const std::vector<NOT_SAVED>& notSaved) {
  // Room on the disk is asked for only where a disk is full.
  const std::string full = FileErrorReason(ENOSPC);
  const bool diskFull =
      std::any_of(notSaved.begin(), notSaved.end(), [&](const NOT_SAVED& n) { return n.reason == full; });
  // %1 and %2 in both texts become the OK and Cancel button names.
  const std::vector<std::string> buttons = {ToUtf8(g_Text.tc_ok()), ToUtf8(g_Text.tc_cancel())};
  return FromUtf8(MessageText(u"tc_close_not_saved", "These files could not be saved:") +
                  NotSavedFileLines(notSaved) + "\n" +
                  (diskFull ? MessageText(u"tc_close_anyway",
                                          "Close the program all the same? %1 ends it, and the changes these files "
                                          "would have held are lost. %2 keeps it open with the changes: free some "
                                          "space on the disk (or fix what the brackets name), then close it again.",
                                          buttons)
                            : MessageText(u"tc_close_anyway_kept",
                                          "Close the program all the same? %1 ends it, and the changes these files "
                                          "would have held are lost. %2 keeps it open with the changes, until it is "
                                          "closed again.",
                                          buttons)));
}

std::u16string ProfileNotRenamedMessage(const PROFILE& profile, std::u16string_view entry, const PROFILE& holder) {
  return FromUtf8(MessageText(u"tc_profile_not_renamed",
                              "The profile \"%1\" was not renamed to \"%2\": another profile, \"%3\", already has "
                              "that name.",
                              {ToUtf8(ShownName(U16View(profile.szName, PROFILE_NAME_CHARS))), ToUtf8(ShownName(entry)),
                               ToUtf8(ShownName(U16View(holder.szName, PROFILE_NAME_CHARS)))}));
}

std::u16string MacroNotLoadedReason(MacroNotLoaded why) { return FromUtf8(MacroNotLoadedText(why)); }

std::u16string MacroFilesNotLoadedMessage(const std::vector<MACRO_NOT_LOADED>& list) {
  if (list.empty()) return {};
  std::string lines;
  for (size_t i = 0; i < list.size() && i < MACRO_NOT_LOADED_SHOWN; ++i) {
    lines += "\n" + ShownMacroPath(list[i].path) + ": " + ToUtf8(MacroNotLoadedReason(list[i].why));
  }
  // Example: 10 entries show the first 8 with their reasons, then "and 2 more".
  if (list.size() > MACRO_NOT_LOADED_SHOWN)
    lines += "\n" + MessageText(u"tc_macro_nl_more", "and %1 more", {std::to_string(list.size() - MACRO_NOT_LOADED_SHOWN)});
  return FromUtf8(MessageText(u"tc_macro_not_loaded",
                              "These macro files were not loaded. Keys that use them keep them and show them as "
                              "missing until they load again:%1",
                              {lines}));
}

std::u16string MacroFilesLeftMessage(const MACRO_LOAD_LEFT& left) { return FromUtf8(MacroFilesLeftText(left.leftOut)); }

std::string UdevInstallCommand() { return "sudo " + g_szModuleDir + "install-udev-rules"; }

std::string DeniedDeviceMessage(const std::vector<std::string>& nodes) {
  std::string list;
  for (size_t i = 0; i < nodes.size(); ++i) {
    // Names are joined with commas and the localized "and" before the last: three nodes give "a, b
    // and c", two give "a and b".
    if (i > 0) list += i + 1 == nodes.size() ? " " + MessageText(u"tc_list_and", "and") + " " : ", ";
    list += VisibleName(nodes[i]);
  }
  // More than one node picks the plural text.
  const std::string told =
      nodes.size() > 1
          ? MessageText(u"tc_denied_devices",
                        "This user may not open the devices at %1, so the program cannot reach them. To give the "
                        "logged-in user access, run once in a terminal:",
                        {list})
          : MessageText(u"tc_denied_device",
                        "This user may not open the device at %1, so the program cannot reach it. To give the "
                        "logged-in user access, run once in a terminal:",
                        {list});
  return told + "\n\n" + UdevInstallCommand() + "\n\n" +
         MessageText(u"tc_denied_device_end", "then unplug the device and plug it in again.");
}

std::u16string DefaultSoundPath() { return FromUtf8(g_szModuleDir + "DrvSound.wav"); }

PROFILE* LoadProfileList() {
  // A worker copying the current profile sees the old list or the new one.
  CProfileLock lock;
  // The list is emptied first, so afterwards it holds only what this load reads.
  g_ProList.RemoveAll();
  const int n = g_ProList.LoadProfiles();
  const DWORD id = g_ProList.ReadCurId();
  // Files kept through links that could not be reached (keycfg.kyg read
  // earlier at start too): told in one box.
  linkhold::TellUntold();
  // What the last end kept with nobody there to be told: told once now.
  TellKeptAtLastEnd();
  // Fresh profiles only when none loaded: a missing or cut curid.dct beside
  // a good pro.dct only leaves the first profile current.
  if (n == 0) {
    // Fresh profiles are numbered from 1 after the tc_proname text and get the default sound only
    // when DrvSound.wav is a regular file; the error_code overload keeps a failed check from
    // throwing.
    std::error_code ec;
    const bool hasSound = std::filesystem::is_regular_file(g_szModuleDir + "DrvSound.wav", ec);
    for (int i = 1; i <= gVar.Opt.ProfileNum; ++i) {
      // pro.dct holds twelve records: fresh profiles stop there.
      if (g_ProList.GetCount() >= MAX_PROFILES) break;
      char16_t name[PROFILE_NAME_CHARS];
      U16Copy(name, g_Text.tc_proname() + FromUtf8(std::to_string(i)));
      PROFILE rec;
      g_ProList.NewProfile(name, &rec);
      U16Copy(rec.szSound, hasSound ? DefaultSoundPath() : std::u16string());
      g_ProList.AddProfile(&rec);
    }
  }
  // An id of 0, or one that no loaded profile has, falls back to the first profile of the list.
  PROFILE* cur = id != 0 ? g_ProList.FindById(id) : nullptr;
  if (!cur) cur = g_ProList.GetAt(0);
  g_ProList.SetCur(cur);
  return cur;
}
