/*
 * Runs the recoil-macro popup: a tree of recoil macros and folders, the selected macro's steps, a
 * value box for the selected step, and repeat radios with a loop count. m_tree holds the tree's
 * records and files, and the dialog asks it for the selected record. A click on the tree flushes
 * everything, then shows the record's repeat settings and steps. Step edits work on the step list,
 * which ShownSteps reads back; MarkDirty sets change bits, and SaveCurrentBullet writes the
 * settings and steps into the record under the profile lock. A locked macro shows one notice row,
 * and EditableBullet returns null for it, which blocks every edit.
 */
#include "ui/macros/bulletdlg.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/messages.h"
#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/keys/defkeys.h"
#include "core/store/bulletrules.h"
#include "core/store/macroexchange.h"
#include "core/store/macrofile.h"
#include "core/store/macrorules.h"
#include "core/store/profilelock.h"
#include "core/text/texttable.h"
#include "platform/msgbox.h"
#include "platform/qt/keytranslate.h"
#include "ui/common/browsefolder.h"
#include "ui/common/exchangeui.h"
#include "ui/common/msgdlg.h"
#include "ui/common/querydlg.h"
#include "ui/controls/appfont.h"
#include "ui/controls/menuex.h"
#include "ui/controls/rangeedit.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"
#include "ui/keys/keymsdlg.h"
#include "ui/macros/newbulletdlg.h"

namespace {

// The trees start low enough that their titles, drawn in the 20 px above
// them, stand clear under the background's caption band; the value box
// follows the trees' top.
constexpr int kTreeTop = POPUP_CAPTION_BAND + 28;
// Both lists share their top and bottom so they line up. The tree is 215 px wide and the step list
// 250 px.
constexpr RECT kTree{25, kTreeTop, 240, 354};
constexpr RECT kSteps{255, kTreeTop, 505, 354};
// The popup menu's width in pixels, passed to ShowMenuEx.
constexpr int kMenuWidth = 179;
// Order of the popup's rows.
constexpr DWORD kMenuOrder[] = {BMENU_NEW,         BMENU_NEW_FOLDER,  BMENU_EXPORT,        BMENU_EXPORT_LOCKED,
                                BMENU_IMPORT,      BMENU_RENAME,      BMENU_DELETE,        BMENU_DELETE_STEP,
                                BMENU_IMPORT_FOLDER, BMENU_EXPORT_FOLDER, BMENU_EXPORT_FOLDER_LOCKED, BMENU_INSERT};
// Kind of a line of the step list that is no step (the locked notice).
constexpr DWORD kNoStep = 0xFFFFFFFF;
// Text formats of the painted captions.
constexpr UINT kTitleFormat = 0x8114, kCaptionFormat = 0x8134, kRightCaptionFormat = 0x8136;

// One icon per step kind, indexed by nKind. An icon that fails to load becomes a null image, and
// its rows get no icon.
const char* const kStepImages[BSTEP_KIND_COUNT] = {"flag.png", "TM_N.png", "fire.png", "DN_N.png", "UP_N.png"};

// Deleting an item and deleting a step share one text. The insert row's text heads its submenu of
// step codes.
std::u16string MenuText(DWORD id) {
  switch (id) {
    case BMENU_NEW: return g_Text.tc_macro_msg5();
    case BMENU_NEW_FOLDER: return g_Text.tc_macro_msg6();
    case BMENU_DELETE: return g_Text.tc_macro_msg10();
    case BMENU_EXPORT: return g_Text.tc_macro_msg4();
    case BMENU_EXPORT_LOCKED: return g_Text.tc_macro_msg32();
    case BMENU_IMPORT: return g_Text.tc_macro_msg3();
    case BMENU_RENAME: return g_Text.tc_macro_msg20();
    case BMENU_IMPORT_FOLDER: return g_Text.tc_macro_msg21();
    case BMENU_EXPORT_FOLDER: return g_Text.tc_macro_msg22();
    case BMENU_EXPORT_FOLDER_LOCKED: return g_Text.tc_macro_msg33();
    case BMENU_DELETE_STEP: return g_Text.tc_macro_msg10();
    case BMENU_INSERT: return g_Text.tc_macro_loop();
    default: return {};
  }
}

// MsgBox takes UTF-16, so the UTF-8 text is converted first.
void Tell(QWidget* owner, const std::string& text) { MsgBox(HwndOf(owner), FromUtf8(text)); }

// The labels for the two values of a move step, used both when editing and when inserting.
const std::u16string kMoveLabels[2] = {u"X", u"Y"};
constexpr VALUE_RANGE kMoveRanges[2] = {BULLET_MOVE_RANGE, BULLET_MOVE_RANGE};

// Told when an entered value lies outside its range (the boxes hold their
// ranges, so only a guard).
std::string RangeText(VALUE_RANGE r) {
  // MessageText looks up tc_value_range, uses the English line when none is found, and fills %1
  // and %2 with the bounds. A range of 1 to 100 fills them with 1 and 100.
  return MessageText(u"tc_value_range", "The value must lie between %1 and %2.",
                     {std::to_string(r.nMin), std::to_string(r.nMax)});
}

}  // namespace

// m_tree gets two callbacks. The first clears the steps and the value box; the second has an open
// key dialog show its current keys.
CBulletDlg::CBulletDlg(QWidget* parent)
    : CPopupDlg(parent, u""),
      m_font(g_AppFont),
      m_tree(MACRO_KIND_BULLET, m_treeMacro, *this,
             {[this] {
                ClearStepList();
                ClearValueBox();
              },
              [this] {
                if (m_pKeyMsDlg) m_pKeyMsDlg->ShowCurrentKeys();
              }}) {
  m_bDragOnPress = true;
  // These options are read once here. Later changes to MacroDir or MacroHasMsKey do not reach a
  // dialog that is already open.
  m_bMacroDir = gVar.Opt.MacroDir;
  m_dwMsKeyMask = static_cast<DWORD>(gVar.Opt.MacroHasMsKey);
}

// ---------------------------------------------------------------------------
// Creation, painting, input

