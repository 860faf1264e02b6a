/*
 * A hand-drawn tree list on a QAbstractScrollArea. Items live in m_items, whose Model gives the
 * visible rows, depth, expansion and selection. The vertical scroll bar's value is the index of
 * the first row shown, and every row is m_nItemHeight tall, so row geometry, hit tests and
 * painting all work from row index minus scroll value. Methods that change items or expansion call
 * Changed to recompute the scroll range and repaint. Mouse and key input select and expand items
 * and post WM_LIST_ITEM_* messages carrying the control id to the owner window; m_bClickActs
 * decides whether a click or an activation acts.
 */
#include "ui/controls/treectrlex.h"

#include <QHelpEvent>
#include <algorithm>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <unistd.h>

#include <vector>

#include "base/messages.h"
#include "base/shownname.h"
#include "platform/msghub.h"
#include "ui/controls/uidraw.h"

namespace {

// A 10-pixel dark vertical bar with no arrow buttons (add-line and sub-line have height 0) and a
// rounded handle at least 16 pixels tall.
const char* const kScrollBarStyle =
    "QScrollBar:vertical { background: #141414; width: 10px; margin: 0; }"
    "QScrollBar::handle:vertical { background: #3c3c3c; min-height: 16px; border-radius: 4px; margin: 1px; }"
    "QScrollBar::handle:vertical:hover { background: #505050; }"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }";

}  // namespace

CTreeCtrlEx::CTreeCtrlEx(QWidget* parent)
    : QAbstractScrollArea(parent), m_ownFont(MakeShellDlgFont(15, 600)) {
  // Both font pointers start at the list's own font until CreateTreeCtrlEx or a caller points them
  // at another.
  m_pSelFont = &m_ownFont;
  m_pNormalFont = &m_ownFont;
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  verticalScrollBar()->setStyleSheet(QString::fromLatin1(kScrollBarStyle));
  // The scroll value counts rows, so one step moves one row.
  verticalScrollBar()->setSingleStep(1);
  // Tracking delivers moves with no button held, which hover highlighting and item tips need.
  viewport()->setMouseTracking(true);
  // The window under the list is drawn first unless the list's fill hides it
  // (UpdateOpacity); the scroll area's own white fill is never wanted.
  viewport()->setAutoFillBackground(false);
  UpdateOpacity();
  // Only Tab gives focus on its own; a click takes focus explicitly in mousePressEvent.
  setFocusPolicy(Qt::TabFocus);
  AttachWindow(this);
}

CTreeCtrlEx::~CTreeCtrlEx() = default;

BOOL CTreeCtrlEx::Create(DWORD, const RECT& rect, QWidget* parent, UINT id) {
  // The style argument is ignored, and the list is reparented only when the parent differs.
  if (parent != parentWidget()) setParent(parent);
  m_nCtrlId = id;
  setGeometry(QRectFromRECT(rect));
  show();
  // Runs after show and setGeometry, so RowsShown works from the new size.
  UpdateScrollRange();
  return TRUE;
}

// Every message gives 0.
LRESULT CTreeCtrlEx::WindowProc(UINT, WPARAM, LPARAM) { return 0; }

void CTreeCtrlEx::PostToOwner(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Each notification is posted, not sent, to the owner window found by OwnerHwnd, so it is
  // handled after this handler returns.
  PostMessage(OwnerHwnd(this), msg, wParam, lParam);
}

void CTreeCtrlEx::SetItemHeight(short height) {
  // Kept at least 1, because RowsShown and HitTest divide by it.
  m_nItemHeight = height > 0 ? height : 1;
  Changed();
}

void CTreeCtrlEx::SetBackImage(const QImage* source, const QRect* crop) {
  if (!source) return;
  // The old image is cleared first. Without a crop the list falls back to the plain fill colour; a
  // null source returns earlier and keeps the old image.
  m_imgBack = QImage();
  if (crop && !source->isNull()) {
    QRect r = crop->intersected(source->rect());
    // The image is copied only when the crop lies wholly inside the source. With a 200 x 100
    // source, a crop at (150, 0) that is 100 wide reaches x = 250, so no image is kept.
    if (r.width() > 0 && r.height() > 0 && r == *crop) m_imgBack = source->copy(*crop);
  }
  viewport()->update();
}

