/*
 * Keeps the item tree and a record per item side by side. CTreeModel holds each node in a map
 * keyed by a counter-made handle, plus a root node outside the map reached by TVI_ROOT. It derives
 * sibling order, depth, selection and visible rows from the parent and child links. CTreeItemList
 * wraps the model and adds a TREE_ITEM_INFO per handle. Its inserts and deletes change both stores
 * together, records first on delete, because the model can no longer list a deleted subtree. Walks
 * and data searches read the model for order and the records for data.
 */
#include "ui/controls/treemodel.h"

#include <algorithm>

namespace {
// Null and TVI_ROOT both stand for the top level, so callers may pass either.
bool IsRootHandle(HTREEITEM h) { return h == nullptr || h == TVI_ROOT; }
}  // namespace

CTreeModel::CTreeModel() { m_root.expanded = true; }

// TVI_ROOT maps to m_root, which is never in the map; null and unknown handles give nullptr
// because ids start at 1.
CTreeModel::Node* CTreeModel::Find(HTREEITEM h) {
  if (h == TVI_ROOT) return &m_root;
  auto it = m_nodes.find(h);
  return it == m_nodes.end() ? nullptr : &it->second;
}

const CTreeModel::Node* CTreeModel::Find(HTREEITEM h) const {
  if (h == TVI_ROOT) return &m_root;
  auto it = m_nodes.find(h);
  return it == m_nodes.end() ? nullptr : &it->second;
}

// Only real items count: the root and null are never items, so Exists is the guard before every
// Find(h)->… dereference below.
bool CTreeModel::Exists(HTREEITEM h) const { return h && h != TVI_ROOT && m_nodes.count(h) != 0; }

HTREEITEM CTreeModel::InsertItem(std::u16string_view text, HTREEITEM parent, HTREEITEM after) {
  if (IsRootHandle(parent)) parent = TVI_ROOT;
  Node* p = Find(parent);
  if (!p) return nullptr;
  // Defaults to appending; null and TVI_LAST keep this.
  size_t at = p->children.size();
  if (after == TVI_FIRST) {
    at = 0;
  } else if (after != TVI_LAST && after != nullptr) {
    auto it = std::find(p->children.begin(), p->children.end(), after);
    if (it == p->children.end()) return nullptr;
    // Inserts just after the named child, e.g. children [A,B,C] with after=B gives at=2, placing
    // the new item between B and C. An `after` that is not a child of parent fails before any node
    // is made.
    at = static_cast<size_t>(it - p->children.begin()) + 1;
  }
  // Handles come from a counter that only grows, so a deleted item's handle is never handed out
  // again.
  HTREEITEM h = reinterpret_cast<HTREEITEM>(m_nNextId++);
  Node n;
  n.parent = parent;
  n.text = std::u16string(text);
  m_nodes.emplace(h, std::move(n));
  p = Find(parent);  // the map may have rehashed
  p->children.insert(p->children.begin() + static_cast<ptrdiff_t>(at), h);
  return h;
}

// Builds the list breadth-first by appending children while walking by index, since appends would
// invalidate iterators. For h→{a,b} and a→{c} the result is [h,a,b,c]. The root and unknown
// handles give an empty list.
std::vector<HTREEITEM> CTreeModel::Subtree(HTREEITEM h) const {
  std::vector<HTREEITEM> out;
  const Node* n = Find(h);
  if (!n || h == TVI_ROOT) return out;
  out.push_back(h);
  for (size_t i = 0; i < out.size(); ++i) {
    const Node* m = Find(out[i]);
    if (m) out.insert(out.end(), m->children.begin(), m->children.end());
  }
  return out;
}

bool CTreeModel::DeleteItem(HTREEITEM h) {
  if (IsRootHandle(h)) {
    DeleteAllItems();
    return true;
  }
  Node* n = Find(h);
  if (!n) return false;
  HTREEITEM parent = n->parent;
  std::vector<HTREEITEM> gone = Subtree(h);
  // Checked against the whole subtree, so the selection moves even when it was a descendant of h.
  bool selectionGone = m_selected && std::find(gone.begin(), gone.end(), m_selected) != gone.end();
  // Both neighbours are read before unlinking, after which h can no longer find its siblings.
  HTREEITEM next = GetNextSiblingItem(h);
  HTREEITEM prev = GetPrevSiblingItem(h);
  if (Node* p = Find(parent)) p->children.erase(std::remove(p->children.begin(), p->children.end(), h), p->children.end());
  for (HTREEITEM g : gone) m_nodes.erase(g);
  // A top-level item without siblings leaves nothing selected, since the root is not an item.
  if (selectionGone) m_selected = next ? next : prev ? prev : (parent != TVI_ROOT ? parent : nullptr);
  return true;
}

