// The item logic of the skinned tree lists, without a window:
// - CTreeModel: the items of a tree control (text, hierarchy, expansion,
//   selection, the order of visible rows), addressed by HTREEITEM handles;
// - CTreeItemList: that model plus one TREE_ITEM_INFO record per item (kind,
//   images, data words) and the rules of the list (folder depth, inserts
//   only under folders, walks and searches by data).
// Handles are never reused, so a stale handle (say, in a message posted
// before the item was deleted) is simply not found.
#pragma once
#include <QImage>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/treeitem.h"
#include "base/types.h"

constexpr UINT TVE_COLLAPSE = 1;
constexpr UINT TVE_EXPAND = 2;
constexpr UINT TVE_TOGGLE = 3;

// Hit-test flags.
constexpr UINT TVHT_NOWHERE = 0x1;
constexpr UINT TVHT_ONITEMICON = 0x2;
constexpr UINT TVHT_ONITEMLABEL = 0x4;
constexpr UINT TVHT_ONITEMINDENT = 0x8;
constexpr UINT TVHT_ONITEMBUTTON = 0x10;
constexpr UINT TVHT_ONITEMRIGHT = 0x20;
constexpr UINT TVHT_BELOW = 0x200;


class CTreeModel {
 public:
  CTreeModel();

  // Inserts under `parent` (TVI_ROOT or null for the top level) after
  // `after` (TVI_FIRST, TVI_LAST or a child of parent). Null on failure.
  HTREEITEM InsertItem(std::u16string_view text, HTREEITEM parent, HTREEITEM after = TVI_LAST);
  // Deletes the item and its descendants. A deleted selection moves to the
  // next sibling, else the previous one, else the parent.
  bool DeleteItem(HTREEITEM h);
  void DeleteAllItems();
  // The item and all its descendants, the item first.
  std::vector<HTREEITEM> Subtree(HTREEITEM h) const;

  bool Exists(HTREEITEM h) const;
  // Null for a top-level item, the root or an unknown handle.
  HTREEITEM GetParentItem(HTREEITEM h) const;
  // First child; null or TVI_ROOT ask for the first top-level item.
  HTREEITEM GetChildItem(HTREEITEM h) const;
  HTREEITEM GetRootItem() const { return GetChildItem(TVI_ROOT); }
  HTREEITEM GetNextSiblingItem(HTREEITEM h) const;
  HTREEITEM GetPrevSiblingItem(HTREEITEM h) const;
  bool ItemHasChildren(HTREEITEM h) const;
  std::u16string GetItemText(HTREEITEM h) const;
  bool SetItemText(HTREEITEM h, std::u16string_view text);
  unsigned GetCount() const { return static_cast<unsigned>(m_nodes.size()); }
  // Number of ancestors: 0 for a top-level item and for the root.
  int GetDepth(HTREEITEM h) const;

  HTREEITEM GetSelectedItem() const { return m_selected; }
  // Selects h (null deselects) and expands its ancestors so it can be seen.
  bool SelectItem(HTREEITEM h);
  // Expansion of the items' children. Collapsing an ancestor of the selected
  // item selects the collapsed item. Returns whether the item has children.
  bool Expand(HTREEITEM h, UINT code);
  bool IsExpanded(HTREEITEM h) const;
  // True when the item is one of the rows: every ancestor is expanded.
  bool IsShown(HTREEITEM h) const;

  // Items shown as rows, in order: the top level and the children of
  // expanded items.
  std::vector<HTREEITEM> VisibleItems() const;
  bool IsAncestor(HTREEITEM ancestor, HTREEITEM h) const;

 private:
  struct Node {
    HTREEITEM parent = nullptr;  // TVI_ROOT for top-level items
    std::vector<HTREEITEM> children;
    std::u16string text;
    bool expanded = false;
  };
  Node* Find(HTREEITEM h);
  const Node* Find(HTREEITEM h) const;
  void CollectVisible(const Node& n, std::vector<HTREEITEM>& out) const;

  Node m_root;
  std::unordered_map<HTREEITEM, Node> m_nodes;
  uintptr_t m_nNextId = 1;
  HTREEITEM m_selected = nullptr;
};

// One record per item of a skinned list.
struct TREE_ITEM_INFO {
  HTREEITEM hItem = nullptr;
  QImage image;         // the item's image; null for none
  QImage image2;        // second image (image lists only)
  int bOwnsImage = 0;   // kept as given; images are shared values here
  DWORD dwData = 0;     // key of FindChildByData and SelectByData
  DWORD dwData2 = 0;
  int nKind = TREE_KIND_LEAF;
  int nTextIndent = 0;
  int bExpanded = 0;    // the list's own expanded flag, kept by Expand
};

// Callback of EnumChildren; a non-zero result ends the walk.
using TREE_ITEM_CALLBACK = int (*)(HTREEITEM item, TREE_ITEM_INFO* info, const std::u16string& text, void* user);

class CTreeItemList {
 public:
  CTreeModel& Model() { return m_model; }
  const CTreeModel& Model() const { return m_model; }

  // Adds a folder or leaf as the last child of `parent`. Fails (null) for a
  // null parent, a folder under an item of depth >= the maximum folder depth,
  // a parent other than TVI_ROOT that is not a folder. With `select` the
  // parent's record is marked expanded and the new item selected.
  HTREEITEM InsertItem(HTREEITEM parent, BOOL select, BOOL folder, const QImage& image, BOOL owns,
                       std::u16string_view text, DWORD data, DWORD data2, int textIndent,
                       const QImage& image2 = QImage());
  // Adds a sibling before or after `item` (no depth or folder check).
  HTREEITEM InsertItemAt(HTREEITEM item, BOOL select, BOOL before, BOOL folder, const QImage& image, BOOL owns,
                         std::u16string_view text, DWORD data, DWORD data2, int textIndent);
  // Removes the item with its descendants and all their records.
  BOOL DeleteItem(HTREEITEM h);
  BOOL DeleteAllItems();

  TREE_ITEM_INFO* GetItemInfo(HTREEITEM h) const;
  // Copies the data words given and sets the text when given; false for an
  // item without record.
  bool SetItemInfo(HTREEITEM h, const char16_t* text, const DWORD* data, const DWORD* data2);
  // Keeps the record's expanded flag (toggle, collapse, expand) and expands
  // the item's children. 0 for an item without record.
  BOOL Expand(HTREEITEM h, UINT code);
  HTREEITEM FindChildByData(DWORD data, HTREEITEM parent) const;
  // Calls back for each child of parent, with the children of a child first
  // when recursive; the callback may delete the item it is given.
  BOOL EnumChildren(HTREEITEM parent, TREE_ITEM_CALLBACK callback, void* user, BOOL recursive);
  // The first record of the whole tree (children before their folder) whose
  // data equals `data`; selects it and, with expandParent, expands its parent.
  TREE_ITEM_INFO* SelectByData(DWORD data, bool expandParent = true);
  int GetItemDepth(HTREEITEM h) const { return m_model.GetDepth(h); }
  size_t RecordCount() const { return m_records.size(); }

  int m_nMaxFolderDepth = 5;

 private:
  void RemoveRecord(HTREEITEM h);
  TREE_ITEM_INFO* AddRecord(HTREEITEM h, BOOL folder, const QImage& image, BOOL owns, DWORD data, DWORD data2,
                            int textIndent, const QImage& image2);

  CTreeModel m_model;
  std::unordered_map<HTREEITEM, std::unique_ptr<TREE_ITEM_INFO>> m_records;
};
