// The macro editor's frame: layout, painting, the macro tree with its menus
// and commands (new macro, new folder, rename, delete), and writing changed
// macros. The event list and the recorder are in macrodlg_events.cpp, import
// and export in macrodlg_files.cpp.
#include "ui/macros/macrodlg.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <tuple>

#include "base/messages.h"
#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/store/macrofile.h"
#include "core/store/profilelock.h"
#include "core/text/texttable.h"
#include "platform/msgbox.h"
#include "platform/qt/keytranslate.h"
#include "ui/common/msgdlg.h"
#include "ui/controls/appfont.h"
#include "ui/controls/menuex.h"
#include "ui/controls/rangeedit.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"
#include "ui/keys/keymsdlg.h"

namespace {

// The list fills below are made with this alpha (out of 255), so the fill is drawn partly
// transparent.
constexpr int kFillAlpha = 200;
// Width of the popup menus of the two lists; the insert menu opened from its combo button uses 146
// instead.
constexpr int kMenuWidth = 179;
// From one loop radio to the next: two lines of caption and more than half
// a line clear of the caption below.
constexpr int kLoopStep = 46;
// Format for every caption drawn in paintEvent: centred vertically, wrapped, not clipped to its
// rectangle, and cut with an ellipsis when too long.
constexpr UINT kHintFormat = DT_VCENTER | DT_WORDBREAK | DT_NOCLIP | DT_END_ELLIPSIS;

}  // namespace

// MacroDir, MacroHasMsKey and the macro limits are read once here, so later option changes reach
// only the next editor. The tree editor gets two callbacks: one clears the event list and options,
// the other refreshes the linked key dialog's keys when there is one.
CMacroDlg::CMacroDlg(QWidget* parent)
    : CPopupDlg(parent, u""),
      m_pFont(&g_AppFont),
      m_bMacroDir(gVar.Opt.MacroDir),
      m_dwMsKeyMask(static_cast<DWORD>(gVar.Opt.MacroHasMsKey)),
      m_limits(CurrentMacroLimits()),
      m_tree(MACRO_KIND_MACRO, m_treeMacro, *this,
             {[this] { ClearView(); }, [this] { if (m_pKeyMsDlg) m_pKeyMsDlg->RefreshKeys(); }}) {
  m_bDragOnPress = true;
  // Keys reach the recorder as typed, not through an input method.
  setAttribute(Qt::WA_InputMethodEnabled, false);
  // Each captured key goes to RecordKey with its code and whether it is a release; SetActiveWhen
  // ties the capture to m_bRecording.
  m_pCapture = new CKeyCaptureFilter(this, [this](DWORD vk, bool up) { RecordKey(vk, up); });
  m_pCapture->SetActiveWhen([this] { return m_bRecording; });
}

CMacroDlg::~CMacroDlg() = default;

// ---------------------------------------------------------------------------
// Layout and painting

void CMacroDlg::LayoutRects() {
  // The right-hand column is stacked down from the key list's top. For top 60 with loop mode 1:
  // record at 60, auto-delay at 115, loop mode 2 at 142, loop mode 1 at 188, count at 234, insert
  // combo at 303. Without loop mode 1: count at 188, insert at 265 (77 below instead of 69).
  m_rcMacroList = gVar.Opt.rcMacroList;
  m_rcKeyList = gVar.Opt.rcKeyList;
  const int x = gVar.Opt.Macro_Opt_X;
  int y = m_rcKeyList.top;
  m_rcRecord = {x, y, x + 148, y + 29};
  y += 55;
  m_rcAutoDelay = {x, y, x + 20, y + 18};
  y += 27;
  m_rcLoopMode2 = {x, y, x + 16, y + 16};
  // The captions of loop modes 2 and 1 may take two lines each.
  y += kLoopStep;
  if (!m_bNoLoopMode1) {
    m_rcLoopMode1 = {x, y, x + 18, y + 18};
    y += kLoopStep;
  }
  m_rcLoopCount = {x, y, x + 16, y + 16};
  y += m_bNoLoopMode1 ? 77 : 69;
  m_rcInsert = {x, y, x + 138, y + 15};
}