BOOL CBulletDlg::OnInitDialog() {
  CreateControls();
  // When the background fails to load, no controls exist, so the tree is not loaded either.
  if (m_pImgBack.isNull()) return TRUE;
  m_tree.Load();
  installEventFilter(this);
  // Only the children that exist now get the filter. That lets eventFilter see their keys before
  // the controls do.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
  // The keys go to the recoil-macro list from the start.
  m_treeMacro.setFocus(Qt::OtherFocusReason);
  return TRUE;
}

void CBulletDlg::CreateRadio(CPngBtn& b, const RECT& rc) {
  CreateSkinButton(this, &m_pImgBack, nullptr, "radio_nr.png", "radio_nr.png", "radio_dn.png", nullptr, &b, rc, TRUE,
                   gVar.Opt.BtnTips, nullptr);
  // The background image is set only on a button that was actually created. NoFocus keeps the keys
  // with the lists.
  if (b.parentWidget()) b.SetBackImage(&m_pImgBack, rc.left, rc.top, rc.right, rc.bottom);
  b.setFocusPolicy(Qt::NoFocus);
}

void CBulletDlg::CreateControls() {
  // A failed background load is logged. Nothing else is created, and paintEvent draws nothing.
  if (!LoadSkinBackground(&m_pImgBack, "macro_nr.png", [](const std::string& line) { g_pfnLog("%s", line.c_str()); }))
    return;
  // The dialog takes its size from the background and is centred over its owner.
  CenterOverOwner(m_pImgBack.width(), m_pImgBack.height());
  SetCaptionBand(QRect(0, 0, m_pImgBack.width(), POPUP_CAPTION_BAND), m_font);
  const int w = m_pImgBack.width();
  const BOOL tips = gVar.Opt.BtnTips;
  const RECT close{w - 36, 10, w - 16, 25};
  CreateSkinButton(this, &m_pImgBack, nullptr, "exit_nr.png", "exit_ov.png", "exit_ov.png", nullptr, &m_btnClose,
                   close, FALSE, tips, nullptr);
  if (m_btnClose.parentWidget()) m_btnClose.SetBackImage(&m_pImgBack, close.left, close.top, close.right, close.bottom);
  m_btnClose.setFocusPolicy(Qt::NoFocus);

  CreateRadio(m_btnLoopMode2, RECT{525, 283, 540, 298});
  // Both loop-mode radios share one rectangle. Mode 1's radio is hidden, so only mode 2's radio
  // and caption show there, while a record in mode 1 still checks the hidden one.
  CreateRadio(m_btnLoopMode1, RECT{525, 283, 540, 298});
  m_btnLoopMode1.hide();
  // 48 pixels below: a loop caption may take two lines and stands more than
  // half a line clear of the caption below it.
  CreateRadio(m_btnLoopCount, RECT{525, 331, 540, 346});

  // Builds a centred line edit with the dialog font and dark colours. Its control id is kept in
  // the ctrlId property.
  auto edit = [this](const QRect& rc, UINT id) {
    auto* e = new QLineEdit(this);
    e->setProperty("ctrlId", id);
    e->setGeometry(rc);
    e->setFont(m_font);
    e->setAlignment(Qt::AlignCenter);
    QPalette pal = e->palette();
    pal.setColor(QPalette::Base, QColorFromRef(0x141414));
    pal.setColor(QPalette::Text, QColorFromRef(0xC8C8C8));
    e->setPalette(pal);
    e->show();
    return e;
  };
  const QRect loopRadio = m_btnLoopCount.geometry();
  // The count box goes 10 px right of and 8 px below the radio. With the radio at 525..539 by
  // 331..345, the box starts at x 550, y 354.
  m_pEditLoop = edit(QRect(loopRadio.right() + 1 + 10, loopRadio.bottom() + 1 + 8, 50, 21), IDC_BMAC_LOOP);
  // The allowed count depends on the current macro limits.
  SetBoxRange(m_pEditLoop, LoopCountRange(CurrentMacroLimits()));
  connect(m_pEditLoop, &QLineEdit::textEdited, this, [this] { OnLoopCountEdited(); });

  const QString open = QString::fromStdString(ProgramSkinFilePath("open.png"));
  const QString closed = QString::fromStdString(ProgramSkinFilePath("close.png"));
  // With ListTrans set, both lists are drawn over the background image. The step list gets no open
  // or closed icons.
  const bool trans = gVar.Opt.ListTrans != 0;
  const std::string openPath = open.toStdString(), closedPath = closed.toStdString();
  CreateTreeCtrlEx(this, kTree, trans ? &m_pImgBack : nullptr, kTree, openPath.c_str(), closedPath.c_str(),
                   &m_treeMacro, IDC_BMAC_TREE, &m_font);
  CreateTreeCtrlEx(this, kSteps, trans ? &m_pImgBack : nullptr, kSteps, nullptr, nullptr, &m_treeEvent,
                   IDC_BMAC_STEPS, &m_font);
  const auto& c = gVar.UiClr;
  const QColor back = QColorFromRef(c.LstBox_bkg_clr), item = QColorFromRef(c.LstBox_item_clr);
  for (CTreeCtrlEx* t : {&m_treeMacro, &m_treeEvent}) {
    t->SetTextColors(c.LstBox_txt_clr_nr, c.LstBox_txt_clr_dn);
    t->SetFillColors(&back, nullptr, &item);
  }

  // Value box 1 sits 31 px under the lists' top. The frame around the value boxes starts 30 px
  // left of and above it and is 215 px wide.
  const QRect v1(553, kTree.top + 31, 50, 21);
  m_pEditValue1 = edit(v1, IDC_BMAC_VALUE1);
  m_rcCaptionLeft = QRect(v1.left() - 70, v1.top(), 65, v1.height());
  m_rcCaptionAbove = QRect(v1.left(), v1.top() - 20, 200, 16);
  // setLeft moves only the left edge, so the width is set after it to fix the right edge.
  m_rcValueFrame.setLeft(v1.left() - 30);
  m_rcValueFrame.setTop(v1.top() - 30);
  m_rcValueFrame.setWidth(215);
  // The caption spans from 2 px inside the box to the frame's right edge. With a frame of 523..737
  // that is 738 - 553 - 2 = 183 px.
  m_rcCaptionX = QRect(v1.left() + 2, v1.top() - 18, m_rcValueFrame.right() + 1 - v1.left() - 2, 18);
  // The second box sits 28 px under the first, which puts its top 49 px below the first box's top.
  const QRect v2(553, v1.bottom() + 1 + 28, 50, 21);
  m_pEditValue2 = edit(v2, IDC_BMAC_VALUE2);
  m_rcCaptionY = QRect(v2.left() + 2, v2.top() - 18, m_rcValueFrame.right() + 1 - v2.left() - 2, 18);
  m_rcValueFrame.setBottom(v2.bottom() + 30);
  connect(m_pEditValue1, &QLineEdit::textEdited, this, [this] { OnValueEdited(false); });
  connect(m_pEditValue2, &QLineEdit::textEdited, this, [this] { OnValueEdited(true); });

  // Buttons are 46 x 20. The hover image also serves as the pressed image.
  auto button = [&](CPngBtn& b, const char* nr, const char* ov, int left, int top) {
    const RECT rc{left, top, left + 46, top + 20};
    CreateSkinButton(this, &m_pImgBack, nullptr, nr, ov, ov, nullptr, &b, rc, FALSE, tips, nullptr);
    if (b.parentWidget()) b.SetBackImage(&m_pImgBack, rc.left, rc.top, rc.right, rc.bottom);
    b.setFocusPolicy(Qt::NoFocus);
  };
  button(m_btnNew, "add_nr.png", "add_ov.png", kTree.left, kTree.bottom + 10);
  // The delete button sits 15 px right of the new button, 10 px under the list.
  button(m_btnDelete, "del_nr.png", "del_ov.png", kTree.left + 46 + 15, kTree.bottom + 10);
  button(m_btnAddStep, "add_nr.png", "add_ov.png", kSteps.left, kSteps.bottom + 10);
  button(m_btnDeleteStep, "del_nr.png", "del_ov.png", kSteps.left + 46 + 15, kSteps.bottom + 10);

  for (int k = 0; k < BSTEP_KIND_COUNT; ++k) {
    m_pImgStep[k] = LoadProgramSkinImage(kStepImages[k]);
    // A zero-width image is made null, so ShowSteps adds no icon for that kind.
    if (m_pImgStep[k].width() == 0) m_pImgStep[k] = QImage();
  }
  // The value boxes stay hidden until a step is selected.
  m_pEditValue1->hide();
  m_pEditValue2->hide();
  ShowLoopCountEdit(false);
  EnableRepeatControls(false);  // nothing is selected yet
}

