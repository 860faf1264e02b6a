#include "ui/controls/popupdlg.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "base/messages.h"
#include "core/app/gvar.h"
#include "core/text/texttable.h"
#include "platform/msgbox.h"
#include "platform/qt/keytranslate.h"
#include "ui/controls/colorbtndlg.h"
#include "ui/controls/pngbtn.h"
#include "ui/controls/popupscreens.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"
#include "ui/controls/windrag.h"

CPopupDlg::CPopupDlg(QWidget* parent, std::u16string_view title)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  AttachWindow(this, title, true);
  setWindowTitle(QString::fromUtf16(title.data(), static_cast<qsizetype>(title.size())));
}

// The window a dialog without a parent belongs to: the main window while it
// is shown. A hidden main window places nothing and owns nothing.
static QWidget* ShownMainWindow(const QWidget* self) {
  QWidget* main = WidgetOf(g_hMainWnd);
  return main && main != self && main->isVisible() ? main->window() : nullptr;
}

void CPopupDlg::TakeOwner() {
  QWidget* parent = parentWidget();
  if (parent && parent->window()->isVisible()) return;
  // Transient for the shown main window: no taskbar entry of its own, kept
  // above it. A parent that is not shown (the main window during its start)
  // would hold it to nothing on the screen.
  QWidget* owner = ShownMainWindow(this);
  if (owner != parent) {
    const QPoint at = pos();
    setParent(owner, windowFlags());
    if (popupplace::ProgramPlacesWindows()) move(at);
  }
}

std::u16string CPopupDlg::WindowName() const {
  if (gVar.Opt.pszTitle && *gVar.Opt.pszTitle) return gVar.Opt.pszTitle;
  return g_Text.tc_title();
}

void CPopupDlg::RetitleWindow() {
  const std::u16string name = WindowName();
  QWidget::setWindowTitle(QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size())));
}

// The close button takes the band's right end.
constexpr int kCaptionCloseRoom = 48;

void CPopupDlg::SetCaptionBand(const QRect& band, const QFont& font, int indent) {
  m_captionFont = font;
  m_rcCaption = QRect(band.left() + indent, band.top(), band.width() - indent - kCaptionCloseRoom, band.height());
}

void CPopupDlg::DrawCaption(QPainter& p) const {
  if (m_rcCaption.isEmpty()) return;
  p.save();
  p.setFont(m_captionFont);
  p.setPen(QColorFromRef(gVar.UiClr.Txt_clr));
  const std::u16string name = WindowName();
  DrawTextDT(p, QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size())), m_rcCaption,
             DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  p.restore();
}

int CPopupDlg::DoModal() {
  OnInitDialog();
  TakeOwner();
  // Listed by the desktop under its name; the registry keeps its title for
  // FindWindow.
  RetitleWindow();
  int r = exec();
  return r == IDOK ? IDOK : IDCANCEL;
}

void CPopupDlg::EndDialog(int result) { done(result); }

bool CPopupDlg::LoadSkinBackground(QImage* img, const char* name, void (*note)(const std::string& line)) {
  const std::string path = ProgramSkinFilePath(name);
  *img = LoadImageFile(path);
  if (img->width() > 0) return true;
  *img = QImage();
  note("Load Png Err: " + path);
  PostMessage(GetSafeHwnd(), WM_CLOSE, 0, 0);
  return false;
}

void CPopupDlg::reject() { done(IDCANCEL); }

bool CPopupDlg::TakeEscape(QEvent* e) {
  if (!DialogKeyOf(e, DLGKEY_ESCAPE)) return false;
  if (e->type() != QEvent::KeyPress || static_cast<const QKeyEvent*>(e)->isAutoRepeat()) return true;
  for (const CPngBtn* b : EscapeButtons()) {
    if (!b->GetSafeHwnd() || !b->isVisible() || !b->isEnabled()) continue;
    OnCommand(MakeWParam(0, BN_CLICKED), reinterpret_cast<LPARAM>(b->GetSafeHwnd()));
    break;
  }
  return true;
}

void CPopupDlg::keyPressEvent(QKeyEvent* e) {
  if (!TakeEscape(e)) QDialog::keyPressEvent(e);
}

LRESULT CPopupDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CLOSE:
      OnCancel();
      return 0;
    case WM_COMMAND:
      // Buttons act on a click; a double click's notice follows its click.
      return HiWord(wParam) == BN_CLICKED ? OnCommand(wParam, lParam) : 0;
    default:
      return 0;
  }
}

void CPopupDlg::CenterOverOwner(int width, int height) {
  setFixedSize(width, height);
  // Where the platform places windows (Wayland) it centres a dialog over the
  // window it is transient for; the owner's position there is not the screen's.
  if (!popupplace::ProgramPlacesWindows()) return;
  QWidget* owner = parentWidget();
  if (!owner) owner = ShownMainWindow(this);
  if (!owner) owner = QApplication::activeWindow();
  if (owner == this || (owner && !owner->window()->isVisible())) owner = nullptr;
  QRect p;
  if (owner) {
    owner = owner->window();
    p = owner->frameGeometry();
  } else if (QScreen* s = QGuiApplication::primaryScreen()) {
    p = s->availableGeometry();
  }
  move(p.left() + (p.width() - width) / 2, p.top() + (p.height() - height) / 2);
}

void CPopupDlg::mousePressEvent(QMouseEvent* e) {
  if (m_bDragOnPress) windrag::FollowPress(this, e);
  QDialog::mousePressEvent(e);
}
