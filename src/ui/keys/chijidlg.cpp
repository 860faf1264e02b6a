/*
 * ChijiDlg builds its controls from skin images in CreateControls, fills them in OnInitDialog from
 * the start record that GetGunDlgStart gives for m_KeyInfo, and gathers them into m_Result at OK.
 * Page 0 shows the chosen gun's scope radios and number boxes, page 1 shows the recoil-macro tree,
 * and SelectPage switches which of these are visible. With m_bBulletOnly the gun list, the boxes,
 * the tabs and the scopes are hidden, and only the recoil-macro page is used. Skin buttons reach
 * the dialog through OnCommand as the sender's handle, list clicks through WindowProc, and Enter
 * and focus moves through eventFilter. paintEvent draws the labels beside the controls, placed
 * from the controls' geometry.
 */
#include "ui/keys/chijidlg.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QRegularExpressionValidator>

#include <algorithm>

#include "base/messages.h"
#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/store/macrofile.h"
#include "core/store/prolist.h"
#include "core/text/texttable.h"
#include "platform/msgbox.h"
#include "ui/common/macrofollow.h"
#include "ui/common/msgdlg.h"
#include "ui/controls/appfont.h"
#include "ui/controls/colorbtndlg.h"
#include "ui/controls/imageprocess.h"
#include "ui/controls/menuex.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"
#include "ui/macros/macrotreeview.h"

namespace {

// The colour the background image has outside the dialog's shape; SetGreenKeyedRegion cuts it
// away.
constexpr COLORREF kGreenKey = RGB(0, 255, 0);
// How near kGreenKey a pixel may be and still be cut, passed to SetGreenKeyedRegion; the mode
// dialog passes 0 instead.
constexpr COLORREF kRegionTolerance = 0x0A0A0A;
// The two page tabs lie side by side, the recoil tab at x 206..355 and the gun tab at x 366..515,
// with a 10-pixel gap in which paintEvent draws a separator.
const QRect kRecoilTab(206, 150, 150, 24);
const QRect kGunTab(366, 150, 150, 24);
// Spans both tabs (x 206 to 515) just below them; the speed range's width is measured to its right
// edge, 515.
const QRect kPageArea(206, 178, 310, 196);
// The two value boxes with their ranges beside them, all inside the page's
// frame. A box takes three digits; the room beside it takes its range whole.
const QRect kAmplitudeBox(235, 300, 50, 20);
const QRect kSpeedBox(370, 300, 50, 20);
constexpr int kRangeGap = 8;  // from a box to its range
const QRect kGunList(37, 145, 157, 440);
// The three scope radios stand in one column, 25 pixels apart: y 190, 215 and 240.
constexpr int kScopeX = 240;
constexpr int kScopeY[3] = {190, 215, 240};
constexpr int kScopeSize = 20;
constexpr int kOptionSize = 15;
constexpr int kGunItemHeight = 62;
constexpr int kTreeVeil = 150;
constexpr COLORREF kTabLine = 0x969696;
// The least height of a label beside a control, so a label next to a small control still gets a
// full line.
constexpr int kLabelHeight = 20;

// Loads from the skin's chiji folder; an image with no width comes back as a null image, so
// callers need only test isNull.
QImage LoadChijiImage(const std::string& name) {
  QImage img = LoadSkinImage("chiji\\" + name);
  return img.width() > 0 ? img : QImage();
}

}  // namespace

// m_boxFont is a copy of the application font for the number boxes, while m_pFont points at the
// shared font used for painting.
ChijiDlg::ChijiDlg(QWidget* parent) : CSkinPopupDlg(parent), m_pFont(&g_AppFont) {
  m_bEnterIsOk = false;
  m_boxFont = g_AppFont;
}

// Does nothing without a dialog or a background. The background is laid on kGreenKey first, so its
// transparent pixels take the key colour and are cut from the shape as well.
void SetGreenKeyedRegion(QWidget* dlg, const QImage& background, COLORREF tolerance) {
  if (!dlg || background.isNull()) return;
  ShapeWindowByKey(dlg, LaidOn(background, QColorFromRef(kGreenKey)), kGreenKey, tolerance);
}