void CTreeCtrlEx::SetIconSize(int width, int height) {
  m_nIconW = width;
  // The icon height is capped to the current item height, so SetItemHeight must come first, as in
  // CreateTreeCtrlEx.
  m_nIconH = std::min(height, m_nItemHeight);
}

void CTreeCtrlEx::EnableItemTips(BOOL enable, int length) {
  // FALSE leaves tips as they are; this call cannot turn them off.
  if (!enable) return;
  m_bTips = true;
  m_bTipActive = false;
  m_nTipLength = length;
}

void CTreeCtrlEx::LoadStateImages(const char* expandedPath, const char* collapsedPath) {
  // Nothing changes unless both paths are given. A file that cannot be read leaves that state
  // image null, and DrawItems then draws no state image for folders in that state.
  if (!expandedPath || !collapsedPath) return;
  m_imgExpanded = QImage(QString::fromUtf8(expandedPath));
  m_imgCollapsed = QImage(QString::fromUtf8(collapsedPath));
  if (m_imgExpanded.width() == 0) m_imgExpanded = QImage();
  if (m_imgCollapsed.width() == 0) m_imgCollapsed = QImage();
}

void CTreeCtrlEx::SetFillColors(const QColor* background, const QColor* hover, const QColor* selected) {
  if (background) m_clrBack = *background;
  if (hover) m_clrHoverFill = *hover;
  if (selected) m_clrSelFill = *selected;
  // Recomputed here because a new background colour may change whether the fill is opaque.
  UpdateOpacity();
  viewport()->update();
}

// A list paints over all it covers only with an opaque fill. With a
// see-through fill the window beneath must be drawn again under every
// repaint, or rows the list no longer has and controls that were there
// before would show through the fill.
void CTreeCtrlEx::UpdateOpacity() {
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent, m_clrBack.alpha() == 255);
}

void CTreeCtrlEx::SetTextColors(COLORREF normal, COLORREF selected) {
  m_clrTextNormal = normal;
  m_clrTextSel = selected;
  viewport()->update();
}

HTREEITEM CTreeCtrlEx::InsertItem(HTREEITEM parent, BOOL select, BOOL folder, const QImage* image, BOOL owns,
                                  std::u16string_view text, DWORD data, DWORD data2, int textIndent) {
  // The image is handed to the model by value, and a null pointer becomes a null image.
  HTREEITEM h = m_items.InsertItem(parent, select, folder, image ? *image : QImage(), owns, text, data, data2,
                                   textIndent);
  if (h) {
    ItemAdded(h);
    // EnsureVisible expands the new item's ancestors and scrolls to it.
    if (select) EnsureVisible(h);
  }
  return h;
}

HTREEITEM CTreeCtrlEx::InsertItemFromFile(HTREEITEM parent, BOOL select, BOOL folder, const char* imagePath,
                                          std::u16string_view text, DWORD data, DWORD data2, int textIndent) {
  QImage img;
  // Most folders have no picture of their own: a missing file is not handed
  // to the image reader, which would try every format on it.
  if (imagePath && access(imagePath, F_OK) == 0) img = QImage(QString::fromUtf8(imagePath));
  return InsertItem(parent, select, folder, img.isNull() ? nullptr : &img, TRUE, text, data, data2, textIndent);
}

HTREEITEM CTreeCtrlEx::InsertItemAt(HTREEITEM item, BOOL select, BOOL before, BOOL folder, const QImage* image,
                                    BOOL owns, std::u16string_view text, DWORD data, DWORD data2, int textIndent) {
  HTREEITEM h = m_items.InsertItemAt(item, select, before, folder, image ? *image : QImage(), owns, text, data,
                                     data2, textIndent);
  if (h) {
    ItemAdded(h);
    if (select) EnsureVisible(h);
  }
  return h;
}

BOOL CTreeCtrlEx::DeleteItem(HTREEITEM h) {
  // The hover handle is cleared before deleting when it is the item or one of its descendants, so
  // mouse and paint code never keeps a deleted handle.
  if (m_hHover && (m_hHover == h || m_items.Model().IsAncestor(h, m_hHover))) m_hHover = nullptr;
  BOOL r = m_items.DeleteItem(h);
  Changed();
  return r;
}