void CBulletDlg::paintEvent(QPaintEvent*) {
  // Without a background the dialog paints nothing.
  if (m_pImgBack.isNull()) return;
  QPainter p(this);
  p.drawImage(rect(), m_pImgBack);
  p.fillRect(m_rcValueFrame, QColorFromRef(0x282828));
  DrawCaption(p);
  p.setFont(m_font);
  p.setPen(QColorFromRef(gVar.UiClr.Txt_clr));
  // Each title is as wide as what it names.
  DrawTextDT(p, QStr(g_Text.tc_bullet(9)), QRect(kTree.left + 2, kTree.top - 20, kTree.right - kTree.left - 4, 20),
             kTitleFormat);
  DrawTextDT(p, QStr(g_Text.tc_bullet(3)), QRect(kSteps.left + 2, kSteps.top - 20, kSteps.right - kSteps.left - 4, 20),
             kTitleFormat);
  const QRect f = m_rcValueFrame;
  // The frame's title sits in the 22 px above the frame.
  DrawTextDT(p, QStr(g_Text.tc_macro_msg7()), QRect(f.left() + 2, f.top() - 22, f.width() - 4, 22), kCaptionFormat);
  // ShowStepValue fills these four captions. They go left of box 1 (right-aligned), above box 1,
  // and above each box for a move step.
  DrawTextDT(p, QStr(m_szCaption[0]), m_rcCaptionLeft, kRightCaptionFormat);
  DrawTextDT(p, QStr(m_szCaption[1]), m_rcCaptionAbove, kCaptionFormat);
  DrawTextDT(p, QStr(m_szCaption[2]), m_rcCaptionX, kCaptionFormat);
  DrawTextDT(p, QStr(m_szCaption[3]), m_rcCaptionY, kCaptionFormat);
  if (m_pEditValue2 && m_pEditValue2->isVisible()) {
    const QRect e = m_pEditValue2->geometry();
    DrawTextDT(p, QStringLiteral("Y"), QRect(e.left() - 35, e.top(), 30, e.height()), kRightCaptionFormat);
  }
  // Each box's range beside it, inside the frame; the count's beside it.
  for (const QLineEdit* e : {m_pEditValue1, m_pEditValue2, m_pEditLoop}) {
    if (!e || !e->isVisible()) continue;
    const QRect g = e->geometry();
    // A value box's range runs to 4 px inside the frame. The count box lies outside the frame, so
    // its range runs to 12 px from the dialog's right edge.
    const int right = e == m_pEditLoop ? width() - 12 : f.right() - 4;
    DrawTextDT(p, QStr(FormatValueRange(BoxRange(e))), QRect(g.right() + 1 + 8, g.top(), right - g.right() - 8, g.height()),
               kCaptionFormat);
  }
  // Alpha 110 of 255 makes a disabled radio's caption faint.
  QColor dim = QColorFromRef(gVar.UiClr.Txt_clr);
  dim.setAlpha(110);
  auto radioCaption = [&](const CPngBtn& b, const std::u16string& text) {
    if (!b.parentWidget() || b.isHidden()) return;
    const QRect r = b.geometry();
    // A disabled radio's caption is drawn faint.
    p.setPen(b.isEnabled() ? QColorFromRef(gVar.UiClr.Txt_clr) : dim);
    // The caption starts 8 px right of the radio and ends 12 px from the dialog's right edge.
    DrawTextDT(p, QStr(text), QRect(r.right() + 1 + 8, r.top(), width() - r.right() - 9 - 12, r.height()), kTitleFormat);
  };
  radioCaption(m_btnLoopMode2, g_Text.tc_macro_loop2());
  radioCaption(m_btnLoopMode1, g_Text.tc_macro_loop3());
  radioCaption(m_btnLoopCount, g_Text.tc_macro_loop1());
}

