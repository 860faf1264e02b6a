/*
 * A section panel that edits the DPI levels of the profile's current mouse mode. CreateControls
 * computes the rectangles and builds the controls once. UpdateLevelRows lays them out again for a
 * new sensor, reuses the same widgets and reloads from the profile. Until BuildRows has found a
 * step table, m_bRows is false and loading, saving and editing return early. Profile values pass
 * to and from the controls as DPI_ROWS. A slider drag only shows its value, while a release, a
 * check box or a colour commits through OnChanged.
 */
#include "ui/panels/dpidlg.h"

#include <QPainter>
#include <QPen>
#include <algorithm>

#include "base/messages.h"
#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/config/sensor.h"
#include "core/device/families.h"
#include "core/device/mouse/dev7163.h"
#include "core/store/profile.h"
#include "core/store/profilelock.h"
#include "core/store/prolist.h"
#include "core/text/texttable.h"
#include "platform/msgbox.h"
#include "platform/qt/keytranslate.h"
#include "ui/common/msgdlg.h"
#include "ui/controls/appfont.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"

namespace {

constexpr int kThumb = 30;
constexpr UINT kCentre = DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_SINGLELINE | DT_NOCLIP | DT_END_ELLIPSIS;
constexpr UINT kRight = DT_RIGHT | DT_VCENTER | DT_WORDBREAK | DT_SINGLELINE | DT_NOCLIP | DT_END_ELLIPSIS;
constexpr UINT kLeft = DT_LEFT | DT_VCENTER | DT_WORDBREAK | DT_SINGLELINE | DT_NOCLIP | DT_END_ELLIPSIS;

// Sensors whose X and Y resolution can be set apart.
bool SensorHasXY() {
  const ST_SENSOR_CFG* s = pSensorCfg.get();
  return s && SensorHasSeparateXY(s->Sensor, gVar.Ms.ShowXY);
}

const ST_DPI* CurSteps() {
  // Null both when the sensor has no table and when its table has no steps, so callers test only
  // one case.
  const ST_DPI* t = FindSensorDpiTable(get_cur_sensor());
  return t && t->nNum > 0 ? t : nullptr;
}

// A check box's place from its rectangle: the image gives the size.
RECT At(const RECT& rc) { return RECT{rc.left, rc.top, rc.left, rc.top}; }

}  // namespace

// Cells and swatches are made with new in BuildRows; until then the entries are null, which delete
// accepts.
CDpiDlg::~CDpiDlg() {
  for (int i = 0; i < 10; ++i) {
    delete m_pCell[i];
    delete m_pSwatch[i];
  }
}

void CDpiDlg::SetBackground(const QImage* background, const RECT& rc) {
  // The rows' cells keep their cut of an unchanged background.
  const bool same = HasBackground(background, rc);
  CSectionDlg::SetBackground(background, rc);
  // Cells are cut again only when they exist and the background or its rectangle changed.
  if (!m_bRows || same) return;
  for (int i = 0; i < 10; ++i) {
    m_pCell[i]->SetBackgroundFrom(&m_imgBack, m_rcCell[i]);
    m_pCell[i]->UpdateImages();
  }
}

void CDpiDlg::LayoutControls() {
  const ST_SENSOR_CFG* s = pSensorCfg.get();
  m_nLevels = DpiLevelCount(s);
  // Without a sensor configuration the rows are 10 pixels apart.
  const int gap = s ? static_cast<int>(s->DPIH) : 10;
  LayoutRows(gap);
  // Rows that would reach past the room under the section buttons (many
  // levels) come closer together.
  const int fit = FitRowGap(gap, m_nLevels, RectHeight(m_rcPanel), m_nMaxH);
  // The panel's height depends on the gap, so the layout is redone only when FitRowGap returned a
  // different one.
  if (fit != gap) LayoutRows(fit);
}