ChijiDlg::~ChijiDlg() = default;

void ChijiDlg::CreateControls() {
  // The recoil-macro choice has a background of its own with one well for
  // its list, and lays its controls out on it; with a skin that lacks it,
  // the gun dialog's background and the places of its recoil-macro page.
  if (m_bBulletOnly) m_pBkImage = LoadChijiImage(kBulletOnlyBack);
  // Only the bullet-only background, when it loads, moves the swatch, the options and the
  // recoil-macro tree to its layout; otherwise they keep the places set in the class.
  if (!m_pBkImage.isNull()) {
    m_rcSwatch = RECT{92, 410, 122, 440};
    m_ptOption = POINT{92, 500};
    m_rcBulletTree = kBulletOnlyTree;
  } else {
    // Also reached in bullet-only mode when that mode's own background is missing. Without any
    // background the dialog takes 550 by 620, and SetGreenKeyedRegion leaves its shape as it was.
    m_pBkImage = LoadChijiImage("chiji_nr.png");
    if (m_pBkImage.isNull()) SysMessageBox(nullptr, "chiji_nr.png missed", "", MB_OK);
  }
  // Gun g's picture is named by GetGunImageName(g); a gun whose picture is missing is left out of
  // the list below.
  for (int g = 0; g < GUN_RECORDS; ++g) m_pGunImage[g] = LoadChijiImage(std::string(GetGunImageName(g)) + ".png");
  // anyHover ends true as soon as the first gun's hover picture has loaded; it chooses the list's
  // fill colours below.
  bool anyHover = false;
  for (int g = 0; g < GUN_RECORDS; ++g) {
    m_pGunHoverImage[g] = LoadChijiImage(std::string(GetGunImageName(g)) + "-ov.png");
    if (m_pGunHoverImage[g].isNull()) break;  // the guns after a missing one get none
    anyHover = true;
  }

  SetWindowTitle(MSG_WINDOW_TITLE);
  const int w = m_pBkImage.isNull() ? 550 : m_pBkImage.width();
  const int h = m_pBkImage.isNull() ? 620 : m_pBkImage.height();
  SetGreenKeyedRegion(this, m_pBkImage, kRegionTolerance);
  CenterOverOwner(w, h);
  SetCaptionBand(kCardBand, *m_pFont, kCardCaptionIndent);

  const BOOL tips = gVar.Opt.BtnTips;
  // Places a skin button at `at` with its three state images and an optional text.
  auto skinButton = [&](CPngBtn& b, const char* nr, const char* ov, const char* dn, POINT at, BOOL toggle,
                        const std::u16string* text) {
    CreateSkinButton(this, &m_pBkImage, &at, nr, ov, dn, nullptr, &b, RECT{at.x, at.y, at.x, at.y}, toggle, tips,
                     text ? text->c_str() : nullptr);
    // No button takes the focus, so keys stay with the list that GiveListTheKeys chose.
    b.setFocusPolicy(Qt::NoFocus);
  };
  skinButton(m_btnClose, "exit_nr.png", "exit_ov.png", "exit_ov.png", m_ptClose, FALSE, nullptr);
  const std::u16string ok = g_Text.tc_ok();
  skinButton(m_btnOK, "button3_nr.png", "button3_ov.png", "button3_nr.png", m_ptOk, FALSE, &ok);
  // Index 0 is the gun page's tab, at kGunTab, and index 1 the recoil-macro page's tab, as
  // m_btnPage holds them.
  const std::u16string tabText[2] = {g_Text.tc_chiji(12), g_Text.tc_chiji(13)};
  const QRect tabRect[2] = {kGunTab, kRecoilTab};
  for (int t = 0; t < 2; ++t) {
    const RECT rc = RECTFromQRect(tabRect[t]);
    CreateImageButtonEx(this, &m_pBkImage, &m_pBkImage, &m_pBkImage, &m_btnPage[t], rc, TRUE, FALSE, tips,
                        tabText[t].c_str(), &rc);
    m_btnPage[t].SetTextColors(gVar.UiClr.Txt_clr, 0xFFFFFF, 0xC89C43);
    m_btnPage[t].setFocusPolicy(Qt::NoFocus);
  }
  CPngBtn* scopes[3] = {&m_btnScope0, &m_btnScope1, &m_btnScope2};
  for (int s = 0; s < 3; ++s) {
    const POINT at{kScopeX, kScopeY[s]};
    CreateSkinButton(this, &m_pBkImage, &at, "radio_nr.png", "radio_nr.png", "radio_dn.png", nullptr, scopes[s],
                     RECT{at.x, at.y, at.x + kScopeSize, at.y + kScopeSize}, TRUE, tips, nullptr);
    scopes[s]->setFocusPolicy(Qt::NoFocus);
  }

  // One validator serves both boxes. It admits digits and an empty text, so the upper limit is
  // enforced by OnBoxChanged, not by the validator.
  auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
  auto box = [&](const QRect& rc, UINT id, int maximum) {
    auto* e = new QLineEdit(this);
    e->setProperty("ctrlId", id);
    e->setGeometry(rc);
    e->setFont(m_boxFont);
    e->setAlignment(Qt::AlignCenter);
    e->setValidator(digits);
    QPalette pal = e->palette();
    pal.setColor(QPalette::Base, Qt::black);
    pal.setColor(QPalette::Text, QColorFromRef(0xC8C8C8));
    e->setPalette(pal);
    e->show();
    // Every text change, typed or set by the dialog, goes to OnBoxChanged with this box's upper
    // limit.
    connect(e, &QLineEdit::textChanged, this, [this, e, maximum] { OnBoxChanged(e, maximum); });
    return e;
  };
  m_pAmplitudeEdit = box(kAmplitudeBox, IDC_GUN_AMPLITUDE, GUN_AMPLITUDE_MAX);
  m_pSpeedEdit = box(kSpeedBox, IDC_GUN_SPEED, GUN_SPEED_MAX);
  // With ShootSpeed at 0 the speed box starts hidden, and SelectPage keeps it hidden on either
  // page.
  if (gVar.Ms.ShootSpeed == 0) m_pSpeedEdit->hide();

  m_pSwatch = new CColorBtnDlg(this);
  m_pSwatch->Create(this, m_rcSwatch);
  m_pSwatch->SetId(0);
  m_pSwatch->m_nClickMode = 1;
  m_pSwatch->m_bFramed = FALSE;
  m_pSwatch->SetSelected(FALSE);
  // The swatch starts at colour 0; ShowGun and OnListItemClick later give it the gun's colour.
  m_pSwatch->SetColor(0);

  CPngBtn* options[2] = {&m_btnOption0, &m_btnOption1};
  for (int o = 0; o < 2; ++o) {
    // The option radios stand 25 pixels apart from m_ptOption; with m_bHideOption both are hidden,
    // and paintEvent draws none of their texts.
    const POINT at{m_ptOption.x, m_ptOption.y + 25 * o};
    CreateSkinButton(this, &m_pBkImage, &at, "radio_nr.png", "radio_nr.png", "radio_dn.png", nullptr, options[o],
                     RECT{at.x, at.y, at.x + kOptionSize, at.y + kOptionSize}, TRUE, tips, nullptr);
    options[o]->setFocusPolicy(Qt::NoFocus);
    if (m_bHideOption) options[o]->hide();
  }

  const RECT listRc = RECTFromQRect(kGunList);
  CreateTreeCtrlEx(this, listRc, &m_pBkImage, listRc, nullptr, nullptr, &m_listGun, IDC_GUN_LIST, nullptr);
  m_listGun.SetItemHeight(kGunItemHeight);
  m_listGun.m_bHoverHighlight = 1;
  m_listGun.m_clrBorder = 0;
  const QColor none(0, 0, 0, 0), sel(1, 83, 233), hover(80, 80, 80);
  // With hover pictures the two fills are fully transparent, leaving the pictures to mark the
  // rows; without them the grey and blue colours are used.
  if (anyHover)
    m_listGun.SetFillColors(nullptr, &none, &none);
  else
    m_listGun.SetFillColors(nullptr, &hover, &sel);
  for (int g = 0; g < GUN_RECORDS; ++g) {
    if (m_pGunImage[g].isNull()) continue;
    // Each item's data word is its gun index, which GetSelectedGun and OnListItemClick read back;
    // a gun without a hover picture gets none.
    m_listGun.InsertItem(TVI_ROOT, FALSE, FALSE, &m_pGunImage[g],
                         m_pGunHoverImage[g].isNull() ? nullptr : &m_pGunHoverImage[g], TRUE, u"",
                         static_cast<DWORD>(g), 0, 0);
  }

  const std::string open = SkinFilePath("open.png"), closed = SkinFilePath("close.png");
  CreateTreeCtrlEx(this, m_rcBulletTree, &m_pBkImage, m_rcBulletTree, open.c_str(), closed.c_str(), &m_treeBullet,
                   IDC_BULLET_TREE, nullptr);
  const auto& c = gVar.UiClr;
  m_treeBullet.SetTextColors(c.LstBox_txt_clr_nr, c.LstBox_txt_clr_dn);
  const QColor back = QColorFromRef(c.LstBox_bkg_clr), item = QColorFromRef(c.LstBox_item_clr);
  m_treeBullet.SetFillColors(&back, nullptr, &item);
  m_treeBullet.m_nDimAlpha = kTreeVeil;
  m_rcPageArea = kPageArea;
}

