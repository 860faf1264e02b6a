/*
 * ChijiModeDlg lets the user fill two gun slots, shown as a two-item picture list whose item data
 * is the slot index, 0 or 1. A click on a slot runs a ChijiDlg for m_KeyInfo and copies its gun,
 * scope and amplitude into m_Slots, and a right click empties the slot. ShowSlot redraws one item
 * from m_Slots after each change. At OK the chosen option goes to m_byOption, and FinishGunSlots
 * turns m_Slots into m_nResult, which decides whether the dialog ends as OK or as a cancel.
 */
#include "ui/keys/chijimodedlg.h"

#include <QKeyEvent>
#include <QPainter>

#include "base/messages.h"
#include "core/app/gvar.h"
#include "core/keys/mousegun.h"
#include "core/text/texttable.h"
#include "platform/msgbox.h"
#include "ui/common/msgdlg.h"
#include "ui/controls/appfont.h"
#include "ui/controls/imageprocess.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"
#include "ui/keys/chijidlg.h"

namespace {

// Fixed places in background pixels; the close and OK buttons sit where ChijiDlg puts its own.
constexpr POINT kClose{484, 95};
constexpr POINT kOk{364, 569};
// The slot list is 140 pixels high, exactly two rows of kItemHeight (70).
constexpr RECT kList{160, 190, 420, 330};
constexpr POINT kOption{160, 450};
constexpr int kItemHeight = 70;
// Painted under the background image, so it shows wherever the image is transparent inside the
// shape.
constexpr COLORREF kBackFill = RGB(4, 106, 157);

// An image with no width comes back null, so callers need only test isNull.
QImage LoadChijiImage(const std::string& name) {
  QImage img = LoadSkinImage("chiji\\" + name);
  return img.width() > 0 ? img : QImage();
}

}  // namespace

ChijiModeDlg::ChijiModeDlg(QWidget* parent) : CSkinPopupDlg(parent), m_pFont(&g_AppFont) {}

ChijiModeDlg::~ChijiModeDlg() = default;

void ChijiModeDlg::CreateControls() {
  // A missing background is reported but the dialog still opens, at 550 by 620 and with its shape
  // unchanged.
  m_pBkImage = LoadChijiImage("chijimd_nr.png");
  if (m_pBkImage.isNull()) SysMessageBox(nullptr, "chijimd_nr.png missed", "", MB_OK);
  m_pAddImage = LoadChijiImage("gunadd_nr.png");
  m_pAddHoverImage = LoadChijiImage("gunadd_ov.png");
  // Picture i belongs to gun i + 1, as ShowSlot reads m_pGunImage[gun - 1]; a gun without an image
  // name keeps a null picture.
  for (int i = 0; i < 10; ++i) {
    const char* name = GetGunImageName(i + 1);
    if (name) m_pGunImage[i] = LoadChijiImage(std::string(name) + ".png");
  }
  SetWindowTitle(MSG_WINDOW_TITLE);
  const int w = m_pBkImage.isNull() ? 550 : m_pBkImage.width();
  const int h = m_pBkImage.isNull() ? 620 : m_pBkImage.height();
  // With a tolerance of 0, only pixels exactly equal to the key are cut.
  SetGreenKeyedRegion(this, m_pBkImage, 0);
  CenterOverOwner(w, h);
  SetCaptionBand(kCardBand, *m_pFont, kCardCaptionIndent);

  const BOOL tips = gVar.Opt.BtnTips;
  CreateSkinButton(this, &m_pBkImage, &kClose, "exit_nr.png", "exit_ov.png", "exit_ov.png", nullptr, &m_btnClose,
                   RECT{kClose.x, kClose.y, kClose.x + 20, kClose.y + 20}, FALSE, tips, nullptr);
  CreateSkinButton(this, &m_pBkImage, &kOk, "button3_nr.png", "button3_ov.png", "button3_nr.png", nullptr, &m_btnOK,
                   RECT{kOk.x, kOk.y, kOk.x + 92, kOk.y + 27}, FALSE, tips, g_Text.tc_ok().c_str());
  CPngBtn* options[2] = {&m_btnOption0, &m_btnOption1};
  for (int o = 0; o < 2; ++o) {
    const POINT at{kOption.x, kOption.y + 30 * o};
    CreateSkinButton(this, &m_pBkImage, &at, "radio_nr.png", "radio_nr.png", "radio_dn.png", nullptr, options[o],
                     RECT{at.x, at.y, at.x + 11, at.y + 11}, TRUE, tips, nullptr);
  }
  // No button takes the focus, so keys stay with the slot list.
  for (CPngBtn* b : {&m_btnClose, &m_btnOK, &m_btnOption0, &m_btnOption1}) b->setFocusPolicy(Qt::NoFocus);

  CreateTreeCtrlEx(this, kList, &m_pBkImage, kList, nullptr, nullptr, &m_listGun, IDC_GUN_SLOTS, nullptr);
  m_listGun.SetItemHeight(kItemHeight);
  m_listGun.m_bHoverHighlight = 1;
  m_listGun.m_nImageAlign = 1;
  m_listGun.m_bClickActs = true;  // a click opens the gun dialog; keys only move
  const QColor black(0, 0, 0);
  m_listGun.SetFillColors(nullptr, &black, &black);
  m_listGun.SetTextColors(gVar.UiClr.Txt_clr, gVar.UiClr.Txt_clr);
  // There is one item per slot, with the slot index as its data word, drawn at once from m_Slots
  // as it stands.
  for (int s = 0; s < 2; ++s) {
    const HTREEITEM item = m_listGun.InsertItem(TVI_ROOT, FALSE, FALSE, nullptr, nullptr, TRUE, u"",
                                                static_cast<DWORD>(s), 0, 0);
    ShowSlot(item, s);
  }
  // The dialog starts with no slot selected, so Enter means OK until the keys select one.
  m_listGun.SelectItem(nullptr);
}

