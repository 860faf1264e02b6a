/*
 * Builds and runs the rapid-fire dialog. OnInitDialog loads the message background, creates the
 * close, OK and key buttons and two digit-only edits, and fills them from
 * GetFireSettings(m_KeyInfo). Typing in an edit clamps its text at once. The key button opens a
 * menu whose pick returns through WindowProc as WM_MENU_PICK to OnMenuPick, which sets m_byKey
 * directly or captures one key with CMsgDlg. OK writes m_bySpeed and m_byCount only when
 * CheckFireOk accepts both texts and the key.
 */
#include "ui/keys/firekeydlg.h"

#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>

#include "base/messages.h"
#include "core/app/gvar.h"
#include "core/keys/comboinfo.h"
#include "core/keys/keynames.h"
#include "core/keys/mousefire.h"
#include "core/text/texttable.h"
#include "platform/msgbox.h"
#include "ui/common/msgdlg.h"
#include "ui/controls/appfont.h"
#include "ui/controls/menuex.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"

namespace {

// Top-left corner of the key button; it is passed as a zero-size RECT, so only the corner is fixed
// here.
constexpr QPoint kKeyAt(47, 80);
// paintEvent draws each edit's label in a 30-pixel band above these rectangles.
const QRect kSpeedRect(290, 80, 70, 24);
const QRect kCountRect(410, 80, 70, 24);
constexpr int kMenuWidth = 191;
// Size of the message background, used when it is missing.
constexpr int kDefaultW = 525, kDefaultH = 200;

}  // namespace

CFirekeyDlg::CFirekeyDlg(QWidget* owner) : CSkinPopupDlg(owner), m_pFont(&g_AppFont) {
  m_editFont = MakeShellDlgFont(16, 600);
  // Enter does not act as OK, so the dialog closes only through OnOk's checks or the close button.
  m_bEnterIsOk = false;
}

CFirekeyDlg::~CFirekeyDlg() = default;

BOOL CFirekeyDlg::OnInitDialog() {
  m_imgBack = LoadImageFile(ProgramSkinFilePath("msg_nr.png"));
  // A width of 0 means the load failed. The image is reset to null so paintEvent skips it and the
  // size falls back to 525x200.
  if (m_imgBack.width() == 0) {
    m_imgBack = QImage();
    SysMessageBox(nullptr, "msg_nr.png missed", "", MB_OK);
  }
  m_imgLogo = LoadProgramSkinImage("firekeylogo.png");
  SetWindowTitle(MSG_WINDOW_TITLE);
  const int w = m_imgBack.isNull() ? kDefaultW : m_imgBack.width();
  const int h = m_imgBack.isNull() ? kDefaultH : m_imgBack.height();
  PlaceOverOwner(this, w, h);
  SetCaptionBand(QRect(0, 0, w, POPUP_CAPTION_BAND), *m_pFont);

  CreateCloseButton();
  CreateTextButton(m_btnOk, w - 122, h - 42, g_Text.tc_ok());
  CreateSkinButton(this, &m_imgBack, nullptr, "combo_nr.png", "combo_ov.png", "combo_nr.png", nullptr, &m_btnKey,
                   RECT{kKeyAt.x(), kKeyAt.y(), kKeyAt.x(), kKeyAt.y()}, FALSE, gVar.Opt.BtnTips, nullptr);
  // The back image is set only when the button was actually created, which gives it the strip of
  // background under its own rectangle.
  if (m_btnKey.parentWidget())
    m_btnKey.SetBackImage(&m_imgBack, m_btnKey.x(), m_btnKey.y(), m_btnKey.x() + m_btnKey.width(),
                          m_btnKey.y() + m_btnKey.height());
  m_btnKey.SetTextRect(0, 0, 158, 25);
  m_btnKey.setFocusPolicy(Qt::NoFocus);

  // One validator, owned by the dialog, serves both edits. It accepts empty text, so an empty edit
  // still reaches CheckFireOk.
  auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
  m_pSpeed = CreateEdit(kSpeedRect, IDC_FIRE_SPEED, m_editFont);
  m_pCount = CreateEdit(kCountRect, IDC_FIRE_COUNT, m_editFont);
  for (QLineEdit* e : {m_pSpeed, m_pCount}) {
    e->setValidator(digits);
    connect(e, &QLineEdit::textChanged, this, [this, e] { OnEditChanged(e); });
  }

  const FireSettings s = GetFireSettings(m_KeyInfo);
  m_pSpeed->setText(QStr(s.speed));
  m_pCount->setText(QStr(s.count));
  m_byKey = s.key;
  m_btnKey.SetText(s.caption);
  FilterAllKeys();
  return TRUE;
}

void CFirekeyDlg::OnEditChanged(QLineEdit* edit) {
  // Only the edit that has focus is clamped, so the texts set in OnInitDialog stay as loaded.
  if (!edit || !HasDialogFocus(edit)) return;
  const std::u16string text = U16FromQ(edit->text());
  const auto fixed = edit == m_pSpeed ? ClampFireSpeedText(text) : ClampFireCountText(text);
  if (!fixed) return;
  edit->setText(QStr(*fixed));
  // Puts the caret after the last digit of the replaced text.
  edit->setCursorPosition(static_cast<int>(edit->text().size()));
}