void CDpiDlg::LayoutRows(int gap) {
  // Row i's cell starts at 45 + i*(42+gap): with gap 10 the rows start at 45, 97, 149 and so on.
  // Each cell is 42 pixels square, its check box sits between 17 and 5 pixels left of it, and its
  // swatch starts 5 pixels right of it. All ten rows get a place whatever the level count.
  int y = 45;
  for (int i = 0; i < 10; ++i) {
    m_rcCell[i] = RECT{40, y, 82, y + 42};
    const RECT& c = m_rcCell[i];
    m_rcCheck[i] = RECT{c.left - 17, c.top + 15, c.left - 5, c.top + 27};
    m_rcSwatch[i] = RECT{c.right + 5, c.top + 11, c.right + 23, c.top + 29};
    y += 42 + gap;
  }
  // Without levels the places that follow the last row follow row 0.
  const int last = std::max(m_nLevels - 1, 0);
  const RECT& lc = m_rcCell[last];
  const RECT& lk = m_rcCheck[last];
  m_rcXYCheck = RECT{lk.left, lc.bottom + 8, lk.left + 11, lc.bottom + 19};
  m_rcCurText = RECT{lk.left, m_rcXYCheck.bottom + 6, lk.left + 160, m_rcXYCheck.bottom + 26};
  // The bars stand 80 pixels right of the cells when X and Y can be separate, else 100. They run
  // from row 0's top to the last offered row's bottom.
  const int xl = m_rcCell[0].right + (m_bXYAvail ? 80 : 100);
  m_rcXBar = RECT{xl, m_rcCell[0].top, xl + 30, lc.bottom};
  m_rcYBar = RECT{m_rcXBar.right + 10, m_rcXBar.top, m_rcXBar.right + 40, m_rcXBar.bottom};
  m_rcTitle = RECT{m_rcCell[0].left, m_rcCell[0].top - 28, m_rcCell[0].right, m_rcCell[0].top - 8};
  m_rcCheckTitle = RECT{1, m_rcTitle.top, m_rcCheck[0].right + 3, m_rcTitle.bottom};
  m_rcColorTitle = RECT{m_rcSwatch[0].left - 3, m_rcTitle.top, m_rcSwatch[0].left + 70, m_rcTitle.bottom};
  // This is the length of the dashed divider. With four levels and gap 10 the last row ends at
  // 243, so the length is 243 - 45 + 5 = 203.
  m_nLineLen = lc.bottom - m_rcCell[0].top + 5;
  m_rcMinText = RECT{m_rcXBar.left - 10, m_rcXBar.top - 26, m_rcXBar.right + 10, m_rcXBar.top - 6};
  m_rcMaxText = RECT{m_rcXBar.left - 10, m_rcXBar.bottom + 6, m_rcXBar.right + 10, m_rcXBar.bottom + 32};
  // The panel ends 50 pixels below the last row: 8 + 11 for the X/Y check, 6 + 20 for the
  // current-DPI text, and 5 more. A last row ending at 243 gives a panel 293 high.
  m_rcPanel = RECT{0, 0, m_nHeaderW, m_rcCurText.bottom + 5};
}

void CDpiDlg::CreateControls() {
  // Set before the layout, since LayoutRows places the bars by it.
  m_bXYAvail = SensorHasXY() ? 1 : 0;
  LayoutControls();
  resize(RectWidth(m_rcPanel), RectHeight(m_rcPanel));
  m_imgThumb = LoadSkinImage("mouse\\slider.png");
  m_imgDot = LoadSkinImage("bar_dot.png");
  // An empty dot image becomes null, so BuildRows gives the bars no dot.
  if (m_imgDot.width() == 0) m_imgDot = QImage();
  BuildRows();
  installEventFilter(this);
}

