/*
 * The pop-up for a new recoil macro. OnInitDialog builds a name edit, four digit-only number edits
 * filled with defaults, a red tip label above the name, and a single-fire check that exists only
 * when its caption text does. Each keystroke goes through OnEditChanged, which trims or caps the
 * text and writes it back only when it changed. OK reads all five texts through
 * ReadNewBulletValues and copies the corrected values into the result members before closing; a
 * failed read keeps the dialog open. paintEvent draws a caption above each edit and one beside the
 * check.
 */
#include "ui/macros/newbulletdlg.h"

#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/store/bulletrules.h"
#include "core/store/valuebox.h"
#include "core/text/texttable.h"
#include "ui/controls/appfont.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"

namespace {

constexpr QRect kNameEdit(70, 60, 370, 21);
// The four number edits share one row under the name edit, each 60 wide and starting at y 116:
// edit i (1-4) has left 70 + (i-1)*103, so the lefts are 70, 173, 276 and 379.
constexpr int kNumberTop = 116, kNumberWidth = 60, kNumberStep = 103, kEditHeight = 21;
// Caption format: single line, vertically centred, not clipped, ellipsis.
constexpr UINT kCaptionFormat = 0x8134;

// Captions for edits 0-4: name, count, hold, delay, pull. Any other index gets a static empty
// string, so the returned reference always stays valid.
const std::u16string& Caption(int i) {
  static const std::u16string none;
  switch (i) {
    case 0: return g_Text.tc_bullet(10);
    case 1: return g_Text.tc_bullet(11);
    case 2: return g_Text.tc_bullet(12);
    case 3: return g_Text.tc_bullet(13);
    case 4: return g_Text.tc_bullet(17);
    default: return none;
  }
}

}  // namespace

CNewBulletDlg::CNewBulletDlg(QWidget* parent) : CSkinPopupDlg(parent) {}

CNewBulletDlg::~CNewBulletDlg() {
  // Each pointer is set back to null after deletion, so a later look at m_pEdit finds no dangling
  // edit.
  for (QLineEdit*& e : m_pEdit) {
    delete e;
    e = nullptr;
  }
}

BOOL CNewBulletDlg::OnInitDialog() {
  // Without the background no control is made and m_pEdit stays all null, which OnEditChanged,
  // OnCommand and paintEvent check.
  if (!LoadBackground("msg_nr.png")) return TRUE;
  PlaceWindow();
  const int w = m_imgBack.width(), h = m_imgBack.height();
  CreateCloseButton();
  CreateTextButton(m_btnOk, w - 122, h - 42, g_Text.tc_ok());

  const QFont& font = g_AppFont;
  m_pEdit[0] = CreateEdit(kNameEdit, m_nFirstEditId, font);
  m_pEdit[0]->setText(QStr(NewBulletName()));
  static const int defaults[4] = {NEW_BULLET_COUNT, NEW_BULLET_HOLD, NEW_BULLET_DELAY, NEW_BULLET_PULL};
  for (int i = 1; i < 5; ++i) {
    const QRect rc(kNameEdit.left() + (i - 1) * kNumberStep, kNumberTop, kNumberWidth, kEditHeight);
    m_pEdit[i] = CreateEdit(rc, m_nFirstEditId + i, font);
    // The validator accepts digits only, including an empty text; it sets no upper bound, so the
    // caps are applied in OnEditChanged.
    m_pEdit[i]->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), m_pEdit[i]));
    m_pEdit[i]->setText(QString::number(defaults[i - 1]));
  }
  // The most each number takes, shown as the edits' tooltips.
  const int maxima[4] = {NEW_BULLET_MAX_COUNT, NEW_BULLET_MAX_HOLD, NewBulletMaxDelay(), NEW_BULLET_MAX_PULL};
  for (int i = 1; i < 5; ++i) m_pEdit[i]->setToolTip(QStr(FormatValueRange({0, maxima[i - 1]})));
  // textEdited fires only on user input, not on setText, so the rewrite in OnEditChanged does not
  // call itself again.
  for (int i = 0; i < 5; ++i)
    connect(m_pEdit[i], &QLineEdit::textEdited, this, [this, i] { OnEditChanged(i); });

  // The tip over the name edit's right end, in red, on the background.
  const QRect name = kNameEdit;
  // With the name edit at x 70, width 370, right() is 439, so the tip spans x 340-440 and y 36-55,
  // just above the edit's right end.
  const RECT tip{name.right() + 1 - 100, name.top() - 24, name.right() + 1, name.top() - 5};
  // The background image serves every state, so the button shows only its text over the dialog.
  CreateImageButtonEx(this, &m_imgBack, &m_imgBack, &m_imgBack, &m_btnTip, tip, FALSE, FALSE, FALSE, nullptr, &tip);
  m_btnTip.SetTextColors(0x0000FF, 0x0000FF, 0x0000FF);
  m_btnTip.SetTextFormat(0x8136);
  m_btnTip.setFocusPolicy(Qt::NoFocus);
  m_btnTip.setAttribute(Qt::WA_TransparentForMouseEvents);

  // Without caption text the check is never created; OnCommand and paintEvent detect this through
  // parentWidget().
  if (!g_Text.tc_bullet(18).empty()) {
    const QRect count = m_pEdit[1]->geometry();
    // The count edit's bottom is 116+21-1 = 136, so the check sits at y 152, under the count
    // edit's left edge.
    const int x = count.left(), y = count.bottom() + 1 + 15;
    CreateSkinButton(this, &m_imgBack, nullptr, "check_nr.png", "check_ov.png", "check_dn.png", nullptr,
                     &m_btnSingleFire, RECT{x, y, x, y}, TRUE, gVar.Opt.BtnTips, nullptr);
    if (m_btnSingleFire.parentWidget())
      m_btnSingleFire.SetBackImage(&m_imgBack, x, y, x + m_btnSingleFire.width(), y + m_btnSingleFire.height());
    m_btnSingleFire.SetChecked(FALSE);
  }
  m_pEdit[0]->setFocus();
  m_pEdit[0]->selectAll();
  FilterAllKeys();
  return TRUE;
}

