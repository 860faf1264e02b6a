/*
 * Fills and drives the report-rate drop-down. CreateControls builds three item lists whose item
 * values are rate words. LoadFromProfile and SetList pick the list through ListFor, read the
 * mode's stored word under CProfileLock and hand it to Show, which selects the matching item and
 * sets m_dwRate and m_dwForced. A pick from the drop-down arrives as WM_COMMAND, sets m_dwRate and
 * commits the edit. SaveToProfile writes m_dwRate back only when it is nonzero.
 */
#include "ui/panels/ratedlg.h"

#include <QMouseEvent>
#include <QPainter>

#include "base/messages.h"
#include "core/app/gvar.h"
#include "core/config/sensor.h"
#include "core/device/families.h"
#include "core/device/mouse/dev7163.h"
#include "core/config/dpirules.h"
#include "core/store/profile.h"
#include "core/store/profilelock.h"
#include "core/store/prolist.h"
#include "core/text/texttable.h"
#include "platform/qt/keytranslate.h"
#include "ui/controls/appfont.h"
#include "ui/controls/menuex.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"

namespace {
// An open popup menu closes before the panel acts on a click or command.
void CloseMenu() {
  // The destroy hook is called only when it is set.
  if (g_pfnDestroyMenuEx) g_pfnDestroyMenuEx();
}
// The item list of a rate the mouse gets fixed.
constexpr int kFixedList = 2;
}  // namespace

void CRateDlg::CreateControls() {
  LayoutControls();
  resize(RectWidth(m_rcPanel), RectHeight(m_rcPanel));
  CreateSkinButtonStr(this, &m_imgBack, "combo_nr.png", "combo_ov.png", "combo_nr.png", &m_cbRate, m_rcCombo.left,
                      m_rcCombo.top, 0, 0, FALSE, FALSE, gVar.Opt.BtnTips, nullptr);
  m_cbRate.setFocusPolicy(Qt::NoFocus);
  const std::u16string& unit = g_Text.ByKey("tc_hz");
  const ST_SENSOR_CFG* s = pSensorCfg.get();
  for (DWORD v : RateItems(s)) m_cbRate.AddItemStr(RateItemName(v, unit), static_cast<int>(v), 0);
  for (int v : gVar.Ms.ShowUsbRateForPUBG) {
    // The list ends at its first zero entry.
    if (v == 0) break;
    m_cbRate.AddItemStr(RateItemName(static_cast<DWORD>(v), unit), v, 1);
  }
  m_cbRate.AddItemStr(RateItemName(MS_RATE_250, unit), static_cast<int>(MS_RATE_250), kFixedList);
  m_cbRate.m_nPopupWidth = 184;
  if (s) Show(s->DR);
  // Filtering both the drop-down and the panel lets eventFilter swallow dialog keys on either of
  // them.
  m_cbRate.installEventFilter(this);
  installEventFilter(this);
}

void CRateDlg::Show(DWORD word) {
  if (m_cbRate.GetList() == kFixedList) {
    // The mouse gets the fixed rate: shown, and nothing to store.
    m_dwForced = MS_RATE_250;
    m_cbRate.SelectByValue(static_cast<int>(m_dwForced));
    // m_dwRate stays 0, so SaveToProfile leaves the stored word alone, while ShownRate still
    // reports the fixed rate.
    m_dwRate = 0;
    return;
  }
  m_dwForced = 0;
  // A stored word no item shows is shown, as it is sent, as the offered rate
  // nearest to it.
  word = SentRateWord(gVar.Ms, get_cur_sensor(), gVar.Opt.MsFw, ProfileMsMode(GetCurProfile()), word);
  // A word of 0, or one with no matching item, leaves the drop-down empty and gives nothing to
  // save.
  if (word != 0 && m_cbRate.SelectByValue(static_cast<int>(word))) {
    m_dwRate = word;
  } else {
    m_cbRate.SetCurSel(-1);
    m_dwRate = 0;
  }
}