void CFirekeyDlg::ShowKeyMenu() {
  MENU_ITEM_EX rows[FIRE_MENU_ROWS] = {};
  // Menu values are 1-based: row v-1 carries value v, and that value comes back in WM_MENU_PICK.
  for (int v = 1; v <= FIRE_MENU_ROWS; ++v) {
    std::u16string text;
    GetFireMenuKey(v, nullptr, &text);
    SetMenuItemEx(rows, v - 1, MENU_PARENT_TOP, v, text);
  }
  // The menu drops from the key button's lower-left corner, in screen coordinates.
  const QPoint at = m_btnKey.mapToGlobal(QPoint(0, m_btnKey.height()));
  const auto& c = gVar.UiClr;
  ShowMenuEx(GetSafeHwnd(), 0, kMenuWidth, POINT{at.x(), at.y()}, c.Menu_txt_clr_nr, c.Menu_txt_clr_ov,
             c.Menu_txt_clr_dn, 0, rows, FIRE_MENU_ROWS);
}

void CFirekeyDlg::OnMenuPick(int value) {
  DestroyMenuEx();
  BYTE key = 0;
  std::u16string caption;
  // A row that maps to a key sets it directly. Apart from those rows, only FIRE_MENU_CAPTURE does
  // anything.
  if (GetFireMenuKey(value, &key, &caption)) {
    m_byKey = key;
    m_btnKey.SetText(caption);
    return;
  }
  if (value != FIRE_MENU_CAPTURE) return;
  CMsgDlg dlg(this);
  dlg.m_nMode = MSGDLG_KEYCOMBO;
  dlg.m_bSingleKey = 1;
  dlg.m_strText = g_Text.tc_msg(10);
  // Cancelling, or capturing an empty combination, leaves the current key as it was.
  if (dlg.DoModal() != IDOK || dlg.m_KeyCombo == KEY_COMBO{}) return;
  m_byKey = static_cast<BYTE>(ComboSingleKey(dlg.m_KeyCombo, m_byKey));
  m_btnKey.SetText(GetVkName(m_byKey));
}

void CFirekeyDlg::OnOk() {
  BYTE speed = 0, count = 0;
  const FireOk r =
      CheckFireOk(U16FromQ(m_pSpeed->text()), U16FromQ(m_pCount->text()), m_byKey, &speed, &count);
  // On a rejected input the dialog stays open and the stored speed and count are unchanged.
  if (r != FireOk::Ok) {
    MsgBox(GetSafeHwnd(), FireOkMessage(r));
    return;
  }
  m_bySpeed = speed;
  m_byCount = count;
  OnOK();
}

BOOL CFirekeyDlg::OnCommand(WPARAM, LPARAM lParam) {
  // Every command first closes any open menu.
  DestroyMenuEx();
  if (IsFrom(lParam, m_btnClose)) {
    OnCancel();
    return TRUE;
  }
  if (IsFrom(lParam, m_btnOk)) {
    OnOk();
    return TRUE;
  }
  if (IsFrom(lParam, m_btnKey)) {
    ShowKeyMenu();
    return TRUE;
  }
  return FALSE;
}

LRESULT CFirekeyDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_MENU_PICK) {
    OnMenuPick(static_cast<int>(wParam));
    // The pick is handled here and is not passed to the base class.
    return 1;
  }
  return CSkinPopupDlg::WindowProc(msg, wParam, lParam);
}

void CFirekeyDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!m_imgBack.isNull()) p.drawImage(rect(), m_imgBack);
  if (m_imgLogo.width() > 0) p.drawImage(QPoint(35, 60), m_imgLogo);
  p.setFont(*m_pFont);
  p.setPen(QColorFromRef(gVar.UiClr.Txt_clr));
  const UINT line = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
  DrawCaption(p);
  auto above = [&](const QRect& c, const std::u16string& text) {
    // Each label sits in the 30 pixels above its control and is 44 pixels wider than it.
    DrawTextDT(p, QStr(text), QRect(c.left() + 1, c.top() - 30, c.width() + 44, 30), line);
  };
  const QRect key = m_btnKey.geometry();
  above(key, g_Text.tc_fire());
  above(kSpeedRect, g_Text.tc_fire2());
  above(kCountRect, g_Text.tc_fire1());
  // The hint wraps below the key button, 8 pixels under it, and stops 10 pixels short of the right
  // edge.
  DrawTextDT(p, QStr(g_Text.tc_fire3()), QRect(key.left(), key.bottom() + 1 + 8, width() - 10 - key.left(), 20),
             DT_WORDBREAK | DT_VCENTER | DT_END_ELLIPSIS);
}

std::u16string CFirekeyDlg::WindowName() const { return g_Text.tc_fire(); }