void CNewBulletDlg::OnEditChanged(int index) {
  QLineEdit* edit = m_pEdit[index];
  if (!edit) return;
  std::u16string text = U16FromQ(edit->text());
  bool rewrite = false;
  switch (index) {
    case 0: {
      // FilterNewBulletName reports whether it removed anything. The tip shows only then and is
      // cleared on the next clean edit.
      const bool cut = FilterNewBulletName(text);
      m_btnTip.SetText(cut ? g_Text.tc_tips2() : std::u16string(), 1);
      rewrite = cut;
      break;
    }
    // CapTypedNumber returns true when it changed the text, for example when it lowered a number
    // above the maximum.
    case 1: rewrite = CapTypedNumber(text, NEW_BULLET_MAX_COUNT); break;
    case 2: rewrite = CapTypedNumber(text, NEW_BULLET_MAX_HOLD); break;
    case 3: rewrite = CapTypedNumber(text, NewBulletMaxDelay()); break;
    case 4: rewrite = CapTypedNumber(text, NEW_BULLET_MAX_PULL); break;
    default: break;
  }
  // Text that was not changed is left alone, so normal typing keeps its cursor position.
  if (!rewrite) return;
  edit->setText(QStr(text));
  // After a rewrite the cursor is placed at the end of the corrected text.
  edit->setCursorPosition(static_cast<int>(edit->text().size()));
}

BOOL CNewBulletDlg::OnCommand(WPARAM, LPARAM lParam) {
  if (IsFrom(lParam, m_btnClose)) {
    OnCancel();
    return TRUE;
  }
  if (IsFrom(lParam, m_btnSingleFire)) {
    m_btnSingleFire.SetChecked(!m_btnSingleFire.GetChecked());
    return TRUE;
  }
  // Any sender other than OK is not handled here, and OK does nothing when no edits were built.
  if (!IsFrom(lParam, m_btnOk) || !m_pEdit[0]) return FALSE;
  auto text = [this](int i) { return U16FromQ(m_pEdit[i]->text()); };
  // The flag is 0 when the check was never created, whatever state its object holds.
  const int single = m_btnSingleFire.parentWidget() && m_btnSingleFire.GetChecked() ? 1 : 0;
  NEW_BULLET_VALUES v;
  // On a failed read the result members keep their old values and the dialog stays open.
  if (!ReadNewBulletValues(text(0), text(1), text(2), text(3), text(4), single, &v)) return TRUE;
  m_strName = v.name;
  m_nCount = v.nCount;
  m_nHold = v.nHold;
  m_nDelay = v.nDelay;
  m_nPull = v.nPull;
  m_bSingleFire = v.bSingleFire;
  OnOK();
  return TRUE;
}

void CNewBulletDlg::paintEvent(QPaintEvent*) {
  if (m_imgBack.isNull()) return;
  QPainter p(this);
  p.drawImage(rect(), m_imgBack);
  DrawCaption(p);
  p.setFont(g_AppFont);
  p.setPen(QColorFromRef(gVar.UiClr.Txt_clr));
  for (int i = 0; i < 5; ++i) {
    if (!m_pEdit[i]) continue;
    // A caption may reach to the next edit on its row.
    const QRect e = m_pEdit[i]->geometry();
    // The name caption is as wide as its edit. A number caption gets 103-4 = 99 pixels, wider than
    // its 60-pixel edit, so it may run on toward the next edit.
    const int w = i == 0 ? e.width() : kNumberStep - 4;
    DrawTextDT(p, QStr(Caption(i)), QRect(e.left(), e.top() - 23, w, 18), kCaptionFormat);
  }
  if (m_btnSingleFire.parentWidget()) {
    const QRect c = m_btnSingleFire.geometry();
    // The single-fire caption begins 8 pixels right of the check, is 220 wide, and is 4 pixels
    // taller than the check to keep it centred.
    DrawTextDT(p, QStr(g_Text.tc_bullet(18)), QRect(c.right() + 1 + 8, c.top() - 2, 220, c.height() + 4),
               kCaptionFormat);
  }
}

std::u16string CNewBulletDlg::WindowName() const { return g_Text.tc_bullet(19); }
