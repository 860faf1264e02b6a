#include "ui/controls/popupdlg.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include "core/base/messages.h"
#include "platform/msgbox.h"
#include "ui/controls/colorbtndlg.h"

CPopupDlg::CPopupDlg(QWidget* parent, std::u16string_view title)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  AttachWindow(this, title, true);
  setWindowTitle(QString::fromUtf16(title.data(), static_cast<qsizetype>(title.size())));
}

int CPopupDlg::DoModal() {
  OnInitDialog();
  int r = exec();
  return r == IDOK ? IDOK : IDCANCEL;
}

void CPopupDlg::EndDialog(int result) { done(result); }

void CPopupDlg::reject() { done(IDCANCEL); }

LRESULT CPopupDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CLOSE:
      OnCancel();
      return 0;
    case WM_COMMAND:
      return OnCommand(wParam, lParam);
    default:
      return 0;
  }
}

void CPopupDlg::CenterOverOwner(int width, int height) {
  QWidget* owner = parentWidget();
  if (!owner) owner = WidgetOf(g_hMainWnd);
  if (!owner) owner = QApplication::activeWindow();
  if (owner == this) owner = nullptr;
  QRect p;
  if (owner) {
    owner = owner->window();
    p = owner->frameGeometry();
  } else if (QScreen* s = QGuiApplication::primaryScreen()) {
    p = s->availableGeometry();
  }
  setFixedSize(width, height);
  move(p.left() + (p.width() - width) / 2, p.top() + (p.height() - height) / 2);
}

void CPopupDlg::mousePressEvent(QMouseEvent* e) {
  if (m_bDragOnPress && e->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
  QDialog::mousePressEvent(e);
}
