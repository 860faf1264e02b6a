/*
 * Moves the desktop mouse settings of the current mode between the profile and the panel's two
 * checks and three sliders. SysPanelFromSettings and SysPanelToSettings convert between the stored
 * settings and SYS_PANEL_VALUES. LoadFromProfile and SaveToProfile use them on the mode that nMode
 * names, or on mode 0 when nMode is out of range. Slider moves update the value texts as they
 * happen, and a release or a check click commits the edit with MS_APPLY_SYSTEM. After each apply,
 * WM_MS_SETTINGS_APPLIED brings the refused fields, which paintEvent colours red, while fields the
 * backend does not support are disabled and drawn dimmed.
 */
#include "ui/panels/sysdlg.h"

#include <QPainter>

#include "base/messages.h"
#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/device/families.h"
#include "core/device/mouse/dev7163.h"
#include "core/store/profilelock.h"
#include "core/store/prolist.h"
#include "core/text/texttable.h"
#include "platform/mousesettings.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"

namespace {

// Layout in panel pixels. The bars end early enough that the widest value
// beside them stands well clear of the panel's right edge.
constexpr int kBarLength = SYS_BAR_LENGTH;
// The bars are 18 high, and their value text starts 10 pixels past the bar's end, at x 205.
constexpr RECT kSpeedRect{20, 50, 20 + kBarLength, 68};
// The check rectangles are 11 by 11, and their captions start 5 pixels to their right.
constexpr RECT kPrecisionRect{20, 78, 31, 89};
constexpr RECT kWheelRect{20, 149, 20 + kBarLength, 167};
constexpr RECT kPageRect{20, 177, 31, 188};
constexpr RECT kDbClickRect{20, 248, 20 + kBarLength, 266};
constexpr int kThumb = 18;

std::u16string Num(int v) { return FromUtf8(std::to_string(v)); }

}  // namespace

SYS_PANEL_VALUES SysPanelFromSettings(const MOUSE_SYS_SETTINGS& s) {
  // wheel keeps the stored value as it is, page marker included.
  return SYS_PANEL_VALUES{s.nSpeed, s.nWheelLines, s.nDbClickTime, s.nEnhancePrecision != 0,
                          s.nWheelLines == MS_SYS_WHEEL_PAGE};
}

void SysPanelToSettings(const SYS_PANEL_VALUES& v, MOUSE_SYS_SETTINGS* s) {
  if (!s) return;
  s->nEnhancePrecision = v.precision ? 1 : 0;
  s->nSpeed = v.speed;
  s->nDbClickTime = v.dbClick;
  // Page-wise scrolling replaces the wheel slider's value when the settings are stored.
  s->nWheelLines = v.pageScroll ? MS_SYS_WHEEL_PAGE : v.wheel;
}

CSysDlg::~CSysDlg() { SetMouseSettingsListener(nullptr); }

BOOL CSysDlg::Create(int templateId, QWidget* parent) {
  // The base Create runs first, so the panel is a child with its controls before it registers as
  // listener. The refused fields are then read at once so that the first paint already shows them.
  CSectionDlg::Create(templateId, parent);
  SetMouseSettingsListener(GetSafeHwnd());
  m_nNotApplied = MouseSettingsNotApplied();
  update();
  return TRUE;
}

void CSysDlg::LayoutControls() { m_rcPanel = RECT{0, 0, m_nHeaderW, SYS_PANEL_HEIGHT}; }

