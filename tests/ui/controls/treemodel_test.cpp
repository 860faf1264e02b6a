// Item records and rules of the skinned lists, without a window.
#include "ui/controls/treemodel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class TreeItems : public ::testing::Test {
 protected:
  // Folder and Leaf differ only in the third argument (TRUE makes a folder); both pass an empty
  // picture, no selection and zero indent.
  HTREEITEM Folder(HTREEITEM parent, const char16_t* text, DWORD data = 0) {
    return list.InsertItem(parent, FALSE, TRUE, QImage(), FALSE, text, data, 0, 0);
  }
  HTREEITEM Leaf(HTREEITEM parent, const char16_t* text, DWORD data = 0) {
    return list.InsertItem(parent, FALSE, FALSE, QImage(), FALSE, text, data, 0, 0);
  }
  CTreeItemList list;
};

TEST_F(TreeItems, FolderDepthRule) {
  // Folders nest six deep (depths 0 to 5).
  HTREEITEM f = Folder(TVI_ROOT, u"d0");
  ASSERT_TRUE(f);
  for (int depth = 1; depth <= 5; ++depth) {
    f = Folder(f, u"d");
    ASSERT_TRUE(f) << depth;
    EXPECT_EQ(depth, list.GetItemDepth(f));
  }
  // Under a folder of depth 5 a folder is refused, a leaf accepted.
  EXPECT_EQ(nullptr, Folder(f, u"too deep"));
  HTREEITEM leaf = Leaf(f, u"leaf");
  ASSERT_TRUE(leaf);
  EXPECT_EQ(6, list.GetItemDepth(leaf));
  EXPECT_EQ(0, list.GetItemDepth(TVI_ROOT));
}

TEST_F(TreeItems, InsertOnlyUnderRootOrFolder) {
  HTREEITEM leaf = Leaf(TVI_ROOT, u"leaf");
  ASSERT_TRUE(leaf);
  EXPECT_EQ(nullptr, Leaf(leaf, u"under a leaf"));
  EXPECT_EQ(nullptr, Folder(leaf, u"under a leaf"));
  EXPECT_EQ(nullptr, Leaf(nullptr, u"no parent"));
  // 0x7777 is a handle the list never issued, so it is refused like a leaf parent; only the first
  // leaf is stored, in both the model and the records.
  EXPECT_EQ(nullptr, Leaf(reinterpret_cast<HTREEITEM>(0x7777), u"unknown parent"));
  EXPECT_EQ(1u, list.Model().GetCount());
  EXPECT_EQ(1u, list.RecordCount());
}

TEST_F(TreeItems, InsertWithSelectMarksParentExpanded) {
  HTREEITEM f = Folder(TVI_ROOT, u"folder");
  // The second argument TRUE selects the new item; the last three are dwData 5, dwData2 6 and a
  // text indent of 5. Selecting a child also marks its folder expanded.
  HTREEITEM c = list.InsertItem(f, TRUE, FALSE, QImage(), FALSE, u"child", 5, 6, 5);
  ASSERT_TRUE(c);
  EXPECT_EQ(c, list.Model().GetSelectedItem());
  EXPECT_EQ(1, list.GetItemInfo(f)->bExpanded);
  const TREE_ITEM_INFO* r = list.GetItemInfo(c);
  ASSERT_TRUE(r);
  EXPECT_EQ(TREE_KIND_LEAF, r->nKind);
  EXPECT_EQ(5u, r->dwData);
  EXPECT_EQ(6u, r->dwData2);
  EXPECT_EQ(5, r->nTextIndent);
  EXPECT_EQ(0, r->bExpanded);
}

TEST_F(TreeItems, DeletingAFolderRemovesDescendantRecords) {
  HTREEITEM f = Folder(TVI_ROOT, u"f");
  HTREEITEM sub = Folder(f, u"sub");
  HTREEITEM a = Leaf(sub, u"a");
  HTREEITEM b = Leaf(f, u"b");
  HTREEITEM other = Leaf(TVI_ROOT, u"other");
  // Five records: f, sub, a, b and other. Deleting f removes f and the three below it, leaving
  // only other.
  ASSERT_EQ(5u, list.RecordCount());
  EXPECT_TRUE(list.DeleteItem(f));
  EXPECT_EQ(1u, list.RecordCount());
  EXPECT_EQ(nullptr, list.GetItemInfo(sub));
  EXPECT_EQ(nullptr, list.GetItemInfo(a));
  EXPECT_EQ(nullptr, list.GetItemInfo(b));
  EXPECT_NE(nullptr, list.GetItemInfo(other));
  EXPECT_FALSE(list.Model().Exists(a));
  // Stale handles are simply not found.
  EXPECT_FALSE(list.DeleteItem(a));
  EXPECT_EQ(nullptr, list.GetItemInfo(f));
}