BOOL ChijiDlg::OnInitDialog() {
  CreateControls();
  // Bullet-only mode hides every gun control before anything is filled in. SelectPage and ShowGun
  // leave that visibility alone in this mode.
  if (m_bBulletOnly) {
    m_listGun.hide();
    m_pAmplitudeEdit->hide();
    m_pSpeedEdit->hide();
    for (CPngBtn* b : {&m_btnPage[0], &m_btnPage[1], &m_btnScope0, &m_btnScope1, &m_btnScope2}) b->hide();
  }
  // Fills the recoil-macro tree from the macro folder; it is kept as a lambda so that the folder
  // follower can fill the tree again.
  auto loadBullets = [this] {
    CMacroTreeView view(&m_treeBullet);
    LoadStoredBulletTree(&view, gVar.Opt.MacroDir);
  };
  loadBullets();
  // The recoil folder changed on disk while the dialog is open: its list
  // offers the recoil macros as they now are.
  connect(&MacroFolderFollow(), &CMacroFolderFollow::Changed, this,
          [this, loadBullets] { FollowMacroFolder(m_treeBullet, MACRO_KIND_BULLET, loadBullets); });
  InitGunRecords(m_Guns);
  FilterAllKeys();
  // Without a current profile nothing is selected or shown: the controls keep their starting
  // values and only the keyboard is placed.
  if (!GetCurProfile()) {
    GiveListTheKeys();
    return TRUE;
  }
  // Only the low byte of the game-mode option is kept.
  m_byOption = static_cast<BYTE>(GetGameModeOption() & 0xFF);
  const GunDlgStart start = GetGunDlgStart(m_KeyInfo);
  const int gun = start.gun.nGun;
  // When the start comes from the key, that record replaces the stored one for its gun, so the
  // key's own values are shown.
  if (start.fromKey) m_Guns[gun] = start.gun;
  if (start.bulletPage) m_treeBullet.SelectByData(start.bulletId);
  // The list selection is made before ShowGun because ShowGun's SelectScope writes the selected
  // gun's default amplitude for the scope; the amplitude line after it then replaces that with the
  // record's own amplitude.
  m_listGun.SelectByData(static_cast<DWORD>(gun));
  ShowGun(&m_Guns[gun], m_byOption);
  m_pAmplitudeEdit->setText(QString::number(m_Guns[gun].nAmplitude));
  m_nCurGun = gun;
  // In bullet-only mode the recoil page is chosen whatever the start says; SelectPage does not use
  // the gun 0 passed in that mode.
  if (m_bBulletOnly) {
    SelectPage(1, 0);
    m_btnPage[0].hide();
  } else {
    SelectPage(start.bulletPage ? 1 : 0, gun);
  }
  return TRUE;
}