void CSysDlg::CreateControls() {
  m_imgThumb = LoadSkinImage("slider2.png");
  m_imgDot = LoadSkinImage("bar_dot.png");
  // A skin without a usable dot image gets no dots, because a null image makes dot null below.
  if (m_imgDot.width() == 0) m_imgDot = QImage();
  LayoutControls();
  resize(m_nHeaderW, SYS_PANEL_HEIGHT);

  const BOOL tips = gVar.Opt.BtnTips;
  for (auto [button, rc] : {std::pair{&m_btnPrecision, kPrecisionRect}, {&m_btnPage, kPageRect}}) {
    CreateSkinButton(this, &m_imgBack, nullptr, "check_nr.png", "check_ov.png", "check_dn.png", nullptr, button,
                     RECT{rc.left, rc.top, rc.left, rc.top}, TRUE, tips, nullptr);
  }
  const QImage* dot = m_imgDot.isNull() ? nullptr : &m_imgDot;
  struct Bar {
    CPngSliderBar* bar;
    RECT rc;
    UINT id;
    int minimum, maximum;
  };
  // Speed positions 0-10 and double-click positions 0-9 index the 11 and 10 entries of the value
  // tables, while wheel positions 1-10 are the lines themselves. The largest count, 11, fits the
  // scale array.
  const Bar bars[] = {{&m_barSpeed, kSpeedRect, IDC_SYS_SPEED, 0, 10},
                      {&m_barWheel, kWheelRect, IDC_SYS_WHEEL, 1, 10},
                      {&m_barDbClick, kDbClickRect, IDC_SYS_DBCLICK, 0, 9}};
  for (const Bar& b : bars) {
    CreateSkinSliderBar(this, &m_imgBack, b.rc, &m_imgThumb, dot, b.bar, b.rc, b.minimum, b.maximum, b.id, b.id,
                        "bar.png", "bar_ov.png", nullptr, FALSE, FALSE);
    b.bar->SetNotify(0);  // setting from code tells nobody
    b.bar->Thumb().m_bTrack = TRUE;  // the value follows a drag
    int scale[11];
    const int n = b.maximum - b.minimum + 1;
    // Scale marks are set only when the helper places exactly one mark per position.
    if (CPngSlider::average_scale_on_bar(kThumb, kBarLength, n, scale) == n) b.bar->SetScalePos(scale, DWORD(n));
  }
  m_barSpeed.SetValueTable(kSysSpeedValues, 11);
  m_barDbClick.SetValueTable(kSysDbClickValues, 10);
  // These are the starting positions until a profile is loaded.
  m_barSpeed.SetPos(2);
  m_barDbClick.SetPos(200);
  m_barWheel.SetPos(3);
  ShowSupport();
  // Every child is filtered, so dialog keys on any control stop at this panel.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  installEventFilter(this);
}

void CSysDlg::ShowSupport() {
  // Without a backend every field is disabled; the page check follows the wheel bit.
  const unsigned supported = MouseSettingsBackend() ? MouseSettingsBackend()->Supported() : 0;
  m_barSpeed.setEnabled((supported & MSF_SPEED) != 0);
  m_btnPrecision.setEnabled((supported & MSF_PRECISION) != 0);
  m_barWheel.setEnabled((supported & MSF_WHEEL) != 0);
  m_btnPage.setEnabled((supported & MSF_WHEEL) != 0);
  m_barDbClick.setEnabled((supported & MSF_DBCLICK) != 0);
  update();
}

void CSysDlg::ReloadSkin() {
  ReloadBackground();
  m_imgThumb = LoadSkinImage("slider2.png");
  CPngBtn* const checks[] = {&m_btnPrecision, &m_btnPage};
  SetButtonArrayImages(checks, 2, this, &m_imgBack, "check_nr.png", "check_ov.png", "check_dn.png");
  CPngSliderBar* const bars[] = {&m_barSpeed, &m_barWheel, &m_barDbClick};
  SetSliderBarArrayImages(bars, 3, this, &m_imgBack, "bar.png", "bar_ov.png", "slider2.png", nullptr);
  update();
}

void CSysDlg::UpdateSkin() { ReloadSkin(); }

void CSysDlg::LoadFromProfile(PROFILE* profile) {
  if (!profile) profile = GetCurProfile();
  if (!profile) return;
  SYS_PANEL_VALUES v;
  {
    CProfileLock lock;
    const DWORD mode = profile->Ms.nMode < DWORD(MS_MODE_COUNT) ? profile->Ms.nMode : 0;
    v = SysPanelFromSettings(profile->Ms.Mode[mode].SysSet);
  }
  m_btnPrecision.SetChecked(v.precision ? TRUE : FALSE);
  m_btnPage.SetChecked(v.pageScroll ? TRUE : FALSE);
  m_barSpeed.SetPos(v.speed);
  m_barWheel.SetPos(v.wheel);
  m_barDbClick.SetPos(v.dbClick);
  // The value texts come from the stored values, not from the bars' positions.
  m_strValue[0] = Num(v.speed);
  m_strValue[1] = Num(v.wheel);
  m_strValue[2] = Num(v.dbClick);
  ShowSupport();
}

SYS_PANEL_VALUES CSysDlg::Controls() const {
  return SYS_PANEL_VALUES{m_barSpeed.GetPos(), m_barWheel.GetPos(), m_barDbClick.GetPos(),
                          m_btnPrecision.GetChecked() != 0, m_btnPage.GetChecked() != 0};
}

