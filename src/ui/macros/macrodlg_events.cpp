// The macro editor's event list, recorder and options: rows shown for the
// selected macro, keys recorded while the record button is down, the insert,
// edit and delete commands of the list, and the option controls. The rows
// follow the rules of core/store/macrorules.h; records change under the
// profile lock.
#include <QLineEdit>

#include <algorithm>
#include <chrono>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/store/macrorules.h"
#include "core/store/profilelock.h"
#include "core/text/texttable.h"
#include "platform/msgbox.h"
#include "ui/common/msgdlg.h"
#include "ui/common/tempdlg.h"
#include "ui/controls/rangeedit.h"
#include "ui/controls/uidraw.h"
#include "ui/macros/macrodlg.h"

namespace {

constexpr const char* kMacroCutText =
    "The macro holds more events than the devices take: the last %1 were not saved.";
constexpr const char* kMacroCutReleasedText =
    "The macro holds more events than the devices take: the last %1 were not saved. It now ends by releasing "
    "what it still held there: %2.";

// Milliseconds of a monotonic clock, wrapping as a 32-bit tick count.
DWORD TickMs() {
  using namespace std::chrono;
  return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Events an insert command adds.
int EventsOfInsert(DWORD code) {
  if (code >= MACRO_CODE_LEFT && code <= MACRO_CODE_BACK) return 2;
  if (code == MACRO_CODE_WHEEL_UP || code == MACRO_CODE_WHEEL_DOWN) return 1;
  if (code == MACRO_INSERT_STROKE) return 2;
  if (code == MACRO_INSERT_WHEEL || code == MACRO_INSERT_MOVE) return 1;
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Options

void CMacroDlg::ShowMacroOptions(const ST_MACRO* rec, bool withEvents) {
  if (!rec) return;
  EnableOptions(true);
  m_bLoadingOptions = true;
  const MACRO_OPTIONS o = OptionsOf(*rec);
  m_btnAutoDelay.SetChecked(o.bInsertDelays ? TRUE : FALSE);
  if (m_pEditLoop) m_pEditLoop->clear();
  if (o.nLoopMode >= 0 && o.nLoopMode <= 2) {
    m_btnLoopCount.SetChecked(o.nLoopMode == 0);
    m_btnLoopMode1.SetChecked(o.nLoopMode == 1);
    m_btnLoopMode2.SetChecked(o.nLoopMode == 2);
    if (o.nLoopMode == 0 && m_pEditLoop) m_pEditLoop->setText(QString::number(o.nLoopCount));
    ShowLoopCountEdit(o.nLoopMode == 0);
  }
  m_bLoadingOptions = false;
  if (withEvents) {
    m_rows = MacroToRows(*rec, m_limits);
    // The list shows the events up to the maximum; a save cuts the macro
    // there, those after it included (CutRowsToEventMaximum).
    m_nUnshownEvents = std::max(0, EventListLength(rec, MACRO_MAX_EVENTS) - MacroEventMaximum(m_limits));
    RebuildEventList(-1);
  }
}

MACRO_OPTIONS CMacroDlg::ControlOptions() const {
  MACRO_OPTIONS o{};
  o.bInsertDelays = m_btnAutoDelay.GetChecked() ? 1 : 0;
  o.nLoopMode = m_btnLoopMode2.GetChecked() ? 2 : m_btnLoopMode1.GetChecked() ? 1 : 0;
  o.nLoopCount = m_pEditLoop ? BoxValueOf(m_pEditLoop) : 1;
  return o;
}

void CMacroDlg::StoreMacroOptions(ST_MACRO* rec) {
  if (!rec) rec = GetSelectedMacro();
  if (!rec) return;
  const MACRO_ROWS shown = m_rows;
  MACRO_ROWS_CUT cut;
  {
    CProfileLock lock;
    if (rec->dwFlags & MACRO_FLAG_SETTINGS_CHANGED) StoreOptions(rec, ControlOptions());
    if (rec->dwFlags & MACRO_FLAG_EVENTS_CHANGED) {
      // The edits stop at the maximum; a record that held more (written for
      // other devices) is cut here, with the events the list does not show.
      NormalizeRows(m_rows, m_limits);
      cut = CutRowsToEventMaximum(m_rows, m_limits, m_nUnshownEvents);
      RowsToMacro(m_rows, rec, m_limits);
      m_nUnshownEvents = 0;
    }
  }
  TellMacroCut(cut);
  // The list shows what was stored: the rows the cleaning dropped go, a
  // delay split at the limit shows its parts, a cut its releases.
  if (m_rows != shown) RebuildEventList(std::min(SelectedRow(), static_cast<int>(m_rows.size()) - 1));
}

void CMacroDlg::TellMacroCut(const MACRO_ROWS_CUT& cut) {
  if (cut.nLeftOut <= 0) return;
  const std::string leftOut = std::to_string(cut.nLeftOut);
  if (cut.released.empty()) {
    MsgBox(GetSafeHwnd(), FromUtf8(MessageText(u"tc_macro_cut", kMacroCutText, {leftOut})));
    return;
  }
  std::u16string keys;
  for (const std::u16string& key : cut.released) keys += (keys.empty() ? u"" : u", ") + key;
  MsgBox(GetSafeHwnd(),
         FromUtf8(MessageText(u"tc_macro_cut_released", kMacroCutReleasedText, {leftOut, ToUtf8(keys)})));
}

void CMacroDlg::SetLoopMode(int mode, bool markChanged) {
  m_btnLoopCount.SetChecked(mode == 0);
  m_btnLoopMode1.SetChecked(mode == 1);
  m_btnLoopMode2.SetChecked(mode == 2);
  // Hidden before it is emptied: a box left while empty would show the 1 it
  // stands for.
  ShowLoopCountEdit(mode == 0);
  if (m_pEditLoop) {
    m_bLoadingOptions = true;
    if (mode == 0)
      m_pEditLoop->setText("1");
    else
      m_pEditLoop->clear();
    m_bLoadingOptions = false;
  }
  if (markChanged) MarkDirty(MACRO_FLAG_SETTINGS_CHANGED);
}

void CMacroDlg::ShowLoopCountEdit(bool show) {
  if (m_pEditLoop) m_pEditLoop->setVisible(show);
  update();
}

void CMacroDlg::OnLoopCountChange() {
  if (m_bLoadingOptions || !m_pEditLoop) return;
  // The box holds its range (an empty box stands for 1): every text the user
  // leaves in it is the count stored.
  if (m_pEditLoop->hasFocus()) MarkDirty(MACRO_FLAG_SETTINGS_CHANGED);
}

// ---------------------------------------------------------------------------
// The list

QImage CMacroDlg::RowImage(int type) const { return type >= 0 && type < 5 ? m_pImgRow[type] : QImage(); }

void CMacroDlg::ClearEvents() {
  m_rows.clear();
  m_nUnshownEvents = 0;
  m_treeEvent.DeleteAllItems();
}

void CMacroDlg::ClearView() {
  ClearEvents();
  ClearOptions();
}

void CMacroDlg::ClearOptions() {
  m_bLoadingOptions = true;
  for (CPngBtn* b : {&m_btnAutoDelay, &m_btnLoopCount, &m_btnLoopMode1, &m_btnLoopMode2}) b->SetChecked(FALSE);
  if (m_pEditLoop) m_pEditLoop->clear();
  m_bLoadingOptions = false;
  ShowLoopCountEdit(false);
  EnableOptions(false);
}

void CMacroDlg::EnableOptions(bool enable) {
  for (CPngBtn* b : {&m_btnAutoDelay, &m_btnLoopCount, &m_btnLoopMode1, &m_btnLoopMode2}) b->setEnabled(enable);
  if (m_pEditLoop) m_pEditLoop->setEnabled(enable);
  update();  // the captions beside them
}

void CMacroDlg::AppendRowItem(const MACRO_ROW& row) {
  const QImage img = RowImage(row.nType);
  m_treeEvent.InsertItem(TVI_ROOT, FALSE, FALSE, img.isNull() ? nullptr : &img, FALSE, row.text, row.dwValue,
                         static_cast<DWORD>(row.nType), 0);
}

void CMacroDlg::RebuildEventList(int selectIndex) {
  m_treeEvent.DeleteAllItems();
  for (const MACRO_ROW& r : m_rows) AppendRowItem(r);
  if (selectIndex < 0 || selectIndex >= static_cast<int>(m_rows.size())) return;
  HTREEITEM h = m_treeEvent.GetRootItem();
  for (int i = 0; h && i < selectIndex; ++i) h = m_treeEvent.GetNextSiblingItem(h);
  if (h) {
    m_treeEvent.SelectItem(h);
    m_treeEvent.EnsureVisible(h);
  }
}

int CMacroDlg::SelectedRow() const { return SelectedRowIndex(m_treeEvent); }

void CMacroDlg::InsertRows(const MACRO_ROWS& rows) {
  if (rows.empty()) return;
  const int at = SelectedRow();
  const size_t pos = at < 0 ? m_rows.size() : static_cast<size_t>(at) + 1;
  MACRO_ROWS changed = m_rows;
  changed.insert(changed.begin() + static_cast<std::ptrdiff_t>(pos), rows.begin(), rows.end());
  ChangeRows(std::move(changed), static_cast<int>(pos + rows.size()) - 1);
}

bool CMacroDlg::ChangeRows(MACRO_ROWS rows, int selectIndex) {
  // A delay merged past the longest one is split into more events when the
  // macro is saved: a change that would make more than the device takes is
  // refused, as an insert into a full list is.
  const int max = MacroEventMaximum(m_limits);
  const int events = CleanedEventCount(rows, m_limits);
  if (events > max && events > CleanedEventCount(m_rows, m_limits)) {
    TellListFull();
    return false;
  }
  m_rows = std::move(rows);
  RebuildEventList(selectIndex);
  MarkDirty(MACRO_FLAG_EVENTS_CHANGED);
  return true;
}

bool CMacroDlg::ListHasRoom(int newEvents) {
  if (RowsHaveRoom(m_rows, newEvents, m_limits)) return true;
  TellListFull();
  return false;
}

void CMacroDlg::TellListFull() {
  const std::u16string text = g_Text.tc_macro_msg36();
  MsgBox(GetSafeHwnd(), text.empty() ? MacroListFullText() : text);
}

DWORD CMacroDlg::AskKey() {
  CMsgDlg dlg(this);
  dlg.m_nMode = MSGDLG_KEYCOMBO;
  dlg.m_bSingleKey = 1;
  dlg.m_strText = g_Text.tc_msg(10);
  if (dlg.DoModal() != IDOK) return 0;
  return StrokeKeyOf(dlg.m_KeyCombo);
}

bool CMacroDlg::AskDelay(DWORD* ms, std::optional<DWORD> editing) {
  int n = 0;
  std::optional<int> start;
  if (editing) start = int(std::min<DWORD>(*editing, 0x7FFFFFFF));
  if (!InputNumberBox(GetSafeHwnd(), g_Text.tc_macro_msg12(), MacroDelayRange(m_limits), &n, start)) return false;
  *ms = LimitedDelay(n, m_limits);
  return true;
}

bool CMacroDlg::AskMouseMove(int mode, MACRO_ROW* row) {
  CTempDlg dlg(this);
  dlg.m_nMode = mode;
  dlg.m_strText = mode == TEMPDLG_WHEEL ? g_Text.tc_macro_msg23() : g_Text.tc_macro_msg24();
  if (dlg.DoModal() != IDOK) return false;
  *row = MouseMoveRow(static_cast<DWORD>(dlg.m_nCode), static_cast<DWORD>(dlg.m_nValue));
  return true;
}

void CMacroDlg::InsertEvent(DWORD code) {
  if (!ListHasRoom(EventsOfInsert(code))) return;
  const ST_MACRO* rec = GetSelectedMacro();
  if (!rec) return;
  const bool delays = rec->dwKey != 0;
  MACRO_ROWS rows;
  if (code >= MACRO_CODE_LEFT && code <= MACRO_CODE_WHEEL_DOWN) {
    for (const MACRO_INSERT_ITEM& item : MacroInsertItems(m_dwMsKeyMask, gVar.Opt.MsFw))
      if (item.dwCode == code) rows = MouseItemRows(code, item.text, delays);
  } else if (code == MACRO_INSERT_STROKE) {
    rows = KeyStrokeRows(AskKey(), delays);
  } else if (code == MACRO_INSERT_DELAY) {
    DWORD ms = 0;
    if (AskDelay(&ms)) rows.push_back(DelayRow(ms));
  } else if (code == MACRO_INSERT_WHEEL || code == MACRO_INSERT_MOVE) {
    MACRO_ROW row;
    if (AskMouseMove(code == MACRO_INSERT_WHEEL ? TEMPDLG_WHEEL : TEMPDLG_MOVE, &row)) rows.push_back(row);
  }
  InsertRows(rows);
}

void CMacroDlg::EditEvent() {
  if (m_bRecording) return;
  const int idx = SelectedRow();
  if (idx < 0) return;
  MACRO_ROW row = m_rows[static_cast<size_t>(idx)];
  bool changed = false;
  switch (row.nType) {
    case MACRO_ROW_DELAY: {
      DWORD ms = 0;
      if ((changed = AskDelay(&ms, row.dwValue))) row = DelayRow(ms);
      break;
    }
    case MACRO_ROW_PRESSED:
    case MACRO_ROW_RELEASED: {
      const DWORD vk = AskKey();
      if ((changed = vk != 0)) row = KeyRow(vk, row.nType == MACRO_ROW_PRESSED);
      break;
    }
    case MACRO_ROW_WHEEL: changed = AskMouseMove(TEMPDLG_WHEEL, &row); break;
    case MACRO_ROW_MOVE: changed = AskMouseMove(TEMPDLG_MOVE, &row); break;
    default: break;
  }
  if (!changed) return;
  MACRO_ROWS rows = m_rows;
  rows[static_cast<size_t>(idx)] = row;
  ChangeRows(std::move(rows), idx);
}

void CMacroDlg::DeleteEvent() {
  if (m_bRecording) return;
  const int idx = SelectedRow();
  if (idx < 0) return;
  // Deleting the row between two delays joins them.
  MACRO_ROWS rows = m_rows;
  rows.erase(rows.begin() + idx);
  const int select = std::min(idx, static_cast<int>(rows.size()) - 1);
  ChangeRows(std::move(rows), select);
}

void CMacroDlg::OnListItemDblClk(WPARAM ctrl, HTREEITEM item) {
  if (ctrl == IDC_EVENT_LIST && item && !m_bRecording) EditEvent();
}

void CMacroDlg::OnListItemDelete(WPARAM ctrl) {
  if (RefusedWhileRecording()) return;
  if (ctrl == IDC_MACRO_TREE)
    DeleteSelected();
  else if (ctrl == IDC_EVENT_LIST)
    DeleteEvent();
}

// ---------------------------------------------------------------------------
// Recording

void CMacroDlg::StartRecording() {
  if (!GetSelectedMacro()) {
    MsgBox(GetSafeHwnd(), g_Text.tc_macro_msg1());
    return;
  }
  m_recorder.Start();
  m_bRecording = true;
  m_btnRecord.SetChecked(TRUE);
  SetRecordCaption(true);
  ClearEvents();
  m_treeMacro.EnableMouse(FALSE);
  m_treeEvent.EnableMouse(FALSE);
  if (m_btnLoopCount.GetChecked()) ShowLoopCountEdit(false);
  setFocus();
}

void CMacroDlg::StopRecording() {
  m_bRecording = false;
  m_btnRecord.SetChecked(FALSE);
  SetRecordCaption(false);
  m_treeMacro.EnableMouse(TRUE);
  m_treeEvent.EnableMouse(TRUE);
  if (m_btnLoopCount.GetChecked()) ShowLoopCountEdit(true);
}

int CMacroDlg::RecordKey(DWORD vk, bool up) {
  if (!m_bRecording) return 0;
  const size_t before = m_rows.size();
  const int r = m_recorder.RecordKey(vk, up, TickMs(), m_btnAutoDelay.GetChecked() != 0, m_rows, m_limits);
  const bool full = m_recorder.Full();
  if (full)
    RebuildEventList(-1);  // the rows were cut
  else
    for (size_t i = before; i < m_rows.size(); ++i) AppendRowItem(m_rows[i]);
  if (full || m_rows.size() != before) {
    HTREEITEM last = m_treeEvent.GetRootItem();
    for (HTREEITEM h = last; h; h = m_treeEvent.GetNextSiblingItem(h)) last = h;
    if (last) m_treeEvent.EnsureVisible(last);
  }
  if (full) {
    // The recording stops at the maximum, its rows ending with no key held,
    // and is stored as the record button stores it; the user is told.
    StopRecording();
    MarkDirty(MACRO_FLAGS_CHANGED);
    TellListFull();
  }
  return r;
}