void CDpiDlg::BuildRows() {
  const ST_DPI* steps = CurSteps();
  // Without a step table nothing is built and m_bRows stays false.
  if (!steps) return;
  // The table's count is capped at SENSOR_MAX_DPI_STEPS; it sizes the value table and the bars'
  // range 1..count.
  const int count = static_cast<int>(std::min<DWORD>(steps->nNum, SENSOR_MAX_DPI_STEPS));
  m_dpiValues.assign(steps->nDpi, steps->nDpi + count);
  m_strMin = FromUtf8(std::to_string(m_dpiValues.front()));
  m_strMax = FromUtf8(std::to_string(m_dpiValues.back()));
  const ST_SENSOR_CFG* s = pSensorCfg.get();
  // The bars start at the sensor's first configured DPI, or at the lowest step when there is no
  // configuration.
  const int first = s ? static_cast<int>(s->DPI[0]) : m_dpiValues.front();

  std::vector<int> scale(static_cast<size_t>(count) + 1);
  // The call reports how many positions it filled. Anything short of count brings a warning and
  // leaves the bars without scale positions.
  const int made = CPngSlider::average_scale_on_bar(kThumb, RectHeight(m_rcXBar), count, scale.data());
  if (made != count) SysMessageBox(GetSafeHwnd(), "CPngSlider::average_scale_on_bar error", "Warning", MB_OK);
  const QImage* dot = m_imgDot.isNull() ? nullptr : &m_imgDot;
  const BOOL tips = gVar.Opt.BtnTips;
  // Whether the controls are created now or only placed again for a new sensor.
  const bool fresh = !m_bRows;
  for (auto [bar, rc, id] : {std::tuple{&m_barX, m_rcXBar, IDC_DPI_XBAR}, {&m_barY, m_rcYBar, IDC_DPI_YBAR}}) {
    if (fresh) {
      CreateMouseSkinSliderBar(this, &m_imgBack, rc, &m_imgThumb, dot, bar, rc, 1, count, id, id, "dpi-bar.png",
                               "dpi-bar-ov.png", nullptr, TRUE, TRUE);
      bar->SetNotify(0);  // setting from code tells nobody
      bar->installEventFilter(this);
    } else {
      bar->SetRange(1, count);
      bar->setGeometry(QRectFromRECT(rc));
    }
    if (made == count) bar->SetScalePos(scale.data(), DWORD(count));
    bar->SetValueTable(m_dpiValues.data(), unsigned(count));
    bar->SetPos(first);
  }
  // All ten rows are built whatever the level count; RowVisibility hides those past m_nLevels.
  for (int i = 0; i < 10; ++i) {
    if (fresh) {
      auto* sw = new CColorBtnDlg(this);
      sw->Create(this, m_rcSwatch[i]);
      sw->SetId(i);
      sw->m_nClickMode = 1;
      sw->m_bFramed = FALSE;
      sw->m_bFullDialog = gVar.Ms.DpiRGB != 0 ? TRUE : FALSE;
      sw->installEventFilter(this);
      m_pSwatch[i] = sw;
      auto* cell = new CDpiGridDlg(this);
      cell->SetBackgroundFrom(&m_imgBack, m_rcCell[i]);
      cell->Create(this, m_rcCell[i]);
      cell->SetIndex(i);
      cell->installEventFilter(this);
      m_pCell[i] = cell;
      CreateSkinButton(this, &m_imgBack, nullptr, "check_nr.png", "check_ov.png", "check_dn.png", nullptr,
                       &m_btnCheck[i], At(m_rcCheck[i]), TRUE, tips, nullptr);
      m_btnCheck[i].setFocusPolicy(Qt::NoFocus);
      m_btnCheck[i].installEventFilter(this);
    } else {
      m_pSwatch[i]->MoveWindow(m_rcSwatch[i]);
      // Reused swatches lose their selection, and cells are cut again from the background at their
      // new place.
      m_pSwatch[i]->SetSelected(FALSE);
      m_pCell[i]->setGeometry(QRectFromRECT(m_rcCell[i]));
      m_pCell[i]->SetBackgroundFrom(&m_imgBack, m_rcCell[i]);
      m_pCell[i]->UpdateImages();
      m_btnCheck[i].move(m_rcCheck[i].left, m_rcCheck[i].top);
    }
    m_pCell[i]->SetTwoValues(m_bXYAvail);
  }
  if (fresh) {
    CreateSkinButton(this, &m_imgBack, nullptr, "check_nr.png", "check_ov.png", "check_dn.png", nullptr, &m_btnXY,
                     At(m_rcXYCheck), TRUE, tips, nullptr);
    m_btnXY.setFocusPolicy(Qt::NoFocus);
    m_btnXY.installEventFilter(this);
  } else {
    m_btnXY.move(m_rcXYCheck.left, m_rcXYCheck.top);
  }
  // Set only once every control exists, before RowVisibility reads the rows.
  m_bRows = true;
  RowVisibility();
}

void CDpiDlg::RowVisibility() {
  for (int i = 0; i < 10; ++i) {
    // Only offered levels are shown; their check boxes and swatches also need their display
    // options.
    const bool shown = i < m_nLevels;
    m_pCell[i]->setVisible(shown);
    m_btnCheck[i].setVisible(shown && gVar.Ms.ShowDpiCheck != 0);
    m_pSwatch[i]->setVisible(shown && gVar.Ms.ShowDpiColor != 0);
  }
  m_barY.setVisible(m_bXYAvail != 0);
  m_btnXY.setVisible(SensorHasXY());
}

