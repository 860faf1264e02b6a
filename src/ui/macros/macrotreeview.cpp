#include "ui/macros/macrotreeview.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/strutil.h"
#include "core/store/macrofile.h"
#include "core/store/macrohomes.h"
#include "core/store/macrowatch.h"
#include "ui/controls/treectrlex.h"

namespace {

TREE_ITEM_DATA DataOf(const TREE_ITEM_INFO& info) {
  return TREE_ITEM_DATA{info.nKind, !info.image.isNull(), info.dwData, info.dwData2};
}

struct Walk {
  MACRO_TREE_CALLBACK callback;
  void* user;
};

int Trampoline(HTREEITEM item, TREE_ITEM_INFO* info, const std::u16string& text, void* user) {
  auto* w = static_cast<Walk*>(user);
  if (!info) return w->callback(item, nullptr, text, w->user);
  const TREE_ITEM_DATA data = DataOf(*info);
  return w->callback(item, &data, text, w->user);
}

// An item with its place: the names from the top down to it, '/' between.
struct PlacedItem {
  HTREEITEM item;
  std::string place;
};

// Every item of the tree, parents before children.
std::vector<PlacedItem> ItemsByPlace(const CTreeCtrlEx& tree) {
  std::vector<PlacedItem> items;
  std::map<HTREEITEM, std::string> placeOf;
  for (HTREEITEM h = tree.GetRootItem(); h; h = tree.GetNextSiblingItem(h)) items.push_back({h, {}});
  for (size_t at = 0; at < items.size(); ++at) {
    const HTREEITEM h = items[at].item;
    const HTREEITEM up = tree.GetParentItem(h);
    items[at].place = (up && up != TVI_ROOT ? placeOf[up] + "/" : std::string()) + ToUtf8(tree.GetItemText(h));
    placeOf[h] = items[at].place;
    for (HTREEITEM c = tree.GetChildItem(h); c; c = tree.GetNextSiblingItem(c)) items.push_back({c, {}});
  }
  // Items without a record are none of the tree's.
  std::erase_if(items, [&](const PlacedItem& p) { return !tree.GetItemInfo(p.item); });
  return items;
}

// Whether the tree shows the folder as it is, but for the items of the tree
// alone: every folder and macro file the watch last read and no other, each
// leaf named after its record's file, where that is. The order may be the
// one the program's own commands left.
bool ShowsFolderAsItIs(const CTreeCtrlEx& tree, int nKind, const std::function<bool(HTREEITEM)>& treeOnly) {
  const std::string root = (nKind == MACRO_KIND_BULLET ? GetBulletDir() : GetMacroFolder()) + "/";
  const char* ext = nKind == MACRO_KIND_BULLET ? ".mcb" : ".mcf";
  std::set<std::string> folders, files;
  for (const PlacedItem& p : ItemsByPlace(tree)) {
    const TREE_ITEM_INFO* info = tree.GetItemInfo(p.item);
    if (treeOnly && treeOnly(p.item)) continue;
    if (info->nKind == TREE_KIND_FOLDER) {
      folders.insert(p.place);
      continue;
    }
    const std::string file = p.place + ext;
    if (MacroHomeOf(nKind, LeafRecordId(info)) != root + file) return false;
    files.insert(file);
  }
  return MacroFoldersAre(nKind, folders, files);
}

}  // namespace

DWORD LeafRecordId(const TREE_ITEM_INFO* info) {
  if (!info) return 0;
  const TREE_ITEM_DATA data = DataOf(*info);
  return LeafRecordId(&data);
}

CMacroTreeView::CMacroTreeView(CTreeCtrlEx* tree) : m_pTree(tree) {
  if (m_pTree) m_pTree->m_bNames = true;
}

HTREEITEM CMacroTreeView::GetParentItem(HTREEITEM item) { return m_pTree ? m_pTree->GetParentItem(item) : nullptr; }

bool CMacroTreeView::GetItemText(HTREEITEM item, std::u16string& text) {
  if (!m_pTree || !m_pTree->Items().Model().Exists(item)) return false;
  text = m_pTree->GetItemText(item);
  return true;
}

bool CMacroTreeView::GetItemData(HTREEITEM item, TREE_ITEM_DATA& data) {
  const TREE_ITEM_INFO* info = m_pTree ? m_pTree->GetItemInfo(item) : nullptr;
  if (!info) return false;
  data = DataOf(*info);
  return true;
}

HTREEITEM CMacroTreeView::InsertItemFromFile(HTREEITEM parent, BOOL select, BOOL folder, const std::string& imagePath,
                                             const std::u16string& text, DWORD data, DWORD data2, int textIndent) {
  if (!m_pTree) return nullptr;
  return m_pTree->InsertItemFromFile(parent, select, folder, imagePath.empty() ? nullptr : imagePath.c_str(), text,
                                     data, data2, textIndent);
}

