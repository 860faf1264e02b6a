// The main window's commands: Apply, Reset, the profile buttons and menus,
// the links, the options dialog, the macro editors, the mode buttons and the
// mouse-page sections.
#include <QDesktopServices>
#include <QUrl>

#include <filesystem>

#include "base/shownname.h"
#include "base/strutil.h"
#include "core/app/fwcodes.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/config/sensor.h"
#include "core/device/dev.h"
#include "core/device/families.h"
#include "core/device/mouse/dev7163.h"
#include "core/device/worker.h"
#include "core/exchange/bkm.h"
#include "core/exchange/exchange.h"
#include "core/store/profilelock.h"
#include "core/store/prolist.h"
#include "core/text/texttable.h"
#include "platform/msgbox.h"
#include "ui/common/msgdlg.h"
#include "ui/controls/menuex.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"
#include "ui/controls/windowsight.h"
#include "ui/macros/bulletdlg.h"
#include "ui/macros/macrodlg.h"
#include "ui/main/devices.h"
#include "ui/main/drvcfgdlg.h"
#include "ui/main/exchangemenu.h"
#include "ui/main/morvakdlg.h"
#include "ui/main/progressdlg.h"
#include "ui/main/sound.h"
#include "ui/panels/dpidlg.h"
#include "ui/panels/ratedlg.h"

namespace {

// A macro a key plays is refused, named with the key and its profile.
int CanDeleteRecord(DWORD id, bool bullet) {
  // MacroInUseRefusal gives an empty text when no key plays the record, so deletion may go ahead
  // (1); otherwise that text is shown in an error box with no owner window and deletion is refused
  // (0).
  const std::u16string refused = MacroInUseRefusal(id, bullet);
  if (refused.empty()) return 1;
  ErrorBox(nullptr, refused);
  return 0;
}

// These two match the plain function-pointer shape that the macro and bullet editors'
// m_pfnCanDelete takes. They differ only in the bullet flag they pass on.
int CanDeleteMacro(DWORD id) { return CanDeleteRecord(id, false); }

int CanDeleteBullet(DWORD id) { return CanDeleteRecord(id, true); }

// Link addresses come from the text file: only web addresses are opened.
void OpenLink(const std::u16string& text) {
  // StrictMode makes a malformed address invalid instead of repairing it. The scheme is
  // lower-cased before the check, so an upper-case "HTTPS" passes, and an address without a host
  // is refused. A refusal is only logged; the user sees nothing.
  const QUrl url(QStr(text).trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty()) {
    g_pfnLog("OpenLink: not a web address: %s", ToUtf8(text).c_str());
    return;
  }
  QDesktopServices::openUrl(url);
}

// Pauses the picture of the open page while a modal window runs.
class CPreviewPause {
 public:
  // Pauses on construction and resumes on destruction, so every return from the enclosing command
  // restores the preview.
  explicit CPreviewPause(CMorvakDlg* d) : m_d(d) { m_d->PausePreview(1); }
  ~CPreviewPause() { m_d->PausePreview(0); }

 private:
  CMorvakDlg* m_d;
};

// Apply and Reset share this progress window. The range 0 to 100 means progress is reported in
// percent; the bar and text rectangles are in the window's pixels.
void SetupProgress(CProgressDlg& dlg) {
  dlg.SetSkin(ProgramSkinFilePath("progress_nr.png"), ProgramSkinFilePath("progress_ov.png"));
  dlg.SetBarRect(RECT{45, 101, 486, 123});
  const RECT text{15, 12, 455, 32};
  dlg.SetText(g_Text.tc_msg(12), &text);
  dlg.SetRange(0, 100);
}

}  // namespace

