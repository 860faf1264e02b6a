/*
 * Builds the picker on its skin background: close and OK buttons that never take focus, and a tree
 * filled by the virtual LoadTree, which subclasses replace together with Kind. While the picker is
 * open, every folder change refills the tree through FollowMacroFolder. OK, or Enter on a leaf
 * through the event filter, stores the leaf's record identifier in m_dwResultId and closes. A
 * folder or an empty selection gives a message and keeps the picker open.
 */
#include "ui/macros/pickmacrodlg.h"

#include <QKeyEvent>
#include <QPainter>

#include "base/messages.h"
#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/store/macro.h"
#include "core/store/macrofile.h"
#include "core/text/texttable.h"
#include "platform/msgbox.h"
#include "ui/common/macrofollow.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"
#include "ui/macros/macrotreeview.h"

namespace {

// These places are fixed pixel coordinates on the background image.
constexpr RECT kClose{500, 12, 522, 34};
constexpr RECT kOk{230, 302, 378, 331};
constexpr RECT kTree{50, 60, 490, 280};
// Fill colours use alpha 200 of 255, so the background shows faintly through the tree.
constexpr int kFillAlpha = 200;

}  // namespace

CPickMacroDlg::CPickMacroDlg(QWidget* parent)
    : CPopupDlg(parent, u""), m_font(MakeShellDlgFont(14, 400)) {
  m_bDragOnPress = true;
}

CPickMacroDlg::~CPickMacroDlg() = default;

BOOL CPickMacroDlg::OnInitDialog() {
  CreateControls();
  // Without the background the tree is neither loaded nor connected to folder changes.
  if (m_pImgBack.isNull()) return TRUE;
  LoadTree();
  // The folders changed on disk while the picker is open: it offers them as
  // they now are.
  connect(&MacroFolderFollow(), &CMacroFolderFollow::Changed, this,
          [this] { FollowMacroFolder(m_treeMacro, Kind(), [this] { LoadTree(); }); });
  // The keys go to the list from the start; Enter on a macro is the OK.
  m_treeMacro.installEventFilter(this);
  m_treeMacro.setFocus(Qt::OtherFocusReason);
  return TRUE;
}

bool CPickMacroDlg::eventFilter(QObject* watched, QEvent* e) {
  // Key presses alone: the list still sends events while it is taken down.
  if (e->type() == QEvent::KeyPress && m_treeMacro.IsEnterOnLeaf(watched, e)) {
    // The fake click follows the same OnCommand path as the OK button, so both ways of picking
    // share one set of checks.
    OnCommand(MakeWParam(0, BN_CLICKED), reinterpret_cast<LPARAM>(m_btnOK.GetSafeHwnd()));
    return true;
  }
  return CPopupDlg::eventFilter(watched, e);
}

void CPickMacroDlg::CreateControls() {
  // Each line the skin loader reports is passed to the log as it comes.
  if (!LoadSkinBackground(&m_pImgBack, "pickfundlg.png", [](const std::string& line) { g_pfnLog("%s", line.c_str()); }))
    return;
  CenterOverOwner(m_pImgBack.width(), m_pImgBack.height());
  SetCaptionBand(QRect(0, 0, m_pImgBack.width(), POPUP_CAPTION_BAND), m_font);
  const BOOL tips = gVar.Opt.BtnTips;
  // The buttons get their top-left corners along with their full rectangles.
  const POINT closeAt{kClose.left, kClose.top}, okAt{kOk.left, kOk.top};
  CreateSkinButton(this, &m_pImgBack, &closeAt, "exit_nr.png", "exit_ov.png", "exit_ov.png", nullptr, &m_btnClose,
                   kClose, FALSE, tips, nullptr);
  CreateSkinButton(this, &m_pImgBack, &okAt, "btn_nr.png", "btn_ov.png", "btn_nr.png", nullptr, &m_btnOK, kOk,
                   FALSE, tips, g_Text.tc_ok().c_str());
  m_btnClose.setFocusPolicy(Qt::NoFocus);
  m_btnOK.setFocusPolicy(Qt::NoFocus);
  const std::string open = ProgramSkinFilePath("open.png"), closed = ProgramSkinFilePath("close.png");
  CreateTreeCtrlEx(this, kTree, nullptr, RECT{}, open.c_str(), closed.c_str(), &m_treeMacro, IDC_PICK_TREE, nullptr);
  const auto& c = gVar.UiClr;
  m_treeMacro.SetTextColors(c.LstBox_txt_clr_nr, c.LstBox_txt_clr_dn);
  // The background and item fill colours come from the list-box colours, made see-through by
  // kFillAlpha.
  const QColor back = QColorFromRef(c.LstBox_bkg_clr, kFillAlpha), item = QColorFromRef(c.LstBox_item_clr, kFillAlpha);
  m_treeMacro.SetFillColors(&back, nullptr, &item);
}

void CPickMacroDlg::LoadTree() {
  CMacroTreeView view(&m_treeMacro);
  LoadStoredMacroTree(&view, gVar.Opt.MacroDir);
}

int CPickMacroDlg::Kind() const { return MACRO_KIND_MACRO; }

BOOL CPickMacroDlg::OnCommand(WPARAM, LPARAM lParam) {
  const HWND from = reinterpret_cast<HWND>(lParam);
  // A command without a sender window is not handled.
  if (!from) return FALSE;
  if (from == m_btnClose.GetSafeHwnd()) {
    OnCancel();
    return TRUE;
  }
  if (from != m_btnOK.GetSafeHwnd()) return FALSE;
  const HTREEITEM item = m_treeMacro.GetSelectedItem();
  const TREE_ITEM_INFO* info = item ? m_treeMacro.GetItemInfo(item) : nullptr;
  // Only a leaf counts as a pick; a folder or no selection shows a message, and m_dwResultId keeps
  // its old value.
  if (!info || info->nKind == TREE_KIND_FOLDER) {
    SysMessageBox(GetSafeHwnd(), ToUtf8(g_Text.tc_macro_msg1()), "Tips", MB_OK);
    return TRUE;
  }
  m_dwResultId = LeafRecordId(info);
  OnOK();
  return TRUE;
}

void CPickMacroDlg::keyPressEvent(QKeyEvent* e) {
  // Enter anywhere but on a macro of the list ends the dialog without a
  // choice, as Esc cancels it.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    // OnOK here leaves m_dwResultId as it was, so the caller reads no choice.
    OnOK();
    return;
  }
  CPopupDlg::keyPressEvent(e);
}

void CPickMacroDlg::paintEvent(QPaintEvent*) {
  if (m_pImgBack.isNull()) return;
  QPainter p(this);
  p.drawImage(rect(), m_pImgBack);
  DrawCaption(p);
  p.setFont(m_font);
  p.setPen(QColorFromRef(gVar.UiClr.Txt_clr));
  // The list's title sits just above the tree: x 52, y 36, 198 wide and 20 tall.
  DrawTextDT(p, QStr(g_Text.tc_macro_list()), QRect(kTree.left + 2, kTree.top - 24, 198, 20),
             DT_VCENTER | DT_SINGLELINE | DT_WORDBREAK | DT_NOCLIP | DT_END_ELLIPSIS);
}

std::u16string CPickMacroDlg::WindowName() const { return g_Text.tc_mac_def(); }