void CMacroDlg::CreateControls() {
  // Without the skin background the window still opens, at 800 by 420, and the failure is logged.
  m_pImgBack = LoadImageFile(ProgramSkinFilePath("macro_nr.png"));
  if (m_pImgBack.isNull()) g_pfnLog("Load Png Err: %s", ProgramSkinFilePath("macro_nr.png").c_str());
  const int w = m_pImgBack.isNull() ? 800 : m_pImgBack.width();
  const int h = m_pImgBack.isNull() ? 420 : m_pImgBack.height();
  CenterOverOwner(w, h);
  SetCaptionBand(QRect(0, 0, w, POPUP_CAPTION_BAND), *m_pFont);
  const BOOL tips = gVar.Opt.BtnTips;
  // Every button shares the background image and gets its own top-left corner. NoFocus keeps a
  // click from taking the key focus away from the lists.
  auto button = [&](CPngBtn& b, const RECT& at, const char* nr, const char* ov, const char* dn, const char16_t* text) {
    const POINT origin{at.left, at.top};
    const std::string n = ProgramSkinFilePath(nr), o = ProgramSkinFilePath(ov), d = ProgramSkinFilePath(dn);
    CreatePngButtonFromPaths(this, &m_pImgBack, &origin, n.c_str(), o.c_str(), d.c_str(), nullptr, &b, at, FALSE,
                             tips, text);
    b.setFocusPolicy(Qt::NoFocus);
  };
  // Close button 20 by 15 near the top right; for w 800 it spans x 764 to 784.
  button(m_btnClose, RECT{w - 36, 10, w - 16, 25}, "exit_nr.png", "exit_ov.png", "exit_ov.png", nullptr);
  // The rectangles must exist before the buttons placed in them are made.
  LayoutRects();
  button(m_btnRecord, m_rcRecord, "recbtn_nr.png", "recbtn_nr.png", "recbtn_dn.png", nullptr);
  SetRecordCaption(false);
  button(m_btnAutoDelay, m_rcAutoDelay, "check_nr.png", "check_ov.png", "check_dn.png", nullptr);
  m_btnAutoDelay.SetChecked(TRUE);
  button(m_btnLoopMode2, m_rcLoopMode2, "radio_nr.png", "radio_ov.png", "radio_dn.png", nullptr);
  // Without loop mode 1 its button is never created, so paintEvent's beside() skips its caption,
  // since the button has no parent widget.
  if (!m_bNoLoopMode1) button(m_btnLoopMode1, m_rcLoopMode1, "radio_nr.png", "radio_ov.png", "radio_dn.png", nullptr);
  button(m_btnLoopCount, m_rcLoopCount, "radio_nr.png", "radio_ov.png", "radio_dn.png", nullptr);
  button(m_btnInsert, m_rcInsert, "combo2_nr.png", "combo2_ov.png", "combo2_nr.png", nullptr);
  // The save button goes 40 px below the insert combo's real bottom when the combo was created,
  // else below the planned rectangle, and stays hidden until MarkDirty shows it.
  const int bottom = m_btnInsert.parentWidget() ? m_btnInsert.geometry().bottom() + 1 : m_rcInsert.bottom;
  button(m_btnSave, RECT{m_rcInsert.left, bottom + 40, m_rcInsert.left + 100, bottom + 64}, "btn_nr.png",
         "btn_ov.png", "btn_nr.png", g_Text.tc_macro_msg19().c_str());
  m_btnSave.hide();

  // The loop-count edit beside the radio of loop mode 0.
  const QRect radio = m_btnLoopCount.parentWidget() ? m_btnLoopCount.geometry() : QRectFromRECT(m_rcLoopCount);
  // QRect::bottom() and right() are one short of the edge, hence the +1. A count radio at (x,
  // 188), 16 by 16, puts the edit's top-left at (x + 24, 209), below and right of the radio.
  m_pEditLoop = new QLineEdit(this);
  m_pEditLoop->setProperty("ctrlId", IDC_LOOP_EDIT);
  m_pEditLoop->setGeometry(radio.right() + 1 + 8, radio.bottom() + 1 + 5, 80, 22);
  m_pEditLoop->setAlignment(Qt::AlignCenter);
  m_pEditLoop->setFont(*m_pFont);
  // The edit accepts only the limits' loop-count range; paintEvent writes the same range as text
  // beside it.
  SetBoxRange(m_pEditLoop, LoopCountRange(m_limits));
  m_pEditLoop->setStyleSheet("QLineEdit { color: #c8c8c8; background: #141414; border: 1px solid #3a3a3a; }");
  connect(m_pEditLoop, &QLineEdit::textChanged, this, [this] { OnLoopCountChange(); });

  const std::string open = ProgramSkinFilePath("open.png"), closed = ProgramSkinFilePath("close.png");
  const auto& c = gVar.UiClr;
  const QColor back = QColorFromRef(c.LstBox_bkg_clr, kFillAlpha), item = QColorFromRef(c.LstBox_item_clr, kFillAlpha);
  // Both lists are built alike: the macro tree in rcMacroList as IDC_MACRO_TREE and the event list
  // in rcKeyList as IDC_EVENT_LIST. The background image is passed only with ListTrans.
  for (auto [tree, rect, id] : {std::tuple{&m_treeMacro, m_rcMacroList, IDC_MACRO_TREE},
                               std::tuple{&m_treeEvent, m_rcKeyList, IDC_EVENT_LIST}}) {
    CreateTreeCtrlEx(this, rect, gVar.Opt.ListTrans ? &m_pImgBack : nullptr, rect, open.c_str(), closed.c_str(), tree,
                     id, m_pFont);
    tree->SetTextColors(c.LstBox_txt_clr_nr, c.LstBox_txt_clr_dn);
    tree->SetFillColors(&back, nullptr, &item);
  }

  // Without MacOperBtn these four buttons are not made; paintEvent draws a hint line where they
  // would stand.
  if (gVar.Opt.MacOperBtn) {
    const RECT& ml = m_rcMacroList;
    const RECT& kl = m_rcKeyList;
    button(m_btnNew, RECT{ml.left, ml.bottom + 10, ml.left + 92, ml.bottom + 37}, "button3_nr.png", "button3_ov.png",
           "button3_nr.png", g_Text.tc_macro_msg5().c_str());
    WidenToCaption(m_btnNew, "button3_nr.png", "button3_ov.png");
    // Delete starts at least 97 px right of the list, or 5 px past a widened New button. A New
    // button widened to end at x 129 puts Delete at 135.
    const int del = std::max<int>(ml.left + 97, m_btnNew.geometry().right() + 1 + 5);
    button(m_btnDelete, RECT{del, ml.bottom + 10, del + 92, ml.bottom + 37}, "button3_nr.png", "button3_ov.png",
           "button3_nr.png", g_Text.tc_macro_msg10().c_str());
    button(m_btnEditEvent, RECT{kl.left, kl.bottom + 10, kl.left + 92, kl.bottom + 37}, "button3_nr.png",
           "button3_ov.png", "button3_nr.png", g_Text.tc_macro_msg7().c_str());
    button(m_btnDeleteEvent, RECT{kl.left + 97, kl.bottom + 10, kl.left + 189, kl.bottom + 37}, "button3_nr.png",
           "button3_ov.png", "button3_nr.png", g_Text.tc_macro_msg10().c_str());
  }

  static const char* const kRowImages[5] = {"UP_N.png", "DN_N.png", "TM_N.png", "MV_N.png", "SR_N.png"};
  for (int i = 0; i < 5; ++i) m_pImgRow[i] = LoadImageFile(ProgramSkinFilePath(kRowImages[i]));
  ClearOptions();  // nothing is selected yet
}

