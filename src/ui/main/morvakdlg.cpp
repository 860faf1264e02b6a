#include "ui/main/morvakdlg.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QWindow>

#include "core/app/gvar.h"
#include "core/base/messages.h"
#include "core/base/strutil.h"
#include "ui/main/appfont.h"

namespace {
QString Q(std::u16string_view s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }
}  // namespace

CMorvakDlg::CMorvakDlg(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  std::u16string title = gVar.Opt.pszTitle ? std::u16string(gVar.Opt.pszTitle) : std::u16string();
  setWindowTitle(Q(title));
  setFont(g_AppFont);
  resize(1000, 660);
  auto* close = new QPushButton(QStringLiteral("\u2715"), this);
  close->setObjectName("closeButton");
  close->setFlat(true);
  close->setGeometry(width() - 44, 8, 36, 28);
  close->setStyleSheet("QPushButton{color:#c8c8c8;border:none;font-size:16px}"
                       "QPushButton:hover{color:#ffffff;background:#a03030}");
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  AttachWindow(this, title, true);
}

CMorvakDlg::~CMorvakDlg() { DetachWindow(); }

int CMorvakDlg::DoModal() {
  QEventLoop loop;
  m_pLoop = &loop;
  show();
  loop.exec();
  m_pLoop = nullptr;
  return 1;
}

LRESULT CMorvakDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_TRAYICON_NOTIFY:
      if (lParam == LPARAM(WM_LBUTTONDBLCLK)) {
        showNormal();
        raise();
        activateWindow();
      }
      return 0;
    case WM_CLOSE:
      close();
      return 0;
    default:
      return 0;
  }
}

void CMorvakDlg::closeEvent(QCloseEvent* e) {
  e->accept();
  if (m_pLoop) m_pLoop->quit();
}

void CMorvakDlg::mousePressEvent(QMouseEvent* e) {
  // The free surface drags the window.
  if (e->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
}

void CMorvakDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(18, 18, 20));
  p.setPen(QColor(40, 40, 44));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  p.setPen(QColor(GetRValue(gVar.UiClr.Txt_clr), GetGValue(gVar.UiClr.Txt_clr), GetBValue(gVar.UiClr.Txt_clr)));
  p.setFont(g_AppFont);
  p.drawText(QRect(20, 10, width() - 80, 30), Qt::AlignVCenter | Qt::AlignLeft, windowTitle());
  p.drawText(QRect(20, height() - 34, width() - 40, 24), Qt::AlignVCenter | Qt::AlignRight,
             Q(U16Str(gVar.Opt.szCaption)));
}