BOOL CTreeCtrlEx::DeleteAllItems() {
  m_hHover = nullptr;
  BOOL r = m_items.DeleteAllItems();
  Changed();
  return r;
}

void CTreeCtrlEx::SetItemInfo(HTREEITEM h, const char16_t* text, const DWORD* data, const DWORD* data2) {
  // Repaints only when the model accepts the change and new text was given, since data values are
  // not drawn.
  if (m_items.SetItemInfo(h, text, data, data2) && text) viewport()->update();
}

BOOL CTreeCtrlEx::Expand(HTREEITEM h, UINT code) {
  BOOL r = m_items.Expand(h, code);
  Changed();
  return r;
}

BOOL CTreeCtrlEx::EnumChildren(HTREEITEM parent, TREE_ITEM_CALLBACK callback, void* user, BOOL recursive) {
  BOOL r = m_items.EnumChildren(parent, callback, user, recursive);
  // Changed runs after the walk, in case the callback changed items.
  Changed();
  return r;
}

TREE_ITEM_INFO* CTreeCtrlEx::SelectByData(DWORD data) {
  TREE_ITEM_INFO* r = m_items.SelectByData(data, true);
  Changed();
  // The found item is scrolled into view after the repaint is queued.
  if (r) EnsureVisible(r->hItem);
  return r;
}

BOOL CTreeCtrlEx::SelectItem(HTREEITEM h) {
  // Unlike SelectAsUser, this posts no click message to the owner.
  BOOL r = m_items.Model().SelectItem(h) ? TRUE : FALSE;
  Changed();
  if (r && h) EnsureVisible(h);
  return r;
}

std::u16string CTreeCtrlEx::RowName(HTREEITEM h) const {
  // With m_bNames set, the stored text is shown through ShownName.
  return m_bNames ? ShownName(GetItemText(h)) : GetItemText(h);
}

// The name plus its note; tip length and label width are measured on this.
std::u16string CTreeCtrlEx::ShownItemText(HTREEITEM h) const { return RowName(h) + ItemNote(h); }

BOOL CTreeCtrlEx::SetItemText(HTREEITEM h, std::u16string_view text) {
  BOOL r = m_items.Model().SetItemText(h, text) ? TRUE : FALSE;
  // Repaints even when the model rejects the text.
  viewport()->update();
  return r;
}

BOOL CTreeCtrlEx::EnsureVisible(HTREEITEM h) {
  if (!m_items.Model().Exists(h)) return FALSE;
  // Every collapsed ancestor is expanded first, so the item becomes a visible row.
  for (HTREEITEM p = GetParentItem(h); p; p = GetParentItem(p))
    if (!m_items.Model().IsExpanded(p)) m_items.Model().Expand(p, TVE_EXPAND);
  // The range is updated before scrolling so setValue is not clamped to the old maximum.
  UpdateScrollRange();
  auto vis = m_items.Model().VisibleItems();
  int idx = static_cast<int>(std::find(vis.begin(), vis.end(), h) - vis.begin());
  int first = verticalScrollBar()->value();
  int rows = RowsShown();
  // Example: 10 rows shown, first row 0, item at index 14 gives value 5, so the item is the last
  // row shown (rows 5..14).
  if (idx < first)
    verticalScrollBar()->setValue(idx);
  else if (idx >= first + rows)
    verticalScrollBar()->setValue(idx - rows + 1);
  viewport()->update();
  return TRUE;
}

void CTreeCtrlEx::Changed() {
  UpdateScrollRange();
  viewport()->update();
}

void CTreeCtrlEx::ItemAdded(HTREEITEM h) {
  // An item below a collapsed folder adds no row and changes none (a folder's
  // row looks the same with or without children).
  if (m_items.Model().IsShown(h)) Changed();
}

int CTreeCtrlEx::RowsShown() const {
  // From the list's own size, not its viewport's: a list not shown yet (a
  // dialog that selects before it opens) has no viewport laid out.
  return std::max(1, maximumViewportSize().height() / std::max(1, m_nItemHeight));
}

