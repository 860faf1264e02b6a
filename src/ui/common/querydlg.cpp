/*
 * Shows a modal dialog that asks for one or two integers. QueryValues fills the dialog's public
 * fields (count, labels with their ranges appended, starting values and ranges), runs it, and
 * copies the values back only after OK. OnInitDialog sizes everything from the background image:
 * it builds the buttons, then either one wide centred box or two boxes side by side, each holding
 * its range and starting value. OnCommand reads the boxes back on OK, and paintEvent draws each
 * label above its box. The boxes exist only once OnInitDialog has got past the background, so
 * every later use checks them for null.
 */
#include "ui/common/querydlg.h"

#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/store/bulletsteps.h"
#include "core/text/texttable.h"
#include "platform/msgbox.h"
#include "ui/controls/appfont.h"
#include "ui/controls/rangeedit.h"
#include "ui/controls/uidraw.h"

int LeadingInteger(std::u16string_view text) { return LeadingNumber(text); }

CQueryDlg::CQueryDlg(QWidget* parent) : CSkinPopupDlg(parent) { m_editFont = MakeShellDlgFont(16, 600); }

// Each box is deleted before the QWidget base destructor runs, so it is already detached from the
// dialog and is not deleted a second time; entries never created are null and deleting them does
// nothing.
CQueryDlg::~CQueryDlg() {
  for (QLineEdit*& e : m_pEdit) {
    delete e;
    e = nullptr;
  }
}

BOOL CQueryDlg::OnInitDialog() {
  // Without the background no control is created, so m_pEdit stays null and paintEvent draws
  // nothing.
  if (!LoadBackground("msg_nr.png")) return TRUE;
  PlaceWindow();
  const int w = m_imgBack.width(), h = m_imgBack.height();
  CreateCloseButton();
  CreateTextButton(m_btnOk, w - 244, h - 42, g_Text.tc_ok());
  CreateTextButton(m_btnCancel, w - 142, h - 42, g_Text.tc_cancel());

  QRect rc[2];
  // With a background 500 wide, x0 = (500 - 420) / 2 = 40; any other count gets two 180-wide boxes
  // at x 60 and 290.
  if (m_nCount == 1) {
    const int x0 = (w - 420) / 2;
    rc[0] = QRect(x0, 90, 420, 24);
  } else {
    rc[0] = QRect(60, 90, 180, 24);
    rc[1] = QRect(290, 90, 180, 24);
  }
  // With a count of 0 no box is made, so nothing takes the focus and OK changes no value.
  for (unsigned i = 0; i < m_nCount && i < 2; ++i) {
    m_pEdit[i] = CreateEdit(rc[i], IDC_QUERY_EDIT + i, m_editFont);
    SetBoxRange(m_pEdit[i], m_range[i]);
    // The text keeps at most 9 characters: -1234567890 becomes "-12345678".
    m_pEdit[i]->setText(QString::fromStdString(std::to_string(m_nValue[i]).substr(0, 9)));
  }
  if (m_pEdit[0]) m_pEdit[0]->setFocus();
  // Done last because the filter reaches only the children that exist when it is installed.
  FilterAllKeys();
  return TRUE;
}

BOOL CQueryDlg::OnCommand(WPARAM, LPARAM lParam) {
  if (IsFrom(lParam, m_btnClose) || IsFrom(lParam, m_btnCancel)) {
    // These zeros never reach the caller, because QueryValues copies values only on IDOK.
    m_nValue[0] = m_nValue[1] = 0;
    OnCancel();
    return TRUE;
  }
  if (IsFrom(lParam, m_btnOk)) {
    for (int i = 0; i < 2; ++i)
      if (m_pEdit[i]) m_nValue[i] = BoxValueOf(m_pEdit[i]);
    OnOK();
    return TRUE;
  }
  return FALSE;
}

void CQueryDlg::paintEvent(QPaintEvent*) {
  if (m_imgBack.isNull()) return;
  QPainter p(this);
  p.drawImage(rect(), m_imgBack);
  DrawCaption(p);
  p.setFont(g_AppFont);
  p.setPen(QColorFromRef(gVar.UiClr.Txt_clr));
  for (int i = 0; i < 2; ++i) {
    if (m_strLabel[i].empty() || !m_pEdit[i]) continue;
    // A label with its range may reach towards the next box or the frame.
    const QRect e = m_pEdit[i]->geometry();
    // The first label may run up to 10 px before the second box. With boxes at 60 (180 wide) and
    // 290, end is 280 and the label is max(180, 220) = 220 wide.
    const int end = i == 0 && m_pEdit[1] ? m_pEdit[1]->x() - 10 : width() - 12;
    DrawTextDT(p, QStr(m_strLabel[i]), QRect(e.left(), e.top() - 25, std::max(e.width(), end - e.left()), 21),
               DT_SINGLELINE | DT_VCENTER | DT_WORDBREAK | DT_NOCLIP | DT_END_ELLIPSIS);
  }
}

int QueryValues(unsigned count, const std::u16string* labels, int* values, const VALUE_RANGE* ranges) {
  // Rejected before any window exists; values is left untouched.
  if (count > 2 || !values) return 2;
  CQueryDlg dlg;
  dlg.m_nCount = count;
  for (unsigned i = 0; i < count; ++i) {
    if (labels) dlg.m_strLabel[i] = labels[i];
    if (ranges) {
      dlg.m_range[i] = ranges[i];
      // With ranges but no labels, the range text is built on an empty label.
      dlg.m_strLabel[i] = RangeLabel(dlg.m_strLabel[i], ranges[i]);
    }
    dlg.m_nValue[i] = values[i];
  }
  if (dlg.DoModal() != IDOK) return 2;
  for (unsigned i = 0; i < count; ++i) values[i] = dlg.m_nValue[i];
  return 1;
}

std::u16string CQueryDlg::WindowName() const { return g_Text.tc_macro_msg7(); }