// Reads the data word of the selected item, which CreateControls set to the gun index.
int ChijiDlg::GetSelectedGun() const {
  const HTREEITEM item = m_listGun.GetSelectedItem();
  const TREE_ITEM_INFO* info = item ? m_listGun.GetItemInfo(item) : nullptr;
  return info ? static_cast<int>(info->dwData) : -1;
}

// With a null `out` the items are only counted.
int ChijiDlg::CollectMarkedGunItems(HTREEITEM out[2]) const {
  int n = 0;
  for (HTREEITEM h = m_listGun.GetRootItem(); h && n < 2; h = m_listGun.GetNextSiblingItem(h)) {
    const TREE_ITEM_INFO* info = m_listGun.GetItemInfo(h);
    if (info && info->dwData2 != 0) {
      if (out) out[n] = h;
      ++n;
    }
  }
  return n;
}

// An option of 1 or more checks the second radio, and anything lower, negatives included, checks
// the first; exactly one radio is checked after the call.
void ChijiDlg::CheckOption(int option) {
  m_btnOption0.SetChecked(option >= 1 ? FALSE : TRUE);
  m_btnOption1.SetChecked(option >= 1 ? TRUE : FALSE);
}

// Does nothing without a current profile, without a gun, or for a gun IsGunInRange rejects. Scope
// 1's radio shows only for guns GunHasScope1 accepts; in bullet-only mode the scopes stay hidden.
void ChijiDlg::ShowGun(const ST_GUN* gun, int option) {
  if (!GetCurProfile() || !gun || !IsGunInRange(*gun)) return;
  m_pSwatch->SetColor(gun->clrGun);
  SelectScope(gun->nScope);
  if (!m_bBulletOnly) m_btnScope1.setVisible(GunHasScope1(gun->nGun));
  m_pSpeedEdit->setText(QString::number(gun->nSpeed));
  CheckOption(option);
}