bool CBulletDlg::eventFilter(QObject* watched, QEvent* e) {
  // A list with the focus takes its keys; elsewhere Enter and the arrows
  // are kept from the controls.
  if (CTreeCtrlEx::IsListKey(watched, e)) return CPopupDlg::eventFilter(watched, e);
  // TakeEscape may consume Escape before anything else sees it.
  if (TakeEscape(e)) return true;
  if (DialogKeyOf(e)) return true;  // Enter, Space and F1 end nothing
  if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    // Outside the lists, Up and Down are swallowed so they cannot move the radios or the boxes.
    if (key == Qt::Key_Up || key == Qt::Key_Down) return true;
  }
  return CPopupDlg::eventFilter(watched, e);
}

void CBulletDlg::mousePressEvent(QMouseEvent* e) {
  // Any press on the dialog closes an open popup menu.
  DestroyMenuEx();
  CPopupDlg::mousePressEvent(e);
}

void CBulletDlg::done(int result) {
  // m_bClosing makes a repeated done close the menu and flush the records only once.
  if (!m_bClosing) {
    m_bClosing = true;
    DestroyMenuEx();
    FlushAll();
  }
  CPopupDlg::done(result);
}

LRESULT CBulletDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  const auto item = reinterpret_cast<HTREEITEM>(lParam);
  const UINT list = static_cast<UINT>(wParam);
  switch (msg) {
    // Key-recording messages are consumed here.
    case WM_RECORD_KEY: return 1;
    case WM_LIST_ITEM_CLICK:
      DestroyMenuEx();
      OnListItemClick(list, item);
      return 0;
    case WM_LIST_ITEM_RCLICK:
      OnListItemRClick(list, item);
      return 0;
    case WM_LIST_ITEM_DBLCLK:
      DestroyMenuEx();
      // A double click opens the value dialog, but only for a step of an editable macro.
      if (list == IDC_BMAC_STEPS && EditableBullet() && item) EditStep();
      return 0;
    case WM_LIST_ITEM_DELETE:
      // The tree deletes its selected item. The step list deletes its selected step only when the
      // macro is editable.
      if (list == IDC_BMAC_TREE && m_treeMacro.GetSelectedItem()) DeleteSelected();
      if (list == IDC_BMAC_STEPS && EditableBullet() && SelectedStepIndex() >= 0) DeleteSelectedStep();
      return 0;
    case WM_MENU_PICK:
      DestroyMenuEx();
      // wParam is the picked id; for an insert row its high word carries the step code.
      OnMenuPick(static_cast<DWORD>(wParam));
      return 0;
    default: return CPopupDlg::WindowProc(msg, wParam, lParam);
  }
}

BOOL CBulletDlg::OnCommand(WPARAM, LPARAM lParam) {
  DestroyMenuEx();
  const HWND from = reinterpret_cast<HWND>(lParam);
  if (!from) return FALSE;
  auto is = [from](const CPngBtn& b) { return from == b.GetSafeHwnd(); };
  for (CPngBtn* radio : {&m_btnLoopCount, &m_btnLoopMode2, &m_btnLoopMode1}) {
    if (!is(*radio)) continue;
    // A click on any loop radio is consumed. The mode changes only for an editable macro and a
    // radio that was created.
    if (EditableBullet() && radio->parentWidget()) SetLoopMode(*radio);
    return TRUE;
  }
  using Command = void (CBulletDlg::*)();
  // Each button maps to a member function, and the first match runs. An unknown sender returns
  // FALSE.
  const std::pair<const CPngBtn*, Command> commands[] = {
      {&m_btnClose, &CBulletDlg::OnCancel},
      {&m_btnNew, &CBulletDlg::NewBulletFromButton},
      {&m_btnDelete, &CBulletDlg::DeleteSelected},
      {&m_btnAddStep, &CBulletDlg::AddStepGroupToList},
      {&m_btnDeleteStep, &CBulletDlg::DeleteSelectedStep},
  };
  for (const auto& [button, command] : commands) {
    if (!is(*button)) continue;
    (this->*command)();
    return TRUE;
  }
  return FALSE;
}

// The new button makes a recoil macro in the selected folder, else at the top.
void CBulletDlg::NewBulletFromButton() {
  const HTREEITEM before = m_treeMacro.GetSelectedItem();
  m_tree.KeepFolderSelection();
  // The steps and the value box follow the selection, also when no new
  // recoil macro comes of it (cancelled, or its name refused).
  if (m_treeMacro.GetSelectedItem() != before) {
    ClearStepList();
    ClearValueBox();
  }
  NewBullet();
}

// ---------------------------------------------------------------------------
// The current record, change bits and flushing

ST_MACRO* CBulletDlg::CurrentBullet() const { return m_tree.SelectedRecord(); }

ST_MACRO* CBulletDlg::EditableBullet() const {
  ST_MACRO* m = CurrentBullet();
  // A locked record can be read but not edited. Every editing path checks this first.
  return m && !IsMacroLocked(m) ? m : nullptr;
}

void CBulletDlg::MarkDirty(DWORD bits) { m_tree.MarkSelected(bits); }

