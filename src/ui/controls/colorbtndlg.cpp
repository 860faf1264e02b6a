#include "ui/controls/colorbtndlg.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleHints>
#include <cerrno>
#include <cstdlib>

#include "base/messages.h"
#include "base/strutil.h"
#include "core/text/texttable.h"
#include "platform/msgbox.h"
#include "platform/msghub.h"
#include "ui/controls/colorpaneldlg.h"
#include "ui/controls/pickclrdlg.h"
#include "ui/controls/uidraw.h"

HWND g_hMainWnd = nullptr;

CColorBtnDlg::CColorBtnDlg(QWidget* parent) : QWidget(parent), m_hNotify(g_hMainWnd) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  AttachWindow(this);
  m_clickWait.setSingleShot(true);
  connect(&m_clickWait, &QTimer::timeout, this, [this] {
    // A swatch its owner has hidden meanwhile takes no click.
    if (isVisible()) PostClick();
  });
}

BOOL CColorBtnDlg::Create(QWidget* parent, const RECT& rc) {
  if (parent != parentWidget()) setParent(parent);
  MoveWindow(rc);
  show();
  return TRUE;
}

void CColorBtnDlg::MoveWindow(const RECT& rc) { setGeometry(QRectFromRECT(rc)); }

void CColorBtnDlg::SetColor(COLORREF clr) {
  m_clr = clr;
  update();
}

void CColorBtnDlg::SetSelected(BOOL selected) {
  m_bSelected = selected;
  update();
}

void CColorBtnDlg::SetDimmed(BOOL dimmed) {
  m_bDimmed = dimmed ? TRUE : FALSE;
  update();
}

// The colour as drawn: dimmed, a quarter of it over the background.
static QColor ShownColor(COLORREF clr, COLORREF back, BOOL dimmed) {
  if (!dimmed) return QColorFromRef(clr);
  const QColor c = QColorFromRef(clr), b = QColorFromRef(back);
  auto mix = [](int fg, int bg) { return (fg + 3 * bg) / 4; };
  return QColor(mix(c.red(), b.red()), mix(c.green(), b.green()), mix(c.blue(), b.blue()));
}

void CColorBtnDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int w = width(), h = height();
  const QColor colour = ShownColor(m_clr, m_clrBk, m_bDimmed);
  if (!m_bFramed) {
    p.fillRect(rect(), colour);
    return;
  }
  p.fillRect(rect(), QColorFromRef(m_clrBk));
  if (m_bNoColor) {
    p.setPen(QPen(QColorFromRef(0x0000FF), 1));
    p.drawLine(1, h - 1, w - 1, 1);
  } else if (w > 6 && h > 6) {
    p.fillRect(QRect(3, 3, w - 6, h - 6), colour);
    // Crossed out in the colour's own dimmed tone.
    if (m_bDimmed) {
      p.setPen(QPen(QColorFromRef(m_clrFrame), 1));
      p.drawLine(3, h - 4, w - 4, 3);
    }
  }
  if (m_bSelected) {
    p.setPen(QColorFromRef(m_clrFrame));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(0, 0, w - 1, h - 1));
  }
}

void CColorBtnDlg::OpenColorDialog() {
  QPointer<CColorBtnDlg> self(this);
  const HWND notify = m_hNotify;
  if (notify) SendMessage(notify, WM_PAUSE_PREVIEW, 1, 0);
  bool ok = false;
  COLORREF chosen = 0;
  if (m_bFullDialog) {
    CColorPanelDlg dlg(nullptr);
    dlg.m_clr = m_clr;
    if (dlg.DoModal() == IDOK) {
      ok = true;
      chosen = dlg.m_clr;
    }
  } else {
    CPickClrDlg dlg(nullptr);
    dlg.m_strTitle = GetUiTextByKey("tc_ms8");
    if (dlg.DoModal() == IDOK) {
      ok = true;
      chosen = dlg.m_clr;
    }
  }
  if (ok && self) {
    SetColor(chosen);
    PostMessage(OwnerHwnd(this), WM_SWATCH_COLOR, chosen, m_nId);
  }
  if (notify) SendMessage(notify, WM_PAUSE_PREVIEW, 0, 0);
}

void CColorBtnDlg::PostClick() { PostMessage(OwnerHwnd(this), WM_SWATCH_CLICK, m_bSelected ? 0 : 1, m_nId); }

void CColorBtnDlg::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    m_bEndsDoubleClick = false;
    if (m_nClickMode == 1) OpenColorDialog();
  }
  e->accept();
}

void CColorBtnDlg::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && m_nClickMode == 2) {
    // The first click of the pair is no click: the dialog is what was asked.
    m_clickWait.stop();
    m_bEndsDoubleClick = true;
    OpenColorDialog();
  }
  e->accept();
}

void CColorBtnDlg::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    const bool endsDoubleClick = m_bEndsDoubleClick;
    m_bEndsDoubleClick = false;
    if (endsDoubleClick || !ReleasedOver(this, e)) {
      // the double click's own release, or a press dragged off the swatch
    } else if (m_nClickMode == 2) {
      // A click still waiting is a click of its own: the second press was no
      // double click (too late, or too far).
      if (m_clickWait.isActive()) {
        m_clickWait.stop();
        PostClick();
      }
      m_clickWait.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    } else {
      PostClick();
    }
  }
  e->accept();
}

BOOL ReadUIntText(const std::u16string& text, UINT* result, int radix) {
  if (!result) return FALSE;
  std::u16string t = text.substr(0, 39);
  if (t.empty()) return FALSE;
  std::string s;
  for (char16_t c : t) {
    if (c > 0x7F) return FALSE;  // no digit of any radix
    s.push_back(static_cast<char>(c));
  }
  // The standard unsigned conversion on a 32-bit unsigned long: leading
  // blanks, a sign, "0x" in radix 16; too large gives the largest value.
  const char* p = s.c_str();
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool neg = false;
  if (*p == '+' || *p == '-') neg = (*p++ == '-');
  if (*p == '\0') return FALSE;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(p, &end, radix);
  if (end == p || *end != '\0' || *p == '+' || *p == '-' || *p == ' ') return FALSE;
  UINT value;
  if (errno == ERANGE || v > 0xFFFFFFFFull)
    value = 0xFFFFFFFFu;
  else
    value = neg ? static_cast<UINT>(0u - static_cast<UINT>(v)) : static_cast<UINT>(v);
  *result = value;
  return TRUE;
}

BOOL ReadDlgItemUInt(const QLineEdit* item, UINT* result, int radix) {
  if (!item || !result) return FALSE;
  return ReadUIntText(U16FromQ(item->text()), result, radix);
}