// All three radios are cleared first, so a scope outside 0..2 leaves none checked and the
// amplitude box untouched. A valid scope with a gun selected in the list resets the amplitude box
// to that gun's default for the scope, so a click on scope 2 replaces a typed amplitude.
void ChijiDlg::SelectScope(int scope) {
  CPngBtn* scopes[3] = {&m_btnScope0, &m_btnScope1, &m_btnScope2};
  for (CPngBtn* b : scopes) b->SetChecked(FALSE);
  if (scope < 0 || scope > 2) return;
  scopes[scope]->SetChecked(TRUE);
  const int gun = GetSelectedGun();
  if (gun >= 0) m_pAmplitudeEdit->setText(QString::number(GetGunDefaultAmplitude(gun, scope)));
}

// The recoil-macro tree gets the keys on page 1 and always in bullet-only mode; otherwise the gun
// list gets them.
void ChijiDlg::GiveListTheKeys() {
  if (m_nPage == 1 || m_bBulletOnly)
    m_treeBullet.setFocus(Qt::OtherFocusReason);
  else
    m_listGun.setFocus(Qt::OtherFocusReason);
}

// `gun` matters only on page 0, where it decides whether scope 1's radio shows. On page 1 every
// gun control is hidden, which is why OnCommand passes 0 for it. In bullet-only mode only the
// tabs' checks, m_nPage and the keyboard change.
void ChijiDlg::SelectPage(int page, int gun) {
  m_btnPage[0].SetChecked(page == 0 ? TRUE : FALSE);
  m_btnPage[1].SetChecked(page == 1 ? TRUE : FALSE);
  m_nPage = page;
  if (m_bBulletOnly) {
    GiveListTheKeys();
    return;
  }
  const bool guns = page == 0;
  m_btnScope0.setVisible(guns);
  m_btnScope2.setVisible(guns);
  m_btnScope1.setVisible(guns && GunHasScope1(gun));
  // A box shows only on the gun page and only where its setting is on: ShootFudu for the
  // amplitude, ShootSpeed for the speed.
  m_pAmplitudeEdit->setVisible(guns && gVar.Ms.ShootFudu != 0);
  m_pSpeedEdit->setVisible(guns && gVar.Ms.ShootSpeed != 0);
  m_treeBullet.setVisible(!guns);
  GiveListTheKeys();
  // The whole window: the range texts beside the number boxes reach past the
  // page area and would stay behind on the recoil-macro page.
  update();
}