TEST_F(TreeItems, DeletedSelectionMovesToANeighbour) {
  HTREEITEM a = Leaf(TVI_ROOT, u"a");
  HTREEITEM b = Leaf(TVI_ROOT, u"b");
  HTREEITEM c = Leaf(TVI_ROOT, u"c");
  list.Model().SelectItem(b);
  // The selection moves to the next sibling if there is one, else to the one before: deleting b
  // selects c, deleting c selects a, and deleting a leaves nothing selected.
  list.DeleteItem(b);
  EXPECT_EQ(c, list.Model().GetSelectedItem());
  list.DeleteItem(c);
  EXPECT_EQ(a, list.Model().GetSelectedItem());
  list.DeleteItem(a);
  EXPECT_EQ(nullptr, list.Model().GetSelectedItem());
}

TEST_F(TreeItems, InsertItemAtBeforeAndAfter) {
  HTREEITEM a = Leaf(TVI_ROOT, u"a");
  HTREEITEM c = Leaf(TVI_ROOT, u"c");
  // The second argument selects and the third places the item before the anchor (TRUE) or after it
  // (FALSE): b goes before c, first goes before a and is selected, d goes after c.
  HTREEITEM b = list.InsertItemAt(c, FALSE, TRUE, FALSE, QImage(), FALSE, u"b", 0, 0, 0);
  HTREEITEM first = list.InsertItemAt(a, TRUE, TRUE, FALSE, QImage(), FALSE, u"first", 0, 0, 0);
  HTREEITEM d = list.InsertItemAt(c, FALSE, FALSE, FALSE, QImage(), FALSE, u"d", 0, 0, 0);
  std::vector<std::u16string> order;
  for (HTREEITEM h = list.Model().GetRootItem(); h; h = list.Model().GetNextSiblingItem(h))
    order.push_back(list.Model().GetItemText(h));
  EXPECT_EQ((std::vector<std::u16string>{u"first", u"a", u"b", u"c", u"d"}), order);
  EXPECT_EQ(first, list.Model().GetSelectedItem());
  EXPECT_TRUE(b && d);
  // nullptr, TVI_ROOT and TVI_LAST are not items, so none can serve as the anchor.
  EXPECT_EQ(nullptr, list.InsertItemAt(nullptr, FALSE, FALSE, FALSE, QImage(), FALSE, u"x", 0, 0, 0));
  EXPECT_EQ(nullptr, list.InsertItemAt(TVI_ROOT, FALSE, FALSE, FALSE, QImage(), FALSE, u"x", 0, 0, 0));
  EXPECT_EQ(nullptr, list.InsertItemAt(TVI_LAST, FALSE, FALSE, FALSE, QImage(), FALSE, u"x", 0, 0, 0));
}

TEST_F(TreeItems, EnumChildrenVisitsChildrenBeforeFoldersAndSurvivesDeletes) {
  HTREEITEM f = Folder(TVI_ROOT, u"f");
  Leaf(f, u"f1");
  Leaf(f, u"f2");
  Leaf(TVI_ROOT, u"x");
  Leaf(TVI_ROOT, u"y");
  struct Seen {
    std::vector<std::u16string> names;
    CTreeItemList* list;
  } seen{{}, &list};
  // The callback deletes every item it is given.
  list.EnumChildren(
      TVI_ROOT,
      [](HTREEITEM h, TREE_ITEM_INFO* info, const std::u16string& text, void* user) -> int {
        auto* s = static_cast<Seen*>(user);
        EXPECT_NE(nullptr, info);
        s->names.push_back(text);
        s->list->DeleteItem(h);
        return 0;
      },
      &seen, TRUE);
  EXPECT_EQ((std::vector<std::u16string>{u"f1", u"f2", u"f", u"x", u"y"}), seen.names);
  EXPECT_EQ(0u, list.Model().GetCount());
  EXPECT_EQ(0u, list.RecordCount());
}

TEST_F(TreeItems, EnumChildrenStopsOnNonZeroAndRejectsNulls) {
  Leaf(TVI_ROOT, u"a");
  Leaf(TVI_ROOT, u"b");
  int calls = 0;
  auto stopAtFirst = [](HTREEITEM, TREE_ITEM_INFO*, const std::u16string&, void* user) -> int {
    ++*static_cast<int*>(user);
    return 1;
  };
  // A non-zero return from the callback stops the walk, and EnumChildren returns TRUE; calls stays
  // 1, so b is never visited.
  EXPECT_EQ(TRUE, list.EnumChildren(TVI_ROOT, stopAtFirst, &calls, FALSE));
  EXPECT_EQ(1, calls);
  // A null parent or a null callback returns FALSE without calling anything, so calls stays 1.
  EXPECT_EQ(FALSE, list.EnumChildren(nullptr, stopAtFirst, &calls, FALSE));
  EXPECT_EQ(FALSE, list.EnumChildren(TVI_ROOT, nullptr, &calls, FALSE));
  EXPECT_EQ(1, calls);
}

