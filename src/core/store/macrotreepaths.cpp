// The macro editors' tree helpers: an item's file or folder path, the removal
// of items with their records (also of those whose files are gone), and
// whether a folder item holds a picture.
#include "core/store/macrotreepaths.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/strutil.h"
#include "core/store/macrofile_internal.h"
#include "core/store/macrofolders.h"

using namespace macrofile_internal;

namespace {

// Longest path a tree item may turn into.
constexpr size_t kMaxItemPath = 259;
// Deepest item chain a tree item path is built from.
constexpr int kMaxItemChain = 20;

}  // namespace

// ---------------------------------------------------------------------------
// Tree helpers

DWORD LeafRecordId(const TREE_ITEM_DATA* data) {
  return data && data->nKind == TREE_KIND_LEAF ? data->dwData : 0;
}

namespace {

// The item's names from the top down joined under the base folder, each one
// path component (folders as they are, the leaf with ext). `checked` refuses
// (false) a name that is no held name (IsHeldFileName), an item chain deeper
// than kMaxItemChain and a whole longer than kMaxItemPath.
bool JoinItemPath(IMacroTree* tree, HTREEITEM item, const std::string& baseFolder, const char* ext, bool checked,
                  std::string& path) {
  if (!tree || !item || item == TVI_ROOT) return false;
  // A tree is no deeper than this; the bound only stops a walk up a broken one.
  constexpr int kMostLevels = 256;
  std::vector<HTREEITEM> chain;
  for (HTREEITEM it = item; it && it != TVI_ROOT; it = tree->GetParentItem(it)) {
    if (static_cast<int>(chain.size()) == (checked ? kMaxItemChain : kMostLevels)) return false;
    chain.push_back(it);
  }
  std::string out = baseFolder;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    std::u16string text;
    // The items hold the names the walks found (IsHeldFileName); names the
    // program makes were checked as safe ones before an item got them.
    if (!tree->GetItemText(*it, text) || (checked && !IsHeldFileName(text))) return false;
    TREE_ITEM_DATA data{};
    const bool folder = tree->GetItemData(*it, data) && data.nKind == TREE_KIND_FOLDER;
    out += "/" + ToUtf8(text);
    if (!folder) out += ext ? ext : "";
  }
  if (checked && U16Length(out) > kMaxItemPath) return false;
  path = out;
  return true;
}

}  // namespace

int TreeItemToPath(IMacroTree* tree, HTREEITEM item, const std::string& baseFolder, const char* ext,
                   std::string& path) {
  return JoinItemPath(tree, item, baseFolder, ext, true, path) ? 1 : 0;
}

std::string TreeItemPlace(IMacroTree* tree, HTREEITEM item, const std::string& baseFolder, const char* ext) {
  std::string place;
  JoinItemPath(tree, item, baseFolder, ext, false, place);
  return place;
}

int TreeItem_To_FilePath(IMacroTree* tree, HTREEITEM item, std::string& path) {
  return TreeItemToPath(tree, item, GetMacroFolder(), ".mcf", path);
}

namespace macrofile_internal {

const TreeKind kMacroTree{MACRO_KIND_MACRO, FindMacro, RemoveMacro, TreeItem_To_FilePath, GetMacroFolder, ".mcf",
                          "Flush_Dirty_Macro", "TreeItem_To_FilePath"};
const TreeKind kBulletTree{MACRO_KIND_BULLET, FindBullet, RemoveBullet, TreeItem_To_FilePath_MCB_MCB, GetBulletDir, ".mcb",
                           "Flush_Dirty_Macro_MCB", "TreeItem_To_FilePath_MCB_MCB"};

}  // namespace macrofile_internal