void CDpiDlg::UpdateLevelRows() {
  m_bXYAvail = SensorHasXY() ? 1 : 0;
  LayoutControls();
  // The panel keeps its top-left place in the parent and takes the new size. The background is cut
  // for that rectangle before BuildRows cuts the cells from it.
  m_rcInParent.right = m_rcInParent.left + RectWidth(m_rcPanel);
  m_rcInParent.bottom = m_rcInParent.top + RectHeight(m_rcPanel);
  setGeometry(QRectFromRECT(m_rcInParent));
  if (m_pBackSource) SetBackground(m_pBackSource, m_rcInParent);
  BuildRows();
  update();
  // The rows hold the old sensor's values until they are read again from the
  // table laid out for the new one.
  LoadFromProfile(nullptr);
}

void CDpiDlg::UpdateSkin() {
  ReloadBackground();
  m_imgThumb = LoadSkinImage("mouse\\slider.png");
  if (m_bRows) {
    // The ten row checks and the X/Y check get their images in one call.
    CPngBtn* checks[11];
    for (int i = 0; i < 10; ++i) checks[i] = &m_btnCheck[i];
    checks[10] = &m_btnXY;
    SetButtonArrayImages(checks, 11, this, &m_imgBack, "check_nr.png", "check_ov.png", "check_dn.png");
    CPngSliderBar* const bars[] = {&m_barX, &m_barY};
    SetSliderBarArrayImages(bars, 2, this, &m_imgBack, "mouse\\dpi-bar.png", "mouse\\dpi-bar-ov.png",
                            "mouse\\slider.png", nullptr);
  }
  update();
}

int CDpiDlg::EditedLevel() const {
  for (int i = 0; i < 10; ++i)
    if (m_pCell[i] && m_pCell[i]->IsEdited()) return i;
  return -1;
}

void CDpiDlg::EditLevel(int i) {
  // Only the levels offered (those the mouse receives) are edited or current.
  if (i < 0 || i >= m_nLevels || !m_bRows) return;
  // Exactly one cell is marked as edited, and both bars jump to its values.
  for (CDpiGridDlg* c : m_pCell) c->SetEdited(FALSE);
  m_pCell[i]->SetEdited(TRUE);
  m_barX.SetPos(m_pCell[i]->GetX());
  m_barY.SetPos(m_pCell[i]->GetY());
}

void CDpiDlg::SelectLevel(int i) {
  if (i < 0 || i >= m_nLevels) return;
  // Only the cell mark and the current-DPI line change here; g_nCurDpiLevel is the caller's.
  if (m_bRows)
    for (int k = 0; k < 10; ++k) m_pCell[k]->SetCurrent(k == i ? TRUE : FALSE);
  m_nCurLevel = i;
  update(QRectFromRECT(m_rcCurText));
}

DPI_ROWS CDpiDlg::FromControls() const {
  DPI_ROWS r;
  // The X/Y state is read even before the rows exist; entries past m_nLevels keep DPI_ROWS's
  // defaults.
  r.separate = m_btnXY.GetChecked() != 0;
  if (!m_bRows) return r;
  for (int i = 0; i < m_nLevels; ++i) {
    r.x[i] = static_cast<DWORD>(m_pCell[i]->GetX());
    r.y[i] = static_cast<DWORD>(m_pCell[i]->GetY());
    r.clr[i] = m_pSwatch[i]->GetColor();
    r.on[i] = m_btnCheck[i].GetChecked() != 0;
  }
  return r;
}

void CDpiDlg::ToControls(const DPI_ROWS& r) {
  // Used only once the rows exist; each row's dimming follows its loaded check state.
  for (int i = 0; i < m_nLevels; ++i) {
    m_pCell[i]->SetX(static_cast<int>(r.x[i]));
    m_pCell[i]->SetY(static_cast<int>(r.y[i]));
    m_pSwatch[i]->SetColor(r.clr[i]);
    m_btnCheck[i].SetChecked(r.on[i] ? TRUE : FALSE);
    ShowLevelOn(i);
  }
  m_btnXY.SetChecked(r.separate ? TRUE : FALSE);
}

