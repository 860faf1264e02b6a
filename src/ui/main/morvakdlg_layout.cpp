// The main window's layout: controls and panels built from the skin and the
// configured positions, the device list, the device pages and the sections
// of the mouse page.
#include <QGuiApplication>
#include <QScreen>

#include "base/messages.h"
#include "base/shownname.h"
#include "base/strutil.h"
#include "core/app/fwcodes.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/config/sensor.h"
#include "core/device/dev.h"
#include "core/keys/defkeys.h"
#include "core/keys/mouserules.h"
#include "core/text/filereason.h"
#include "core/text/texttable.h"
#include "platform/msgbox.h"
#include "ui/common/msgdlg.h"
#include "ui/controls/appfont.h"
#include "ui/controls/imageprocess.h"
#include "ui/controls/menuex.h"
#include "ui/controls/popupscreens.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"
#include "ui/keys/keymsdlg.h"
#include "ui/lighting/ledbase.h"
#include "ui/main/morvakdlg.h"
#include "ui/main/pages.h"
#include "ui/panels/dpidlg.h"
#include "ui/panels/ratedlg.h"
#include "ui/panels/sysdlg.h"
#include "ui/pictures/kbcolordlg.h"
#include "ui/pictures/keymarkdlg.h"
#include "ui/pictures/padmarkdlg.h"

namespace {

// How many pixels smaller than the program's font the home link and the
// profile box's name may be drawn.
constexpr int kLinkSmallerPx = 3;

// The profile box's name: where it starts, and the face's arrow column at
// the box's right (the arrow and its separator, 21 pixels) with the pixels
// the name keeps clear of the separator.
constexpr int kProfileTextX = 10;
// The arrow column is the 21 pixels of arrow and separator plus 3 kept clear. A 150-pixel box
// therefore ends the profile text at x 126.
constexpr int kProfileArrowColumn = 24;

// Takes left, top, right, bottom, in RECT's own order.
RECT Rect(int l, int t, int r, int b) { return RECT{l, t, r, b}; }

// A zero or negative width or height counts as empty. Such a configured rectangle leaves its
// button uncreated.
bool IsEmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// A panel of the page: background cut from the main background at its place.
template <class Panel>
void PlacePanel(Panel* panel, QWidget* parent, const QImage& back, const RECT& rc, bool show) {
  // The background cut is set first, then the panel is created, moved to rc and shown or hidden.
  panel->SetBackground(&back, rc);
  panel->Create(103, parent);
  panel->MoveTo(rc);
  panel->setVisible(show);
}

}  // namespace

// The caption of mode button i in the current language.
std::u16string CMorvakDlg::ModeButtonText(int i) { return MouseModeButtonText(i); }

BOOL CMorvakDlg::CreateMainLayout() {
  // The background must load first, because the layout and every button are cut from m_imgMain.
  // FALSE is returned only on this failure, and a close has already been posted by then.
  if (!LoadMainBackground()) return FALSE;
  m_lay = CalcMainLayout();
  CreateWindowButtons();
  CreateModeButtons();
  CreateProfileControls();
  // The hidden edit control is not needed: nothing shows or reads it.
  CreateDevicePages();
  // The device list is built after the pages, and is built even when ShowDevList later hides it.
  CreateDeviceList();
  // The first page.
  ShowDevicePage(m_pDevMs ? DEV_MOUSE : m_pDevKb ? DEV_KEYBOARD : DEV_PAD);
  if (gVar.Opt.ShowDevList == 0) m_DevList.hide();
  return TRUE;
}

bool CMorvakDlg::LoadMainBackground() {
  m_imgMain = LoadSkinImage("main_nr.png");
  // An image of width 0 counts as a load failure. The error box gives the skin path and the
  // reason, and the window then closes.
  if (m_imgMain.width() == 0) {
    m_imgMain = QImage();
    const std::string path = SkinFilePath("main_nr.png");
    SysMessageBox(Self(),
                  ToUtf8(FileFailureMessage(u"tc_skin_load_failed", "Load skins failed: %1 (%2).", path,
                                            PictureFailureReason(path))),
                  "Error", MB_OK | MB_ICONERROR);
    PostMessage(Self(), WM_CLOSE, 0, 0);
    return false;
  }
  const int W = m_imgMain.width(), H = m_imgMain.height();
  // The window region keyed by clrMask.
  if (gVar.Opt.clrMask != 0) ShapeWindowByKey(this, m_imgMain, SwapRedBlue(gVar.Opt.clrMask), 0x0A0A0A);
  // Centred on the screen.
  QRect screen(0, 0, 1920, 1080);
  // Without a primary screen, a 1920×1080 area is assumed.
  if (QScreen* s = QGuiApplication::primaryScreen()) screen = s->geometry();
  setFixedSize(W, H);
  // The size is fixed to the image either way. The window is only moved when the program places
  // windows itself.
  if (popupplace::ProgramPlacesWindows())
    move(screen.left() + CenterCoord(screen.width(), W), screen.top() + CenterCoord(screen.height(), H));
  return true;
}