void CSysDlg::SaveToProfile(PROFILE* profile) {
  if (!profile) profile = GetCurProfile();
  if (!profile) return;
  const DWORD mode = profile->Ms.nMode < DWORD(MS_MODE_COUNT) ? profile->Ms.nMode : 0;
  SysPanelToSettings(Controls(), &profile->Ms.Mode[mode].SysSet);
}

void CSysDlg::OnChanged() { CommitEdit(DEV_MOUSE, MS_APPLY_SYSTEM); }

LRESULT CSysDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // A drag shows its value as it goes; the desktop gets it at the release.
  if (msg == WM_SLIDER_POS || msg == WM_SLIDER_TRACK) {
    int i = -1;
    // lParam names the slider and wParam carries its new value; messages from other controls are
    // ignored.
    if (lParam == LPARAM(IDC_SYS_SPEED)) i = 0;
    if (lParam == LPARAM(IDC_SYS_WHEEL)) i = 1;
    if (lParam == LPARAM(IDC_SYS_DBCLICK)) i = 2;
    if (i < 0) return 0;
    m_strValue[i] = Num(static_cast<int>(wParam));
    update();
    // Only WM_SLIDER_POS, sent at the release, commits the edit; tracking just redraws.
    if (msg == WM_SLIDER_POS) OnChanged();
    return 0;
  }
  if (msg == WM_MS_SETTINGS_APPLIED) {
    // wParam is the MSF_ mask of the fields the desktop refused.
    m_nNotApplied = static_cast<unsigned>(wParam);
    update();
    return 0;
  }
  if (msg == WM_COMMAND && HiWord(wParam) == BN_CLICKED) {
    const HWND from = reinterpret_cast<HWND>(lParam);
    for (CPngBtn* b : {&m_btnPrecision, &m_btnPage}) {
      if (from && from == b->GetSafeHwnd()) {
        // The check is toggled here, from its current state, before the commit.
        b->SetChecked(!b->GetChecked());
        OnChanged();
        return 1;
      }
    }
  }
  return 0;
}

void CSysDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintBack(p);
  const QColor text = QColorFromRef(gVar.UiClr.Txt_clr);
  QColor dim = text;
  dim.setAlpha(110);
  // A field the desktop refused at the last apply: its caption and value in red.
  const QColor refused(230, 60, 60);
  auto pen = [&](const QWidget& ctl, unsigned field) {
    // A disabled field is dimmed even when it was refused; red applies only to enabled fields.
    return !ctl.isEnabled() ? dim : (m_nNotApplied & field) ? refused : text;
  };
  const UINT line = DT_SINGLELINE | DT_VCENTER | DT_NOCLIP | DT_END_ELLIPSIS;
  const UINT wrap = DT_WORDBREAK | DT_VCENTER | DT_NOCLIP | DT_END_ELLIPSIS;
  struct Slider {
    const RECT& rc;
    const char* title;
    int value;
    const QWidget& ctl;
    unsigned field;
  };
  const Slider sliders[] = {{kSpeedRect, "tc_sys_str1", 0, m_barSpeed, MSF_SPEED},
                            {kWheelRect, "tc_sys_str3", 1, m_barWheel, MSF_WHEEL},
                            {kDbClickRect, "tc_sys_str5", 2, m_barDbClick, MSF_DBCLICK}};
  for (const Slider& s : sliders) {
    p.setPen(pen(s.ctl, s.field));
    // Titles sit 4 pixels above their bars and are 24 high, so the speed title spans y 22 to 46.
    DrawTextDT(p, QStr(g_Text.ByKey(s.title)), QRect(s.rc.left, s.rc.top - 4 - 24, 200, 24), line);
    DrawTextDT(p, QStr(m_strValue[s.value]), QRect(s.rc.right + 10, s.rc.top, 30, RectHeight(s.rc)), line);
  }
  struct Check {
    const RECT& rc;
    const char* caption;
    const QWidget& ctl;
    unsigned field;
  };
  const Check checks[] = {{kPrecisionRect, "tc_sys_str2", m_btnPrecision, MSF_PRECISION},
                          {kPageRect, "tc_sys_str4", m_btnPage, MSF_WHEEL}};
  for (const Check& c : checks) {
    p.setPen(pen(c.ctl, c.field));
    // The caption box starts 2 pixels above the check and ends at its bottom, making it 13 high
    // for the 11-pixel check. The page caption turns red together with the wheel field.
    DrawTextDT(p, QStr(g_Text.ByKey(c.caption)),
               QRect(c.rc.right + 5, c.rc.top - 2, 195, c.rc.bottom - (c.rc.top - 2)), wrap);
  }
}
