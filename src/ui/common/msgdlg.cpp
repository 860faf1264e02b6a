/*
 * Builds the skinned modal box for its five modes and runs it through the show helpers.
 * OnInitDialog loads the background and grows it for a long message. It places the close, OK and
 * Cancel buttons and, in the entry and capture modes, the entry, the modifier checks and the hint;
 * paintEvent draws the text over them. Typing passes through OnEditChanged, and clicks through
 * OnCommand, which stores the answer in m_nInput, m_strInput or m_KeyCombo before OnOK. RunMsgDlg
 * fills the dialog's fields on the UI thread, waits for DoModal and copies the answer back only on
 * IDOK.
 */
#include "ui/common/msgdlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdarg>

#include "base/messages.h"
#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/keys/keynames.h"
#include "core/text/texttable.h"
#include "platform/msgbox.h"
#include "platform/qt/keytranslate.h"
#include "platform/qt/msgwindow.h"
#include "ui/common/dlgrules.h"
#include "ui/common/skinpopup.h"
#include "ui/controls/appfont.h"
#include "ui/controls/colorbtndlg.h"
#include "ui/controls/rangeedit.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"

namespace {

// Message and confirmation share the wrapped, measured text layout and the picture; the entry and
// capture modes draw a short prompt instead.
bool IsMessageMode(int mode) { return mode == MSGDLG_MESSAGE || mode == MSGDLG_CONFIRM; }

// Lays `text` out in lines of `width` pixels, broken at word boundaries (a
// word longer than a line anywhere, as a path can be) and at each line
// break; its height.
int LayOutMessage(QTextLayout& layout, int width) {
  QTextOption option(Qt::AlignLeft);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  qreal y = 0;
  // Lines are stacked top to bottom, each as tall as the font makes it, so y ends as the text's
  // height: three lines of 16.5 px give 49.5, returned rounded up as 50.
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
  return static_cast<int>(std::ceil(y));
}

// Carriage returns are dropped and each newline becomes a Unicode line separator, which
// QTextLayout breaks at within one paragraph, so "a\r\nb" lays out as two lines.
QString MessageLines(const std::u16string& text) {
  QString t = QStr(text);
  t.remove(QLatin1Char('\r'));
  t.replace(QLatin1Char('\n'), QChar::LineSeparator);
  return t;
}

// The box's picture `grow` pixels taller: the band of the buttons moved
// down, the row above it stretched over the gap.
QImage GrownBack(const QImage& back, int grow) {
  // split is where the button band begins: with a 300 px picture and a 60 px band it is 240, and a
  // grow of 40 gives 340 px, rows 0 to 239 copied, row 239 stretched over 240 to 279, the band at
  // 280 to 339.
  const int w = back.width(), h = back.height(), split = h - kMessageButtonsBand;
  QImage out(w, h + grow, back.format());
  // A new QImage holds undefined pixels; the transparent fill makes the drawings over it give
  // exactly the copied pixels.
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.drawImage(QPoint(0, 0), back, QRect(0, 0, w, split));
  p.drawImage(QRect(0, split, w, grow), back, QRect(0, split - 1, w, 1));
  p.drawImage(QPoint(0, split + grow), back, QRect(0, split, w, h - split));
  return out;
}

}  // namespace

CMsgDlg::CMsgDlg(QWidget* parent) : CPopupDlg(parent, MSG_WINDOW_TITLE), m_pTextFont(&g_AppFont) {
  m_editFont = MakeShellDlgFont(16, 600);
  m_bDragOnPress = true;
  // Each key reaches OnKeyEvent, a release flagged KEYEVENT_UP, but only while the mode is key
  // combination; in the other modes keys go on to the entry and eventFilter.
  auto* capture = new CKeyCaptureFilter(this, [this](DWORD vk, bool up) { OnKeyEvent(vk, up ? KEYEVENT_UP : 0); });
  capture->SetActiveWhen([this] { return m_nMode == MSGDLG_KEYCOMBO; });
}

CMsgDlg::~CMsgDlg() {
  // Deleting the child takes it out of the dialog's children, so the dialog's own teardown does
  // not delete it a second time.
  delete m_pEdit;
  m_pEdit = nullptr;
}