// Only clicks from the gun list count, on an item whose data is a valid gun index. m_nCurGun
// follows each such click, so OK has a gun even with no list selection. The whole gun appears only
// on page 0; on page 1 just the swatch takes the gun's colour.
void ChijiDlg::OnListItemClick(UINT id, HTREEITEM item) {
  if (id != IDC_GUN_LIST || !item) return;
  const TREE_ITEM_INFO* info = m_listGun.GetItemInfo(item);
  if (!info) return;
  const int gun = static_cast<int>(info->dwData);
  if (gun < 0 || gun >= GUN_RECORDS) return;
  m_nCurGun = gun;
  if (m_nPage == 0) ShowGun(&m_Guns[gun], m_byOption);
  m_pSwatch->SetColor(m_Guns[gun].clrGun);
}

// Acts only while HasDialogFocus says the box has the focus, so texts the dialog writes into an
// unfocused box stay as written. When ClampGunBoxText returns a corrected text, it replaces the
// box's text and the cursor goes to its end; that setText raises textChanged, which calls this
// method again.
void ChijiDlg::OnBoxChanged(QLineEdit* box, int maximum) {
  if (!box || !HasDialogFocus(box)) return;
  const auto fixed = ClampGunBoxText(U16FromQ(box->text()), maximum);
  if (!fixed) return;
  box->setText(QStr(*fixed));
  box->setCursorPosition(static_cast<int>(box->text().size()));
}

// Builds the result from what the controls show, whichever page is open; the amplitude and the
// speed are read even from hidden boxes.
void ChijiDlg::OnOk() {
  ST_GUN r{};
  const int selected = GetSelectedGun();
  r.nGun = selected >= 0 ? selected : m_nCurGun;  // no list item: the gun shown
  // The first checked scope radio wins; with none checked the scope is 0.
  r.nScope = m_btnScope0.GetChecked() ? 0 : m_btnScope1.GetChecked() ? 1 : m_btnScope2.GetChecked() ? 2 : 0;
  // m_byOption changes only when one of the radios is checked; otherwise it keeps its starting
  // value.
  if (m_btnOption0.GetChecked())
    m_byOption = 0;
  else if (m_btnOption1.GetChecked())
    m_byOption = 1;
  r.nAmplitude = ReadGunBox(U16FromQ(m_pAmplitudeEdit->text()));
  r.nSpeed = ReadGunBox(U16FromQ(m_pSpeedEdit->text()));
  r.clrGun = m_pSwatch->GetColor();
  // On the recoil-macro page a leaf must be selected. With nothing selected, or a folder, a
  // message is shown and the dialog stays open with m_Result unchanged.
  if (m_nPage == 1) {
    const HTREEITEM item = m_treeBullet.GetSelectedItem();
    const TREE_ITEM_INFO* info = item ? m_treeBullet.GetItemInfo(item) : nullptr;
    if (!info || info->nKind == TREE_KIND_FOLDER) {
      MsgBox(GetSafeHwnd(), g_Text.tc_bullet(15));
      return;
    }
    // nBulletId is set only on page 1; on page 0 it stays 0 from r{}.
    r.nBulletId = static_cast<int32_t>(LeafRecordId(info));
  }
  m_Result = r;
  OnOK();
}