void CDpiDlg::LoadFromProfile(PROFILE* profile) {
  if (!profile) profile = GetCurProfile();
  if (!profile || !m_bRows) return;
  DPI_ROWS rows;
  int mode = 0;
  {
    CProfileLock lock;
    mode = ProfileMsMode(profile);
    const MS_MODE_BLOCK* b = CurModeBlock(profile);
    rows = ReadDpiRows(b->Dpi, b->bXYSeparate, m_nLevels);
  }
  ToControls(rows);
  // The mode's remembered level is applied only when it is offered, and it becomes both the marked
  // and the edited row.
  const int k = g_nCurDpiLevel[mode].load();
  if (k >= 0 && k < m_nLevels) {
    SelectLevel(k);
    EditLevel(k);
  }
  update();
}

void CDpiDlg::SaveToProfile(PROFILE* profile) {
  if (!profile) profile = GetCurProfile();
  if (!profile || !m_bRows) return;
  const DPI_ROWS rows = FromControls();
  MS_MODE_BLOCK* b = CurModeBlock(profile);
  WriteDpiRows(rows, m_nLevels, b->Dpi, &b->bXYSeparate);
}

void CDpiDlg::OnChanged() { CommitEdit(DEV_MOUSE, MS_APPLY_GENERAL); }

void CDpiDlg::OnCheck(int i) {
  // A checked box means the level is on, so this branch switches it off.
  if (m_btnCheck[i].GetChecked()) {
    const DPI_ROWS rows = FromControls();
    // A refused switch-off leaves the box as it was and commits nothing.
    if (!CanDisableLevel(rows, m_nLevels, i)) {
      MsgBox(GetSafeHwnd(), g_Text.ByKey("tc_ms13"));
      return;
    }
    if (PROFILE* p = GetCurProfile()) {
      const int mode = ProfileMsMode(p);
      // When the level in use is switched off, NextCurrentLevel picks another with DpiJump passed;
      // a negative result keeps the current one.
      if (i == g_nCurDpiLevel[mode].load()) {
        const int k = NextCurrentLevel(rows, m_nLevels, i, gVar.Ms.DpiJump != 0);
        if (k >= 0) {
          g_nCurDpiLevel[mode] = k;
          SelectLevel(k);
        }
      }
    }
  }
  // The toggle comes last so the tests above see the state before the click.
  m_btnCheck[i].SetChecked(!m_btnCheck[i].GetChecked());
  ShowLevelOn(i);
  OnChanged();
}

void CDpiDlg::ShowLevelOn(int i) {
  const BOOL off = m_btnCheck[i].GetChecked() ? FALSE : TRUE;
  if (m_pCell[i]) m_pCell[i]->SetOff(off);
  if (m_pSwatch[i]) m_pSwatch[i]->SetDimmed(off);
}

void CDpiDlg::OnXYCheck() {
  m_btnXY.SetChecked(!m_btnXY.GetChecked());
  // Leaving separate X/Y copies X onto the Y bar and onto every cell's Y.
  if (!m_btnXY.GetChecked()) {
    m_barY.SetPos(m_barX.GetPos());
    for (int i = 0; i < 10; ++i)
      if (m_pCell[i]->GetY() != m_pCell[i]->GetX()) m_pCell[i]->SetY(m_pCell[i]->GetX());
  }
  OnChanged();
}

int CDpiDlg::ShowBarValue(UINT bar, DWORD value) {
  const int e = EditedLevel();
  // Nothing is shown without a profile or an edited level.
  if (!GetCurProfile() || e < 0) return -1;
  DPI_ROWS rows = FromControls();
  // Axis 0 is the X bar and 1 any other bar. The cell takes both X and Y back from rows, since
  // SetLevelValue may change either.
  SetLevelValue(&rows, e, bar == IDC_DPI_XBAR ? 0 : 1, value);
  m_pCell[e]->SetX(static_cast<int>(rows.x[e]));
  m_pCell[e]->SetY(static_cast<int>(rows.y[e]));
  update(QRectFromRECT(m_rcCurText));
  return e;
}

void CDpiDlg::OnSliderPos(UINT bar, int value) {
  // The raw bar value is snapped to the sensor's step table before it is shown and committed.
  const DWORD v = SnapToDpiStep(CurSteps(), static_cast<DWORD>(value));
  if (ShowBarValue(bar, v) < 0) return;
  // While X and Y go together, the other bar follows to the same value.
  if (!m_btnXY.GetChecked()) (bar == IDC_DPI_XBAR ? m_barY : m_barX).SetPos(static_cast<int>(v));
  OnChanged();
}

