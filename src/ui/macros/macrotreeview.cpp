#include "ui/macros/macrotreeview.h"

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

void RefillPickerTree(CTreeCtrlEx& tree, const std::function<void()>& load) {
  const HTREEITEM sel = tree.GetSelectedItem();
  const DWORD id = sel ? LeafRecordId(tree.GetItemInfo(sel)) : 0;
  tree.DeleteAllItems();
  load();
  if (id) tree.SelectByData(id);
  tree.update();
}