// Only a created button whose caption plus 6 px on each side is wider than its face is widened.
// Its images are rebuilt at that width with the 5 px ends unstretched. A 100 px caption on a 92 px
// face gives a 112 px face. If stretching misses the wanted width, the button is left as it was.
void CMacroDlg::WidenToCaption(CPngBtn& b, const char* normal, const char* over) {
  // A caption keeps this many pixels clear of each side of its face.
  constexpr int kCaptionPad = 6;
  constexpr int kEdge = 5;  // the face's rounded ends, kept whole
  const int want = QFontMetrics(g_AppFont).horizontalAdvance(QStr(b.GetText())) + 2 * kCaptionPad;
  if (!b.parentWidget() || want <= b.width()) return;
  const QImage nr = StretchMiddle(LoadImageFile(ProgramSkinFilePath(normal)), want, kEdge, kEdge);
  const QImage ov = StretchMiddle(LoadImageFile(ProgramSkinFilePath(over)), want, kEdge, kEdge);
  if (nr.width() != want || ov.width() != want) return;
  b.SetImages(0, 0, want, nr.height(), &nr, &ov, &nr, nullptr);
  b.resize(want, nr.height());
  // The background patch behind the button must follow its new size.
  b.SetBackImage(&m_pImgBack, b.x(), b.y(), b.x() + want, b.y() + nr.height());
}

