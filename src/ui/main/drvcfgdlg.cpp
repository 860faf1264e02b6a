/*
 * The options dialog. OnInitDialog fills the language and skin drop-downs from at most ten entries
 * of the global lists, hides a drop-down whose count is zero, and loads the current profile's
 * sound path and the play flag. A language or skin pick is written into gVar at once and passed to
 * the owner window, so it stays in effect even after Close. The sound path and play flag are
 * stored only by OK. OnOkButton checks that the path is a regular file, copies it into the profile
 * under the profile lock, then writes the ini keys and reports only the first failed write.
 */
#include "ui/main/drvcfgdlg.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPainter>

#include <cerrno>
#include <filesystem>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/config/langskin.h"
#include "core/store/profilelock.h"
#include "core/store/prolist.h"
#include "core/text/filereason.h"
#include "core/text/texttable.h"
#include "platform/folders.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "ui/common/filedialogdir.h"
#include "ui/common/msgdlg.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"
#include "ui/main/morvakdlg.h"
#include "ui/main/qtlang.h"
#include "ui/main/sound.h"

namespace {

// Places of the controls.
const QRect kEditRect(40, 70, 350, 20);
constexpr POINT kBrowseAt{400, 70};
constexpr POINT kCheckAt{40, 100};
constexpr POINT kLangAt{40, 161};
constexpr POINT kSkinAt{40, 236};
// Each path read from the edit is cut to this many characters.
constexpr int kPathChars = 259;

bool IsFile(const std::u16string& path) {
  // The error_code overload returns false for a missing or unreadable path instead of throwing.
  std::error_code ec;
  return std::filesystem::is_regular_file(ToUtf8(path), ec);
}

std::u16string ChooseWithFileDialog(QWidget* owner) {
  // The dialog accepts only an existing file with the .wav filter.
  CFileDialog dlg(owner, ".wav", QStringLiteral("wav(*.wav)"));
  dlg.setFileMode(QFileDialog::ExistingFile);
  dlg.setDefaultSuffix(QStringLiteral("wav"));
  dlg.selectFile(QStringLiteral("*.wav"));
  return U16FromQ(dlg.Choose());
}

std::u16string EditText(const QLineEdit* edit) {
  return edit ? U16FromQ(edit->text()).substr(0, kPathChars) : std::u16string();
}

}  // namespace

// When this is left empty, OnBrowse uses the file dialog.
std::function<std::u16string(QWidget*)> CDrvcfgDlg::s_chooseSound;

CDrvcfgDlg::CDrvcfgDlg(QWidget* parent) : CSkinPopupDlg(parent) {
  m_font = MakeShellDlgFont(14, 400);
  m_bEnterIsOk = false;
}

CDrvcfgDlg::~CDrvcfgDlg() {
  delete m_pEdit;
  m_pEdit = nullptr;
}

CMorvakDlg* CDrvcfgDlg::Owner() const {
  // Falls back to the main window when the parent is not a CMorvakDlg.
  if (auto* p = dynamic_cast<CMorvakDlg*>(parentWidget())) return p;
  return MainDlg();
}

