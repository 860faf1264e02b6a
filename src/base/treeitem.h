// Handles of tree-list items, shared by the tree controls and the core code
// that walks macro trees through an interface.
#pragma once
#include <cstdint>

struct _TREEITEM;
using HTREEITEM = _TREEITEM*;

inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x10000));
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFF));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFE));

// Kinds of items.
constexpr int TREE_KIND_LEAF = 1;
constexpr int TREE_KIND_FOLDER = 2;