BOOL CMsgDlg::OnInitDialog() {
  const std::string backPath = ProgramSkinFilePath("msg_nr.png");
  m_imgBack = LoadImageFile(backPath);
  // Without its background the box has no size and no places for its buttons, so it marks itself
  // failed and posts itself a close in place of building on an empty picture.
  if (m_imgBack.width() == 0) {
    OutputDebugString(StrFormat("Load Png Err: %s", backPath.c_str()).c_str());
    m_bInitFailed = true;
    PostMessage(GetSafeHwnd(), WM_CLOSE, 0, 0);
    return TRUE;
  }
  // The error picture is tried only for m_bError, a missing one falls back to the information
  // picture, and a missing one of those leaves a null image, which paintEvent skips.
  if (m_bError) m_imgIcon = LoadProgramSkinImage("msgerr.png");
  if (!m_bError || m_imgIcon.width() == 0) m_imgIcon = LoadProgramSkinImage("msgico.png");
  if (m_imgIcon.width() == 0) m_imgIcon = QImage();
  SetWindowTitle(MSG_WINDOW_TITLE);
  if (IsMessageMode(m_nMode)) {
    // A message of more lines than the box has room for above its buttons
    // grows the box, within the screen.
    QTextLayout layout(MessageLines(m_strText), *m_pTextFont, this);
    const int textH = LayOutMessage(layout, kMessageTextWidth);
    // maxH is never below the picture's own height, so a screen smaller than the skin never
    // shrinks the box; PlaceMessageText gives the text's top and how many pixels to grow.
    int maxH = m_imgBack.height();
    if (QScreen* s = QGuiApplication::primaryScreen()) maxH = std::max(maxH, s->availableGeometry().height());
    const MESSAGE_PLACE place = PlaceMessageText(textH, m_imgBack.height(), maxH);
    if (place.grow > 0) m_imgBack = GrownBack(m_imgBack, place.grow);
    // paintEvent lays the text out again at this rectangle's width, so the lines it draws match
    // the height measured here.
    m_rcText = QRect(kMessageTextLeft, place.top, kMessageTextWidth, textH);
  }

  // w and h are read after the growing, so buttons placed from h land in the moved band.
  const int w = m_imgBack.width(), h = m_imgBack.height();
  PlaceOverOwner(this, w, h);
  SetCaptionBand(QRect(0, 0, w, POPUP_CAPTION_BAND), g_AppFont);

  const BOOL tips = gVar.Opt.BtnTips;
  const bool message = m_nMode == MSGDLG_MESSAGE;
  CreateSkinButton(this, &m_imgBack, nullptr, "exit_nr.png", "exit_ov.png", "exit_ov.png", nullptr, &m_btnClose,
                   RECT{w - 36, 10, w - 36, 10}, FALSE, tips, nullptr);
  // Places count from the right and bottom edges: OK alone at w-142 in a message, else OK at w-244
  // beside Cancel at w-142, all 42 px above the bottom; Close is 36 px in from the right.
  const RECT okAt = message ? RECT{w - 142, h - 42, 0, 0} : RECT{w - 244, h - 42, 0, 0};
  CreateSkinButton(this, &m_imgBack, nullptr, "button3_nr.png", "button3_ov.png", "button3_nr.png", nullptr,
                   &m_btnOk, RECT{okAt.left, okAt.top, okAt.left, okAt.top}, FALSE, tips, g_Text.tc_ok().c_str());
  CreateSkinButton(this, &m_imgBack, nullptr, "button3_nr.png", "button3_ov.png", "button3_nr.png", nullptr,
                   &m_btnCancel, RECT{w - 142, h - 42, w - 142, h - 42}, FALSE, tips, g_Text.tc_cancel().c_str());
  // The buttons paint over the background at their places.
  for (CPngBtn* b : {&m_btnClose, &m_btnOk, &m_btnCancel}) {
    // Only a button that got a parent, being created, takes its slice of the background.
    if (b->parentWidget()) b->SetBackImage(&m_imgBack, b->x(), b->y(), b->x() + b->width(), b->y() + b->height());
  }
  // Cancel is built in every mode and hidden only for a plain message; a confirmation, an entry
  // and a capture keep it.
  if (message) m_btnCancel.hide();

  if (m_nMode == MSGDLG_TEXT || m_nMode == MSGDLG_NUMBER || m_nMode == MSGDLG_KEYCOMBO) {
    // The 400 px entry is centred: in a 500 px picture x0 is 50.
    const int x0 = (w - 400) / 2;
    m_pEdit = new QLineEdit(this);
    m_pEdit->setObjectName("msgEdit");
    m_pEdit->setProperty("ctrlId", IDC_MSG_EDIT);
    m_pEdit->setGeometry(x0, 95, 400, 24);
    m_pEdit->setFont(m_editFont);
    m_pEdit->setAlignment(Qt::AlignCenter);
    if (m_nMode == MSGDLG_NUMBER) SetBoxRange(m_pEdit, m_range);
    // One character past the most the destination holds reaches the entry,
    // so that a cut is seen and told (OnEditChanged).
    if (m_nMode == MSGDLG_TEXT) m_pEdit->setMaxLength(std::clamp(m_nMaxChars, 1, kMaxEntryChars) + 1);
    // An entry starts with what it is to change (a name being renamed, a
    // delay being edited), selected whole, so that typing replaces it.
    if ((m_nMode == MSGDLG_TEXT || m_nMode == MSGDLG_NUMBER) && !m_strInput.empty()) {
      m_pEdit->setText(QStr(m_strInput));
      m_pEdit->selectAll();
    }
    // textEdited fires only for the user's edits, not for setText, so OnEditChanged's own setText
    // and ShowCombo do not call it again.
    connect(m_pEdit, &QLineEdit::textEdited, this, [this] { OnEditChanged(); });
    m_pEdit->show();
    if (m_nMode == MSGDLG_KEYCOMBO) {
      // Read-only: the text comes only from ShowCombo, after the keys captured.
      m_pEdit->setReadOnly(true);
      // Shift, Ctrl, Alt, Win from left to right; the members are Ctrl, Shift, Alt, Win.
      static const int order[4] = {1, 0, 2, 3};
      for (int i = 0; i < 4; ++i) {
        CPngBtn& b = m_btnMod[order[i]];
        // The checks stand 57 px apart in one row: x0+2, x0+59, x0+116, x0+173.
        const int x = x0 + 2 + 57 * i;
        CreateSkinButton(this, &m_imgBack, nullptr, "Check_nr.png", "Check_nr.png", "Check_dn.png", nullptr, &b,
                         RECT{x, 134, x, 134}, TRUE, tips, nullptr);
        if (b.parentWidget()) b.SetBackImage(&m_imgBack, b.x(), b.y(), b.x() + b.width(), b.y() + b.height());
        // Without m_bModifierChecks the checks exist but stay hidden, and paintEvent then draws no
        // names beside them.
        if (!m_bModifierChecks) b.hide();
      }
      ShowCombo();
    }
    // The hint ends clear of the OK button below it.
    const int hintRight = std::min(x0 + 400, int(okAt.left) - 8);
    // In a 500 px box with OK and Cancel, okAt.left is 256 and x0+400 is 450, so the hint ends at
    // 248.
    CreateImageButtonEx(this, &m_imgBack, &m_imgBack, &m_imgBack, &m_btnHint, RECT{x0, 149, hintRight, 164}, FALSE,
                        FALSE, FALSE, nullptr);
    m_btnHint.SetTextColors(0x0000FF, 0x0000FF, 0x0000FF);
    m_btnHint.setFocusPolicy(Qt::NoFocus);
    // The hint is only a label: it takes no focus and lets clicks pass to what lies under it.
    m_btnHint.setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pEdit->setFocus();
  }

  // Every key reaches the filter first, whichever control has the focus.
  installEventFilter(this);
  // Only the children that exist now get the filter, so every control must be made before this
  // loop.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
  return TRUE;
}