// lParam carries the handle of the button that sent the command; without one, FALSE is returned.
// Any open menu is closed first. Buttons are tested in turn, and the first match handles the
// command and returns TRUE. Exists keeps out buttons the skin did not create. Nothing matched
// gives FALSE.
BOOL CMorvakDlg::OnCommand(WPARAM, LPARAM lParam) {
  const HWND from = reinterpret_cast<HWND>(lParam);
  if (!from) return FALSE;
  DestroyMenuEx();
  auto is = [&](const CPngBtn& b) { return Exists(b) && from == b.GetSafeHwnd(); };

  if (is(m_btnClose)) {
    PROFILE* p = GetCurProfile();
    // Closing stops the current profile's looping sound. With tray option 1 or 3 and a tray icon
    // present, the window only hides and the program keeps running; otherwise ExitApp ends it.
    if (p && p->szSound[0] && gVar.Opt.PlaySound) StopSound();
    if ((gVar.Opt.TrayIcon == 1 || gVar.Opt.TrayIcon == 3) && m_pTray) hide();
    else ExitApp();
    return TRUE;
  }
  if (is(m_btnApply)) {
    OnApply();
    return TRUE;
  }
  if (is(m_btnMin)) {
    windowsight::MinimiseForUser(this);
    return TRUE;
  }
  if (is(m_btnMacro) || is(m_btnBullet)) {
    CPreviewPause pause(this);
    OpenMacroEditor(is(m_btnMacro) ? 0 : 1);
    return TRUE;
  }
  // The three link texts, in the order of m_btnLink. A link with empty text does nothing but still
  // counts as handled.
  const std::u16string* links[3] = {&g_Text.tc_web(), &g_Text.tc_facebook(), &g_Text.tc_twitter()};
  for (int i = 0; i < 3; ++i) {
    if (is(m_btnLink[i])) {
      if (!links[i]->empty()) OpenLink(*links[i]);
      return TRUE;
    }
  }
  if (is(m_btnReset)) {
    OnReset();
    return TRUE;
  }
  if (is(m_btnProfile) || is(m_btnProMenu)) {
    CPngBtn& b = is(m_btnProfile) ? m_btnProfile : m_btnProMenu;
    // The menu opens at the button's bottom-left corner, in screen coordinates. The profile box
    // asks for kind 1 (the profile list) and the menu button for kind 2 (the rows OnMenuPick maps
    // to export, import and rename).
    const QPoint bl = b.mapToGlobal(QPoint(0, b.height()));
    ShowPopupMenu(POINT{bl.x(), bl.y()}, is(m_btnProfile) ? 1 : 2);
    return TRUE;
  }
  if (is(m_btnAdd)) {
    OnAddProfile();
    return TRUE;
  }
  if (is(m_btnDel)) {
    OnDeleteProfile();
    return TRUE;
  }
  if (is(m_btnOptions)) {
    CPreviewPause pause(this);
    CDrvcfgDlg dlg;
    if (dlg.DoModal() == IDOK) {
      if (PROFILE* p = GetCurProfile()) {
        // The sound option takes effect as soon as the dialog closes with OK. When it is off, the
        // sound stops. When it is on, the profile's sound restarts only if its path is a regular
        // file. Passing ec makes a filesystem error count as "not a file" instead of throwing.
        if (!gVar.Opt.PlaySound) {
          StopSound();
        } else if (p->szSound[0]) {
          std::error_code ec;
          const std::u16string path = U16Str(p->szSound);
          if (std::filesystem::is_regular_file(ToUtf8(path), ec)) PlaySoundLoop(path);
        }
      }
    }
    return TRUE;
  }
  for (int i = 0; i < 3; ++i) {
    if (is(m_btnMode[i])) {
      // While the mode is shown only as text, clicking a mode button changes nothing.
      if (gVar.Ms.ShowOnlyModeString) return TRUE;
      for (int j = 0; j < 3; ++j)
        if (Exists(m_btnMode[j])) m_btnMode[j].SetChecked(j == i);
      // The clicked button alone is checked. The mode is switched with write 1, unlike the 0 that
      // OnApply passes after reading the mode back from the mouse.
      SwitchMode(i, 1);
      return TRUE;
    }
  }
  for (int i = 0; i < SECTION_COUNT; ++i) {
    if (is(m_btnSection[i])) {
      OpenSection(i);
      return TRUE;
    }
  }
  return FALSE;
}

void CMorvakDlg::ShowPopupMenu(POINT pt, int kind) {
  int page = 0;
  GetSelectedDevice(&page);
  const std::vector<MENU_ROW> rows = BuildProfileMenu(kind, page);
  std::vector<MENU_ITEM_EX> items(rows.size());
  std::vector<int> disabled;
  for (size_t i = 0; i < rows.size(); ++i) {
    SetMenuItemEx(items.data(), static_cast<int>(i), MENU_PARENT_TOP, rows[i].id, rows[i].text);
    if (!rows[i].enabled) disabled.push_back(rows[i].id);
  }
  ShowMenuEx(Self(), 0, kind == 1 ? 187 : 160, pt, gVar.UiClr.Menu_txt_clr_nr, gVar.UiClr.Menu_txt_clr_ov,
             gVar.UiClr.Menu_txt_clr_dn, kind, items.data(), static_cast<int>(items.size()), disabled);
}

