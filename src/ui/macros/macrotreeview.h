// A skinned tree control seen through the core's macro-tree interface, so
// that the macro-folder walks and tree helpers of src/core/store fill and
// read the trees of the pickers and editors. Holds no state of its own.
#pragma once
#include <functional>

#include "core/store/macrotree.h"

class CTreeCtrlEx;
struct TREE_ITEM_INFO;

// The identifier of the record a skinned tree's leaf names (LeafRecordId of
// the core, whole); 0 for a folder or no item.
DWORD LeafRecordId(const TREE_ITEM_INFO* info);

// How many levels of sub-folders the tree holds below a new folder item
// under `parent` (null or TVI_ROOT: the top); negative when the new folder
// item itself would be too deep.
int FolderLevelsBelow(CTreeCtrlEx& tree, HTREEITEM parent);

// A picker's tree filled again by `load` once the macro folders changed
// (macrofollow.h): the leaf selected before stays selected, by its record.
void RefillPickerTree(CTreeCtrlEx& tree, const std::function<void()>& load);

class CMacroTreeView : public IMacroTree {
 public:
  // The tree holds names of macros, recoil macros and folders from now on,
  // and shows them as every window shows a name (CTreeCtrlEx::m_bNames).
  explicit CMacroTreeView(CTreeCtrlEx* tree);

  HTREEITEM GetParentItem(HTREEITEM item) override;
  bool GetItemText(HTREEITEM item, std::u16string& text) override;
  bool GetItemData(HTREEITEM item, TREE_ITEM_DATA& data) override;
  HTREEITEM InsertItemFromFile(HTREEITEM parent, BOOL select, BOOL folder, const std::string& imagePath,
                               const std::u16string& text, DWORD data, DWORD data2, int textIndent) override;
  BOOL DeleteItem(HTREEITEM item) override;
  BOOL EnumChildren(HTREEITEM parent, MACRO_TREE_CALLBACK callback, void* user, BOOL recursive) override;

 private:
  CTreeCtrlEx* m_pTree;
};
