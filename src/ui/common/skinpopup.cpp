/*
 * Gives skinned popups their shared frame. A subclass's OnInitDialog calls LoadBackground first,
 * because every later size and position is measured from m_imgBack. It then calls PlaceWindow,
 * creates its buttons and edit boxes, and calls FilterAllKeys last so that the filter covers those
 * controls. eventFilter turns an Enter press into the same WM_COMMAND a click on OK sends, with
 * the OK button's handle as lParam, so the subclass's OnCommand and IsFrom treat it as that click.
 */
#include "ui/common/skinpopup.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QScreen>

#include "base/messages.h"
#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "platform/msghub.h"
#include "platform/qt/keytranslate.h"
#include "ui/common/dlgrules.h"
#include "ui/common/msgdlg.h"
#include "ui/controls/appfont.h"
#include "ui/controls/colorbtndlg.h"
#include "ui/controls/menuex.h"
#include "ui/controls/popupscreens.h"
#include "ui/controls/skin.h"
#include "ui/controls/treectrlex.h"
#include "ui/controls/uidraw.h"

CSkinPopupDlg::CSkinPopupDlg(QWidget* parent) : CPopupDlg(parent, MSG_WINDOW_TITLE) { m_bDragOnPress = true; }

CSkinPopupDlg::~CSkinPopupDlg() = default;

bool CSkinPopupDlg::LoadBackground(const char* name) {
  // The loader's trace lines go to the debugger output.
  return LoadSkinBackground(&m_imgBack, name, [](const std::string& line) { OutputDebugString(line.c_str()); });
}

void PlaceOverOwner(QWidget* dlg, int w, int h) {
  // The owner is the top-level window of the parent, or the main window's widget when there is no
  // parent.
  QWidget* owner = dlg->parentWidget() ? dlg->parentWidget()->window() : WidgetOf(g_hMainWnd);
  // A window that is not shown (the main window during its start) places
  // nothing: the dialog goes to the middle of the screen.
  if (owner && !owner->isVisible()) owner = nullptr;
  RECT p{};
  if (owner) p = RECTFromQRect(owner->frameGeometry());
  // 1024 x 768 stands in when there is no primary screen.
  QRect screen(0, 0, 1024, 768);
  if (QScreen* s = QGuiApplication::primaryScreen()) screen = s->geometry();
  // With no owner the rectangle stays empty and the flag tells MsgDlgPosition to use the screen
  // instead.
  const POINT pt = MsgDlgPosition(p, owner != nullptr, w, h, screen.width(), screen.height());
  // The size is fixed even where the move below is skipped.
  dlg->setFixedSize(w, h);
  // Where the platform places windows (Wayland) it centres the transient
  // dialog itself; the owner's position there is not the screen's.
  if (popupplace::ProgramPlacesWindows()) dlg->move(pt.x, pt.y);
}

void CSkinPopupDlg::PlaceWindow() {
  SetWindowTitle(MSG_WINDOW_TITLE);
  PlaceOverOwner(this, m_imgBack.width(), m_imgBack.height());
  SetCaptionBand(QRect(0, 0, m_imgBack.width(), POPUP_CAPTION_BAND), g_AppFont);
  update();
}

void CSkinPopupDlg::CreateCloseButton() {
  const int w = m_imgBack.width();
  // The RECT carries only the top-left corner (right = left, bottom = top); with a background 500
  // wide the button sits at x 464.
  CreateSkinButton(this, &m_imgBack, nullptr, "exit_nr.png", "exit_ov.png", "exit_ov.png", nullptr, &m_btnClose,
                   RECT{w - 36, 10, w - 36, 10}, FALSE, gVar.Opt.BtnTips, nullptr);
  // Only a created button, one with a parent, gets the part of the background under its own
  // rectangle.
  if (m_btnClose.parentWidget())
    m_btnClose.SetBackImage(&m_imgBack, m_btnClose.x(), m_btnClose.y(), m_btnClose.x() + m_btnClose.width(),
                            m_btnClose.y() + m_btnClose.height());
}

void CSkinPopupDlg::CreateTextButton(CPngBtn& b, int x, int y, const std::u16string& text) {
  CreateSkinButton(this, &m_imgBack, nullptr, "button3_nr.png", "button3_ov.png", "button3_nr.png", nullptr, &b,
                   RECT{x, y, x, y}, FALSE, gVar.Opt.BtnTips, text.c_str());
  if (b.parentWidget()) b.SetBackImage(&m_imgBack, b.x(), b.y(), b.x() + b.width(), b.y() + b.height());
}

QLineEdit* CSkinPopupDlg::CreateEdit(const QRect& rc, UINT id, const QFont& font) {
  auto* edit = new QLineEdit(this);
  // The id lets a caller identify the box, such as IDC_QUERY_EDIT + i.
  edit->setProperty("ctrlId", id);
  edit->setGeometry(rc);
  edit->setFont(font);
  edit->setAlignment(Qt::AlignCenter);
  QPalette pal = edit->palette();
  pal.setColor(QPalette::Base, Qt::black);
  pal.setColor(QPalette::Text, QColorFromRef(0xC8C8C8));
  edit->setPalette(pal);
  edit->show();
  return edit;
}

void CSkinPopupDlg::FilterAllKeys() {
  installEventFilter(this);
  // Widgets created after this call are not filtered.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

bool CSkinPopupDlg::IsFrom(LPARAM lParam, const CPngBtn& button) {
  const HWND from = reinterpret_cast<HWND>(lParam);
  // A null lParam never matches, even when the button has no handle.
  return from && from == button.GetSafeHwnd();
}

bool CSkinPopupDlg::eventFilter(QObject* watched, QEvent* e) {
  // A name may hold a space: Space typed into an edit box stays text there;
  // a list with the focus takes its keys.
  if (IsSpaceForEdit(watched, e) || CTreeCtrlEx::IsListKey(watched, e)) return CPopupDlg::eventFilter(watched, e);
  if (TakeEscape(e)) return true;
  const unsigned key = DialogKeyOf(e);
  if (!key) return CPopupDlg::eventFilter(watched, e);
  // Only the press clicks OK, and only when an OK button was created; the release falls through to
  // be swallowed.
  if (key == DLGKEY_ENTER && m_bEnterIsOk && e->type() == QEvent::KeyPress && m_btnOk.GetSafeHwnd())
    OnCommand(MakeWParam(0, BN_CLICKED), reinterpret_cast<LPARAM>(m_btnOk.GetSafeHwnd()));
  // Every other dialog key, including Enter's release, Space and F1, stops here.
  return true;
}

void CSkinPopupDlg::mousePressEvent(QMouseEvent* e) {
  // An open skinned menu closes before the base handler starts a drag.
  DestroyMenuEx();
  CPopupDlg::mousePressEvent(e);
}
