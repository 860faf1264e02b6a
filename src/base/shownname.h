// How a window shows a name (of a macro, a recoil macro, a folder, a
// profile): as its VisibleName, so that the tree, the pickers, the key
// captions and the messages show one name alike and no name shows turned.
#pragma once
#include <string>
#include <string_view>

#include "base/strutil.h"

inline std::u16string ShownName(std::u16string_view name) { return FromUtf8(VisibleName(ToUtf8(name))); }