void CBulletDlg::SaveCurrentBullet() {
  ST_MACRO* m = EditableBullet();
  if (!m) return;
  // Repeat settings are written only when the settings bit is set. The radios are checked in the
  // order mode 2, mode 1, then count, and only count mode takes the box's value, narrowed to a
  // WORD.
  if (m->dwFlags & MACRO_FLAG_SETTINGS_CHANGED) {
    CProfileLock lock;
    if (m_btnLoopMode2.GetChecked()) {
      m->nRepeatMode = 2;
    } else if (m_btnLoopMode1.GetChecked()) {
      m->nRepeatMode = 1;
    } else {
      m->nRepeatMode = 0;
      m->LoopCount = static_cast<WORD>(BoxValueOf(m_pEditLoop));
    }
  }
  // The steps are written back only when the events bit is set.
  if (m->dwFlags & MACRO_FLAG_EVENTS_CHANGED) StepListToBullet();
  // As in the macro editor, a change reaches its file at once (with
  // AutoSaveMacro): an end of the program that closes no window, by SIGTERM,
  // SIGHUP or SIGINT, loses nothing.
  if (gVar.Opt.AutoSaveMacro)
    if (const HTREEITEM item = m_treeMacro.GetSelectedItem()) m_tree.FlushItem(item);
}

void CBulletDlg::FlushSelected() {
  // Unlike SaveCurrentBullet, this flushes the selected item whether or not AutoSaveMacro is on.
  SaveCurrentBullet();
  if (const HTREEITEM item = m_treeMacro.GetSelectedItem()) m_tree.FlushItem(item);
}

BOOL CBulletDlg::Add_Macro(const ST_MACRO* rec) { return m_tree.AddAtTop(rec); }

void CBulletDlg::FlushAll() { m_tree.FlushAll(TVI_ROOT); }

// ---------------------------------------------------------------------------
// Lists and menus

void CBulletDlg::ClearValueBox() {
  for (std::u16string& c : m_szCaption) c.clear();
  m_pEditValue1->hide();
  m_pEditValue2->hide();
  // The repaint area reaches 80 px left of and 30 px above the frame, so it also clears the
  // captions drawn outside it.
  update(m_rcValueFrame.adjusted(-80, -30, 10, 10));
}

// With no recoil macro shown, neither its steps nor its repeat settings are:
// the repeat controls stand for nothing, so they are empty and disabled.
void CBulletDlg::ClearStepList() {
  m_treeEvent.DeleteAllItems();
  for (CPngBtn* b : {&m_btnLoopMode2, &m_btnLoopMode1, &m_btnLoopCount}) b->SetChecked(FALSE);
  ShowLoopCountEdit(false);
  if (m_pEditLoop) m_pEditLoop->setText(QString());
  EnableRepeatControls(false);
}

void CBulletDlg::EnableRepeatControls(bool enable) {
  for (CPngBtn* b : {&m_btnLoopMode2, &m_btnLoopMode1, &m_btnLoopCount}) b->setEnabled(enable);
  if (m_pEditLoop) m_pEditLoop->setEnabled(enable);
  update();  // the captions beside the radios
}

void CBulletDlg::OnListItemClick(UINT list, HTREEITEM item) {
  if (list == IDC_BMAC_TREE) {
    // Every record is flushed before the new selection is shown, so the previous macro's edits are
    // kept.
    FlushAll();
    ClearValueBox();
    if (!item) {
      ClearStepList();
      return;
    }
    const TREE_ITEM_INFO* info = m_treeMacro.GetItemInfo(item);
    if (!info) {
      // An item without info is reported in a message box, and nothing changes.
      MsgBox(GetSafeHwnd(), u"OnListItemClick: pItem=0");
      return;
    }
    if (info->nKind == TREE_KIND_FOLDER) {
      ClearStepList();
      return;
    }
    if (const ST_MACRO* m = CurrentBullet())
      ShowBulletOptions(m, true);
    else
      ClearStepList();
    return;
  }
  // A step click shows its values only when the macro is editable.
  if (list == IDC_BMAC_STEPS && EditableBullet() && item && m_treeEvent.GetItemInfo(item))
    ShowStepValue(SelectedStepIndex());
}

DWORD CBulletDlg::MenuMaskFor(UINT list, HTREEITEM item) const {
  if (list == IDC_BMAC_STEPS) {
    if (!EditableBullet()) return 0;
    const TREE_ITEM_INFO* info = item ? m_treeEvent.GetItemInfo(item) : nullptr;
    // A step row gets the step menu. Empty space and the locked-notice row get the list menu.
    return info && info->dwData2 != kNoStep ? BMENU_MASK_STEP : BMENU_MASK_STEPS;
  }
  // A click on empty tree space offers the folder commands only with MacroDir set.
  if (!item) return m_bMacroDir ? BMENU_MASK_SPACE_FOLDERS : BMENU_MASK_SPACE;
  const TREE_ITEM_INFO* info = m_treeMacro.GetItemInfo(item);
  if (!info) return 0;
  return info->nKind == TREE_KIND_FOLDER ? BMENU_MASK_FOLDER : BMENU_MASK_BULLET;
}

void CBulletDlg::OnListItemRClick(UINT list, HTREEITEM item) {
  if (list == IDC_BMAC_STEPS) {
    m_treeEvent.setFocus();
    if (const DWORD mask = MenuMaskFor(list, item)) ShowMenu(mask, m_treeEvent);
    return;
  }
  if (list != IDC_BMAC_TREE) return;
  m_treeMacro.setFocus();
  if (!item) {
    // The click took the selection: neither steps nor a step's value stay.
    ShowMenu(MenuMaskFor(list, nullptr), m_treeMacro);
    ClearStepList();
    ClearValueBox();
    return;
  }
  if (!m_treeMacro.GetItemInfo(item)) return;
  // A right click first selects the item as a left click would, then opens the menu.
  OnListItemClick(IDC_BMAC_TREE, item);
  ShowMenu(MenuMaskFor(list, item), m_treeMacro);
}