// An empty slot shows the add picture in both states and no text. A filled slot shows its gun's
// picture in both states and its scope's text. A gun for which GetGunName gives an empty name also
// counts as empty.
void ChijiModeDlg::ShowSlot(HTREEITEM item, int slot) {
  const int gun = m_Slots[slot].nGun;
  const QImage* image = &m_pAddImage;
  const QImage* image2 = &m_pAddHoverImage;
  std::u16string text;
  // Gun 0 marks an empty slot here, as at OK (FinishGunSlots).
  if (gun != 0 && !GetGunName(gun).empty()) {
    text = GetGunScopeText(m_Slots[slot].nScope);
    image = image2 = &m_pGunImage[gun - 1];
  }
  m_listGun.SetItemInfo(item, text.c_str(), nullptr, nullptr, image, image2);
}

BOOL ChijiModeDlg::OnInitDialog() {
  CreateControls();
  // Any nonzero m_byOption checks the second radio.
  CheckOption(m_byOption ? 1 : 0);
  FilterAllKeys();
  m_listGun.setFocus(Qt::OtherFocusReason);
  return TRUE;
}

void ChijiModeDlg::CheckOption(int option) {
  m_btnOption0.SetChecked(option == 0 ? TRUE : FALSE);
  m_btnOption1.SetChecked(option == 0 ? FALSE : TRUE);
}

// Only items with data 0 or 1 are slots. The gun dialog starts from a copy of m_KeyInfo; on OK
// only its gun, scope and amplitude go into the slot, and the slot's other fields stay. The
// selection is cleared whatever the outcome, so a later Enter means OK again.
void ChijiModeDlg::OnSlotClick(HTREEITEM item) {
  const TREE_ITEM_INFO* info = item ? m_listGun.GetItemInfo(item) : nullptr;
  if (!info || info->dwData > 1) return;
  const int slot = static_cast<int>(info->dwData);
  ChijiDlg dlg(this);
  dlg.m_KeyInfo = m_KeyInfo;
  const int r = dlg.DoModal();
  m_listGun.SelectItem(nullptr);
  if (r != IDOK) return;
  m_Slots[slot].nGun = dlg.m_Result.nGun;
  m_Slots[slot].nScope = dlg.m_Result.nScope;
  m_Slots[slot].nAmplitude = dlg.m_Result.nAmplitude;
  ShowSlot(item, slot);
}