void CTreeCtrlEx::UpdateScrollRange() {
  int count = static_cast<int>(m_items.Model().VisibleItems().size());
  int rows = RowsShown();
  verticalScrollBar()->setPageStep(rows);
  // The maximum leaves a full last page. 25 rows with 10 shown give values 0..15, and 0..0 when
  // all rows fit.
  verticalScrollBar()->setRange(0, std::max(0, count - rows));
}

HTREEITEM CTreeCtrlEx::GetFirstVisibleItem() const {
  auto vis = m_items.Model().VisibleItems();
  int first = verticalScrollBar()->value();
  // The row at the scroll value, or null when there are no rows.
  return first >= 0 && first < static_cast<int>(vis.size()) ? vis[first] : nullptr;
}

HTREEITEM CTreeCtrlEx::GetNextVisibleItem(HTREEITEM h) const {
  auto vis = m_items.Model().VisibleItems();
  auto it = std::find(vis.begin(), vis.end(), h);
  // Null for the last visible row or for an item that is not visible.
  return it != vis.end() && it + 1 != vis.end() ? *(it + 1) : nullptr;
}

BOOL CTreeCtrlEx::GetItemRect(HTREEITEM h, RECT* rect, BOOL textOnly) const {
  if (!rect) return FALSE;
  auto vis = m_items.Model().VisibleItems();
  auto it = std::find(vis.begin(), vis.end(), h);
  if (it == vis.end()) return FALSE;
  // The index is relative to the first row shown, so rows above it get negative tops.
  int idx = static_cast<int>(it - vis.begin()) - verticalScrollBar()->value();
  int top = idx * m_nItemHeight;
  if (!textOnly) {
    *rect = RECT{0, top, viewport()->width(), top + m_nItemHeight};
    return TRUE;
  }
  // Text starts one indent column past the item's depth: depth 1 with indent 16 starts at 32. The
  // width uses the selected or normal font, whose advances can differ, plus 6 pixels.
  int left = (m_items.Model().GetDepth(h) + 1) * m_nIndent;
  QFontMetrics fm(TextFont(GetSelectedItem() == h));
  int w = fm.horizontalAdvance(QStr(ShownItemText(h))) + 6;
  *rect = RECT{left, top, left + w, top + m_nItemHeight};
  return TRUE;
}

HTREEITEM CTreeCtrlEx::HitTest(QPoint pt, UINT* flags) const {
  UINT f = TVHT_NOWHERE;
  HTREEITEM hit = nullptr;
  auto vis = m_items.Model().VisibleItems();
  // Points above the list or outside its width give TVHT_NOWHERE and no item.
  if (pt.y() >= 0 && pt.x() >= 0 && pt.x() < viewport()->width()) {
    int idx = pt.y() / m_nItemHeight + verticalScrollBar()->value();
    if (idx < static_cast<int>(vis.size())) {
      hit = vis[idx];
      int depth = m_items.Model().GetDepth(hit);
      int textLeft = (depth + 1) * m_nIndent;
      RECT tr{};
      GetItemRect(hit, &tr, TRUE);
      // With indent 16 at depth 1: x 0..15 is indent, x 16..31 is the button column (indent for an
      // item with no children), and from x 32 to the label's right edge is the label.
      if (pt.x() < depth * m_nIndent)
        f = TVHT_ONITEMINDENT;
      else if (pt.x() < textLeft)
        f = ItemHasChildren(hit) ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
      else if (pt.x() < tr.right)
        f = TVHT_ONITEMLABEL;
      else
        f = TVHT_ONITEMRIGHT;
    } else {
      f = TVHT_NOWHERE;
    }
  }
  if (flags) *flags = f;
  return hit;
}

// --- input ---------------------------------------------------------------

void CTreeCtrlEx::mousePressEvent(QMouseEvent* e) {
  // Mouse events are accepted here so they do not pass to the parent. The right button acts on
  // release instead.
  e->accept();
  if (!m_bMouseEnabled || e->button() != Qt::LeftButton) return;
  UINT flags = 0;
  HTREEITEM hit = HitTest(e->position().toPoint(), &flags);
  // A click on empty space acts only with m_bNotifyEmptyClicks; it then clears the selection and
  // posts a click with a null item.
  if (!hit && !m_bNotifyEmptyClicks) return;
  // Where a click acts, a press on the item the keys selected acts too.
  const bool again = m_bClickActs && hit && hit == GetSelectedItem();
  SelectAsUser(hit);
  if (again) PostToOwner(WM_LIST_ITEM_CLICK, m_nCtrlId, reinterpret_cast<LPARAM>(hit));
  // The keys go to the list clicked, on an item or on its free space.
  setFocus(Qt::MouseFocusReason);
  // Done after the selection, through Expand, so the scroll range follows the new row count.
  if (hit && (flags & (TVHT_ONITEMBUTTON | TVHT_ONITEMINDENT))) Expand(hit, TVE_TOGGLE);
}

