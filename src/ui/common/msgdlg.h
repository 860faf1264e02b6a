// The program's own skinned modal message box, titled "MorvakMsgTopWindow" so
// that the exit can close an open one. One class, five uses chosen by
// m_nMode: a message (OK), text entry, number entry, key-combination capture
// and a confirmation (OK and Cancel). The show helpers run it from any
// thread: off the UI thread they wait for the UI thread's dialog.
#pragma once
#include <QFont>
#include <QImage>
#include <optional>
#include <string>
#include <string_view>

#include "base/types.h"
#include "core/keys/keycombo.h"
#include "core/store/valuebox.h"
#include "ui/controls/pngbtn.h"
#include "ui/controls/popupdlg.h"

class QLineEdit;

enum MSGDLG_MODE : int {
  MSGDLG_MESSAGE = 1,
  MSGDLG_TEXT = 2,
  MSGDLG_NUMBER = 3,
  MSGDLG_KEYCOMBO = 4,
  MSGDLG_CONFIRM = 5,
};

inline constexpr const char16_t* MSG_WINDOW_TITLE = u"MorvakMsgTopWindow";
constexpr UINT IDC_MSG_EDIT = 513;


class CMsgDlg : public CPopupDlg {
  Q_OBJECT
 public:
  std::u16string WindowName() const override;
  explicit CMsgDlg(QWidget* parent = nullptr);
  ~CMsgDlg() override;

  int m_nMode = -1;
  // A message of a failure: it shows the error picture (msgerr.png) in place
  // of the information picture (msgico.png), where the skin has it.
  bool m_bError = false;
  std::u16string m_strText;
  int m_bSingleKey = 0;
  int m_bModifierChecks = 0;
  // Text entry: in, the text the box starts with; out, the entry after OK.
  // Number entry: in, the digits the box starts with (empty: an empty box).
  std::u16string m_strInput;
  int m_nInput = 0;
  // Number entry: what the box takes (valuebox.h); the entered number lies
  // within it.
  VALUE_RANGE m_range{0, 0x7FFFFFFF};
  // Text entry: the most characters the box takes (what the text's
  // destination holds).
  int m_nMaxChars = kMaxEntryChars;
  static constexpr int kMaxEntryChars = 259;
  KEY_COMBO m_KeyCombo{};

  // The capture step of key-combination mode: virtual-key code, KEYEVENT_UP
  // for a release. 0 for a repeated event, else 1. Typed keys come through the
  // dialog's key capture filter, WM_RECORD_KEY messages too.
  int OnKeyEvent(UINT vk, UINT flags);

  // For tests and the key capture: the entry control, the hint label, the
  // buttons (null until created).
  QLineEdit* Edit() const { return m_pEdit; }
  CPngBtn& CloseButton() { return m_btnClose; }
  CPngBtn& OkButton() { return m_btnOk; }
  CPngBtn& CancelButton() { return m_btnCancel; }
  CPngBtn& HintLabel() { return m_btnHint; }
  CPngBtn& ModifierCheck(int i) { return m_btnMod[i]; }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  std::vector<const CPngBtn*> EscapeButtons() const override { return {&m_btnClose, &m_btnCancel}; }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void OnEditChanged();
  void ShowCombo();

  QImage m_imgBack;
  QImage m_imgIcon;
  CPngBtn m_btnClose, m_btnOk, m_btnCancel;
  CPngBtn m_btnMod[4];  // Ctrl, Shift, Alt, Win
  CPngBtn m_btnHint;
  const QFont* m_pTextFont;
  QRect m_rcText;  // a message's lines (message and confirmation)
  QLineEdit* m_pEdit = nullptr;
  QFont m_editFont;
  bool m_bInitFailed = false;
};

int MsgBox(HWND parent, std::u16string_view text);
int MsgBox(HWND parent, const char16_t* text);
// A message of a failure (m_bError): what went wrong, with the error picture.
int ErrorBox(HWND parent, std::u16string_view text);
// The same two, for a command that changes the stores or the folders (an
// import, an editor's write, rename or delete): queued (TellWhenDone) and
// shown once the command is done, outside every lock and hold, over
// `parent` while it is still there.
void MsgBoxWhenDone(HWND parent, std::u16string_view text);
void ErrorBoxWhenDone(HWND parent, std::u16string_view text);
int ConfirmBox(HWND parent, std::u16string_view text);
// A question whose OK loses data: with the error picture.
int WarningConfirmBox(HWND parent, std::u16string_view text);
int AskYesNo(HWND parent, std::u16string_view text);
// On OK the entry is copied into out (at most 259 characters and the
// terminator) and 1 is returned; otherwise 0, out untouched.
int InputTextBox(HWND parent, std::u16string_view prompt, char16_t (&out)[260]);
// The entry box takes at most maxChars characters. It starts with `out`
// (a name being renamed), selected whole so that typing replaces it; on OK
// `out` is the entry.
int InputTextBox(HWND parent, std::u16string_view prompt, std::u16string& out,
                 int maxChars = CMsgDlg::kMaxEntryChars);
int InputNumberBox(HWND parent, std::u16string_view prompt, int* value);
// Number entry within a range, which the prompt shows ("prompt  (min ~ max)").
// With `start` the box starts with that number (the value being edited),
// selected whole; without, it starts empty.
int InputNumberBox(HWND parent, std::u16string_view prompt, VALUE_RANGE range, int* value,
                   std::optional<int> start = std::nullopt);
// Shows the text of a system message box in the program's own box (a
// confirmation for MB_OKCANCEL and MB_YESNO, with the error picture for
// MB_ICONERROR and MB_ICONWARNING), on the UI thread; -1 when the
// skin lacks the box's picture. InstallOwnMessageBox makes every
// SysMessageBox of the program show so (platform/qt/msgwindow.h).
int ShowInOwnBox(HWND owner, const std::string& text, UINT type);
void InstallOwnMessageBox();
// A system box "Info" with the formatted text (at most 259 characters).
void InfoBox(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