void CMsgDlg::OnEditChanged() {
  // The key-combination text comes from ShowCombo, never from typing, so only text and number
  // entry are checked.
  if (!m_pEdit || (m_nMode != MSGDLG_TEXT && m_nMode != MSGDLG_NUMBER)) return;
  std::u16string text = U16FromQ(m_pEdit->text());
  const bool forbidden = FilterEntryText(text);
  const int most = std::clamp(m_nMaxChars, 1, kMaxEntryChars);
  // Only text entry is cut: with most at 8, a ninth character typed is taken off again and
  // EntryCutText(8) is shown.
  const bool cut = m_nMode == MSGDLG_TEXT && text.size() > size_t(most);
  if (cut) text.resize(size_t(most));
  // On a forbidden character or a cut, the entry is set to the checked text, the cursor put at its
  // end and the hint tells which happened; otherwise the hint is cleared.
  if (forbidden || cut) {
    m_pEdit->setText(QStr(text));
    m_pEdit->setCursorPosition(static_cast<int>(m_pEdit->text().size()));
    m_btnHint.SetText(forbidden ? g_Text.tc_tips2() : EntryCutText(most), 1);
  } else {
    m_btnHint.SetText(u"", 1);
  }
}

BOOL CMsgDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const HWND from = reinterpret_cast<HWND>(lParam);
  // Buttons are told apart by the window handle in lParam. Close and Cancel both leave 0 and
  // cancel, and the helpers copy back only on IDOK, so the caller's values stay as they were.
  if (from && from == m_btnClose.GetSafeHwnd()) {
    m_nInput = 0;
    OnCancel();
    return TRUE;
  }
  if (from && from == m_btnCancel.GetSafeHwnd()) {
    m_nInput = 0;
    OnCancel();
    return TRUE;
  }
  if (from && from == m_btnOk.GetSafeHwnd()) {
    // Each mode stores its answer before OnOK, since RunMsgDlg reads it once DoModal has returned
    // IDOK.
    if (m_nMode == MSGDLG_NUMBER) {
      m_nInput = m_pEdit ? BoxValueOf(m_pEdit) : ClampToRange(0, m_range);
    } else if (m_nMode == MSGDLG_TEXT) {
      m_strInput = m_pEdit ? U16FromQ(m_pEdit->text()) : std::u16string();
      // An empty text entry counts as a cancel, so InputTextBox returns 0 and leaves its out
      // untouched.
      if (m_strInput.empty()) {
        OnCancel();
        return TRUE;
      }
    } else if (m_nMode == MSGDLG_KEYCOMBO && m_bModifierChecks) {
      // The members go in the order 1, 0, 2, 3, the order in which the checks are shown.
      AddCheckedModifiers(m_KeyCombo, m_btnMod[1].GetChecked(), m_btnMod[0].GetChecked(), m_btnMod[2].GetChecked(),
                          m_btnMod[3].GetChecked());
    }
    OnOK();
    return TRUE;
  }
  // A visible modifier check toggles itself on a click; a hidden one ignores it.
  for (CPngBtn& b : m_btnMod) {
    if (from && from == b.GetSafeHwnd() && b.isVisible()) {
      b.SetChecked(!b.GetChecked());
      return TRUE;
    }
  }
  return FALSE;
}

