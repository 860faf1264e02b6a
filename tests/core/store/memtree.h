// A tree list in memory with the rules of the skinned tree control: folders
// at most six deep, items only under folders, children walked before their
// folder, callbacks may delete the item they are given.
#pragma once
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "base/strutil.h"
#include "core/store/macrotree.h"

// In-memory IMacroTree whose handles are the addresses of Node objects; m_nodes owns every node
// until the tree itself is destroyed, so a deleted item's handle is never reused and Get simply
// reports it as gone.
class CMemTree : public IMacroTree {
 public:
  struct Node {
    HTREEITEM parent;  // null for a top-level item
    std::u16string text;
    TREE_ITEM_DATA data;
    std::string imagePath;
    std::vector<HTREEITEM> children;
    // Cleared by Kill instead of freeing the node, which is what keeps a deleted handle a harmless
    // lookup.
    bool alive = true;
  };

  HTREEITEM GetParentItem(HTREEITEM item) override {
    Node* n = Get(item);
    return n ? n->parent : nullptr;
  }
  bool GetItemText(HTREEITEM item, std::u16string& text) override {
    Node* n = Get(item);
    if (!n) return false;
    text = n->text;
    return true;
  }
  bool GetItemData(HTREEITEM item, TREE_ITEM_DATA& data) override {
    Node* n = Get(item);
    if (!n) return false;
    data = n->data;
    return true;
  }
  HTREEITEM InsertItemFromFile(HTREEITEM parent, BOOL, BOOL folder, const std::string& imagePath,
                               const std::u16string& text, DWORD data, DWORD data2, int) override {
    // A null parent is refused; TVI_ROOT means top level and is stored as a null parent.
    if (!parent) return nullptr;
    if (parent != TVI_ROOT) {
      Node* p = Get(parent);
      if (!p || p->data.nKind != TREE_KIND_FOLDER) return nullptr;
      // Depth counts ancestors, so a top-level folder is 0: a parent at depth 4 takes a folder at
      // depth 5, the sixth level, while a parent at depth 5 refuses it. Leaves are not limited by
      // depth.
      if (folder && Depth(parent) >= 5) return nullptr;
    }
    auto node = std::make_unique<Node>();
    node->parent = parent == TVI_ROOT ? nullptr : parent;
    node->text = text;
    // The image flag is set only for a non-empty path naming a file that exists.
    node->data = TREE_ITEM_DATA{folder ? TREE_KIND_FOLDER : TREE_KIND_LEAF, !imagePath.empty() && Exists(imagePath),
                                data, data2};
    node->imagePath = imagePath;
    auto h = reinterpret_cast<HTREEITEM>(node.get());
    (parent == TVI_ROOT ? m_top : Get(parent)->children).push_back(h);
    m_nodes.push_back(std::move(node));
    return h;
  }
  BOOL DeleteItem(HTREEITEM item) override {
    Node* n = Get(item);
    if (!n) return FALSE;
    // A live node always has a live parent, since Kill marks whole subtrees dead, so this lookup
    // finds the parent.
    auto& siblings = n->parent ? Get(n->parent)->children : m_top;
    // Only the subtree's top leaves its sibling list; its descendants stay linked under it but are
    // marked dead.
    std::erase(siblings, item);
    Kill(item);
    return TRUE;
  }
  BOOL EnumChildren(HTREEITEM parent, MACRO_TREE_CALLBACK cb, void* user, BOOL recursive) override {
    if (!parent || !cb) return FALSE;
    // The child list is copied so callbacks that delete items cannot disturb this loop; deleted
    // entries are then skipped through Get.
    std::vector<HTREEITEM> kids;
    if (parent == TVI_ROOT)
      kids = m_top;
    else if (Node* p = Get(parent))
      kids = p->children;
    for (HTREEITEM c : kids) {
      Node* n = Get(c);
      if (!n) continue;
      // Children are visited before their folder, and a true return from any callback stops the
      // whole walk and is passed up every level.
      if (recursive && !n->children.empty() && EnumChildren(c, cb, user, TRUE)) return TRUE;
      // A callback in the recursion may have deleted this folder, so it is looked up again before
      // its own callback runs.
      if (!Get(c)) continue;
      if (cb(c, &n->data, n->text, user)) return TRUE;
    }
    return FALSE;
  }

  // Test helpers.
  HTREEITEM AddFolder(HTREEITEM parent, const std::u16string& text) {
    // Passes a folder flag of 1 and an empty image path; the last argument is ignored by
    // InsertItemFromFile.
    return InsertItemFromFile(parent, 0, 1, "", text, 0, 0, 5);
  }
  HTREEITEM AddLeaf(HTREEITEM parent, const std::u16string& text, DWORD id) {
    return InsertItemFromFile(parent, 0, 0, "", text, id, 0, 5);
  }
  // Linear scan over every node ever inserted, live or dead; a dead match yields null.
  Node* Get(HTREEITEM h) {
    for (auto& n : m_nodes)
      if (reinterpret_cast<HTREEITEM>(n.get()) == h) return n->alive ? n.get() : nullptr;
    return nullptr;
  }
  // "name" lines, indented two blanks per level; folders end in '/'.
  std::string Dump() {
    std::string out;
    // For example, a top-level folder A holding leaf b gives "A/\n  b\n".
    DumpList(m_top, 0, out);
    return out;
  }
  size_t LiveCount() {
    size_t c = 0;
    for (auto& n : m_nodes) c += n->alive ? 1 : 0;
    return c;
  }
  HTREEITEM Find(const std::u16string& text) {
    // Returns the first live match in insertion order, or null.
    for (auto& n : m_nodes)
      if (n->alive && n->text == text) return reinterpret_cast<HTREEITEM>(n.get());
    return nullptr;
  }

 private:
  static bool Exists(const std::string& p) { return access(p.c_str(), F_OK) == 0; }
  int Depth(HTREEITEM h) {
    int d = 0;
    // Walks up through parents until a top-level node, stopping early if a link is dead.
    for (Node* n = Get(h); n && n->parent; n = Get(n->parent)) ++d;
    return d;
  }
  void Kill(HTREEITEM h) {
    Node* n = Get(h);
    if (!n) return;
    // Children are marked first; ones already dead return at once.
    for (HTREEITEM c : n->children) Kill(c);
    n->alive = false;
  }
  void DumpList(const std::vector<HTREEITEM>& list, int level, std::string& out) {
    for (HTREEITEM h : list) {
      Node* n = Get(h);
      if (!n) continue;
      out += std::string(level * 2, ' ') + ToUtf8(n->text) + (n->data.nKind == TREE_KIND_FOLDER ? "/" : "") + "\n";
      DumpList(n->children, level + 1, out);
    }
  }
  std::vector<HTREEITEM> m_top;
  std::vector<std::unique_ptr<Node>> m_nodes;
};