LRESULT CDpiDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SLIDER_TRACK:
      // The value follows the hand; the mouse gets it at the release.
      if (lParam == LPARAM(IDC_DPI_XBAR) || lParam == LPARAM(IDC_DPI_YBAR))
        ShowBarValue(static_cast<UINT>(lParam), SnapToDpiStep(CurSteps(), static_cast<DWORD>(wParam)));
      return 0;
    // A release commits through OnSliderPos.
    case WM_SLIDER_POS:
      if (lParam == LPARAM(IDC_DPI_XBAR) || lParam == LPARAM(IDC_DPI_YBAR))
        OnSliderPos(static_cast<UINT>(lParam), static_cast<int>(wParam));
      return 0;
    case WM_DPIGRID_CLICK: {
      const int j = static_cast<int>(lParam);
      // With no edited level row 0 counts as edited, so a click on row 0 then edits nothing.
      const int e = std::max(EditedLevel(), 0);
      // A click edits only an offered, switched-on level other than the one already edited.
      if (m_bRows && j >= 0 && j < m_nLevels && j != e && m_btnCheck[j].GetChecked()) EditLevel(j);
      return 1;
    }
    case WM_SWATCH_COLOR: {
      const int i = static_cast<int>(lParam);
      // OnChanged runs even for an index out of range.
      if (m_bRows && i >= 0 && i < 10) m_pSwatch[i]->SetColor(static_cast<COLORREF>(wParam));
      OnChanged();
      return 1;
    }
    case WM_COMMAND: {
      const HWND from = reinterpret_cast<HWND>(lParam);
      if (!from || !m_bRows) return 0;
      for (int i = 0; i < 10; ++i) {
        // Hidden check boxes ignore clicks.
        if (!m_btnCheck[i].isHidden() && from == m_btnCheck[i].GetSafeHwnd()) {
          OnCheck(i);
          return 1;
        }
      }
      if (from == m_btnXY.GetSafeHwnd()) {
        OnXYCheck();
        return 1;
      }
      return 0;
    }
    default:
      return 0;
  }
}

void CDpiDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintBack(p);

  QPen dash(QColor(100, 100, 100), 1.0);
  dash.setDashPattern({7, 5});
  p.setPen(dash);
  // The divider starts at y 42 and runs the length LayoutRows computed.
  p.drawLine(138, 42, 138, 42 + m_nLineLen);
  p.setPen(QColorFromRef(gVar.UiClr.Txt_clr));

  DrawTextDT(p, QStr(g_Text.ByKey("tc_dpi")), QRectFromRECT(m_rcTitle), kCentre);
  if (gVar.Ms.ShowDpiCheck) DrawTextDT(p, QStr(g_Text.ByKey("tc_ms1")), QRectFromRECT(m_rcCheckTitle), kRight);
  if (gVar.Ms.ShowDpiColor) DrawTextDT(p, QStr(g_Text.ByKey("tc_ms8")), QRectFromRECT(m_rcColorTitle), kLeft);
  // With separate X and Y the bars are labelled by axis; otherwise the lowest and highest steps
  // are shown.
  if (m_bXYAvail) {
    const RECT& x = m_rcXBar;
    const RECT& y = m_rcYBar;
    DrawTextDT(p, QStr(g_Text.ByKey("tc_ms10")), QRect(x.left - 5, x.bottom + 4, RectWidth(x) + 10, 14), kCentre);
    DrawTextDT(p, QStr(g_Text.ByKey("tc_ms11")), QRect(y.left - 5, y.bottom + 4, RectWidth(y) + 10, 14), kCentre);
  } else {
    DrawTextDT(p, QStr(m_strMin), QRectFromRECT(m_rcMinText), kCentre);
    DrawTextDT(p, QStr(m_strMax), QRectFromRECT(m_rcMaxText), kCentre);
  }
  if (m_bRows && !m_btnXY.isHidden()) {
    const RECT& c = m_rcXYCheck;
    DrawTextDT(p, QStr(g_Text.ByKey("tc_ms9")), QRect(c.right + 5, c.top - 2, 195, c.bottom - c.top + 2), kLeft);
  }
  // Before the rows exist the current-DPI line shows 0.
  const int x = m_bRows ? m_pCell[m_nCurLevel]->GetX() : 0;
  m_strCurText = g_Text.ByKey("tc_ms15") + FromUtf8(std::to_string(x));
  DrawTextDT(p, QStr(m_strCurText), QRectFromRECT(m_rcCurText), kLeft);
}