int CRateDlg::ListFor(int asked) const {
  const PROFILE* p = GetCurProfile();
  const int mode = ProfileMsMode(p);
  // The fixed list needs a current profile and a nonzero ForcedRateWord for the firmware, the mode
  // and the first ShowUsbRateForPUBG entry.
  return p && ForcedRateWord(gVar.Opt.MsFw, mode, gVar.Ms.ShowUsbRateForPUBG[0]) ? kFixedList : asked;
}

void CRateDlg::UseList(int list) {
  if (m_cbRate.GetList() != list) m_cbRate.SetList(list);
}

void CRateDlg::LoadFromProfile(PROFILE* profile) {
  if (!profile) profile = GetCurProfile();
  if (!profile) return;
  // The list last asked for is used here, so leaving a fixed-rate mode returns the drop-down to
  // it.
  UseList(ListFor(m_nAskedList));
  DWORD word = 0;
  {
    CProfileLock lock;
    word = CurModeBlock(profile)->dwRate;
  }
  Show(word);
}

void CRateDlg::SaveToProfile(PROFILE* profile) {
  if (!profile) profile = GetCurProfile();
  if (!profile || m_dwRate == 0) return;  // nothing loaded or picked: the stored word stays
  CurModeBlock(profile)->dwRate = m_dwRate;
}

void CRateDlg::SetRateCode(int code) {
  const DWORD word = RateCodeToWord(code);
  // A code that RateCodeToWord maps to 0 leaves both the profile and the drop-down unchanged.
  if (word == 0) return;
  PROFILE* p = GetCurProfile();
  if (!p) return;
  {
    CProfileLock lock;
    CurModeBlock(p)->dwRate = word;
  }
  Show(word);
}

void CRateDlg::SetList(int list) {
  // The request is stored before ListFor may override it, so later loads can return to it.
  m_nAskedList = list;
  list = ListFor(list);
  // An unchanged list keeps its current selection.
  if (m_cbRate.GetList() == list) return;
  m_cbRate.SetList(list);
  // The other list's selection means nothing here: show the stored word.
  PROFILE* p = GetCurProfile();
  DWORD word = 0;
  if (p) {
    CProfileLock lock;
    word = CurModeBlock(p)->dwRate;
  }
  Show(word);
}

void CRateDlg::UpdateSkin() {
  ReloadBackground();
  CPngBtn* const combo[] = {&m_cbRate};
  SetButtonArrayImages(combo, 1, this, &m_imgBack, "combo_nr.png", "combo_ov.png", "combo_nr.png");
  update();
}

LRESULT CRateDlg::WindowProc(UINT msg, WPARAM, LPARAM lParam) {
  if (msg != WM_COMMAND) return 0;
  CloseMenu();
  // Any command closes the menu, but only one from the drop-down with a selected item changes the
  // rate.
  if (reinterpret_cast<HWND>(lParam) != m_cbRate.GetSafeHwnd() || m_cbRate.GetCurSel() < 0) return 0;
  // The item's value is the rate word itself, as added in CreateControls.
  m_dwRate = static_cast<DWORD>(m_cbRate.GetUserData());
  CommitEdit(DEV_MOUSE, MS_APPLY_GENERAL);
  return 1;
}

void CRateDlg::mousePressEvent(QMouseEvent* e) {
  CloseMenu();
  QWidget::mousePressEvent(e);
}

void CRateDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintBack(p);
  const RECT& c = m_rcCombo;
  // The caption sits 28 pixels above the drop-down and is 24 high: with the drop-down's top at 60,
  // it spans y 32 to 56.
  DrawTextDT(p, QStr(g_Text.ByKey("tc_ms6")), QRect(c.left, c.top - 28, 200, 24),
             DT_LEFT | DT_VCENTER | DT_WORDBREAK | DT_NOCLIP | DT_END_ELLIPSIS);
}