// Skin buttons report as commands whose lParam is the sender's handle. Each handle is matched
// against the dialog's buttons, and any other sender returns FALSE.
BOOL ChijiDlg::OnCommand(WPARAM, LPARAM lParam) {
  const HWND from = reinterpret_cast<HWND>(lParam);
  if (!from) return FALSE;
  auto is = [from](const CPngBtn& b) { return from == b.GetSafeHwnd(); };
  if (is(m_btnClose)) OnCancel();
  else if (is(m_btnOK)) OnOk();
  else if (is(m_btnScope0)) SelectScope(0);
  else if (is(m_btnScope1)) SelectScope(1);
  else if (is(m_btnScope2)) SelectScope(2);
  else if (is(m_btnOption0)) CheckOption(0);
  else if (is(m_btnOption1)) CheckOption(1);
  else if (is(m_btnPage[0])) SelectPage(0, m_nCurGun);
  else if (is(m_btnPage[1])) SelectPage(1, 0);
  else return FALSE;
  return TRUE;
}

bool ChijiDlg::eventFilter(QObject* watched, QEvent* e) {
  // On the recoil-macro page the keys stay with its list: a click on the gun
  // list there picks a gun, and a key never moves it unseen.
  if (e->type() == QEvent::FocusIn && watched == &m_listGun && (m_nPage == 1 || m_bBulletOnly)) {
    // Returning false lets the focus event go on to the list, and the tree then takes the focus
    // from it.
    m_treeBullet.setFocus(Qt::OtherFocusReason);
    return false;
  }
  if (e->type() == QEvent::KeyPress) {
    const auto* k = static_cast<const QKeyEvent*>(e);
    // Enter chooses, as OK does; on a folder of the recoil-macro list it
    // opens or closes the folder, as in every list.
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      // The tree's selection is read whichever widget has the event, but it counts only when the
      // tree itself is the watched widget.
      const HTREEITEM sel = m_treeBullet.GetSelectedItem();
      const TREE_ITEM_INFO* info = sel ? m_treeBullet.GetItemInfo(sel) : nullptr;
      const bool onFolder = watched == &m_treeBullet && info && info->nKind == TREE_KIND_FOLDER;
      if (onFolder) return CSkinPopupDlg::eventFilter(watched, e);
      // The key is eaten either way, and a held Enter does not repeat OK.
      if (!k->isAutoRepeat()) OnOk();
      return true;
    }
  }
  return CSkinPopupDlg::eventFilter(watched, e);
}

// Gun-list clicks carry the list's id in wParam and the item in lParam; right clicks and swatch
// colour changes are swallowed by returning 1.
LRESULT ChijiDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_LIST_ITEM_CLICK:
      OnListItemClick(static_cast<UINT>(wParam), reinterpret_cast<HTREEITEM>(lParam));
      return 1;
    case WM_LIST_ITEM_RCLICK:
    case WM_SWATCH_COLOR:  // the colour is read from the swatch at OK
      return 1;
    default:
      return CSkinPopupDlg::WindowProc(msg, wParam, lParam);
  }
}