// lParam is the menu kind given to ShowMenuEx. For kind 2, wParam is the row id, 3 to 7. For kind
// 1, wParam is a profile id; it is selected only if the list still holds it and it differs from
// the id in the profile box's user data.
LRESULT CMorvakDlg::OnMenuPick(WPARAM wParam, LPARAM lParam) {
  DestroyMenuEx();
  if (lParam == 2) {
    switch (wParam) {
      case 3: ExportCurrentProfile(this); break;
      case 4: ImportProfile(this); break;
      case 5: ExportKeyConfig(this); break;
      case 6: ImportKeyConfig(this); break;
      case 7: RenameProfile(); break;
      default: break;
    }
  } else if (lParam == 1) {
    const DWORD id = static_cast<DWORD>(wParam);
    if (g_ProList.FindById(id) && static_cast<intptr_t>(id) != m_btnProfile.GetUserData()) SelectProfileById(id);
  }
  return 1;
}

// A nonzero kind opens the bullet editor and 0 the macro editor. Only the macro path takes its own
// preview pause here.
void CMorvakDlg::OpenMacroEditor(int kind) {
  if (kind != 0) {
    CBulletDlg bullet;
    bullet.m_pfnCanDelete = CanDeleteBullet;
    bullet.m_pKeyMsDlg = m_pKeyMsDlg;
    bullet.DoModal();
    return;
  }
  CPreviewPause pause(this);
  CMacroDlg dlg;
  dlg.m_pfnCanDelete = CanDeleteMacro;
  dlg.m_pKeyMsDlg = m_pKeyMsDlg;
  if (gVar.Opt.MsFw != 0 && gVar.Opt.KbFw == 0) dlg.m_bNoLoopMode1 = 0;
  dlg.DoModal();
}

void CMorvakDlg::OnApply() {
  // When MsFwHasGun holds and CheckGameModeKeys fails, nothing is saved or sent.
  if (MsFwHasGun() && !CheckGameModeKeys()) {
    MsgBox(Self(), g_Text.tc_chiji(7));
    return;
  }
  CPreviewPause pause(this);
  int kind = 0;
  CHidDev* dev = GetSelectedDevice(&kind);
  // Without a device on the page nothing would close the progress window.
  if (!dev) return;
  // A device whose driver has no open handle stops the Apply unless GoWithNoDev is set. The user
  // is told about denied devices, or, when there are none, gets the general message.
  if (dev->m_pDrv && dev->m_pDrv->GetHandle() == nullptr && gVar.Opt.GoWithNoDev == 0) {
    if (!TellDeniedDevices()) MsgBox(Self(), g_Text.tc_msg(13));
    return;
  }
  {
    CProfileLock edit;
    // The panels are written into the profile under the lock before anything is sent, so the
    // device receives what the panels show.
    SavePagePanels(kind);
  }
  CProgressDlg dlg;
  SetupProgress(dlg);
  const bool sent = ApplyDevice(kind, FullApplyFlags(kind), true);
  // The progress window runs only when ApplyDevice reports the apply sent, and the save that
  // follows is then reported as an Apply rather than a plain Change.
  if (sent) dlg.DoModal();
  if (gVar.Ms.SyncModeAfterApply && kind == DEV_MOUSE) {
    // ShownMouseMode gives 0 when there is no mode to show. Otherwise it is 1-based: a mode of 2
    // checks button index 1, without writing to the mouse.
    const int m = ShownMouseMode(mwdev::ReadMouseMode(m_pDevMs), pSensorCfg.get());
    if (m != 0) SwitchMode(m - 1, 0);
  }
  SaveProfilesAfter(sent ? NotWrittenAfter::Apply : NotWrittenAfter::Change);
}