void CBulletDlg::ShowMenu(DWORD mask, const CTreeCtrlEx& from) {
  std::vector<MENU_ITEM_EX> rows;
  auto add = [&rows](int parent, DWORD id, const std::u16string& text) {
    rows.emplace_back();
    // rows.data() is fetched again after each emplace_back, because growing the vector can move
    // its storage.
    SetMenuItemEx(rows.data(), static_cast<int>(rows.size()) - 1, parent, static_cast<int>(id), text);
  };
  for (DWORD id : kMenuOrder) {
    if (!(mask & id)) continue;
    add(MENU_PARENT_TOP, id, MenuText(id));
    if (id != BMENU_INSERT) continue;
    const int head = static_cast<int>(rows.size()) - 1;
    for (int code : InsertMenuCodes(m_dwMsKeyMask))
      add(head, BMENU_INSERT + (static_cast<DWORD>(code) << 16), InsertMenuText(code));
  }
  // An empty mask shows no menu at all.
  if (rows.empty()) return;
  // Beside the point of the click on the list.
  const QPoint at = from.RClickPoint() + QPoint(2, 0);
  const auto& c = gVar.UiClr;
  ShowMenuEx(GetSafeHwnd(), 0, kMenuWidth, POINT{at.x(), at.y()}, c.Menu_txt_clr_nr, c.Menu_txt_clr_ov,
             c.Menu_txt_clr_dn, static_cast<int>(mask), rows.data(), static_cast<int>(rows.size()));
}

void CBulletDlg::OnMenuPick(DWORD id) {
  // The low 16 bits select the command. An insert with code 0 does nothing.
  switch (id & 0xFFFF) {
    case BMENU_NEW: NewBullet(); break;
    case BMENU_NEW_FOLDER: NewFolder(); break;
    case BMENU_DELETE: DeleteSelected(); break;
    case BMENU_EXPORT: ExportBulletFile(false); break;
    case BMENU_EXPORT_LOCKED: ExportBulletFile(true); break;
    case BMENU_IMPORT: ImportBulletFile(); break;
    case BMENU_RENAME: RenameItem(); break;
    case BMENU_IMPORT_FOLDER: ImportFolder(); break;
    case BMENU_EXPORT_FOLDER: ExportFolder(false); break;
    case BMENU_EXPORT_FOLDER_LOCKED: ExportFolder(true); break;
    case BMENU_DELETE_STEP: DeleteSelectedStep(); break;
    case BMENU_INSERT:
      if (id >> 16) InsertStep(static_cast<int>(id >> 16));
      break;
    default: break;
  }
}

void CBulletDlg::ShowBulletOptions(const ST_MACRO* rec, bool withSteps) {
  if (!rec) return;
  if (IsMacroLocked(rec)) {
    ClearStepList();
    // The notice row has kind kNoStep, so ShownSteps skips it and the menus treat it as no step.
    // ClearStepList has already disabled the repeat controls.
    m_treeEvent.InsertItem(TVI_ROOT, FALSE, FALSE, nullptr, FALSE, g_Text.tc_macro_msg34(), 0, kNoStep, 5);
    return;
  }
  EnableRepeatControls(true);
  m_pEditLoop->setText(QString());
  auto only = [this](CPngBtn* on) {
    for (CPngBtn* b : {&m_btnLoopMode2, &m_btnLoopMode1, &m_btnLoopCount}) b->SetChecked(b == on);
  };
  // Mode 0 is count mode and shows the loop box. Any other unlisted mode leaves every radio
  // unchecked.
  switch (rec->nRepeatMode) {
    case 0:
      only(&m_btnLoopCount);
      m_pEditLoop->setText(QString::number(rec->LoopCount));
      ShowLoopCountEdit(true);
      break;
    case 2:
      only(&m_btnLoopMode2);
      ShowLoopCountEdit(false);
      break;
    case 1:
      only(&m_btnLoopMode1);
      ShowLoopCountEdit(false);
      break;
    default: break;
  }
  if (withSteps) BulletToStepList();
}

void CBulletDlg::ShowLoopCountEdit(bool show) {
  if (!m_pEditLoop) return;
  m_pEditLoop->setVisible(show);
  update();  // the count's range beside it
}

// ---------------------------------------------------------------------------
// Steps

std::vector<BULLET_STEP> CBulletDlg::ShownSteps() const {
  std::vector<BULLET_STEP> steps;
  for (HTREEITEM h = m_treeEvent.GetRootItem(); h; h = m_treeEvent.GetNextSiblingItem(h)) {
    const TREE_ITEM_INFO* info = m_treeEvent.GetItemInfo(h);
    // Only top-level rows are read. dwData holds the value and dwData2 the kind, and rows whose
    // kind is BSTEP_KIND_COUNT or more are skipped.
    if (info && info->dwData2 < BSTEP_KIND_COUNT) steps.push_back({static_cast<int>(info->dwData2), info->dwData});
  }
  return steps;
}

int CBulletDlg::SelectedStepIndex() const { return SelectedRowIndex(m_treeEvent); }

void CBulletDlg::ShowSteps(const std::vector<BULLET_STEP>& steps, int selected) {
  // The fire key shown in the step texts comes from the record, or BULLET_FIRE_KEY when none is
  // selected.
  const DWORD fire = CurrentBullet() ? CurrentBullet()->dwKey : BULLET_FIRE_KEY;
  m_treeEvent.DeleteAllItems();
  HTREEITEM chosen = nullptr;
  for (size_t i = 0; i < steps.size(); ++i) {
    const BULLET_STEP& s = steps[i];
    const QImage* image = m_pImgStep[s.nKind].isNull() ? nullptr : &m_pImgStep[s.nKind];
    const HTREEITEM h = m_treeEvent.InsertItem(TVI_ROOT, FALSE, FALSE, image, FALSE, FormatStepText(s, fire),
                                               s.dwValue, static_cast<DWORD>(s.nKind), 5);
    // A selected index of -1 or past the end selects nothing.
    if (static_cast<int>(i) == selected) chosen = h;
  }
  if (chosen) {
    m_treeEvent.SelectItem(chosen);
    m_treeEvent.EnsureVisible(chosen);
  }
}

void CBulletDlg::SetStep(int index, const BULLET_STEP& step) {
  int i = 0;
  for (HTREEITEM h = m_treeEvent.GetRootItem(); h; h = m_treeEvent.GetNextSiblingItem(h), ++i) {
    if (i != index) continue;
    const ST_MACRO* m = CurrentBullet();
    const std::u16string text = FormatStepText(step, m ? m->dwKey : BULLET_FIRE_KEY);
    // Only the row's text and value change; its kind is kept. An index past the last row changes
    // nothing.
    m_treeEvent.SetItemInfo(h, text.c_str(), &step.dwValue, nullptr);
    return;
  }
}