BOOL CDrvcfgDlg::OnInitDialog() {
  if (!LoadBackground("pickfundlg.png")) return TRUE;
  PlaceWindow();
  const int w = m_imgBack.width(), h = m_imgBack.height();
  const BOOL tips = gVar.Opt.BtnTips;

  auto dropDown = [&](CComboBtn& cb, POINT at) {
    CreateSkinButtonStr(this, &m_imgBack, "combo_nr.png", "combo_ov.png", "combo_nr.png", &cb, at.x, at.y, 0, 0,
                        FALSE, FALSE, tips, nullptr);
    if (cb.parentWidget()) cb.SetBackImage(&m_imgBack, cb.x(), cb.y(), cb.x() + cb.width(), cb.y() + cb.height());
    // Each drop-down's list opens 184 pixels wide.
    cb.m_nPopupWidth = 184;
  };
  dropDown(m_cbLang, kLangAt);
  // Entries stop at the first empty name or after ten. Each item's value is its list index, which
  // GetUserData gives back when the user picks it.
  for (int i = 0; i < 10 && gVar.Lang.List[i].name[0]; ++i) m_cbLang.AddItem(gVar.Lang.List[i].name, i);
  if (gVar.Lang.LangNum == 0) m_cbLang.hide();
  dropDown(m_cbSkin, kSkinAt);
  for (int i = 0; i < 10 && gVar.Skins.List[i].name[0]; ++i) m_cbSkin.AddItem(gVar.Skins.List[i].name, i);
  if (gVar.Skins.SkinsNum == 0) m_cbSkin.hide();

  m_pEdit = CreateEdit(kEditRect, IDC_SOUND_EDIT, m_font);

  auto button = [&](CPngBtn& b, POINT at, const char* nr, const char* ov, const char* dn, BOOL toggle, BOOL tip,
                    const char16_t* text) {
    CreateSkinButton(this, &m_imgBack, nullptr, nr, ov, dn, nullptr, &b, RECT{at.x, at.y, at.x, at.y}, toggle, tip,
                     text);
    if (b.parentWidget()) b.SetBackImage(&m_imgBack, b.x(), b.y(), b.x() + b.width(), b.y() + b.height());
  };
  button(m_btnBrowse, kBrowseAt, "dot_nr.png", "dot_ov.png", "dot_nr.png", FALSE, FALSE, nullptr);
  // The play check is a toggle button whose state OnPlayCheck flips itself.
  button(m_btnPlay, kCheckAt, "check_nr.png", "check_ov.png", "check_dn.png", TRUE, FALSE, nullptr);
  CreateCloseButton();
  CreateTextButton(m_btnOk, w - 122, h - 42, g_Text.tc_ok());
  // A cancel button is created at the OK button's place but stays hidden.
  CreateTextButton(m_btnCancel, w - 122, h - 42, g_Text.tc_cancel());
  m_btnCancel.hide();

  // Without a current profile the edit stays empty and the play check stays unticked.
  if (const PROFILE* p = GetCurProfile()) {
    m_pEdit->setText(QStr(U16Str(p->szSound)));
    m_btnPlay.SetChecked(gVar.Opt.PlaySound ? TRUE : FALSE);
  }
  m_cbLang.SelectByValue(gVar.Lang.LangIndex);
  m_cbSkin.SelectByValue(gVar.Skins.SkinsIndex);
  FilterAllKeys();
  return TRUE;
}

BOOL CDrvcfgDlg::OnCommand(WPARAM, LPARAM lParam) {
  if (IsFrom(lParam, m_btnClose)) {
    OnCancel();  // a language or skin already picked stays in effect
    return TRUE;
  }
  if (IsFrom(lParam, m_cbLang)) {
    OnLanguagePicked();
    return TRUE;
  }
  if (IsFrom(lParam, m_cbSkin)) {
    OnSkinPicked();
    return TRUE;
  }
  if (IsFrom(lParam, m_btnBrowse)) {
    OnBrowse();
    return TRUE;
  }
  if (IsFrom(lParam, m_btnPlay)) {
    OnPlayCheck();
    return TRUE;
  }
  if (IsFrom(lParam, m_btnOk)) {
    if (OnOkButton()) OnOK();
    return TRUE;
  }
  return FALSE;
}

void CDrvcfgDlg::OnLanguagePicked() {
  const int index = static_cast<int>(m_cbLang.GetUserData());
  // The index comes from the drop-down; values outside the ten list entries are ignored.
  if (index < 0 || index >= 10) return;
  gVar.Lang.LangIndex = index;
  const std::string folder = folders::ToNativeSeparators(U8Str(gVar.Lang.List[index].folder));
  // The texts load from Text/<folder>/text.xml under the module directory. The OK button's text is
  // set again because it was fixed at creation.
  LoadUiTexts(g_szModuleDir + "Text/" + folder + "/text.xml");
  qtlang::UseChosenLanguage();
  m_btnOk.SetText(g_Text.tc_ok());
  RetitleWindow();
  update();
  if (CMorvakDlg* owner = Owner()) owner->RetextMainWindow();
}

void CDrvcfgDlg::OnSkinPicked() {
  const int index = static_cast<int>(m_cbSkin.GetUserData());
  if (index < 0 || index >= 10) return;
  gVar.Skins.SkinsIndex = index;
  // The skin index is stored first, so the owner reskins with the new choice.
  if (CMorvakDlg* owner = Owner()) owner->ReskinMainWindow();
}

void CDrvcfgDlg::OnBrowse() {
  const std::u16string path = s_chooseSound ? s_chooseSound(this) : ChooseWithFileDialog(this);
  if (path.empty()) return;
  m_pEdit->setText(QStr(path));
  m_btnPlay.SetChecked(TRUE);  // ticked; the sound does not start
}