void CMorvakDlg::MakeSkinButton(CPngBtn& b, const char* nr, const char* ov, const char* dn, const RECT& rc,
                                const std::u16string* text) {
  const POINT at{rc.left, rc.top};
  // The button sits at rc's top-left and its faces are cut from the main image. A null text gives
  // no caption.
  CreateSkinButton(this, &m_imgMain, &at, nr, ov, dn, nullptr, &b, rc, FALSE, gVar.Opt.BtnTips,
                   text ? text->c_str() : nullptr);
}

void CMorvakDlg::MakeImageButton(CPngBtn& b, const RECT& rc, const std::u16string* text) {
  // All three states draw the main background itself, so the button is a hot area over the
  // background.
  CreateImageButtonEx(this, &m_imgMain, &m_imgMain, &m_imgMain, &b, rc, FALSE, FALSE, gVar.Opt.BtnTips,
                      text ? text->c_str() : nullptr);
}

void CMorvakDlg::CreateWindowButtons() {
  // Buttons from skin images.
  MakeSkinButton(m_btnMin, "min_nr.png", "min_ov.png", "min_ov.png", m_lay.rcMin, nullptr);
  MakeSkinButton(m_btnClose, "exit_nr.png", "exit_ov.png", "exit_ov.png", m_lay.rcClose, nullptr);
  std::u16string t = g_Text.tc_restore();
  MakeSkinButton(m_btnReset, "button3_nr.png", "button3_ov.png", "button3_nr.png", m_lay.rcReset, &t);
  t = g_Text.tc_apply();
  MakeSkinButton(m_btnApply, "button3_nr.png", "button3_ov.png", "button3_nr.png", m_lay.rcApply, &t);
  m_rcEditor = m_lay.rcEditorBtn;
  t = g_Text.tc_macro();
  MakeSkinButton(m_btnMacro, "btn_nr.png", "btn_ov.png", "btn_ov.png", m_rcEditor, &t);
  t = g_Text.tc_bullet(4);
  MakeSkinButton(m_btnBullet, "btn_nr.png", "btn_ov.png", "btn_ov.png", BulletButtonRect(m_rcEditor), &t);
  // The bullet button is always created but hidden without gun firmware. MoveEditorButtons applies
  // the same test again on each page change.
  if (!MsFwHasGun()) m_btnBullet.hide();

  // Hot areas cut from the background.
  if (!IsEmptyRect(gVar.Opt.rcHomePageBtn)) {
    MakeImageButton(m_btnLink[0], gVar.Opt.rcHomePageBtn, nullptr);
  } else {
    t = g_Text.tc_web();
    MakeImageButton(m_btnLink[0], m_lay.rcHomeLink, &t);
    if (t.empty()) m_btnLink[0].hide();
    // An address too wide for its place is drawn up to three pixels smaller,
    // as the key captions are, before it is shortened.
    m_linkFont = FontToFit(g_AppFont, QStr(t), RectWidth(m_lay.rcHomeLink), kLinkSmallerPx);
    m_btnLink[0].SetExternalFont(&m_linkFont);
  }
  if (!IsEmptyRect(gVar.Opt.rcWebFacebook)) MakeImageButton(m_btnLink[1], gVar.Opt.rcWebFacebook, nullptr);
  if (!IsEmptyRect(gVar.Opt.rcWebTwitter)) MakeImageButton(m_btnLink[2], gVar.Opt.rcWebTwitter, nullptr);
  // The hand only over the link rectangles the configuration gives, not over
  // the home link's fallback caption.
  const RECT* const linkRects[3] = {&gVar.Opt.rcHomePageBtn, &gVar.Opt.rcWebFacebook, &gVar.Opt.rcWebTwitter};
  // Each link's cursor is set or unset every time, so a link without a configured rectangle keeps
  // the plain cursor.
  for (int i = 0; i < 3; ++i) {
    if (Exists(m_btnLink[i]) && !IsEmptyRect(*linkRects[i]))
      m_btnLink[i].setCursor(Qt::PointingHandCursor);
    else
      m_btnLink[i].unsetCursor();
  }
  // The status button exists only with a configured rectangle. UpdateDevStatus does nothing when
  // it was never created.
  if (!IsEmptyRect(gVar.Opt.rcDevStatusBtn)) {
    MakeImageButton(m_btnDevStatus, gVar.Opt.rcDevStatusBtn, nullptr);
    m_btnDevStatus.SetTextColors(0x00FF00, 0x00FF00, 0x09CCF9);
  }
  t = g_Text.tc_ms(16);
  MakeImageButton(m_btnOptions, m_lay.rcOptions, &t);
  m_btnOptions.SetText(t, 1);
  // HideDrvOpt bit 1 hides the options button, and bit 2 hides the profile controls.
  if (gVar.Opt.HideDrvOpt & 1) m_btnOptions.hide();
}