void CTreeCtrlEx::mouseDoubleClickEvent(QMouseEvent* e) {
  e->accept();
  if (!m_bMouseEnabled || e->button() != Qt::LeftButton) return;
  HTREEITEM hit = HitTest(e->position().toPoint(), nullptr);
  if (!hit && !m_bNotifyEmptyClicks) return;
  // Selects without a click message; ActivateItem then toggles the item and posts the
  // double-click.
  m_items.Model().SelectItem(hit);
  if (hit) ActivateItem(hit);
  Changed();
}

void CTreeCtrlEx::SelectAsUser(HTREEITEM item) {
  const HTREEITEM before = GetSelectedItem();
  m_items.Model().SelectItem(item);
  Changed();
  // Posts only when the selection actually changed, so clicking the selected item again sends
  // nothing here.
  if (item != before) PostToOwner(WM_LIST_ITEM_CLICK, m_nCtrlId, reinterpret_cast<LPARAM>(item));
}

void CTreeCtrlEx::ActivateItem(HTREEITEM item) {
  Expand(item, TVE_TOGGLE);
  PostToOwner(WM_LIST_ITEM_DBLCLK, m_nCtrlId, reinterpret_cast<LPARAM>(item));
}

void CTreeCtrlEx::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  // Only a right-button release inside the viewport counts.
  if (!m_bMouseEnabled || e->button() != Qt::RightButton || !ReleasedOver(viewport(), e)) return;
  HTREEITEM hit = HitTest(e->position().toPoint(), nullptr);
  if (!hit && !m_bNotifyEmptyClicks) return;
  m_items.Model().SelectItem(hit);
  Changed();
  // The point is stored before posting, so it is already set when the queued message is handled.
  m_ptRClick = e->position().toPoint();
  PostToOwner(WM_LIST_ITEM_RCLICK, m_nCtrlId, reinterpret_cast<LPARAM>(hit));
}

void CTreeCtrlEx::mouseMoveEvent(QMouseEvent* e) {
  // Moving within the same item changes nothing.
  if (!m_bTrackLeave) m_bTrackLeave = 1;
  HTREEITEM hit = HitTest(e->position().toPoint(), nullptr);
  if (hit && hit != m_hHover) {
    m_bTipActive = false;
    if (m_bTips) {
      std::u16string text = ShownItemText(hit);
      // A tip is prepared only for text longer than m_nTipLength characters (20 from
      // CreateTreeCtrlEx).
      if (static_cast<int>(text.size()) > m_nTipLength) {
        m_strTip = text;
        m_bTipActive = true;
      }
    }
    m_hHover = hit;
    if (m_bHoverHighlight) viewport()->update();
  } else if (!hit) {
    m_hHover = nullptr;
    m_bTipActive = false;
    if (m_bHoverHighlight) viewport()->update();
  }
  e->accept();
}

void CTreeCtrlEx::leaveEvent(QEvent* e) {
  m_bTrackLeave = 0;
  m_hHover = nullptr;
  m_bTipActive = false;
  if (m_bHoverHighlight) viewport()->update();
  QAbstractScrollArea::leaveEvent(e);
}

bool CTreeCtrlEx::viewportEvent(QEvent* e) {
  switch (e->type()) {
    case QEvent::ToolTip: {
      auto* he = static_cast<QHelpEvent*>(e);
      // The tip shows only while the pointer is still on the item it was prepared for. Returning
      // true keeps the base class from showing anything else.
      if (m_bTipActive && HitTest(he->pos(), nullptr) == m_hHover)
        QToolTip::showText(he->globalPos(), QStr(m_strTip), viewport());
      else
        QToolTip::hideText();
      return true;
    }
    case QEvent::Leave:
      // The viewport receives the leave, so it is routed to the list's own leaveEvent to clear the
      // hover.
      leaveEvent(e);
      return true;
    default:
      return QAbstractScrollArea::viewportEvent(e);
  }
}