BOOL CMacroDlg::OnInitDialog() {
  // The controls must exist before Load fills the macro tree.
  CreateControls();
  m_tree.Load();
  // Every key reaches the filter first, whichever control has the focus.
  installEventFilter(this);
  // Only the children that exist now get the filter; a control created later has to install it
  // itself to have its keys seen.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
  // The keys go to the macro list from the start.
  m_treeMacro.setFocus(Qt::OtherFocusReason);
  return TRUE;
}

void CMacroDlg::SetRecordCaption(bool recording) {
  const std::u16string text = recording ? g_Text.tc_macro_stop() : g_Text.tc_macro_start();
  m_btnRecord.SetText(text, 35);
  // The tooltip follows the caption only when button tips are on.
  if (gVar.Opt.BtnTips) m_btnRecord.SetTooltip(text.c_str(), TRUE);
}

void CMacroDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Without a skin the window is filled with a flat dark colour, so the controls still have a
  // background.
  if (!m_pImgBack.isNull())
    p.drawImage(rect(), m_pImgBack);
  else
    p.fillRect(rect(), QColor(16, 18, 22));
  DrawCaption(p);
  p.setFont(*m_pFont);
  p.setPen(QColorFromRef(gVar.UiClr.Txt_clr));
  const RECT& ml = m_rcMacroList;
  const RECT& kl = m_rcKeyList;
  // Each list's title sits in the 20 px band above it.
  DrawTextDT(p, QStr(g_Text.tc_macro_list()), QRect(ml.left + 2, ml.top - 20, 138, 20), kHintFormat);
  DrawTextDT(p, QStr(g_Text.tc_macro_key_list()), QRect(kl.left + 2, kl.top - 20, 138, 20), kHintFormat);
  if (!gVar.Opt.MacOperBtn)
    DrawTextDT(p, QStr(g_Text.tc_macro_msg9()), QRect(ml.left, ml.bottom + 10, 400, 20), kHintFormat);
  // The loop caption sits above the insert combo, at the combo's real place once it exists.
  const QRect ins = m_btnInsert.parentWidget() ? m_btnInsert.geometry() : QRectFromRECT(m_rcInsert);
  DrawTextDT(p, QStr(g_Text.tc_macro_loop()), QRect(ins.left(), ins.top() - 20, 200, 20), kHintFormat);
  QColor dim = QColorFromRef(gVar.UiClr.Txt_clr);
  dim.setAlpha(110);
  auto beside = [&](CPngBtn& b, const std::u16string& text, int width) {
    if (!b.parentWidget() || !b.isVisible()) return;
    const QRect g = b.geometry();
    // A disabled option's caption is drawn faint.
    p.setPen(b.isEnabled() ? QColorFromRef(gVar.UiClr.Txt_clr) : dim);
    DrawTextDT(p, QStr(text), QRect(g.right() + 1 + 8, g.top(), width, g.height()), kHintFormat);
  };
  // Captions end clear of the window's frame.
  auto toEdge = [&](const CPngBtn& b) { return width() - b.geometry().right() - 1 - 8 - 12; };
  beside(m_btnAutoDelay, g_Text.tc_macro_auto(), toEdge(m_btnAutoDelay));
  beside(m_btnLoopMode2, g_Text.tc_macro_loop2(), toEdge(m_btnLoopMode2));
  beside(m_btnLoopCount, g_Text.tc_macro_loop1(), toEdge(m_btnLoopCount));
  beside(m_btnLoopMode1, g_Text.tc_macro_loop3(), toEdge(m_btnLoopMode1));
  // The allowed loop-count range is written to the right of the count edit, only while the edit is
  // shown.
  if (m_pEditLoop && m_pEditLoop->isVisible()) {
    const QRect e = m_pEditLoop->geometry();
    DrawTextDT(p, QStr(FormatValueRange(LoopCountRange(m_limits))), QRect(e.right() + 1 + 10, e.top() + 5, 80, 20),
               kHintFormat);
  }
}