void CMorvakDlg::CreateModeButtons() {
  const ST_SENSOR_CFG* sensor = pSensorCfg.get();
  // All three mode buttons are always created, and hiding them depends on the mode count. Without
  // a sensor configuration the count is 3.
  const int modes = sensor ? static_cast<int>(sensor->MDNUM) : 3;
  for (int i = 0; i < 3; ++i) {
    std::u16string text = ModeButtonText(i);
    MakeImageButton(m_btnMode[i], ModeButtonRect(i, modes, m_lay.rcKeyPanel), &text);
    m_btnMode[i].SetToggle(TRUE);
  }
  if (gVar.Ms.ShowOnlyModeString) {
    const COLORREF nr = gVar.UiClr.Btn_txt_clr_nr, dn = gVar.UiClr.Btn_txt_clr_dn;
    for (CPngBtn& b : m_btnMode) b.SetTextColors(nr, nr, dn);
  }
  // For example, MDNUM 2 with MsFw nonzero leaves buttons 0 and 1 and hides 2. A count of 1 or
  // MsFw 0 hides all three.
  if (modes <= 1 || gVar.Opt.MsFw == 0) {
    for (CPngBtn& b : m_btnMode) b.hide();
  } else if (modes == 2) {
    m_btnMode[2].hide();
  }
}

void CMorvakDlg::CreateProfileControls() {
  MakeSkinButton(m_btnProfile, "combo_nr.png", "combo_ov.png", "combo_ov.png", m_lay.rcProfileSel, nullptr);
  // The text area stops 24 pixels short of the right edge, which keeps the caption off the arrow
  // column.
  m_btnProfile.SetTextRect(0, 0, RectWidth(m_lay.rcProfileSel) - kProfileArrowColumn, RectHeight(m_lay.rcProfileSel));
  MakeSkinButton(m_btnAdd, "add_nr.png", "add_ov.png", "add_nr.png", m_lay.rcAdd, nullptr);
  MakeSkinButton(m_btnDel, "del_nr.png", "del_ov.png", "del_nr.png", m_lay.rcDel, nullptr);
  MakeSkinButton(m_btnProMenu, "dot_nr.png", "dot_ov.png", "dot_nr.png", m_lay.rcProMenu, nullptr);
  if (gVar.Opt.HideDrvOpt & 2)
    for (CPngBtn* b : {&m_btnProfile, &m_btnAdd, &m_btnDel, &m_btnProMenu}) b->hide();
}

void CMorvakDlg::ShowProfileName(const std::u16string& stored) {
  const std::u16string name = ShownName(stored);
  // A name too wide for its place left of the arrow is drawn up to three
  // pixels smaller, as the home link is, before it is shortened.
  const int room = RectWidth(m_lay.rcProfileSel) - kProfileArrowColumn - kProfileTextX;
  m_profileFont = FontToFit(g_AppFont, QStr(name), room, kLinkSmallerPx);
  m_btnProfile.SetExternalFont(&m_profileFont);
  m_btnProfile.SetText(name, kProfileTextX);
}