// The painting order is the optional fill colour, then the background stretched over the whole
// window, the caption and the labels, all clipped to the window's shape.
void ChijiDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  ClipToWindowShape(p, this);
  // A clrChijiBkg of 0 means no fill, so only the background image shows.
  if (gVar.Ms.clrChijiBkg != 0) p.fillRect(rect(), QColorFromRef(gVar.Ms.clrChijiBkg));
  if (!m_pBkImage.isNull()) p.drawImage(rect(), m_pBkImage);
  DrawCaption(p);
  p.setFont(*m_pFont);
  p.setPen(QColorFromRef(gVar.UiClr.Txt_clr));
  const UINT line = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
  const UINT wrap = DT_WORDBREAK | DT_END_ELLIPSIS;
  auto text = [&](const std::u16string& s, const QRect& r, UINT format) { DrawTextDT(p, QStr(s), r, format); };
  // Beside a control, a line high at least and centred on it.
  auto right = [](const QWidget& w, int width, int gap = 10) {
    // For example, a 20-pixel box at y 300 gives h 20 at y 300, and a 15-pixel control gives h 20
    // starting 2 pixels above it ((15 − 20) / 2 truncates to −2).
    const int h = std::max(w.height(), kLabelHeight);
    return QRect(w.geometry().right() + 1 + gap, w.y() + (w.height() - h) / 2, width, h);
  };
  // The scope labels show only while the scope radios do, that is on the gun page.
  if (m_btnScope0.isVisible()) {
    text(g_Text.tc_chiji(5), right(m_btnScope0, 230), line);
    text(g_Text.tc_chiji(8), right(m_btnScope1, 120), line);
    text(g_Text.tc_chiji(6), right(m_btnScope2, 120), line);
  }
  if (m_pAmplitudeEdit && m_pAmplitudeEdit->isVisible()) {
    const QRect b = m_pAmplitudeEdit->geometry();
    text(g_Text.tc_chiji(16), QRect(b.left(), b.top() - 24, kSpeedBox.left() - b.left() - 10, 20), line);
    // The range text fits between the amplitude box and the speed box: with the box at x 235..284
    // it starts at 293 and is 370 − 284 − 1 − 8 − 4 = 73 wide, ending 4 pixels short of the speed
    // box.
    text(u"(1 ~ 127)", right(*m_pAmplitudeEdit, kSpeedBox.left() - b.right() - 1 - kRangeGap - 4, kRangeGap), line);
  }
  if (m_pSpeedEdit && m_pSpeedEdit->isVisible()) {
    const QRect b = m_pSpeedEdit->geometry();
    text(g_Text.tc_chiji(2), QRect(b.left(), b.top() - 24, 140, 20), line);
    // The speed range ends inside the page area: it starts at 428 and is 515 − 419 − 8 − 4 = 84
    // wide, so its last pixel is 511.
    text(u"(1 ~ 255)", right(*m_pSpeedEdit, kPageArea.right() - b.right() - kRangeGap - 4, kRangeGap), line);
  }
  // The recoil-macro choice names its list in the caption band.
  const QRect sw = QRectFromRECT(m_rcSwatch);
  text(g_Text.tc_chiji(18), QRect(sw.left() - 2, sw.top() - 26, 240, 18), line);
  // The option heading sits 35 pixels above the first radio, and each option's text wraps beside
  // its radio in a box 28 pixels high.
  if (!m_bHideOption) {
    const QRect o = m_btnOption0.geometry();
    text(g_Text.tc_chiji(4), QRect(o.left() - 2, o.top() - 35, 240, 20), line);
    text(g_Text.tc_chiji(10), QRect(o.right() + 1 + 10, o.top(), 230, 28), wrap);
    const QRect o1 = m_btnOption1.geometry();
    text(g_Text.tc_chiji(11), QRect(o1.right() + 1 + 10, o1.top(), 230, 28), wrap);
  }
  // With the gun tab shown, a separator goes 5 pixels past the recoil tab's right edge: 355 + 1 +
  // 5 = 361, in the gap before the gun tab at 366.
  if (m_btnPage[0].isVisible()) {
    const QRect t = m_btnPage[1].geometry();
    p.setPen(QColorFromRef(kTabLine));
    p.drawLine(t.right() + 1 + 5, t.top(), t.right() + 1 + 5, t.bottom());
  }
}

// Bullet-only mode takes the recoil-macro tab's text, tc_chiji(13), as its name.
std::u16string ChijiDlg::WindowName() const { return m_bBulletOnly ? g_Text.tc_chiji(13) : g_Text.tc_chiji(14); }