void CTreeModel::DeleteAllItems() {
  m_nodes.clear();
  m_root.children.clear();
  m_selected = nullptr;
}

HTREEITEM CTreeModel::GetParentItem(HTREEITEM h) const {
  if (!Exists(h)) return nullptr;
  HTREEITEM p = Find(h)->parent;
  // Top-level items store TVI_ROOT as parent but report null, which ends the upward loops in
  // GetDepth, IsAncestor and SelectItem.
  return p == TVI_ROOT ? nullptr : p;
}

HTREEITEM CTreeModel::GetChildItem(HTREEITEM h) const {
  const Node* n = Find(IsRootHandle(h) ? TVI_ROOT : h);
  return n && !n->children.empty() ? n->children.front() : nullptr;
}

HTREEITEM CTreeModel::GetNextSiblingItem(HTREEITEM h) const {
  if (!Exists(h)) return nullptr;
  const Node* p = Find(Find(h)->parent);
  auto it = std::find(p->children.begin(), p->children.end(), h);
  return it != p->children.end() && it + 1 != p->children.end() ? *(it + 1) : nullptr;
}

HTREEITEM CTreeModel::GetPrevSiblingItem(HTREEITEM h) const {
  if (!Exists(h)) return nullptr;
  const Node* p = Find(Find(h)->parent);
  auto it = std::find(p->children.begin(), p->children.end(), h);
  return it != p->children.end() && it != p->children.begin() ? *(it - 1) : nullptr;
}

bool CTreeModel::ItemHasChildren(HTREEITEM h) const {
  const Node* n = Find(IsRootHandle(h) ? TVI_ROOT : h);
  return n && !n->children.empty();
}

std::u16string CTreeModel::GetItemText(HTREEITEM h) const {
  return Exists(h) ? Find(h)->text : std::u16string();
}

bool CTreeModel::SetItemText(HTREEITEM h, std::u16string_view text) {
  if (!Exists(h)) return false;
  Find(h)->text = std::u16string(text);
  return true;
}

int CTreeModel::GetDepth(HTREEITEM h) const {
  int depth = 0;
  // Unknown handles and the root count 0, since GetParentItem gives null for them.
  for (HTREEITEM p = GetParentItem(h); p; p = GetParentItem(p)) ++depth;
  return depth;
}

// Strict: h is not its own ancestor.
bool CTreeModel::IsAncestor(HTREEITEM ancestor, HTREEITEM h) const {
  for (HTREEITEM p = GetParentItem(h); p; p = GetParentItem(p))
    if (p == ancestor) return true;
  return false;
}

bool CTreeModel::SelectItem(HTREEITEM h) {
  if (h == nullptr) {
    m_selected = nullptr;
    return true;
  }
  // An unknown handle fails and leaves the current selection as it was.
  if (!Exists(h)) return false;
  for (HTREEITEM p = GetParentItem(h); p; p = GetParentItem(p)) Find(p)->expanded = true;
  m_selected = h;
  return true;
}

bool CTreeModel::Expand(HTREEITEM h, UINT code) {
  if (!Exists(h)) return false;
  Node* n = Find(h);
  // Only the low two bits choose the action; a value with both clear changes nothing and returns
  // false.
  switch (code & 3) {
    case TVE_COLLAPSE: n->expanded = false; break;
    case TVE_EXPAND: n->expanded = true; break;
    case TVE_TOGGLE: n->expanded = !n->expanded; break;
    default: return false;
  }
  // Moves the selection up to the collapsed item, so the selection stays a visible row.
  if (!n->expanded && m_selected && IsAncestor(h, m_selected)) m_selected = h;
  // Reports whether there are children, not whether anything changed; a leaf returns false even
  // after its flag flipped.
  return !n->children.empty();
}

bool CTreeModel::IsExpanded(HTREEITEM h) const { return Exists(h) && Find(h)->expanded; }

bool CTreeModel::IsShown(HTREEITEM h) const {
  if (!Exists(h)) return false;
  for (HTREEITEM p = Find(h)->parent; p != TVI_ROOT; p = Find(p)->parent)
    if (!Find(p)->expanded) return false;
  return true;
}

