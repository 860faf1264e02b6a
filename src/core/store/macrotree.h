// What the macro folder helpers need of a tree list, so that the core works
// without widgets. The skinned tree control implements it for the macro and
// recoil-macro editors; tests use a small in-memory tree.
#pragma once
#include <string>

#include "base/treeitem.h"
#include "base/types.h"

// The tree's own record of an item, as far as the helpers read it.
struct TREE_ITEM_DATA {
  int nKind;       // TREE_KIND_LEAF or TREE_KIND_FOLDER
  bool bHasImage;  // the item shows an image of its own
  DWORD dwData;    // first data word: a macro leaf's identifier
  DWORD dwData2;
};

// The identifier of the record a macro tree's leaf names: its first data
// word, whole; 0 for a folder or no item. Every door that goes from an item
// to a record (selection, recording, pickers, the delete check, the delete)
// asks this: a macro file copied in may carry an identifier wider than the
// 24 bits the program gives, and it never stands for another macro that
// shares its low bits.
DWORD LeafRecordId(const TREE_ITEM_DATA* data);

class IMacroTree;

// Walk callback: item, its record (null when it has none), its text and the
// caller's pointer. A non-zero result ends the walk.
using MACRO_TREE_CALLBACK = int (*)(HTREEITEM item, const TREE_ITEM_DATA* record, const std::u16string& text,
                                   void* user);

class IMacroTree {
 public:
  virtual ~IMacroTree() = default;
  // Parent of an item; null for a top-level item.
  virtual HTREEITEM GetParentItem(HTREEITEM item) = 0;
  virtual bool GetItemText(HTREEITEM item, std::u16string& text) = 0;
  // False for an item without record.
  virtual bool GetItemData(HTREEITEM item, TREE_ITEM_DATA& data) = 0;
  // Adds an item last under parent (TVI_ROOT for the top); the image is loaded
  // from the file when it exists. Folders deeper than the tree allows, a
  // parent that is not a folder, or a failed insertion give null.
  virtual HTREEITEM InsertItemFromFile(HTREEITEM parent, BOOL select, BOOL folder, const std::string& imagePath,
                                       const std::u16string& text, DWORD data, DWORD data2, int textIndent) = 0;
  virtual BOOL DeleteItem(HTREEITEM item) = 0;
  // Calls the callback for every child of parent, a child's own children
  // first when recursive. The callback may delete the item it is given.
  // Returns 1 when a callback ended the walk, 0 when it completed.
  virtual BOOL EnumChildren(HTREEITEM parent, MACRO_TREE_CALLBACK callback, void* user, BOOL recursive) = 0;
};
