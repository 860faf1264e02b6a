/*
 * Runs the macro editor's number-entry dialog. OnInitDialog builds the close and OK buttons, a
 * skinned drop-down of six directions in two lists (0: wheel up and down, 1: four movements) and a
 * digits-only box starting at "1". m_nMode chooses the list, so it must be set before the dialog
 * runs. On OK, OnCommand stores the chosen item's value in m_nCode and the number in m_nValue, and
 * keeps the dialog open when the number lies outside 0 to 127. paintEvent draws labels around the
 * drop-down and the box.
 */
#include "ui/common/tempdlg.h"

#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/text/texttable.h"
#include "ui/common/msgdlg.h"
#include "ui/common/querydlg.h"
#include "ui/controls/appfont.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"

namespace {
// Fixed positions in background pixels, used both to create the controls and to place their
// labels.
const QRect kComboRect(120, 95, 149, 22);
const QRect kEditRect(299, 95, 60, 22);
}  // namespace

CTempDlg::CTempDlg(QWidget* parent) : CSkinPopupDlg(parent) { m_editFont = MakeShellDlgFont(16, 600); }

// The box is deleted while it is still a child, so Qt does not delete it again.
CTempDlg::~CTempDlg() {
  delete m_pEdit;
  m_pEdit = nullptr;
}

BOOL CTempDlg::OnInitDialog() {
  if (!LoadBackground("msg_nr.png")) return TRUE;
  PlaceWindow();
  const int w = m_imgBack.width(), h = m_imgBack.height();
  CreateCloseButton();
  // Only OK is created here, so the close button is the only way out without a value.
  CreateTextButton(m_btnOk, w - 122, h - 42, g_Text.tc_ok());

  CreateSkinButton(this, &m_imgBack, nullptr, "combo2_nr.png", "combo2_ov.png", "combo2_nr.png", nullptr, &m_combo,
                   RECT{kComboRect.left(), kComboRect.top(), kComboRect.left(), kComboRect.top()}, FALSE,
                   gVar.Opt.BtnTips, nullptr);
  if (m_combo.parentWidget())
    m_combo.SetBackImage(&m_imgBack, m_combo.x(), m_combo.y(), m_combo.x() + m_combo.width(),
                         m_combo.y() + m_combo.height());

  // Digits only, as a number-only edit box takes them from the keyboard.
  m_pEdit = CreateEdit(kEditRect, IDC_TEMP_EDIT, m_editFont);
  // The validator belongs to the box and goes with it; "[0-9]*" allows neither a sign nor blanks,
  // and an empty text reads as 0.
  m_pEdit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), m_pEdit));
  m_pEdit->setText(QStringLiteral("1"));

  m_combo.AddItemStr(g_Text.tc_scrollup(), TEMP_CODE_SCROLL_UP, 0);
  m_combo.AddItemStr(g_Text.tc_scrolldown(), TEMP_CODE_SCROLL_DOWN, 0);
  m_combo.AddItemStr(g_Text.tc_macro_msg25(), TEMP_CODE_MOVE_UP, 1);
  m_combo.AddItemStr(g_Text.tc_macro_msg26(), TEMP_CODE_MOVE_DOWN, 1);
  m_combo.AddItemStr(g_Text.tc_macro_msg27(), TEMP_CODE_MOVE_LEFT, 1);
  m_combo.AddItemStr(g_Text.tc_macro_msg28(), TEMP_CODE_MOVE_RIGHT, 1);
  // Any mode but TEMPDLG_MOVE, the unset -1 included, shows the wheel list.
  m_combo.SetList(m_nMode == TEMPDLG_MOVE ? 1 : 0);
  // The popup is 149 - 4 = 145 px wide.
  m_combo.m_nPopupWidth = kComboRect.width() - 4;
  m_combo.SetCurSel(0);

  m_pEdit->setFocus();
  FilterAllKeys();
  return TRUE;
}

BOOL CTempDlg::OnCommand(WPARAM, LPARAM lParam) {
  if (IsFrom(lParam, m_btnClose)) {
    m_nValue = 0;
    OnCancel();
    return TRUE;
  }
  if (IsFrom(lParam, m_btnOk)) {
    m_nCode = static_cast<int>(m_combo.GetUserData());
    // "0127" gives 127 and is taken; "200" gives 200 and is refused. A very long run of digits
    // stops at the 32-bit limit and is also refused.
    m_nValue = m_pEdit ? LeadingInteger(U16FromQ(m_pEdit->text())) : 0;
    if (m_nValue < 0 || m_nValue > 127) {
      MsgBox(GetSafeHwnd(), FromUtf8(MessageText(u"tc_temp_invalid", ToUtf8(TEMP_MSG_INVALID).c_str())));
      // Returning without OnOK leaves the dialog open so the number can be corrected.
      return TRUE;
    }
    OnOK();
    return TRUE;
  }
  if (IsFrom(lParam, m_combo)) {
    // Repainted after the drop-down's command.
    update();
    return TRUE;
  }
  return FALSE;
}

void CTempDlg::paintEvent(QPaintEvent*) {
  if (m_imgBack.isNull()) return;
  QPainter p(this);
  p.drawImage(rect(), m_imgBack);
  DrawCaption(p);
  p.setFont(g_AppFont);
  p.setPen(QColorFromRef(gVar.UiClr.Txt_clr));
  const UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_WORDBREAK | DT_NOCLIP | DT_END_ELLIPSIS;
  const QRect c = kComboRect;
  DrawTextDT(p, QStr(g_Text.tc_direct()), QRect(c.left(), c.top() - 23, c.width(), 18), fmt);
  if (m_pEdit && m_pEdit->isVisible()) {
    const QRect e = m_pEdit->geometry();
    const std::u16string& unit = m_nMode == TEMPDLG_WHEEL ? g_Text.tc_macro_msg31() : g_Text.tc_macro_msg30();
    // The unit and the range are wider than the edit they belong to.
    DrawTextDT(p, QStr(unit), QRect(e.right() + 1 + 10, e.top(), 100, e.height()), fmt);
    DrawTextDT(p, QStringLiteral("( 0 ~ 127 )"), QRect(e.left(), e.top() - 23, 100, 18), fmt);
  }
}

// The entry is named by what it enters (wheel or pointer movement).
std::u16string CTempDlg::WindowName() const { return m_strText; }