LRESULT CMsgDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The key comes in wParam and the flags in lParam; the answer is OnKeyEvent's 0 or 1.
  if (msg == WM_RECORD_KEY) return OnKeyEvent(static_cast<UINT>(wParam), static_cast<UINT>(lParam));
  return CPopupDlg::WindowProc(msg, wParam, lParam);
}

bool CMsgDlg::eventFilter(QObject* watched, QEvent* e) {
  // In key-combination mode the capture filter has taken every key already.
  // A name may hold a space: Space typed into the entry stays text there.
  if (IsSpaceForEdit(watched, e)) return CPopupDlg::eventFilter(watched, e);
  if (TakeEscape(e)) return true;
  const unsigned key = DialogKeyOf(e);
  // Keys that are no dialog key go on to the base filter; every dialog key is swallowed, and only
  // the press of Enter acts, as a click on OK, so the release adds no second OK.
  if (!key) return CPopupDlg::eventFilter(watched, e);
  if (key == DLGKEY_ENTER && e->type() == QEvent::KeyPress && m_btnOk.GetSafeHwnd())
    OnCommand(MakeWParam(0, BN_CLICKED), reinterpret_cast<LPARAM>(m_btnOk.GetSafeHwnd()));
  return true;
}

void CMsgDlg::paintEvent(QPaintEvent*) {
  // Nothing is drawn until OnInitDialog has loaded a background, nor after it failed to.
  if (m_imgBack.isNull()) return;
  QPainter p(this);
  p.drawImage(rect(), m_imgBack);
  DrawCaption(p);
  // A message and a question show their picture beside the text.
  if (IsMessageMode(m_nMode) && !m_imgIcon.isNull()) p.drawImage(QPoint(45, 85), m_imgIcon);
  p.setFont(*m_pTextFont);
  p.setPen(QColorFromRef(gVar.UiClr.Txt_clr));
  const UINT fmt = DT_WORDBREAK | DT_VCENTER | DT_NOCLIP | DT_END_ELLIPSIS;
  if (IsMessageMode(m_nMode) && !m_strText.empty()) {
    // Laid out as OnInitDialog measured it; what the screen cannot hold is cut.
    QTextLayout layout(MessageLines(m_strText), *m_pTextFont, this);
    LayOutMessage(layout, m_rcText.width());
    p.save();
    // The clip ends above the button band, so a message taller than the screen allowed is cut
    // there and does not run over the buttons.
    p.setClipRect(QRect(0, 0, width(), height() - kMessageButtonsBand));
    layout.draw(&p, m_rcText.topLeft());
    p.restore();
  } else if (!m_strText.empty()) {
    // A one-line prompt fills rows 70 to 89 of a 400 px column; a prompt wrapping to 40 px starts
    // at 50 and still ends at 89.
    QRect r(65, 70, 400, 20);
    // A prompt of more lines starts higher and ends where one line does,
    // clear of the box below it.
    const int h = p.fontMetrics().boundingRect(QRect(0, 0, r.width(), 0), Qt::TextWordWrap, QStr(m_strText)).height();
    if (h > r.height()) r.setTop(r.bottom() + 1 - h);
    DrawTextDT(p, QStr(m_strText), r, fmt);
    if (m_nMode == MSGDLG_KEYCOMBO && m_btnMod[0].parentWidget() && m_btnMod[0].isVisible()) {
      static const char16_t* names[4] = {u"Ctrl", u"Shift", u"Alt", u"Win"};
      for (int i = 0; i < 4; ++i) {
        // Each name is drawn 5 px right of its check, 35 px wide and as tall as the check; names
        // follows the members' order, not the order shown.
        const QRect b = m_btnMod[i].geometry();
        DrawTextDT(p, QStr(names[i]), QRect(b.right() + 1 + 5, b.top(), 35, b.height()), fmt);
      }
    }
  }
}