void CTreeCtrlEx::wheelEvent(QWheelEvent* e) {
  viewport()->update();
  QAbstractScrollArea::wheelEvent(e);
}

// Rows are drawn from the scroll value, so the whole viewport is repainted instead of shifting
// pixels.
void CTreeCtrlEx::scrollContentsBy(int, int) { viewport()->update(); }

namespace {

bool IsEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

// Static: true for a press, release or shortcut override aimed at any CTreeCtrlEx with a
// navigation, Enter or Delete key. event() uses it to keep those keys in the list.
bool CTreeCtrlEx::IsListKey(const QObject* target, const QEvent* e) {
  const QEvent::Type t = e->type();
  if (t != QEvent::KeyPress && t != QEvent::KeyRelease && t != QEvent::ShortcutOverride) return false;
  if (!qobject_cast<const CTreeCtrlEx*>(target)) return false;
  switch (static_cast<const QKeyEvent*>(e)->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Delete: return true;
    default: return false;
  }
}

bool CTreeCtrlEx::IsEnterOnLeaf(const QObject* target, const QEvent* e) const {
  // True only for a first, not auto-repeated, Enter press aimed at this list while a leaf is
  // selected.
  if (target != this || e->type() != QEvent::KeyPress) return false;
  const auto* k = static_cast<const QKeyEvent*>(e);
  if (!IsEnterKey(k->key()) || k->isAutoRepeat()) return false;
  const HTREEITEM sel = GetSelectedItem();
  const TREE_ITEM_INFO* info = sel ? GetItemInfo(sel) : nullptr;
  return info && info->nKind == TREE_KIND_LEAF;
}

bool CTreeCtrlEx::event(QEvent* e) {
  // The list's keys come to it as presses, never as a shortcut of its window.
  if (e->type() == QEvent::ShortcutOverride && IsListKey(this, e)) {
    e->accept();
    return true;
  }
  return QAbstractScrollArea::event(e);
}

HTREEITEM CTreeCtrlEx::KeyTarget(int key, HTREEITEM from) const {
  const std::vector<HTREEITEM> rows = m_items.Model().VisibleItems();
  if (rows.empty()) return nullptr;
  const auto at = std::find(rows.begin(), rows.end(), from);
  switch (key) {
    // Home and End jump to the first and last visible rows.
    case Qt::Key_Home: return rows.front();
    case Qt::Key_End: return rows.back();
    case Qt::Key_Up:
      if (at == rows.end()) return rows.front();  // nothing selected: the first row
      return at == rows.begin() ? nullptr : *(at - 1);
    case Qt::Key_Down:
      if (at == rows.end()) return rows.front();
      // Moving past either end gives null, so the selection stays.
      return at + 1 == rows.end() ? nullptr : *(at + 1);
    // Left goes to the parent, or nowhere for a top-level item.
    case Qt::Key_Left: return from ? GetParentItem(from) : nullptr;
    case Qt::Key_Right:
      // Right enters only an open folder, at its first child; a closed one is opened earlier in
      // keyPressEvent.
      return from && ItemHasChildren(from) && m_items.Model().IsExpanded(from) ? GetChildItem(from) : nullptr;
    default: return nullptr;
  }
}

void CTreeCtrlEx::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  // Esc is the window's (a dialog closes on it).
  if (key == Qt::Key_Escape) return e->ignore();
  e->accept();
  const HTREEITEM sel = GetSelectedItem();
  if (IsEnterKey(key)) {
    // Auto-repeat is ignored, so holding Enter acts once.
    if (!sel || e->isAutoRepeat()) return;
    if (m_bClickActs)
      PostToOwner(WM_LIST_ITEM_CLICK, m_nCtrlId, reinterpret_cast<LPARAM>(sel));
    else
      ActivateItem(sel);
    return;
  }
  // Right opens a collapsed folder, Left closes an open one; otherwise they
  // move into it or out of it.
  if (sel && ItemHasChildren(sel) && (key == Qt::Key_Right || key == Qt::Key_Left)) {
    const bool open = m_items.Model().IsExpanded(sel);
    if (key == Qt::Key_Right ? !open : open) {
      Expand(sel, key == Qt::Key_Right ? TVE_EXPAND : TVE_COLLAPSE);
      // After expanding or collapsing, the folder is kept in view.
      EnsureVisible(sel);
      return;
    }
  }
  if (const HTREEITEM to = KeyTarget(key, sel)) {
    // Where a click acts, a key selects quietly.
    if (m_bClickActs)
      SelectItem(to);
    else
      SelectAsUser(to);
    EnsureVisible(to);
  }
}