// ---------------------------------------------------------------------------
// Input routing

bool CMacroDlg::eventFilter(QObject* watched, QEvent* e) {
  // While recording the capture filter has taken every key already; here
  // Esc closes, and Enter, Space and F1 are kept from the controls, but for
  // the keys a list with the focus takes.
  if (CTreeCtrlEx::IsListKey(watched, e)) return CPopupDlg::eventFilter(watched, e);
  // Escape and the dialog keys are eaten here, whether or not a recording is running.
  if (TakeEscape(e) || DialogKeyOf(e)) return true;
  // Outside a recording, Up and Down typed into controls other than the lists are eaten and may
  // move a list's selection.
  if (!m_bRecording && FilterArrowKey(watched, e)) return true;
  return CPopupDlg::eventFilter(watched, e);
}

// Presses and auto-repeats are eaten with no effect; the selection moves once, on the release, so
// holding the key moves one step. It moves only among siblings, so it never enters or leaves a
// folder. Nothing moves when no list has the focus or nothing is selected.
bool CMacroDlg::FilterArrowKey(QObject* watched, QEvent* e) {
  if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
  const auto* k = static_cast<QKeyEvent*>(e);
  if (k->key() != Qt::Key_Up && k->key() != Qt::Key_Down) return false;
  auto inside = [](const CTreeCtrlEx& tree, const QObject* o) {
    const auto* w = qobject_cast<const QWidget*>(o);
    return w && (w == &tree || tree.isAncestorOf(w));
  };
  // The trees take their own keys.
  if (inside(m_treeMacro, watched) || inside(m_treeEvent, watched)) return false;
  if (e->type() == QEvent::KeyPress || k->isAutoRepeat()) return true;
  const QWidget* focus = focusWidget();
  CTreeCtrlEx* tree = inside(m_treeMacro, focus) ? &m_treeMacro : inside(m_treeEvent, focus) ? &m_treeEvent : nullptr;
  const HTREEITEM from = tree ? tree->GetSelectedItem() : nullptr;
  if (!from) return true;
  // Only the selection moves: no click, so the event list stays as it is.
  const HTREEITEM to = k->key() == Qt::Key_Up ? tree->GetPrevSiblingItem(from) : tree->GetNextSiblingItem(from);
  if (to) tree->SelectItem(to);
  return true;
}

LRESULT CMacroDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // For the list messages lParam carries the item, which may be null for a click on empty space.
  const auto item = reinterpret_cast<HTREEITEM>(lParam);
  switch (msg) {
    // For a recorded key, bit 0x80 of lParam marks a release.
    case WM_RECORD_KEY: return RecordKey(static_cast<DWORD>(wParam), (lParam & 0x80) != 0);
    case WM_LIST_ITEM_CLICK: OnListItemClick(wParam, item); return 0;
    case WM_LIST_ITEM_RCLICK: OnListItemRClick(wParam, item); return 0;
    case WM_LIST_ITEM_DBLCLK: OnListItemDblClk(wParam, item); return 0;
    case WM_LIST_ITEM_DELETE: OnListItemDelete(wParam); return 0;
    // lParam is the id the menu was opened with: a mask from ShowMenu or MACRO_MENU_INSERT_LIST.
    case WM_MENU_PICK: OnMenuCommand(wParam, lParam); return 0;
    default: return CPopupDlg::WindowProc(msg, wParam, lParam);
  }
}

// While recording, this tells the user and returns true, and the caller gives up its command.
bool CMacroDlg::RefusedWhileRecording() {
  if (!m_bRecording) return false;
  MsgBox(GetSafeHwnd(), g_Text.tc_macro_msg17());
  return true;
}