// Key-combination capture: the rules of KeyComboStep; the edit box shows the
// result.
int CMsgDlg::OnKeyEvent(UINT vk, UINT flags) {
  bool changed = false;
  // KeyComboStep updates m_KeyCombo and reports through changed whether it did, so the entry is
  // written again only then.
  const int r = KeyComboStep(m_KeyCombo, m_bSingleKey, m_bModifierChecks, vk, flags, TickCountMs(), &changed);
  if (changed) ShowCombo();
  return r;
}

void CMsgDlg::ShowCombo() {
  // Before the entry exists it does nothing; OnInitDialog calls it once the entry is made.
  if (!m_pEdit) return;
  m_pEdit->setText(QStr(FormatKeyCombo(m_KeyCombo.byModifiers, m_KeyCombo.byKey1, m_KeyCombo.byKey2)));
}

// ---- Show helpers ----

namespace {

int RunMsgDlg(HWND parent, int mode, std::u16string_view text, std::u16string* input, int* number,
              int maxChars = CMsgDlg::kMaxEntryChars, const VALUE_RANGE* range = nullptr, bool error = false) {
  // IDCANCEL is the default, so a box that is suppressed reads as cancelled: input and number
  // untouched, AskYesNo 0.
  int result = IDCANCEL;
  // Nobody is there to answer while the program ends so.
  if (BoxesSuppressed()) {
    NoteSuppressedBox(ToUtf8(text));
    return result;
  }
  // Captures by reference: the call waits until the dialog is done, so text, input, number and
  // result outlive the lambda.
  RunOnUiThreadAndWait([&] {
    CMsgDlg dlg(WidgetOf(parent));
    dlg.m_nMode = mode;
    dlg.m_bError = error;
    dlg.m_nMaxChars = maxChars;
    if (range) dlg.m_range = *range;
    dlg.m_strText = std::u16string(text);
    if (input) dlg.m_strInput = *input;
    result = dlg.DoModal();
    // Answers are copied back only on IDOK; on a cancel the input and the number stay as they
    // were.
    if (result == IDOK) {
      if (input) *input = dlg.m_strInput;
      if (number) *number = dlg.m_nInput;
    }
  });
  return result;
}

}  // namespace

int MsgBox(HWND parent, std::u16string_view text) { return RunMsgDlg(parent, MSGDLG_MESSAGE, text, nullptr, nullptr); }

int ErrorBox(HWND parent, std::u16string_view text) {
  return RunMsgDlg(parent, MSGDLG_MESSAGE, text, nullptr, nullptr, CMsgDlg::kMaxEntryChars, nullptr, true);
}

void MsgBoxWhenDone(HWND parent, std::u16string_view text) {
  // The text is copied into the lambda, since the view may be gone by the time the queued box
  // shows it.
  TellWhenDoneBy(ToUtf8(text), [parent, t = std::u16string(text)] { MsgBox(parent, t); });
}

void ErrorBoxWhenDone(HWND parent, std::u16string_view text) {
  TellWhenDoneBy(ToUtf8(text), [parent, t = std::u16string(text)] { ErrorBox(parent, t); });
}

