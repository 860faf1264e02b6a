// The macro editors' tree helpers: the file or folder path of a tree item
// (Mac with .mcf, BMac with .mcb), the removal of items with their records,
// and whether a folder item holds a picture.
#pragma once
#include <string>

#include "core/store/macro.h"
#include "core/store/macrotree.h"

// The file or folder path of a tree item under the base folder: each item's
// text is one path component (folders as they are, leaves with ext). 0 when an
// item text is not a held name (IsHeldFileName), the item chain is deeper than 20 or the path
// would exceed 259 characters.
int TreeItem_To_FilePath(IMacroTree* tree, HTREEITEM item, std::string& path);
int TreeItemToPath(IMacroTree* tree, HTREEITEM item, const std::string& baseFolder, const char* ext,
                   std::string& path);
// Where the item stands in the tree, its names joined under the base folder
// as TreeItemToPath joins them, whether or not that can be its path (a
// macro whose path cannot be built is noted at it). Empty without an item.
std::string TreeItemPlace(IMacroTree* tree, HTREEITEM item, const std::string& baseFolder, const char* ext);

// Walk callbacks; `user` is the IMacroTree (or the found flag for
// ReferenceImage_Callback). All return 0 so a walk goes on, except
// ReferenceImage_Callback at an item with an image.
int DeleteItem(HTREEITEM item, const TREE_ITEM_DATA* record, const std::u16string& text, void* tree);
int ReferenceImage_Callback(HTREEITEM item, const TREE_ITEM_DATA* record, const std::u16string& text, void* found);

int DeleteTreeItems(IMacroTree* tree, HTREEITEM item, BOOL includeItem);

// After a delete of the file or folder of `item` (nKind MACRO_KIND_MACRO: Mac
// and the macro store; MACRO_KIND_BULLET: BMac and the recoil-macro store):
// removes `item` and the items below it whose file or folder is no longer
// there, a leaf's record leaving its store with it. What is still there (a
// delete that failed, or failed part of the way), or whose path cannot be
// built, keeps its item and record, so a failed delete changes nothing. True
// when `item` itself is gone. The caller holds the profile lock.
bool DropGoneItems(int nKind, IMacroTree* tree, HTREEITEM item);
int HasReferenceImage(IMacroTree* tree, HTREEITEM item);

// The same for the recoil-macro tree: paths under BMac with ".mcb", records
// of the recoil-macro store.
int TreeItem_To_FilePath_MCB_MCB(IMacroTree* tree, HTREEITEM item, std::string& path);
int DeleteItem_MCB(HTREEITEM item, const TREE_ITEM_DATA* record, const std::u16string& text, void* tree);
int DeleteTreeItems_MCB(IMacroTree* tree, HTREEITEM item, BOOL includeItem);
int HasReferenceImage_MCB(IMacroTree* tree, HTREEITEM item);