TEST_F(TreeItems, SelectByDataFindsChildBeforeFolderAndExpandsParent) {
  HTREEITEM f = Folder(TVI_ROOT, u"f", 7);
  HTREEITEM c = Leaf(f, u"c", 7);
  // f and c both carry data 7; the child c is found rather than f, and f is marked expanded so
  // that c shows.
  TREE_ITEM_INFO* r = list.SelectByData(7);
  ASSERT_TRUE(r);
  EXPECT_EQ(c, r->hItem);
  EXPECT_EQ(c, list.Model().GetSelectedItem());
  EXPECT_EQ(1, list.GetItemInfo(f)->bExpanded);
  EXPECT_EQ(nullptr, list.SelectByData(99));

  // Without expanding (the picture lists).
  list.Expand(f, TVE_COLLAPSE);
  // The second argument false selects without expanding, so f stays collapsed.
  list.SelectByData(7, false);
  EXPECT_EQ(0, list.GetItemInfo(f)->bExpanded);
}

TEST_F(TreeItems, FindChildByDataLooksAtDirectChildrenOnly) {
  HTREEITEM f = Folder(TVI_ROOT, u"f", 1);
  HTREEITEM c = Leaf(f, u"c", 2);
  Leaf(TVI_ROOT, u"t", 3);
  // Only direct children are searched: data 2 lies under f, so a search from TVI_ROOT finds
  // nothing.
  EXPECT_EQ(c, list.FindChildByData(2, f));
  EXPECT_EQ(nullptr, list.FindChildByData(2, TVI_ROOT));
  EXPECT_EQ(f, list.FindChildByData(1, TVI_ROOT));
  EXPECT_EQ(nullptr, list.FindChildByData(1, c));  // a leaf has no children
}

TEST_F(TreeItems, ExpandKeepsTheRecordFlagEvenWithoutChildren) {
  HTREEITEM f = Folder(TVI_ROOT, u"empty folder");
  // An empty folder gives the tree nothing to expand, so Expand returns FALSE, yet the record's
  // flag still toggles from 0 to 1 and back on the next toggle.
  EXPECT_EQ(FALSE, list.Expand(f, TVE_TOGGLE));  // nothing for the tree to expand
  EXPECT_EQ(1, list.GetItemInfo(f)->bExpanded);
  list.Expand(f, TVE_TOGGLE);
  EXPECT_EQ(0, list.GetItemInfo(f)->bExpanded);
  list.Expand(f, TVE_EXPAND);
  EXPECT_EQ(1, list.GetItemInfo(f)->bExpanded);
  list.Expand(f, TVE_COLLAPSE);
  EXPECT_EQ(0, list.GetItemInfo(f)->bExpanded);
  EXPECT_EQ(FALSE, list.Expand(reinterpret_cast<HTREEITEM>(0x5555), TVE_EXPAND));
}

TEST_F(TreeItems, CollapsingHidesChildrenAndTakesTheSelection) {
  HTREEITEM f = Folder(TVI_ROOT, u"f");
  HTREEITEM c = list.InsertItem(f, TRUE, FALSE, QImage(), FALSE, u"c", 0, 0, 0);
  HTREEITEM t = Leaf(TVI_ROOT, u"t");
  EXPECT_EQ((std::vector<HTREEITEM>{f, c, t}), list.Model().VisibleItems());
  // Collapsing f hides its selected child c, and the selection moves up to f.
  list.Expand(f, TVE_COLLAPSE);
  EXPECT_EQ((std::vector<HTREEITEM>{f, t}), list.Model().VisibleItems());
  EXPECT_EQ(f, list.Model().GetSelectedItem());
}

TEST_F(TreeItems, SetItemInfoChangesOnlyWhatIsGiven) {
  HTREEITEM a = Leaf(TVI_ROOT, u"a", 1);
  DWORD d2 = 9;
  // A null pointer leaves that field alone: only dwData2 changes to 9, while dwData stays 1 and
  // the text stays a. A null item handle fails.
  EXPECT_TRUE(list.SetItemInfo(a, nullptr, nullptr, &d2));
  EXPECT_EQ(1u, list.GetItemInfo(a)->dwData);
  EXPECT_EQ(9u, list.GetItemInfo(a)->dwData2);
  EXPECT_EQ(u"a", list.Model().GetItemText(a));
  EXPECT_TRUE(list.SetItemInfo(a, u"renamed", nullptr, nullptr));
  EXPECT_EQ(u"renamed", list.Model().GetItemText(a));
  EXPECT_FALSE(list.SetItemInfo(nullptr, u"x", nullptr, nullptr));
}

}  // namespace