int MsgBox(HWND parent, const char16_t* text) {
  // A null pointer shows an empty message.
  return MsgBox(parent, text ? std::u16string_view(text) : std::u16string_view());
}

int ConfirmBox(HWND parent, std::u16string_view text) {
  return RunMsgDlg(parent, MSGDLG_CONFIRM, text, nullptr, nullptr);
}

int WarningConfirmBox(HWND parent, std::u16string_view text) {
  return RunMsgDlg(parent, MSGDLG_CONFIRM, text, nullptr, nullptr, CMsgDlg::kMaxEntryChars, nullptr, true);
}

// Anything but OK, a suppressed box included, gives 0.
int AskYesNo(HWND parent, std::u16string_view text) { return ConfirmBox(parent, text) == IDOK ? 1 : 0; }

int InputTextBox(HWND parent, std::u16string_view prompt, std::u16string& out, int maxChars) {
  // The entry works on a copy, so a cancel leaves out unchanged.
  std::u16string entry = out;
  if (RunMsgDlg(parent, MSGDLG_TEXT, prompt, &entry, nullptr, maxChars) != IDOK) return 0;
  out = entry;
  return 1;
}

int InputTextBox(HWND parent, std::u16string_view prompt, char16_t (&out)[260]) {
  std::u16string entry;
  if (!InputTextBox(parent, prompt, entry)) return 0;
  // The default limit of 259 leaves room in the 260 characters for the terminator.
  U16Copy(out, entry);
  return 1;
}

int InputNumberBox(HWND parent, std::u16string_view prompt, int* value) {
  int n = 0;
  // Starts empty, with m_range's default, and with no prompt label.
  if (RunMsgDlg(parent, MSGDLG_NUMBER, prompt, nullptr, &n) != IDOK) return 0;
  if (value) *value = n;
  return 1;
}

int InputNumberBox(HWND parent, std::u16string_view prompt, VALUE_RANGE range, int* value, std::optional<int> start) {
  int n = 0;
  // start is shown as its decimal digits through m_strInput, 250 as "250"; the prompt gets the
  // range label.
  std::u16string shown = start ? FromUtf8(std::to_string(*start)) : std::u16string();
  if (RunMsgDlg(parent, MSGDLG_NUMBER, RangeLabel(prompt, range), start ? &shown : nullptr, &n,
                CMsgDlg::kMaxEntryChars, &range) != IDOK)
    return 0;
  if (value) *value = n;
  return 1;
}

int ShowInOwnBox(HWND owner, const std::string& text, UINT type) {
  // Checked before any dialog is made, since a box without its background would close itself at
  // once.
  if (LoadImageFile(ProgramSkinFilePath("msg_nr.png")).width() == 0) return -1;
  // The low four bits choose the buttons and the next four the icon: MB_YESNO turns OK into IDYES
  // and anything else into IDNO, and a box that asks nothing returns IDOK whatever closed it.
  const UINT buttons = type & 0x0F;
  const bool question = buttons == MB_OKCANCEL || buttons == MB_YESNO;
  // Run directly on the calling thread, the UI thread: unlike RunMsgDlg it neither moves there nor
  // checks BoxesSuppressed.
  CMsgDlg dlg(WidgetOf(owner));
  dlg.m_nMode = question ? MSGDLG_CONFIRM : MSGDLG_MESSAGE;
  const UINT icon = type & 0xF0;
  dlg.m_bError = icon == MB_ICONERROR || icon == MB_ICONWARNING;
  dlg.m_strText = FromUtf8(text);
  const int r = dlg.DoModal();
  if (!question) return IDOK;
  if (buttons == MB_YESNO) return r == IDOK ? IDYES : IDNO;
  return r == IDOK ? IDOK : IDCANCEL;
}

void InstallOwnMessageBox() { SetOwnMessageBox(ShowInOwnBox); }

void InfoBox(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string text = StrFormatV(fmt, ap);
  va_end(ap);
  std::u16string wide = FromUtf8(text);
  // The text is counted and cut in UTF-16 units, 259 at most, then turned back into UTF-8 for the
  // system box.
  if (wide.size() > 259) wide.resize(259);
  SysMessageBox(nullptr, ToUtf8(wide), "Info", MB_OK | MB_ICONINFORMATION);
}

// A key capture is named by what it assigns; the other uses by the program.
std::u16string CMsgDlg::WindowName() const { return m_nMode == MSGDLG_KEYCOMBO ? g_Text.tc_msg(11) : CPopupDlg::WindowName(); }