// Pre-order: each child comes before its descendants, and only expanded children are entered. For
// root→{A,B}, A expanded with child a, the order is [A,a,B].
void CTreeModel::CollectVisible(const Node& n, std::vector<HTREEITEM>& out) const {
  for (HTREEITEM c : n.children) {
    out.push_back(c);
    const Node* m = Find(c);
    if (m && m->expanded) CollectVisible(*m, out);
  }
}

std::vector<HTREEITEM> CTreeModel::VisibleItems() const {
  std::vector<HTREEITEM> out;
  CollectVisible(m_root, out);
  return out;
}

// ---------------------------------------------------------------------------

TREE_ITEM_INFO* CTreeItemList::GetItemInfo(HTREEITEM h) const {
  // Records are owned through unique_ptr, so the pointer stays valid until the record is removed,
  // even when the map grows.
  if (!h) return nullptr;
  const auto it = m_records.find(h);
  return it == m_records.end() ? nullptr : it->second.get();
}

TREE_ITEM_INFO* CTreeItemList::AddRecord(HTREEITEM h, BOOL folder, const QImage& image, BOOL owns, DWORD data,
                                         DWORD data2, int textIndent, const QImage& image2) {
  auto r = std::make_unique<TREE_ITEM_INFO>();
  r->hItem = h;
  r->image = image;
  r->image2 = image2;
  r->bOwnsImage = owns;
  r->dwData = data;
  r->dwData2 = data2;
  r->nKind = folder ? TREE_KIND_FOLDER : TREE_KIND_LEAF;
  r->nTextIndent = textIndent;
  r->bExpanded = 0;
  TREE_ITEM_INFO* info = r.get();
  // Assignment replaces any earlier record for the same handle.
  m_records[h] = std::move(r);
  return info;
}

void CTreeItemList::RemoveRecord(HTREEITEM h) {
  m_records.erase(h);
}

HTREEITEM CTreeItemList::InsertItem(HTREEITEM parent, BOOL select, BOOL folder, const QImage& image, BOOL owns,
                                    std::u16string_view text, DWORD data, DWORD data2, int textIndent,
                                    const QImage& image2) {
  // Unlike the model, the list treats null as a failure rather than the top level.
  if (!parent) return nullptr;
  if (parent != TVI_ROOT) {
    if (!m_model.Exists(parent)) return nullptr;
    // Only folders are limited. With m_nMaxFolderDepth 5, a parent at depth 5 rejects a new folder
    // but still takes a leaf.
    if (folder && m_model.GetDepth(parent) >= m_nMaxFolderDepth) return nullptr;
    TREE_ITEM_INFO* p = GetItemInfo(parent);
    if (!p || p->nKind != TREE_KIND_FOLDER) return nullptr;
  }
  HTREEITEM h = m_model.InsertItem(text, parent, TVI_LAST);
  if (!h) return nullptr;
  AddRecord(h, folder, image, owns, data, data2, textIndent, image2);
  if (select) {
    // TVI_ROOT has no record, so only a real parent gets its flag; the model's SelectItem expands
    // the model's ancestors separately.
    if (TREE_ITEM_INFO* p = GetItemInfo(parent)) p->bExpanded = 1;
    m_model.SelectItem(h);
  }
  return h;
}

HTREEITEM CTreeItemList::InsertItemAt(HTREEITEM item, BOOL select, BOOL before, BOOL folder, const QImage& image,
                                      BOOL owns, std::u16string_view text, DWORD data, DWORD data2,
                                      int textIndent) {
  // TVI_LAST is rejected because it names no sibling to insert beside.
  if (!item || item == TVI_ROOT || item == TVI_LAST || !m_model.Exists(item)) return nullptr;
  HTREEITEM parent = m_model.GetParentItem(item);
  if (!parent) parent = TVI_ROOT;
  HTREEITEM after = item;
  if (before) {
    HTREEITEM prev = m_model.GetPrevSiblingItem(item);
    // Inserting before the first child becomes an insert at the front.
    after = prev ? prev : TVI_FIRST;
  }
  HTREEITEM h = m_model.InsertItem(text, parent, after);
  if (!h) return nullptr;
  // Items added here never get a second image.
  AddRecord(h, folder, image, owns, data, data2, textIndent, QImage());
  if (select) m_model.SelectItem(h);
  return h;
}

BOOL CTreeItemList::DeleteItem(HTREEITEM h) {
  if (!h) return FALSE;
  if (h == TVI_ROOT) return DeleteAllItems();
  // The records of the descendants go with the item.
  for (HTREEITEM g : m_model.Subtree(h)) RemoveRecord(g);
  // An unknown handle has an empty subtree, removes no records and fails here.
  return m_model.DeleteItem(h) ? TRUE : FALSE;
}