void CMorvakDlg::CreateDevicePages() {
  // The mouse page's section buttons first.
  int headerW = SECTION_W;
  if (m_pDevMs) {
    const QImage header = LoadSkinImage("header_nr.png");
    if (header.width() > 0) headerW = header.width();
    const POINT o = m_lay.ptSectionOrigin;
    static const int kSectionText[SECTION_COUNT] = {2, 3, 4, 5};
    for (int i = 0; i < SECTION_COUNT; ++i) {
      // Buttons are stacked 6 pixels apart. Button 2 starts at o.y + 2 * (SECTION_H + 6).
      const int top = o.y + i * (SECTION_H + 6);
      const RECT rc = Rect(o.x, top, o.x + SECTION_W, top + SECTION_H);
      const std::u16string text = g_Text.tc_ms(kSectionText[i]);
      MakeSkinButton(m_btnSection[i], "header_nr.png", "header_nr.png", "header_ov.png", rc, &text);
      m_btnSection[i].SetText(text, 10);
      m_btnSection[i].SetToggle(TRUE);
    }
  }
  // Each page from its page's rows (pages.cpp).
  for (int kind : {DEV_MOUSE, DEV_KEYBOARD, DEV_PAD})
    if (Device(kind)) BuildPage(kind, headerW);
  m_pMsPic = FindPanel<CKeyMarkDlg>(DEV_MOUSE);
  m_pDpiDlg = FindPanel<CDpiDlg>(DEV_MOUSE);
  m_pSysDlg = FindPanel<CSysDlg>(DEV_MOUSE);
  m_pLedMsDlg = FindPanel<CLedDlg>(DEV_MOUSE);
  m_pRateDlg = FindPanel<CRateDlg>(DEV_MOUSE);
  m_pKeyMsDlg = FindPanel<CKeyMsDlg>(DEV_MOUSE);
  m_pKbPic = FindPanel<CKBColorDlg>(DEV_KEYBOARD);
  m_pLedKbDlg = FindPanel<CLedDlg>(DEV_KEYBOARD);
  m_pPadPic = FindPanel<CPadMarkDlg>(DEV_PAD);
  m_pLedPadDlg = FindPanel<CLedDlg>(DEV_PAD);
  if (m_pDevKb) {
    const RECT& k = gVar.Kb.rcKB;
    // The keyboard title area starts 4 and 5 pixels inside rcKB and spans 496 by 40 pixels.
    m_rcKbTitle = Rect(k.left + 4, k.top + 5, k.left + 500, k.top + 45);
  }
}

void CMorvakDlg::CreateDeviceList() {
  const RECT& dl = m_lay.rcDevList;
  CreateTreeCtrlEx(this, dl, &m_imgMain, dl, nullptr, nullptr, &m_DevList, IDC_DEVICE_LIST, &g_AppFont);
  m_DevList.SetTextColors(gVar.UiClr.LstBox_txt_clr_nr, gVar.UiClr.LstBox_txt_clr_dn);
  const QColor back = QColorFromRef(gVar.UiClr.LstBox_bkg_clr, 200);
  const QColor item = QColorFromRef(gVar.UiClr.LstBox_item_clr, 0);
  m_DevList.SetFillColors(&back, &item, nullptr);
  m_DevList.SetItemHeight(DEVLIST_ROW_H);
  m_DevList.SetIconSize(20, 20);
  m_DevList.m_clrBorder = 0x167079;
  m_DevList.m_bNotifyEmptyClicks = 0;
  m_DevList.setFocusPolicy(Qt::NoFocus);
  static const char* const kImages[3] = {"ms.png", "kb.png", "pad.png"};
  for (int i = 0; i < 3; ++i) {
    m_imgDev[i] = LoadSkinImage(kImages[i]);
    // An image that fails to load is reset to null, so its list item gets no icon.
    if (m_imgDev[i].width() == 0) m_imgDev[i] = QImage();
  }
  HTREEITEM first = nullptr;
  const std::u16string texts[3] = {g_Text.tc_msg(24), g_Text.tc_msg(25), g_Text.tc_msg(1)};
  CHidDev* devs[3] = {m_pDevMs, m_pDevKb, m_pDevPad};
  for (int i = 0; i < 3; ++i) {
    if (!devs[i]) continue;
    HTREEITEM h = m_DevList.InsertItem(TVI_ROOT, FALSE, FALSE, m_imgDev[i].isNull() ? nullptr : &m_imgDev[i], FALSE,
                                       texts[i], static_cast<DWORD>(i + 1), 0, 0);
    if (!first) first = h;
  }
  // The first device present is selected.
  if (first) m_DevList.SelectItem(first);
}

template <class Panel>
Panel* CMorvakDlg::FindPanel(int kind) const {
  // Returns the first panel of that page whose dynamic type matches, or null when there is none.
  for (CDevPanel* p : PagePanels(kind))
    if (auto* found = dynamic_cast<Panel*>(p)) return found;
  return nullptr;
}