void CTreeCtrlEx::keyReleaseEvent(QKeyEvent* e) {
  e->accept();
  // Delete is reported on release, once per press; lParam is 0, not an item.
  if (e->key() == Qt::Key_Delete && !e->isAutoRepeat()) PostToOwner(WM_LIST_ITEM_DELETE, m_nCtrlId, 0);
}

void CTreeCtrlEx::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  // The height decides how many rows fit, so the range is recomputed.
  UpdateScrollRange();
}

// --- painting ------------------------------------------------------------

QColor CTreeCtrlEx::TextColor(bool selected) const {
  return QColorFromRef(selected ? m_clrTextSel : m_clrTextNormal);
}

const QFont& CTreeCtrlEx::TextFont(bool selected) const {
  const QFont* f = selected ? m_pSelFont : m_pNormalFont;
  // A null font pointer falls back to the list's own font.
  return f ? *f : m_ownFont;
}

// Centres a w x h box in the cell; a side larger than the cell takes the cell's size. Example: a
// 20 x 20 cell and a 16 x 16 image give the box at (2, 2). drawImage with such a box scales larger
// images down.
QRect CTreeCtrlEx::CenterIn(const QRect& cell, int w, int h) {
  QRect r;
  if (w < cell.width()) {
    r.setLeft(cell.left() + (cell.width() - w) / 2);
    r.setWidth(w);
  } else {
    r.setLeft(cell.left());
    r.setWidth(cell.width());
  }
  if (h < cell.height()) {
    r.setTop(cell.top() + (cell.height() - h) / 2);
    r.setHeight(h);
  } else {
    r.setTop(cell.top());
    r.setHeight(cell.height());
  }
  return r;
}

void CTreeCtrlEx::PaintBackground(QPainter& p) {
  const QRect client = viewport()->rect();
  if (m_imgBack.isNull()) {
    // With no background image the fill colour alone is used.
    p.fillRect(client, m_clrBack);
    return;
  }
  p.fillRect(client, m_clrBack);
  // The image is drawn unscaled from its top-left corner, clipped to the viewport.
  p.drawImage(QPoint(0, 0), m_imgBack, QRect(0, 0, client.width(), client.height()));
  // The dim layer is dark grey at the low byte of m_nDimAlpha.
  if (m_nDimAlpha != 0) p.fillRect(client, QColor(30, 30, 30, m_nDimAlpha & 0xFF));
}

