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

// The second data word of a folder item that lives in an editor's tree
// alone: made there, nothing written into it yet, so not on disk.
constexpr DWORD TREE_ONLY_FOLDER = 1;

// Brings a tree of the macro folder (nKind MACRO_KIND_MACRO: Mac, or
// MACRO_KIND_BULLET: BMac) to what the disk holds now, as every tree and
// picker does once the folders changed (macrofollow.h): empties it and fills
// it again through `load`. A folder the user renamed or moved is the same
// folder at its new place (MacroFolderPlaceNow): the folders open before stay
// open and the selection stays, a macro by its record, a folder by where it
// went; what is gone is gone. A tree that shows the folder as it is already
// (the program's own change, told after it made it) stays as it is. The items for which `treeOnly` (when given) is
// true live in the tree alone (a macro not saved yet, a folder nothing was
// written into) and are put back: each under its folder where that went, a
// macro under its nearest folder still there when its own is gone. Returns
// the item selected again; null when none was or it is gone.
HTREEITEM FollowMacroFolder(CTreeCtrlEx& tree, int nKind, const std::function<void()>& load,
                            const std::function<bool(HTREEITEM)>& treeOnly = {});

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