void CMorvakDlg::OnReset() {
  CPreviewPause pause(this);
  if (ConfirmBox(Self(), g_Text.tc_msg(7)) != IDOK) return;
  int kind = 0;
  CHidDev* dev = GetSelectedDevice(&kind);
  if (!dev) return;
  PROFILE* p = GetCurProfile();
  if (!p) return;
  CProgressDlg dlg;
  SetupProgress(dlg);
  bool connected = false;
  {
    CProfileLock edit;
    // Under one lock, the sound path goes back to the default, the device fills the profile with
    // its defaults, and the connection state is taken.
    U16Copy(p->szSound, DefaultSoundPath());
    dev->InitProfile(p);
    connected = dev->m_pDrv && dev->m_pDrv->GetHandle() != nullptr;
    mwdev::MarkReset(kind);
  }
  RefreshProfileView(p);
  bool queued = false;
  // The defaults are sent when the device is connected or ApplyNow is set.
  const bool go = connected || gVar.Opt.ApplyNow != 0;
  LoadPagePanels(kind);
  {
    // A default a panel cannot show (a level its slider lacks) loads as what
    // it shows; the profile takes that, so what is stored and sent is what
    // the panels show, as after an Apply.
    CProfileLock edit;
    SavePagePanels(kind);
  }
  if (go) queued = ApplyDevice(kind, FullApplyFlags(kind), true);
  // The DPI panel is reset to the sensor's DEFLEVEL (0 without a sensor configuration), and every
  // entry of g_nCurDpiLevel is set to it.
  if (kind == DEV_MOUSE && m_pDpiDlg) {
    const ST_SENSOR_CFG* s = pSensorCfg.get();
    const int level = s ? s->DEFLEVEL : 0;
    m_pDpiDlg->EditLevel(level);
    m_pDpiDlg->SelectLevel(level);
    for (auto& l : g_nCurDpiLevel) l = level;
  }
  // Only a queued apply runs the progress window and saves the profile files here.
  if (queued) {
    dlg.DoModal();
    SaveProfilesAfter(NotWrittenAfter::Apply);
  }
}

void CMorvakDlg::OnAddProfile() {
  // Beyond MAX_PROFILES nothing is asked. The typed name may hold at most one character fewer than
  // the name field. Cancelling, an empty name, or a name another profile already holds adds
  // nothing.
  if (g_ProList.GetCount() >= MAX_PROFILES) {
    ErrorBox(Self(), ProfilesFullMessage());
    return;
  }
  CPreviewPause pause(this);
  CMsgDlg dlg(this);
  dlg.m_nMode = MSGDLG_TEXT;
  dlg.m_strText = g_Text.tc_msg(3);
  dlg.m_nMaxChars = PROFILE_NAME_CHARS - 1;
  if (dlg.DoModal() != IDOK || IsEmptyProfileName(dlg.m_strInput)) return;
  if (const PROFILE* holder = g_ProList.NameHolder(dlg.m_strInput)) {
    ErrorBox(Self(), ProfileNotAddedMessage(dlg.m_strInput, *holder));
    return;
  }
  PROFILE* added = nullptr;
  {
    CProfileLock edit;
    PROFILE rec;
    g_ProList.NewProfile(dlg.m_strInput.c_str(), &rec);
    added = g_ProList.AddProfile(&rec);
  }
  // AddProfile may return null, and then nothing is selected or saved. Setting m_bProfilesLoaded
  // lets SaveProfileFiles write, since it writes nothing before the profiles count as loaded.
  if (added) {
    m_bProfilesLoaded = true;
    SelectProfileById(added->dwId);
    SaveProfilesAfter(NotWrittenAfter::Change);
  }
}

void CMorvakDlg::OnDeleteProfile() {
  CPreviewPause pause(this);
  // The last profile can never be deleted.
  if (g_ProList.GetCount() <= 1) {
    MsgBox(Self(), g_Text.tc_msg(8));
    return;
  }
  PROFILE* p = GetCurProfile();
  if (!p) return;
  if (ConfirmBox(Self(), ProfileDeleteQuestion(*p)) != IDOK) return;
  // If the current profile changed while the question was open, the deletion is dropped. After a
  // removal, the first profile in the list becomes current.
  if (p != GetCurProfile()) return;
  {
    CProfileLock edit;
    g_ProList.RemoveById(p->dwId);
  }
  if (PROFILE* first = g_ProList.GetAt(0)) SelectProfileById(first->dwId);
  SaveProfilesAfter(NotWrittenAfter::Change);
}

void CMorvakDlg::RenameProfile() {
  PROFILE* p = GetCurProfile();
  if (!p) return;
  // The box starts with the profile's name.
  std::u16string entry(U16View(p->szName, PROFILE_NAME_CHARS));
  if (!InputTextBox(Self(), g_Text.tc_msg(3), entry, PROFILE_NAME_CHARS - 1) || IsEmptyProfileName(entry)) return;
  if (p != GetCurProfile()) return;  // the profile changed while the box was open
  if (const PROFILE* holder = g_ProList.NameHolder(entry, p->dwId)) {
    ErrorBox(Self(), ProfileNotRenamedMessage(*p, entry, *holder));
    return;
  }
  {
    CProfileLock edit;
    U16Copy(p->szName, entry);
  }
  // Only the in-memory name and the profile box change here; this method saves no file.
  ShowProfileName(U16Str(p->szName));
}