void CTreeCtrlEx::DrawItems(QPainter& p) {
  const QRect client = viewport()->rect();
  // Text stops five pixels short of the right edge.
  const int R = client.right() + 1 - 5;
  const int I = m_nIndent;
  const HTREEITEM sel = GetSelectedItem();
  for (HTREEITEM h = GetFirstVisibleItem(); h; h = GetNextVisibleItem(h)) {
    RECT tr;
    if (!GetItemRect(h, &tr, TRUE)) continue;
    // The loop ends at the first row whose top is below the viewport.
    if (tr.top > client.bottom()) break;
    TREE_ITEM_INFO* info = GetItemInfo(h);
    if (!info) continue;
    const int L = tr.left, T = tr.top, B = tr.bottom, g = m_nItemGap;
    QRect textRect, iconCell, folderCell;
    const bool hasImage = !info->image.isNull();
    if (info->nKind == TREE_KIND_FOLDER) {
      folderCell = QRect(QPoint(L - I, T), QPoint(L - 1, B - 1));
      int iconW = 0;
      if (hasImage) {
        // For a folder at depth 0 with indent 16, gap 2 and icon width 18: the state cell is x
        // 0..15, the icon cell x 18..35, and the text starts at 38 plus the item's text indent.
        iconCell = QRect(QPoint(L + g, T), QPoint(L + g + m_nIconW - 1, B - 1));
        iconW = iconCell.width();
      }
      textRect = QRect(QPoint(L + g + iconW + g + info->nTextIndent, T), QPoint(R - 1, B - 1));
    } else if (hasImage) {
      // A leaf with an icon puts it in the indent column before the text.
      iconCell = QRect(QPoint(L - I, T), QPoint(L - 1, B - 1));
      textRect = QRect(QPoint(L + info->nTextIndent, T), QPoint(R - 1, B - 1));
    } else {
      // The item's text indent keeps a top-level leaf's first letter clear
      // of the list's left frame, which the folder column does not cover.
      textRect = QRect(QPoint(L - I + info->nTextIndent, T), QPoint(R - 1, B - 1));
    }
    const QRect row(0, T, client.width(), B - T);
    if (h == sel)
      p.fillRect(row, m_clrSelFill);
    else if (m_bHoverHighlight && h == m_hHover)
      p.fillRect(row, m_clrHoverFill);

    if (info->nKind == TREE_KIND_FOLDER) {
      const QImage& fimg = info->bExpanded ? m_imgExpanded : m_imgCollapsed;
      // Both state images are centred using the expanded image's size and are drawn only when the
      // expanded image exists.
      if (!fimg.isNull() && !m_imgExpanded.isNull())
        p.drawImage(CenterIn(folderCell, m_imgExpanded.width(), m_imgExpanded.height()), fimg);
    }
    if (hasImage && iconCell.isValid()) {
      // With m_nIconW set, icons are fitted to m_nIconW x m_nIconH; otherwise to their own size,
      // capped to the cell.
      int w = m_nIconW ? m_nIconW : info->image.width();
      int hh = m_nIconW ? m_nIconH : info->image.height();
      p.drawImage(CenterIn(iconCell, w, hh), info->image);
    }
    const bool isSel = h == sel;
    p.setFont(TextFont(isSel));
    p.setPen(TextColor(isSel));
    const QString note = QStr(ItemNote(h));
    if (note.isEmpty()) {
      DrawTextDT(p, QStr(RowName(h)), textRect,
                 DT_VCENTER | DT_SINGLELINE | DT_WORDBREAK | DT_NOCLIP | DT_END_ELLIPSIS);
      continue;
    }
    // The note always shows whole: a long name gives way to it.
    const QFontMetrics fm(p.font());
    // Example: a 200-wide text box and a 50-pixel note elide the name to 150 pixels.
    const QString name = fm.elidedText(QStr(RowName(h)), Qt::ElideRight,
                                       std::max(0, textRect.width() - fm.horizontalAdvance(note)));
    DrawTextDT(p, name, textRect, DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
    // The note starts right after the elided name.
    DrawTextDT(p, note, textRect.adjusted(fm.horizontalAdvance(name), 0, 0, 0), DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
  }
}

void CTreeCtrlEx::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  PaintBackground(p);
  DrawItems(p);
  // A border colour of 0 draws no border. The rectangle is shrunk by one pixel so its right and
  // bottom lines fall inside the viewport.
  if (m_clrBorder != 0) {
    p.setPen(QColorFromRef(m_clrBorder));
    p.setBrush(Qt::NoBrush);
    p.drawRect(viewport()->rect().adjusted(0, 0, -1, -1));
  }
}

int CreateTreeCtrlEx(QWidget* parent, const RECT& rect, const QImage* background, const RECT& crop,
                     const char* expandedPath, const char* collapsedPath, CTreeCtrlEx* tree, UINT id,
                     const QFont* font) {
  // Returns 1 in every case, even without a tree.
  if (!tree) return 1;
  tree->Create(0, rect, parent, id);
  // The item height is set before the icon size, because SetIconSize caps the icon height to it.
  tree->SetItemHeight(20);
  QRect c = QRectFromRECT(crop);
  tree->SetBackImage(background, &c);
  tree->SetIconSize(18, 18);
  tree->EnableItemTips(TRUE, 20);
  tree->LoadStateImages(expandedPath, collapsedPath);
  if (font) {
    // Only the pointer is stored, so the font must outlive the tree.
    tree->m_pSelFont = font;
    tree->m_pNormalFont = font;
  }
  return 1;
}