void CBulletDlg::BulletToStepList() { ShowSteps(BulletToSteps(CurrentBullet()), -1); }

void CBulletDlg::StepListToBullet() {
  ST_MACRO* m = EditableBullet();
  if (!m) return;
  std::vector<BULLET_STEP> steps = ShownSteps();
  int sel = SelectedStepIndex();
  // The list shows what is stored: merged delays, and a delay past the limit
  // in its parts.
  if (MergeDelaySteps(steps, g_nMacroMaxDelay, &sel)) ShowSteps(steps, sel);
  // The lock is held only while the steps are stored into the record.
  CProfileLock lock;
  StepsToBullet(steps, m, BulletEventLimit());
}

void CBulletDlg::ShowStepValue(int index) {
  const std::vector<BULLET_STEP> steps = ShownSteps();
  // With no valid step selected, the value box is emptied.
  if (index < 0 || index >= static_cast<int>(steps.size())) {
    ClearValueBox();
    return;
  }
  for (std::u16string& c : m_szCaption) c.clear();
  const BULLET_STEP& s = steps[static_cast<size_t>(index)];
  const STEP_VALUE_VIEW v = StepValueView(s);
  // Both ranges are set before the values are shown, so each box holds its step's limits.
  SetBoxRange(m_pEditValue1, StepValueRange(s, false));
  SetBoxRange(m_pEditValue2, StepValueRange(s, true));
  ShowBoxValue(m_pEditValue1, v.nFirst);
  m_pEditValue1->setVisible(v.bFirst);
  ShowBoxValue(m_pEditValue2, v.nSecond);
  m_pEditValue2->setVisible(v.bSecond);
  switch (s.nKind) {
    case BSTEP_MOVE:
      m_szCaption[0] = u"X";
      m_szCaption[2] = g_Text.tc_bullet(7);
      m_szCaption[3] = g_Text.tc_bullet(8);
      break;
    case BSTEP_DELAY: m_szCaption[1] = g_Text.tc_bullet(2); break;
    case BSTEP_CLICK: m_szCaption[1] = g_Text.tc_bullet(6); break;
    default: break;
  }
  update();
}

void CBulletDlg::OnValueEdited(bool second) {
  if (!EditableBullet()) return;
  const int index = SelectedStepIndex();
  const std::vector<BULLET_STEP> steps = ShownSteps();
  if (index < 0 || index >= static_cast<int>(steps.size())) return;
  // The box holds the step's range: its text is the value stored.
  const QLineEdit* edit = second ? m_pEditValue2 : m_pEditValue1;
  // ApplyTypedValue turns the text into the step's value and reports whether it changed.
  const TYPED_VALUE r = ApplyTypedValue(steps[static_cast<size_t>(index)], second, U16FromQ(edit->text()));
  if (!r.bChanged) return;
  SetStep(index, BULLET_STEP{steps[static_cast<size_t>(index)].nKind, r.dwValue});
  MarkDirty(MACRO_FLAG_EVENTS_CHANGED);
  SaveCurrentBullet();
}

void CBulletDlg::OnLoopCountEdited() {
  if (!EditableBullet()) return;
  // The box holds its range (an empty box stands for 1): every text the user
  // leaves in it is the count stored.
  MarkDirty(MACRO_FLAG_SETTINGS_CHANGED);
  SaveCurrentBullet();
}

void CBulletDlg::SetLoopMode(CPngBtn& button) {
  for (CPngBtn* b : {&m_btnLoopMode2, &m_btnLoopMode1, &m_btnLoopCount}) b->SetChecked(b == &button);
  const bool count = &button == &m_btnLoopCount;
  // Hidden before it is emptied: a box left while empty would show the 1 it
  // stands for.
  ShowLoopCountEdit(count);
  m_pEditLoop->setText(count ? QStringLiteral("1") : QString());
  MarkDirty(MACRO_FLAG_SETTINGS_CHANGED);
  SaveCurrentBullet();
}

void CBulletDlg::EditStep() {
  if (!EditableBullet()) return;
  const int index = SelectedStepIndex();
  const std::vector<BULLET_STEP> steps = ShownSteps();
  if (index < 0 || index >= static_cast<int>(steps.size())) return;
  const BULLET_STEP s = steps[static_cast<size_t>(index)];
  // A kind with no values to edit opens no dialog.
  const int count = EditValueCount(s);
  if (count == 0) return;
  std::u16string labels[2];
  if (s.nKind == BSTEP_MOVE) {
    labels[0] = kMoveLabels[0];
    labels[1] = kMoveLabels[1];
  } else {
    labels[0] = s.nKind == BSTEP_DELAY ? g_Text.tc_bullet(2) : g_Text.tc_bullet(6);
  }
  const VALUE_RANGE ranges[2] = {StepValueRange(s, false), StepValueRange(s, true)};
  int values[2];
  EditStartValues(s, values);
  // QueryValues returns 1 when the user confirms. Anything else leaves the step unchanged.
  if (QueryValues(static_cast<unsigned>(count), labels, values, ranges) != 1) return;
  DWORD value = 0;
  // Rejected values are reported with the first value's range.
  if (!EditedStepValue(s, values, &value)) {
    Tell(this, RangeText(ranges[0]));
    return;
  }
  SetStep(index, BULLET_STEP{s.nKind, value});
  MarkDirty(MACRO_FLAG_EVENTS_CHANGED);
  SaveCurrentBullet();
  // The value box is refreshed to show the stored step.
  ShowStepValue(SelectedStepIndex());
}