void ChijiModeDlg::OnSlotRightClick(HTREEITEM item) {
  const TREE_ITEM_INFO* info = item ? m_listGun.GetItemInfo(item) : nullptr;
  if (!info || info->dwData > 1) return;
  const int slot = static_cast<int>(info->dwData);
  // A zeroed record has gun 0, which ShowSlot and FinishGunSlots take as an empty slot.
  m_Slots[slot] = ST_GUN{};
  ShowSlot(item, slot);
  m_listGun.SelectItem(nullptr);
}

BOOL ChijiModeDlg::OnCommand(WPARAM, LPARAM lParam) {
  const HWND from = reinterpret_cast<HWND>(lParam);
  if (!from) return FALSE;
  if (from == m_btnClose.GetSafeHwnd()) {
    OnCancel();
  } else if (from == m_btnOK.GetSafeHwnd()) {
    if (m_btnOption0.GetChecked())
      m_byOption = 0;
    else if (m_btnOption1.GetChecked())
      m_byOption = 1;
    m_nResult = FinishGunSlots(m_Slots);
    if (m_nResult == 0)
      OnCancel();
    else
      OnOK();
  } else if (from == m_btnOption0.GetSafeHwnd()) {
    CheckOption(0);
  } else if (from == m_btnOption1.GetSafeHwnd()) {
    CheckOption(1);
  } else {
    return FALSE;
  }
  return TRUE;
}

bool ChijiModeDlg::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    const auto* k = static_cast<const QKeyEvent*>(e);
    // Enter on a selected slot reaches the list, which opens it as a click
    // does; with no slot selected it is the OK.
    const bool onSlot = watched == &m_listGun && m_listGun.GetSelectedItem();
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !onSlot) {
      // Enter goes through OnCommand with the OK button's handle, so it takes the same path as a
      // click on OK.
      if (!k->isAutoRepeat()) OnCommand(MakeWParam(0, BN_CLICKED), reinterpret_cast<LPARAM>(m_btnOK.GetSafeHwnd()));
      return true;
    }
  }
  return CSkinPopupDlg::eventFilter(watched, e);
}

LRESULT ChijiModeDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Clicks from other lists fall through to the base dialog.
  if ((msg == WM_LIST_ITEM_CLICK || msg == WM_LIST_ITEM_RCLICK) && wParam == IDC_GUN_SLOTS) {
    const auto item = reinterpret_cast<HTREEITEM>(lParam);
    if (msg == WM_LIST_ITEM_CLICK)
      OnSlotClick(item);
    else
      OnSlotRightClick(item);
    return 1;
  }
  return CSkinPopupDlg::WindowProc(msg, wParam, lParam);
}

void ChijiModeDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  ClipToWindowShape(p, this);
  // The fill is always drawn before the background, unlike ChijiDlg, whose fill depends on
  // clrChijiBkg.
  p.fillRect(rect(), QColorFromRef(kBackFill));
  if (!m_pBkImage.isNull()) p.drawImage(rect(), m_pBkImage);
  DrawCaption(p);
  p.setFont(*m_pFont);
  p.setPen(QColorFromRef(gVar.UiClr.Txt_clr));
  const UINT line = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
  const QRect list = m_listGun.geometry(), o0 = m_btnOption0.geometry(), o1 = m_btnOption1.geometry();
  // The list's heading sits 30 pixels above it; the option texts are placed as in ChijiDlg.
  DrawTextDT(p, QStr(g_Text.tc_chiji(13)), QRect(list.left(), list.top() - 30, 240, 20), line);
  DrawTextDT(p, QStr(g_Text.tc_chiji(4)), QRect(o0.left(), o0.top() - 35, 240, 20), line);
  DrawTextDT(p, QStr(g_Text.tc_chiji(10)), QRect(o0.right() + 1 + 10, o0.top(), 230, 28), DT_WORDBREAK);
  DrawTextDT(p, QStr(g_Text.tc_chiji(11)), QRect(o1.right() + 1 + 10, o1.top(), 230, 28), DT_WORDBREAK);
}

std::u16string ChijiModeDlg::WindowName() const { return g_Text.tc_ms(17); }