BOOL CMacroDlg::OnCommand(WPARAM, LPARAM lParam) {
  // A click on any button closes an open popup menu first.
  DestroyMenuEx();
  const auto from = reinterpret_cast<HWND>(lParam);
  if (!from) return FALSE;
  auto is = [from](const CPngBtn& b) { return b.GetSafeHwnd() && from == b.GetSafeHwnd(); };
  // The record button is checked before the recording refusal, so it can still stop a recording;
  // the stopped recording marks the macro changed.
  if (is(m_btnRecord)) {
    if (m_bRecording) {
      StopRecording();
      MarkDirty(MACRO_FLAGS_CHANGED);
    } else {
      StartRecording();
    }
    return TRUE;
  }
  if (RefusedWhileRecording()) return TRUE;
  if (is(m_btnClose)) {
    OnCancel();
  } else if (is(m_btnSave)) {
    SaveCurrentMacro();
  } else if (is(m_btnNew)) {
    // KeepFolderSelection may move the selection. The view is cleared only when it did, before
    // NewMacro asks for a name.
    const HTREEITEM before = m_treeMacro.GetSelectedItem();
    m_tree.KeepFolderSelection();
    // The event list and the options follow the selection, also when no new
    // macro comes of it (cancelled, or its name refused).
    if (m_treeMacro.GetSelectedItem() != before) ClearView();
    NewMacro();
  } else if (is(m_btnDelete)) {
    DeleteSelected();
  } else if (is(m_btnAutoDelay)) {
    m_btnAutoDelay.SetChecked(!m_btnAutoDelay.GetChecked());
    MarkDirty(MACRO_FLAG_SETTINGS_CHANGED);
  } else if (is(m_btnLoopCount)) {
    SetLoopMode(0, true);
  } else if (is(m_btnLoopMode2)) {
    SetLoopMode(2, true);
  } else if (is(m_btnLoopMode1)) {
    SetLoopMode(1, true);
  } else if (is(m_btnInsert)) {
    // Inserting needs a selected macro; without one the user is told and no menu opens.
    if (!GetSelectedMacro()) {
      MsgBox(GetSafeHwnd(), g_Text.tc_macro_msg1());
      return TRUE;
    }
    // The rows depend on the mouse-key mask and MsFw. Each row's command comes from
    // MacroInsertCommand, and the menu id MACRO_MENU_INSERT_LIST lets OnMenuCommand spot the pick
    // through lParam.
    std::vector<MACRO_INSERT_ITEM> items = MacroInsertItems(m_dwMsKeyMask, gVar.Opt.MsFw);
    std::vector<MENU_ITEM_EX> rows(items.size());
    for (size_t i = 0; i < items.size(); ++i)
      SetMenuItemEx(rows.data(), static_cast<int>(i), MENU_PARENT_TOP, static_cast<int>(MacroInsertCommand(items[i].dwCode)),
                    items[i].text);
    const QPoint at = m_btnInsert.mapToGlobal(QPoint(0, m_btnInsert.height()));
    const auto& c = gVar.UiClr;
    ShowMenuEx(GetSafeHwnd(), 0, 146, POINT{at.x(), at.y()}, c.Menu_txt_clr_nr, c.Menu_txt_clr_ov, c.Menu_txt_clr_dn,
               MACRO_MENU_INSERT_LIST, rows.data(), static_cast<int>(rows.size()));
  } else if (is(m_btnEditEvent)) {
    EditEvent();
  } else if (is(m_btnDeleteEvent)) {
    DeleteEvent();
  } else {
    // Senders that are none of these buttons are left to the caller.
    return FALSE;
  }
  return TRUE;
}

void CMacroDlg::OnListItemClick(WPARAM ctrl, HTREEITEM item) {
  DestroyMenuEx();
  // While recording, clicks are ignored, and clicks on the event list do nothing here.
  if (m_bRecording || ctrl != IDC_MACRO_TREE) return;
  SelectTreeItem(item);
}

// A null item clears the view. An item without info leaves the view as it was after a message. A
// folder gets an empty view. A macro shows its options and events.
void CMacroDlg::SelectTreeItem(HTREEITEM item) {
  if (item && m_treeMacro.GetSelectedItem() != item) m_treeMacro.SelectItem(item);
  m_btnSave.hide();
  if (!item) {
    ClearView();
    return;
  }
  if (!m_treeMacro.GetItemInfo(item)) {
    MsgBox(GetSafeHwnd(), u"OnListItemClick: pItem=0");
    return;
  }
  // A folder, or a macro the store lacks, has no options to show.
  ClearView();
  if (m_tree.IsFolder(item)) return;
  if (const ST_MACRO* rec = GetSelectedMacro()) ShowMacroOptions(rec, true);
}