BOOL CMacroTreeView::DeleteItem(HTREEITEM item) { return m_pTree ? m_pTree->DeleteItem(item) : FALSE; }

BOOL CMacroTreeView::EnumChildren(HTREEITEM parent, MACRO_TREE_CALLBACK callback, void* user, BOOL recursive) {
  if (!m_pTree || !callback) return FALSE;
  Walk w{callback, user};
  return m_pTree->EnumChildren(parent, Trampoline, &w, recursive);
}

int FolderLevelsBelow(CTreeCtrlEx& tree, HTREEITEM parent) {
  const int depth = parent && parent != TVI_ROOT ? tree.GetItemDepth(parent) + 1 : 0;
  return tree.Items().m_nMaxFolderDepth - depth;
}

HTREEITEM FollowMacroFolder(CTreeCtrlEx& tree, int nKind, const std::function<void()>& load,
                            const std::function<bool(HTREEITEM)>& treeOnly) {
  // The tree as it was, parents before children.
  struct Was {
    int parent;  // index of its folder, -1 at the top
    std::u16string text;
    DWORD id;  // a leaf's record
    bool folder, open, kept, selected;
    std::string placeNow;  // a folder's place now; empty when it is gone
  };
  const HTREEITEM sel = tree.GetSelectedItem();
  if (ShowsFolderAsItIs(tree, nKind, treeOnly)) return sel;
  std::vector<Was> was;
  const std::vector<PlacedItem> before = ItemsByPlace(tree);
  std::map<HTREEITEM, int> index;
  for (const PlacedItem& p : before) {
    const TREE_ITEM_INFO* info = tree.GetItemInfo(p.item);
    const auto up = index.find(tree.GetParentItem(p.item));
    const bool folder = info->nKind == TREE_KIND_FOLDER;
    index[p.item] = static_cast<int>(was.size());
    was.push_back({up == index.end() ? -1 : up->second, tree.GetItemText(p.item), LeafRecordId(info), folder,
                   folder && info->bExpanded != 0, treeOnly && treeOnly(p.item), p.item == sel, {}});
    // Where a folder is now: one on disk where the watch saw it go, one of
    // the tree alone where its folder went.
    Was& w = was.back();
    if (!folder) continue;
    if (!w.kept) {
      w.placeNow = MacroFolderPlaceNow(nKind, p.place);
    } else if (w.parent < 0 || !was[w.parent].placeNow.empty()) {
      w.placeNow = (w.parent < 0 ? std::string() : was[w.parent].placeNow + "/") + ToUtf8(w.text);
    }
  }

  tree.DeleteAllItems();
  load();

  std::map<std::string, HTREEITEM> folders;
  for (const PlacedItem& p : ItemsByPlace(tree))
    if (tree.GetItemInfo(p.item)->nKind == TREE_KIND_FOLDER) folders.emplace(p.place, p.item);
  const auto folderNow = [&](int i) -> HTREEITEM {
    if (i < 0) return TVI_ROOT;
    const auto f = was[i].placeNow.empty() ? folders.end() : folders.find(was[i].placeNow);
    return f == folders.end() ? nullptr : f->second;
  };
  // What lives in the tree alone comes back, a folder before what is in it.
  std::map<int, HTREEITEM> again;
  for (size_t i = 0; i < was.size(); ++i) {
    const Was& w = was[i];
    if (!w.kept) continue;
    if (w.folder) {
      if (w.placeNow.empty() || folders.count(w.placeNow)) continue;  // gone, or on disk now
      const HTREEITEM parent = folderNow(w.parent);
      if (!parent) continue;
      const HTREEITEM h = tree.InsertItem(parent, FALSE, TRUE, nullptr, FALSE, w.text, 0, TREE_ONLY_FOLDER, 5);
      if (h) folders.emplace(w.placeNow, h);
      continue;
    }
    HTREEITEM parent = nullptr;
    for (int up = w.parent; !parent; up = was[up].parent) {
      parent = folderNow(up);
      if (up < 0) break;
    }
    if (const HTREEITEM h = tree.InsertItem(parent, FALSE, FALSE, nullptr, FALSE, w.text, w.id, 0, 5)) again[int(i)] = h;
  }
  HTREEITEM selected = nullptr;
  for (size_t i = 0; i < was.size(); ++i) {
    const Was& w = was[i];
    if (w.folder && w.open)
      if (const HTREEITEM h = folderNow(int(i))) tree.Expand(h, TVE_EXPAND);
    if (!w.selected) continue;
    if (w.folder) {
      selected = folderNow(int(i));
    } else if (again.count(int(i))) {
      selected = again[int(i)];
    } else if (w.id) {
      const TREE_ITEM_INFO* info = tree.SelectByData(w.id);
      selected = info ? info->hItem : nullptr;
    }
  }
  if (selected) tree.SelectItem(selected);
  tree.update();
  return selected;
}