void CBulletDlg::InsertStep(int code) {
  if (!EditableBullet()) return;
  std::vector<BULLET_STEP> steps = ShownSteps();
  // The room is checked before the user is asked anything.
  if (!CanAddSteps(steps, StepsForInsert(code, 1, 0, 0, 1))) {
    MsgBox(GetSafeHwnd(), g_Text.tc_bullet(16));
    return;
  }
  DWORD key = 0;
  int x = 0, y = 0, delay = 0;
  // Each code asks for its own input: a key, a move, a delay, or nothing.
  switch (InsertInputOf(code)) {
    case InsertInput::Key: {
      CMsgDlg dlg;
      dlg.m_nMode = MSGDLG_KEYCOMBO;
      dlg.m_bSingleKey = 1;
      dlg.m_strText = g_Text.tc_msg(10);
      if (dlg.DoModal() != IDOK) return;
      key = KeyFromCombo(dlg.m_KeyCombo);
      if (!key) return;
      break;
    }
    case InsertInput::Move: {
      int values[2] = {0, 0};
      if (QueryValues(2, kMoveLabels, values, kMoveRanges) != 1) return;
      DWORD unused = 0;
      // This check only validates the move; the packed value is not used.
      if (!EditedStepValue(BULLET_STEP{BSTEP_MOVE, 0}, values, &unused)) {
        Tell(this, RangeText(BULLET_MOVE_RANGE));
        return;
      }
      x = values[0];
      y = values[1];
      break;
    }
    case InsertInput::Delay:
      if (!InputNumberBox(GetSafeHwnd(), g_Text.tc_macro_msg12(), BulletInsertDelayRange(), &delay)) return;
      break;
    case InsertInput::None: break;
  }
  const std::vector<BULLET_STEP> added = StepsForInsert(code, key, x, y, delay);
  // EditableBullet is checked again after the dialogs before anything is inserted.
  if (added.empty() || !EditableBullet()) return;
  // InsertSteps puts the new steps at the selection and returns the row to select.
  const int sel = InsertSteps(steps, SelectedStepIndex(), added);
  ShowSteps(steps, sel);
  MarkDirty(MACRO_FLAG_EVENTS_CHANGED);
  SaveCurrentBullet();
  ShowStepValue(SelectedStepIndex());
}

void CBulletDlg::AddStepGroupToList() {
  const ST_MACRO* m = EditableBullet();
  if (!m) return;
  std::vector<BULLET_STEP> steps = ShownSteps();
  // The group is built from the macro's fire key and is checked for room first.
  if (!CanAddSteps(steps, StepGroup(m->dwKey))) {
    MsgBox(GetSafeHwnd(), g_Text.tc_bullet(16));
    return;
  }
  const int sel = AddStepGroup(steps, SelectedStepIndex(), m->dwKey);
  ShowSteps(steps, sel);
  MarkDirty(MACRO_FLAG_EVENTS_CHANGED);
  SaveCurrentBullet();
  ShowStepValue(SelectedStepIndex());
}

void CBulletDlg::DeleteSelectedStep() {
  if (!EditableBullet()) return;
  std::vector<BULLET_STEP> steps = ShownSteps();
  const int sel = DeleteStep(steps, SelectedStepIndex());
  if (steps.size() == ShownSteps().size()) return;  // nothing was selected
  ShowSteps(steps, sel);
  MarkDirty(MACRO_FLAG_EVENTS_CHANGED);
  // Storing joins the delays the deleted step stood between and selects the
  // joined one: the box shows the step selected after that.
  SaveCurrentBullet();
  ShowStepValue(SelectedStepIndex());
}

// ---------------------------------------------------------------------------
// Recoil macros and folders

void CBulletDlg::NewBullet() {
  // Nothing is created when the store is full.
  if (m_tree.StoreFull()) return;
  const HTREEITEM parent = m_tree.NewItemParent();
  CNewBulletDlg dlg;
  if (dlg.DoModal() != IDOK) return;
  std::u16string name;
  // The name must pass CheckName and must not already be used in the parent folder.
  if (!m_tree.CheckName(dlg.m_strName, false, &name) ||
      m_tree.NameTaken(parent, name, false, CMacroTreeEditor::NotCreated(name)))
    return;
  ClearStepList();
  NEW_BULLET_VALUES v;
  v.nCount = dlg.m_nCount;
  v.nHold = dlg.m_nHold;
  v.nDelay = dlg.m_nDelay;
  v.nPull = dlg.m_nPull;
  v.bSingleFire = dlg.m_bSingleFire;
  ST_MACRO rec;
  // The record is built from the values entered in the new-macro dialog.
  BuildNewBullet(v, name, &rec);
  if (!m_tree.AddRecordItem(parent, rec)) return;
  ShowBulletOptions(CurrentBullet(), true);
  // All change bits are set so that both the settings and the steps are saved.
  MarkDirty(MACRO_FLAGS_CHANGED);
  SaveCurrentBullet();
}

void CBulletDlg::DeleteSelected() { m_tree.DeleteSelected(m_pfnCanDelete); }

void CBulletDlg::ImportBulletFile() {
  const HTREEITEM item = m_tree.ImportFile(~DWORD(0));
  if (!item) return;
  ClearStepList();
  ShowBulletOptions(CurrentBullet(), true);
}

void CBulletDlg::ExportBulletFile(bool locked) {
  const ST_MACRO* m = CurrentBullet();
  if (!m) return;
  CQtExchangeUi ui(this);
  // The suggested file name is the macro's shortened name plus .mcb. An empty result means the
  // user cancelled.
  const std::string file = ui.ChooseSaveFile(CutTitle(MacroName(m)) + u".mcb", ".mcb");
  if (file.empty()) return;
  // The copy gets an identifier of its own; the stored record is unchanged.
  ST_MACRO copy;
  // The copy is given a new identifier, so the stored record keeps its own.
  std::memcpy(&copy, m, sizeof copy);
  copy.dwId = NewId();
  if (!save_macro_to_file_mcb(&copy, file, locked ? 1 : 0)) {
    // errno is read right after the failure. A zero value is reported as EIO.
    const int err = errno;
    g_pfnLog("ExportBulletFile: copy file err=0x%x", unsigned(err));
    MsgBox(GetSafeHwnd(), MacroExportMessage({}, file, err ? err : EIO));
  }
}

// The popup's title comes from the text table.
std::u16string CBulletDlg::WindowName() const { return g_Text.tc_bullet(4); }