void CDrvcfgDlg::OnPlayCheck() {
  // Ticking starts the sound in a loop only when the edit names an existing file; unticking stops
  // any sound.
  m_btnPlay.SetChecked(!m_btnPlay.GetChecked());
  if (m_btnPlay.GetChecked()) {
    const std::u16string path = EditText(m_pEdit);
    if (IsFile(path)) PlaySoundLoop(path);
  } else {
    StopSound();
  }
}

bool CDrvcfgDlg::OnOkButton() {
  PROFILE* p = GetCurProfile();
  // Without a current profile OK closes the dialog and saves nothing.
  if (!p) return true;
  const int play = m_btnPlay.GetChecked() ? 1 : 0;
  const std::u16string path = EditText(m_pEdit);
  if (!path.empty()) {
    // A non-empty path that is not a regular file keeps the dialog open and writes nothing. An
    // empty path leaves the profile's sound as it was.
    if (!IsFile(path)) {
      MsgBox(GetSafeHwnd(), FileFailureMessage(u"tc_sound_bad_path", "Invalid File Path: %1 (%2).", ToUtf8(path),
                                               NotAFileReason(ToUtf8(path))));
      return false;
    }
    // The lock is held only while the path is copied into the profile.
    CProfileLock lock;
    U16Copy(p->szSound, path);
  }
  const std::string ini = LangIniPath();
  int err = 0;  // of the first write that failed
  const auto write = [&](const char* key, int value) {
    errno = 0;
    if (ini::WriteString(ini, "OPT", key, FromUtf8(std::to_string(value)))) return;
    // Only the first failure is recorded; if errno was not set, EIO stands in so err is never 0
    // after a failure.
    if (!err) err = errno ? errno : EIO;
  };
  // Language and skin are always written; PlaySound is written only when the choice differs from
  // the stored one.
  write("LangIndex", gVar.Lang.LangIndex);
  write("SkinsIndex", gVar.Skins.SkinsIndex);
  if (play != gVar.Opt.PlaySound) {
    gVar.Opt.PlaySound = play;
    write("PlaySound", play);
  }
  // A failed write is logged and shown, but OK still closes the dialog.
  if (err) {
    g_pfnLog("CDrvcfgDlg: cannot write %s, errno %d", ini.c_str(), err);
    MsgBox(GetSafeHwnd(), FileFailureMessage(u"tc_lang_save_failed",
                                             "Save lang.ini failed: %1 cannot be written (%2).", ini,
                                             FileErrorReason(err)));
  }
  return true;
}

void CDrvcfgDlg::paintEvent(QPaintEvent*) {
  if (m_imgBack.isNull()) return;
  QPainter p(this);
  p.drawImage(rect(), m_imgBack);
  // The lines between the sound, language and skin groups: the background
  // is shared with the key-function picker, which has no such groups.
  const QColor line(43, 47, 54);
  // The lines at y 126 and 201 separate the sound group (rows 70 and 100) from the language (161)
  // and skin (236) drop-downs.
  p.fillRect(QRect(20, 126, width() - 40, 1), line);
  p.fillRect(QRect(20, 201, width() - 40, 1), line);
  DrawCaption(p);
  p.setFont(m_font);
  p.setPen(QColorFromRef(gVar.UiClr.Txt_clr));
  const UINT fmt = DT_WORDBREAK | DT_VCENTER | DT_NOCLIP | DT_END_ELLIPSIS;
  // A caption is drawn only for a drop-down that is shown.
  if (!m_cbLang.isHidden()) DrawTextDT(p, QStr(g_Text.tc_msg(27)), QRect(40, 140, 200, 19), fmt);
  if (!m_cbSkin.isHidden()) DrawTextDT(p, QStr(g_Text.tc_msg(28)), QRect(40, 215, 200, 19), fmt);
  DrawTextDT(p, QStr(g_Text.tc_msg(29)), QRect(40, 49, 200, 19), fmt);
  // The play caption starts at x 59, to the right of the check at x 40 on the same row.
  DrawTextDT(p, QStr(g_Text.tc_msg(30)), QRect(59, 99, 200, 19), fmt);
}

std::u16string CDrvcfgDlg::WindowName() const { return g_Text.tc_ms(16); }