namespace {

int DeleteOne(const TreeKind& kind, HTREEITEM item, const TREE_ITEM_DATA* record, const std::u16string& text,
              void* treePtr) {
  auto* tree = static_cast<IMacroTree*>(treePtr);
  if (!item || !record || !tree) return 0;
  if (record->nKind == TREE_KIND_LEAF) kind.remove(LeafRecordId(record));
  Trace(StrFormat("DeleteItem: %s", ToUtf8(text).c_str()));
  tree->DeleteItem(item);
  return 0;
}

// What DropGoneItems walks with.
struct GoneWalk {
  const TreeKind* kind;
  IMacroTree* tree;
};

// Removes an item (a leaf with its record) whose file or folder is no longer
// there; one whose path cannot be built, or that is still there or cannot be
// looked at, stays.
int DropIfGone(HTREEITEM item, const TREE_ITEM_DATA* record, const std::u16string& text, void* user) {
  auto* w = static_cast<GoneWalk*>(user);
  std::string path;
  if (!record || !w->kind->path(w->tree, item, path)) return 0;
  struct stat st{};
  if (lstat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR)) return 0;
  return DeleteOne(*w->kind, item, record, text, w->tree);
}

int DeleteBelow(IMacroTree* tree, HTREEITEM item, BOOL includeItem, MACRO_TREE_CALLBACK remove) {
  if (!tree || !item) return 0;
  tree->EnumChildren(item, remove, tree, TRUE);
  if (includeItem) {
    TREE_ITEM_DATA data{};
    std::u16string text;
    tree->GetItemText(item, text);
    if (tree->GetItemData(item, data)) remove(item, &data, text, tree);
  }
  return 1;
}

}  // namespace

int DeleteItem(HTREEITEM item, const TREE_ITEM_DATA* record, const std::u16string& text, void* tree) {
  return DeleteOne(kMacroTree, item, record, text, tree);
}

int DeleteItem_MCB(HTREEITEM item, const TREE_ITEM_DATA* record, const std::u16string& text, void* tree) {
  return DeleteOne(kBulletTree, item, record, text, tree);
}

int DeleteTreeItems(IMacroTree* tree, HTREEITEM item, BOOL includeItem) {
  return DeleteBelow(tree, item, includeItem, DeleteItem);
}

int DeleteTreeItems_MCB(IMacroTree* tree, HTREEITEM item, BOOL includeItem) {
  return DeleteBelow(tree, item, includeItem, DeleteItem_MCB);
}

bool DropGoneItems(int nKind, IMacroTree* tree, HTREEITEM item) {
  if (!tree || !item) return false;
  GoneWalk walk{nKind == MACRO_KIND_BULLET ? &kBulletTree : &kMacroTree, tree};
  // Children first: a folder is looked at once what was inside it is.
  tree->EnumChildren(item, DropIfGone, &walk, TRUE);
  TREE_ITEM_DATA data{};
  std::u16string text;
  tree->GetItemText(item, text);
  if (!tree->GetItemData(item, data)) return false;
  DropIfGone(item, &data, text, &walk);
  return !tree->GetItemData(item, data);
}

int TreeItem_To_FilePath_MCB_MCB(IMacroTree* tree, HTREEITEM item, std::string& path) {
  return TreeItemToPath(tree, item, GetBulletDir(), ".mcb", path);
}

int HasReferenceImage_MCB(IMacroTree* tree, HTREEITEM item) { return HasReferenceImage(tree, item); }

int ReferenceImage_Callback(HTREEITEM item, const TREE_ITEM_DATA* record, const std::u16string& text, void* found) {
  const int hasImage = record && record->bHasImage ? 1 : 0;
  Trace(StrFormat("ReferenceImage_Callback: %s, pImageNr=%x", ToUtf8(text).c_str(), unsigned(hasImage)));
  if (!hasImage) return 0;
  if (found) *static_cast<int*>(found) = 1;
  return 1;
}

int HasReferenceImage(IMacroTree* tree, HTREEITEM item) {
  if (!tree || !item) return 0;
  int found = 0;
  tree->EnumChildren(item, ReferenceImage_Callback, &found, TRUE);
  TREE_ITEM_DATA data{};
  if (!found && tree->GetItemData(item, data) && data.bHasImage) found = 1;
  Trace(StrFormat("bReference: %d", found));
  return found;
}