BOOL CTreeItemList::DeleteAllItems() {
  m_records.clear();
  m_model.DeleteAllItems();
  return TRUE;
}

bool CTreeItemList::SetItemInfo(HTREEITEM h, const char16_t* text, const DWORD* data, const DWORD* data2) {
  TREE_ITEM_INFO* r = GetItemInfo(h);
  if (!r) return false;
  if (data) r->dwData = *data;
  if (data2) r->dwData2 = *data2;
  // Text is set only when the record exists, so an item without record keeps its text.
  if (text) m_model.SetItemText(h, text);
  return true;
}

BOOL CTreeItemList::Expand(HTREEITEM h, UINT code) {
  TREE_ITEM_INFO* r = GetItemInfo(h);
  if (!r) return FALSE;
  // The record's flag is changed before the model is asked, and stays changed even when the model
  // call then returns FALSE.
  switch (code & 3) {
    case TVE_TOGGLE: r->bExpanded = !r->bExpanded; break;
    case TVE_COLLAPSE: r->bExpanded = 0; break;
    case TVE_EXPAND: r->bExpanded = 1; break;
    default: break;
  }
  return m_model.Expand(h, code) ? TRUE : FALSE;
}

// Searches only the direct children, in order, and returns the first match.
HTREEITEM CTreeItemList::FindChildByData(DWORD data, HTREEITEM parent) const {
  if (!parent) parent = TVI_ROOT;
  for (HTREEITEM c = m_model.GetChildItem(parent); c; c = m_model.GetNextSiblingItem(c)) {
    TREE_ITEM_INFO* r = GetItemInfo(c);
    if (r && r->dwData == data) return c;
  }
  return nullptr;
}

namespace {

// Text handed to the callback is cut to this many UTF-16 units.
constexpr size_t kEnumTextMax = 1023;

BOOL WalkChildren(CTreeItemList& list, HTREEITEM parent, TREE_ITEM_CALLBACK cb, void* user, BOOL recursive) {
  CTreeModel& m = list.Model();
  HTREEITEM child = m.GetChildItem(parent);
  while (child && m.Exists(child)) {
    // A folder's children are reported before the folder itself, and a TRUE from the inner walk
    // stops the whole walk.
    if (recursive && m.ItemHasChildren(child)) {
      if (WalkChildren(list, child, cb, user, recursive)) return TRUE;
      if (!m.Exists(child)) return FALSE;  // the callback removed the folder itself
    }
    std::u16string text = m.GetItemText(child);
    if (text.size() > kEnumTextMax) text.resize(kEnumTextMax);
    // The next sibling is taken before the callback runs, so the callback may delete `child` and
    // the walk goes on from the saved sibling.
    HTREEITEM next = m.GetNextSiblingItem(child);
    if (cb(child, list.GetItemInfo(child), text, user)) return TRUE;
    child = next;
  }
  return FALSE;
}

}  // namespace

BOOL CTreeItemList::EnumChildren(HTREEITEM parent, TREE_ITEM_CALLBACK callback, void* user, BOOL recursive) {
  // The result is TRUE only when a callback ended the walk, so FALSE also covers "walked
  // everything".
  if (!parent || !callback) return FALSE;
  if (parent != TVI_ROOT && !m_model.Exists(parent)) return FALSE;
  return WalkChildren(*this, parent, callback, user, recursive);
}

TREE_ITEM_INFO* CTreeItemList::SelectByData(DWORD data, bool expandParent) {
  // The callback is a plain function pointer, so the search state travels through `user` and the
  // lambda captures nothing.
  struct Find {
    DWORD data;
    TREE_ITEM_INFO* found;
  } f{data, nullptr};
  EnumChildren(
      TVI_ROOT,
      [](HTREEITEM, TREE_ITEM_INFO* info, const std::u16string&, void* user) -> int {
        auto* f = static_cast<Find*>(user);
        if (info && info->dwData == f->data) {
          f->found = info;
          return 1;
        }
        return 0;
      },
      &f, TRUE);
  // The walk visits descendants before their folder, so a matching descendant wins over a matching
  // folder that contains it.
  if (!f.found) return nullptr;
  m_model.SelectItem(f.found->hItem);
  if (expandParent) {
    // Goes through the list's Expand so the parent's record flag is set as well; selecting already
    // expanded the model's ancestors.
    if (HTREEITEM p = m_model.GetParentItem(f.found->hItem)) Expand(p, TVE_EXPAND);
  }
  return f.found;
}