void CMacroDlg::OnListItemRClick(WPARAM ctrl, HTREEITEM item) {
  DestroyMenuEx();
  if (RefusedWhileRecording()) return;
  // The menu opens beside the point of the click on the list.
  const QPoint c = (ctrl == IDC_EVENT_LIST ? m_treeEvent : m_treeMacro).RClickPoint();
  const POINT at{c.x() + 2, c.y()};
  if (ctrl == IDC_MACRO_TREE) {
    m_treeMacro.setFocus();
    if (!item) {
      // The masks select menu rows by their bits (see ShowMenu): empty tree space offers more with
      // folders enabled, folders and macros have their own sets, and a right click on empty
      // event-list space opens nothing.
      ShowMenu(m_bMacroDir ? 0x313 : 0x11, at);
      ClearView();
    } else {
      SelectTreeItem(item);
      ShowMenu(m_tree.IsFolder(item) ? 0x337 : 0x33F, at);
    }
  } else if (ctrl == IDC_EVENT_LIST && item) {
    m_treeEvent.setFocus();
    ShowMenu(0x440, at);
  }
}

// Rows keep this fixed order, and only those whose bit is in the mask are shown. The bit is the
// row's command id, and the mask is passed as the menu id that comes back in lParam.
void CMacroDlg::ShowMenu(DWORD mask, const POINT& at) {
  struct Row {
    DWORD bit;
    std::u16string text;
  };
  const Row order[] = {
      {MACRO_MENU_NEW, g_Text.tc_macro_msg5()},           {MACRO_MENU_NEW_FOLDER, g_Text.tc_macro_msg6()},
      {MACRO_MENU_EXPORT, g_Text.tc_macro_msg4()},        {MACRO_MENU_IMPORT, g_Text.tc_macro_msg3()},
      {MACRO_MENU_RENAME, g_Text.tc_macro_msg20()},       {MACRO_MENU_EDIT_EVENT, g_Text.tc_macro_msg7()},
      {MACRO_MENU_DELETE, g_Text.tc_macro_msg10()},       {MACRO_MENU_DELETE_EVENT, g_Text.tc_macro_msg10()},
      {MACRO_MENU_IMPORT_FOLDER, g_Text.tc_macro_msg21()}, {MACRO_MENU_EXPORT_FOLDER, g_Text.tc_macro_msg22()},
  };
  MENU_ITEM_EX rows[30] = {};
  int n = 0;
  for (const Row& r : order)
    if (mask & r.bit) SetMenuItemEx(rows, n++, MENU_PARENT_TOP, static_cast<int>(r.bit), r.text);
  const auto& c = gVar.UiClr;
  ShowMenuEx(GetSafeHwnd(), 0, kMenuWidth, at, c.Menu_txt_clr_nr, c.Menu_txt_clr_ov, c.Menu_txt_clr_dn,
             static_cast<int>(mask), rows, n);
}

void CMacroDlg::OnMenuCommand(WPARAM wParam, LPARAM lParam) {
  DestroyMenuEx();
  if (RefusedWhileRecording()) return;
  // Insert rows carry the event code in bits 16 to 23 of wParam: a wParam holding 5 << 16 above
  // the command inserts event code 5.
  const DWORD cmd = static_cast<DWORD>(wParam) & 0xFFFF;
  if (lParam == MACRO_MENU_INSERT_LIST || cmd == MACRO_MENU_INSERT) {
    InsertEvent((static_cast<DWORD>(wParam) >> 16) & 0xFF);
    return;
  }
  switch (cmd) {
    case MACRO_MENU_NEW: NewMacro(); break;
    case MACRO_MENU_NEW_FOLDER: m_tree.NewFolder(); break;
    case MACRO_MENU_EXPORT: ExportMacro(); break;
    case MACRO_MENU_IMPORT: ImportMacro(); break;
    case MACRO_MENU_DELETE_EVENT: DeleteEvent(); break;
    case MACRO_MENU_EDIT_EVENT: EditEvent(); break;
    case MACRO_MENU_DELETE: DeleteSelected(); break;
    case MACRO_MENU_RENAME: m_tree.RenameItem(); break;
    case MACRO_MENU_IMPORT_FOLDER: ImportFolder(); break;
    case MACRO_MENU_EXPORT_FOLDER: ExportFolder(); break;
    default: break;
  }
}

