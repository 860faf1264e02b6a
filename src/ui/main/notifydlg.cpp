#include "ui/main/notifydlg.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>
#include <QWindow>

#include "base/messages.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "platform/desknotes.h"
#include "ui/controls/colorbtndlg.h"
#include "ui/controls/imageprocess.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"
#include "ui/controls/windowsight.h"
#include "ui/controls/popupscreens.h"
#include "ui/main/mainrules.h"
#include "ui/main/morvakdlg.h"

namespace {
std::u16string Cut259(const char16_t* s) {
  if (!s) return {};
  std::u16string t(s);
  if (t.size() > 259) t.resize(259);
  return t;
}
}  // namespace

// Shown also while the main window is hidden in the tray, so it belongs to no
// window: the window manager leaves it alone (no taskbar entry, no focus). A
// compositor (Wayland) decides the focus of every new top-level window, but
// gives none to a popup that takes no grab: there the notification is a popup
// of the program's window in sight, and with none in sight the desktop's
// notification service shows it (ShowNotify).
CNotifyDlg::CNotifyDlg()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::X11BypassWindowManagerHint) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  // Where the window system sets no window opacity, the fade is painted over
  // a background that stays transparent.
  if (!popupplace::PlatformSetsWindowOpacity()) setAttribute(Qt::WA_TranslucentBackground);
  AttachWindow(this, u"", true);
}

CNotifyDlg::~CNotifyDlg() { DetachWindow(); }

BOOL CNotifyDlg::Create() {
  m_img = LoadProgramSkinImage("notify.png");
  if (m_img.width() == 0) m_img = QImage();
  const int w = m_img.isNull() ? 180 : m_img.width();
  const int h = m_img.isNull() ? 180 : m_img.height();
  setFixedSize(w, h);
  if (!popupplace::ProgramPlacesWindows()) {
    // The platform places a window of its own (Wayland).
  } else if (m_nPresetX != 0 && m_nPresetY != 0) {
    move(m_nPresetX, m_nPresetY);
  } else if (QScreen* s = QGuiApplication::primaryScreen()) {
    // Created without a parent: centred on the screen.
    const QRect r = s->geometry();
    move(r.left() + (r.width() - w) / 2, r.top() + (r.height() - h) / 2);
  }
  if (!m_img.isNull()) {
    // Parts of the picture in the key colour are cut out of the window.
    constexpr COLORREF kKey = RGB(0x22, 0x20, 0x20);
    ShapeWindowByKey(this, LaidOn(m_img, QColorFromRef(kKey)), SwapRedBlue(kKey), 0);
  }
  hide();
  return TRUE;
}

void CNotifyDlg::ShowNotify(const char16_t* l1, const char16_t* l2, const char16_t* l3, const char16_t* l4) {
  m_strLine[0] = Cut259(l1);
  m_strLine[1] = Cut259(l2);
  m_strLine[2] = Cut259(l3);
  m_strLine[3] = Cut259(l4);
  m_fadeTimer.stop();
  m_byAlpha = m_byStartAlpha;
  if (!popupplace::ProgramPlacesWindows()) {
    QWidget* owner = WindowInSight();
    if (!owner) {
      // A window of its own would be the compositor's to activate, and the
      // keyboard would leave the window the user types in: the note goes to
      // the desktop instead, and where no service takes it nothing shows.
      hide();
      m_showTimer.stop();
      ShowOnDesktop();
      return;
    }
    // A card still up over a window that has since left the screen
    // (minimised, hidden) is opened again where it shows.
    if (!isVisible() || owner != m_pOwner) OpenOver(owner);
  }
  show();
  update();
  ShowAlpha(m_byAlpha);
  m_showTimer.start(m_nShowTime, this);
}

void CNotifyDlg::ShowOnDesktop() {
  IDeskNotes* notes = DeskNotes();
  if (!notes) {
    g_pfnLog("Notification: no window in sight and no desktop notifications, not shown");
    return;
  }
  DeskNote note = NotifyNote(m_strLine, m_nShowTime, m_byStartAlpha);
  if (gVar.Opt.pszTitle) note.app = gVar.Opt.pszTitle;
  notes->Show(note);
}

QWidget* CNotifyDlg::WindowInSight() const {
  // A minimised window may still be the active one (Wayland); nobody sees
  // it, nor a popup of it.
  QWidget* active = QApplication::activeWindow();
  if (active && active != this && !windowsight::IsOutOfSight(active)) return active;
  QWidget* main = WidgetOf(g_hMainWnd);
  main = main ? main->window() : nullptr;
  return windowsight::IsOutOfSight(main) ? nullptr : main;
}

void CNotifyDlg::OpenOver(QWidget* owner) {
  if (isVisible()) hide();
  m_pOwner = owner;
  if (windowType() != Qt::ToolTip) setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::ToolTip);
  create();
  windowHandle()->setTransientParent(owner->windowHandle());
  move(owner->mapToGlobal(QPoint((owner->width() - width()) / 2, (owner->height() - height()) / 2)));
}

void CNotifyDlg::ShowAlpha(BYTE alpha) {
  if (popupplace::PlatformSetsWindowOpacity()) {
    setWindowOpacity(alpha / 255.0);
  } else if (alpha != m_byShown) {
    m_byShown = alpha;
    update();
  }
}

void CNotifyDlg::FadeStep() {
  ShowAlpha(m_byAlpha);
  m_byAlpha = static_cast<BYTE>(m_byAlpha - 10);
  if (m_byAlpha <= 10) {
    hide();
    m_fadeTimer.stop();
  }
}

void CNotifyDlg::timerEvent(QTimerEvent* e) {
  if (e->timerId() == m_showTimer.timerId()) {
    m_showTimer.stop();
    m_fadeTimer.start(NOTIFY_FADE_STEP_MS, this);
  } else if (e->timerId() == m_fadeTimer.timerId()) {
    FadeStep();
  } else {
    QWidget::timerEvent(e);
  }
}

LRESULT CNotifyDlg::WindowProc(UINT msg, WPARAM, LPARAM) {
  // Every other message (the DPI grid's click among them) is answered with 1.
  if (msg == WM_CLOSE) {
    hide();
    return 0;
  }
  return 1;
}

void CNotifyDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  ClipToWindowShape(p, this);
  if (!popupplace::PlatformSetsWindowOpacity()) p.setOpacity(m_byShown / 255.0);
  const int W = width(), H = height();
  if (!m_img.isNull()) p.drawImage(QRect(0, 0, W, H), m_img);
  const QFont small = MakeShellDlgFont(30, 800);
  const QFont large = MakeShellDlgFont(48, 800);
  p.setPen(QColorFromRef(m_clrText));
  const bool has3 = !m_strLine[2].empty();
  const int b = NotifyBandHeight(H, has3);
  const UINT fmt = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_WORDBREAK | DT_NOCLIP | DT_END_ELLIPSIS;
  auto line = [&](int i, const QFont& f, int band) {
    p.setFont(f);
    DrawTextDT(p, QStr(m_strLine[i]), QRect(0, band * b, W, b), fmt);
  };
  line(0, small, 0);
  line(1, large, 1);
  if (has3) line(2, large, 2);
  line(3, small, has3 ? 3 : 2);
}

void CNotifyDlg::keyPressEvent(QKeyEvent* e) { e->accept(); }
void CNotifyDlg::keyReleaseEvent(QKeyEvent* e) { e->accept(); }

void CNotifyDlg::mouseReleaseEvent(QMouseEvent* e) {
  // Like a dialog's OK on a modeless window: it hides; the timers run on.
  if (e->button() == Qt::LeftButton) hide();
}