void CMorvakDlg::BuildPage(int kind, int headerW) {
  PAGE_BUILD build;
  build.device = Device(kind);
  // Rows come from the selected family of that kind, and a row whose make returns null is skipped.
  // A Picture row is recorded in build so later rows can reach it.
  for (const PAGE_ROW& row : PageRows(SelectedFamily(kind))) {
    CDevPanel* panel = row.make(build);
    if (!panel) continue;
    RECT rc = panel->m_rcPanel;
    switch (row.place) {
      case PanelPlace::Picture:
        build.picture = panel;
        break;
      case PanelPlace::KeyPanel:
        rc = m_lay.rcKeyPanel;
        break;
      case PanelPlace::KeyArea:
        rc = m_lay.rcKeyArea;
        break;
      case PanelPlace::Section:
        panel->m_nHeaderW = headerW;
        // A section panel is first capped at the room between the section origin and the section
        // area's bottom. It then lays out its controls, and only after that is its rectangle
        // taken. Its section button keeps a pointer to it as user data.
        panel->m_nMaxH = SectionPanelRoom(m_lay.ptSectionOrigin, SectionAreaBottom(m_lay, m_imgMain.height()));
        panel->LayoutControls();
        rc = GetSectionPanelRect(m_lay.ptSectionOrigin, row.section, panel->m_rcPanel);
        if (row.section >= 0 && row.section < SECTION_COUNT)
          m_btnSection[row.section].SetUserData(reinterpret_cast<intptr_t>(panel));
        break;
    }
    // Only the picture shows at once; ShowDevicePage shows the rest.
    PlacePanel(panel, this, m_imgMain, rc, row.place == PanelPlace::Picture);
    // Panels are stored by kind & 3, the same index PagePanels reads.
    m_pagePanels[kind & 3].push_back(panel);
  }
}

void CMorvakDlg::MoveEditorButtons(int page) {
  const RECT r = EditorButtonRect(page, m_lay);
  // Buttons move only when the rectangle changed, and their background is re-cut at the new place.
  // Their visibility is reapplied on every call, and the macro button is hidden on the pad page.
  if (!(r == m_rcEditor)) {
    m_rcEditor = r;
    const RECT b = BulletButtonRect(r);
    if (Exists(m_btnMacro)) {
      m_btnMacro.SetBackImage(&m_imgMain, r.left, r.top, r.left + m_btnMacro.width(), r.top + m_btnMacro.height());
      m_btnMacro.move(r.left, r.top);
    }
    if (Exists(m_btnBullet)) {
      m_btnBullet.SetBackImage(&m_imgMain, b.left, b.top, b.left + m_btnBullet.width(), b.top + m_btnBullet.height());
      m_btnBullet.move(b.left, b.top);
    }
  }
  if (Exists(m_btnMacro)) m_btnMacro.setVisible(page != DEV_PAD);
  // Recoil macros belong to the mouse's keys: their editor only on its page.
  if (Exists(m_btnBullet)) m_btnBullet.setVisible(page == DEV_MOUSE && MsFwHasGun());
}

void CMorvakDlg::ShowDevicePage(int page) {
  // Any value other than the three page kinds is ignored.
  if (page != DEV_MOUSE && page != DEV_KEYBOARD && page != DEV_PAD) return;
  m_nShownPage = page;
  // Other pages hide all their panels; this page shows all but its section
  // panels, which OpenSection shows one at a time.
  for (int kind : {DEV_PAD, DEV_KEYBOARD, DEV_MOUSE}) {
    if (kind == page) continue;
    for (CDevPanel* p : PagePanels(kind)) p->setVisible(false);
  }
  auto isSection = [this](const CDevPanel* p) {
    for (int i = 0; i < SECTION_COUNT; ++i)
      if (SectionPanel(i) == p) return true;
    return false;
  };
  for (CDevPanel* p : PagePanels(page))
    if (!isSection(p)) p->setVisible(true);
  if (page == DEV_MOUSE) {
    // The first pressed section button is unchecked and that section reopened. Section 0 opens
    // when none is pressed.
    int open = 0;
    for (int i = 0; i < SECTION_COUNT; ++i) {
      if (Exists(m_btnSection[i]) && m_btnSection[i].GetChecked()) {
        m_btnSection[i].SetChecked(FALSE);
        open = i;
        break;
      }
    }
    OpenSection(open);
    ShowModeButtons(1);
  } else {
    for (int i = 0; i < SECTION_COUNT; ++i)
      if (Exists(m_btnSection[i])) m_btnSection[i].hide();
    // The mouse's mode buttons are the mouse page's alone.
    ShowModeButtons(0);
  }
  MoveEditorButtons(page);
  update();
}