// A closing editor flushes every changed macro under the root. A failed write is not retried here.
void CMacroDlg::done(int result) {
  DestroyMenuEx();
  if (m_bRecording) {  // closed by the desktop while recording: keep what was recorded
    StopRecording();
    MarkDirty(MACRO_FLAGS_CHANGED);
  }
  m_tree.FlushAll(TVI_ROOT);
  CPopupDlg::done(result);
}

// ---------------------------------------------------------------------------
// Tree commands (the tree's own are in macrotreeeditor.h)

ST_MACRO* CMacroDlg::GetSelectedMacro() { return m_tree.SelectedRecord(); }

void CMacroDlg::NewMacro() {
  // Nothing happens when the store is full or the name is cancelled or already taken under the
  // parent.
  if (m_tree.StoreFull()) return;
  const HTREEITEM parent = m_tree.NewItemParent();
  std::u16string name;
  if (!m_tree.AskName(g_Text.tc_macro_msg11(), false, &name) ||
      m_tree.NameTaken(parent, name, false, CMacroTreeEditor::NotCreated(name)))
    return;
  // The view is cleared only once a name is accepted. The new record's options are shown without
  // its events, and marking it changed writes it at once or shows the save button.
  ClearView();
  ST_MACRO rec;
  if (!NewMacroRecord(name, &rec)) return;
  if (!m_tree.AddRecordItem(parent, rec)) return;
  ShowMacroOptions(&rec, false);
  MarkDirty(MACRO_FLAGS_CHANGED);
}

BOOL CMacroDlg::Add_Macro(const ST_MACRO* rec) { return m_tree.AddAtTop(rec); }

// The opener's m_pfnCanDelete decides which selected items may go.
void CMacroDlg::DeleteSelected() { m_tree.DeleteSelected(m_pfnCanDelete); }

// ---------------------------------------------------------------------------
// Change flags and writing

void CMacroDlg::MarkDirty(DWORD bits) {
  // Nothing happens when the tree refuses the mark, for example with no macro selected. With
  // AutoSaveMacro the change is written at once, otherwise the save button appears.
  if (!m_tree.MarkSelected(bits)) return;
  if (gVar.Opt.AutoSaveMacro)
    SaveCurrentMacro();
  else
    m_btnSave.show();
}

bool CMacroDlg::SaveUnattended() {
  // Nobody can press the save button or end the recording any more: the
  // rows and options shown go into the selected macro's record (without
  // AutoSaveMacro they wait there for the button; a recording for its end).
  // Nothing is drawn or changed on the window, which may be gone.
  if (ST_MACRO* rec = GetSelectedMacro()) {
    // A running recording counts as changed events, so what was recorded so far is kept.
    if (m_bRecording) m_tree.MarkSelected(MACRO_FLAGS_CHANGED);
    // The record is written under the profile lock, and only the parts flagged changed are taken
    // from the controls and rows.
    CProfileLock lock;
    if (rec->dwFlags & MACRO_FLAG_SETTINGS_CHANGED) StoreOptions(rec, ControlOptions());
    if (rec->dwFlags & MACRO_FLAG_EVENTS_CHANGED) RowsToMacro(m_rows, rec, m_limits, m_nUnshownEvents);
  }
  // True only when every changed macro under the root could be written.
  return m_tree.FlushAll(TVI_ROOT) == 0;
}

void CMacroDlg::SaveCurrentMacro() {
  ST_MACRO* rec = GetSelectedMacro();
  // The controls' options go into the record before the selected item is written; the save button
  // hides even when nothing was selected.
  if (rec) StoreMacroOptions(rec);
  const HTREEITEM item = m_treeMacro.GetSelectedItem();
  if (rec && item) m_tree.FlushItem(item);
  m_btnSave.hide();
}

std::u16string CMacroDlg::WindowName() const { return g_Text.tc_macro(); }