void CMorvakDlg::ShowModeButtons(int show) {
  const ST_SENSOR_CFG* s = pSensorCfg.get();
  // With no sensor configuration the mode buttons are left as they are. Otherwise the rule is the
  // one CreateModeButtons uses: two or more modes and nonzero MsFw, with the third button only for
  // three modes.
  if (!s) return;
  const int modes = static_cast<int>(s->MDNUM);
  const bool on = show != 0 && gVar.Opt.MsFw != 0;
  for (int i = 0; i < 3; ++i) {
    if (!Exists(m_btnMode[i])) continue;
    const bool v = on && modes >= 2 && (i < 2 || modes >= 3);
    m_btnMode[i].setVisible(v);
  }
  update();
}

void CMorvakDlg::OpenSection(int n) {
  // The menu is closed and every section panel hidden first. An n out of range opens nothing and
  // leaves m_nOpenSection at -1.
  DestroyMenuEx();
  for (int i = 0; i < SECTION_COUNT; ++i) {
    if (!Exists(m_btnSection[i])) continue;
    m_btnSection[i].SetChecked(FALSE);
    if (CDevPanel* p = SectionPanel(i)) p->hide();
  }
  m_nOpenSection = -1;
  if (n >= 0 && n < SECTION_COUNT && Exists(m_btnSection[n])) m_btnSection[n].SetChecked(TRUE);
  bool exists[SECTION_COUNT];
  for (int i = 0; i < SECTION_COUNT; ++i) exists[i] = Exists(m_btnSection[i]);
  CDevPanel* panel = (n >= 0 && n < SECTION_COUNT) ? SectionPanel(n) : nullptr;
  // PlaceSections gives each button's top, which buttons show and the open panel's top, from the
  // panel's height, or -1 when there is no panel.
  const SECTION_PLACE place = PlaceSections(m_lay.ptSectionOrigin, n, exists, panel ? panel->height() : -1);
  // The sections are the mouse page's: another page keeps them hidden, and
  // the mouse page opens the pressed one when it shows again.
  const bool mousePageShown = m_nShownPage == DEV_MOUSE;
  for (int i = 0; i < SECTION_COUNT; ++i) {
    if (!exists[i]) continue;
    CPngBtn& b = m_btnSection[i];
    if (!place.shown[i] || !mousePageShown) {
      b.hide();
      // While another page is shown, the section still counts as open when it would have shown.
      if (i == n && panel && place.shown[i]) m_nOpenSection = n;
      continue;
    }
    const int x = m_lay.ptSectionOrigin.x, y = place.buttonTop[i];
    // The background is re-cut only when the button has actually moved.
    if (b.pos() != QPoint(x, y)) {
      b.SetBackImage(&m_imgMain, x, y, x + SECTION_W, y + SECTION_H);
      b.setGeometry(x, y, SECTION_W, SECTION_H);
    }
    b.show();
    b.update();
    if (i == n && panel) {
      panel->move(x, place.panelTop);
      panel->SetBackground(&m_imgMain, RECT{x, place.panelTop, x + panel->width(), place.panelTop + panel->height()});
      panel->show();
      m_nOpenSection = n;
    }
  }
}

void CMorvakDlg::ReopenSection() {
  // Sections 1 and 3 reopen as section 0. Any other value is passed through, and -1 closes all
  // sections.
  if (m_nOpenSection == 1 || m_nOpenSection == 3) OpenSection(0);
  else OpenSection(m_nOpenSection);
}

LRESULT CMorvakDlg::OnListItemClick(WPARAM wParam, LPARAM lParam) {
  // Only clicks on the device list with a nonzero item are handled. A missing item or data of 0
  // shows a diagnostic box.
  if (wParam != IDC_DEVICE_LIST || lParam == 0) return 1;
  TREE_ITEM_INFO* info = m_DevList.GetItemInfo(reinterpret_cast<HTREEITEM>(lParam));
  if (!info || info->dwData == 0) {
    MsgBox(Self(), u"OnListItemClick: pItem=0");
    return 1;
  }
  ShowDevicePage(static_cast<int>(info->dwData));
  return 1;
}
