/*
 * Checks CMyList, a doubly linked list of MYLIST_NODE records whose data pointers it may own. The
 * element size passed to Init decides ownership: 4 gives a list that never frees, and 5 gives an
 * owning one. The callback runs once for each element an owning list lets go of, whether through
 * removal, RemoveAll, SetAt or destruction. Elements come from CMyList::AllocElement so the list
 * can free them. ExpectConsistent walks the links after changes to check that head, tail, back
 * links and count agree.
 */
#include "core/app/mylist.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

std::vector<int> g_freed;
// Records the int each freed element held, so tests can check which elements were released and in
// what order.
void RecordFree(void* p) { g_freed.push_back(*static_cast<int*>(p)); }

int* NewInt(int v) {
  // Eight bytes hold the int. The element comes from the list's own allocator so an owning list
  // can release it.
  auto* p = static_cast<int*>(CMyList::AllocElement(8));
  *p = v;
  return p;
}

std::vector<int> Values(const CMyList& l) {
  std::vector<int> out;
  for (MYLIST_NODE* n = l.GetHead(); n; n = n->pNext) out.push_back(*static_cast<int*>(n->pData));
  return out;
}

// Walks both directions and checks the links against the count.
void ExpectConsistent(const CMyList& l) {
  DWORD forward = 0;
  const MYLIST_NODE* prev = nullptr;
  for (MYLIST_NODE* n = l.GetHead(); n; n = n->pNext) {
    EXPECT_EQ(n->pPrev, prev);
    prev = n;
    ++forward;
  }
  EXPECT_EQ(prev, l.GetTail());
  EXPECT_EQ(forward, l.GetCount());
  // An empty list must have both ends null, and a non-empty list neither.
  EXPECT_EQ(l.GetHead() == nullptr, l.GetCount() == 0);
  EXPECT_EQ(l.GetTail() == nullptr, l.GetCount() == 0);
}

class MyListTest : public ::testing::Test {
 protected:
  void SetUp() override { g_freed.clear(); }
};

}  // namespace

TEST_F(MyListTest, EmptyListOperations) {
  CMyList l;
  // found is preset to 7 to show that GetAt writes 0 on a miss.
  BOOL found = 7;
  EXPECT_EQ(l.GetAt(0, &found), nullptr);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(l.RemoveAt(0), 0);
  EXPECT_EQ(l.InsertAt(0, nullptr), 0);
  l.RemoveNode(nullptr);
  l.RemoveHead();
  ExpectConsistent(l);
}

TEST_F(MyListTest, ElementSizeChoosesOwnership) {
  CMyList a, b;
  a.Init(4, nullptr);
  b.Init(5, nullptr);
  EXPECT_FALSE(a.IsOwning());
  EXPECT_TRUE(b.IsOwning());
  int on_stack = 1;  // a pointing list never frees
  a.AddTail(&on_stack);
  a.RemoveAll();
  b.AddTail(NewInt(2));  // freed by the destructor (leak check)
}

TEST_F(MyListTest, CallbackOncePerElementOnEveryRemoval) {
  {
    CMyList l;
    l.Init(1480, RecordFree);
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(l.AddTail(NewInt(i)));
    l.RemoveNode(l.GetHead()->pNext);  // 1
    // Indexes are zero-based and shift after each removal. After 1 is removed, position 3 holds 4;
    // after that, four nodes remain and position 4 does not exist.
    EXPECT_TRUE(l.RemoveAt(3));        // 4
    EXPECT_FALSE(l.RemoveAt(4));
    l.RemoveTail();                     // 5
    EXPECT_EQ(Values(l), (std::vector<int>{0, 2, 3}));
    ExpectConsistent(l);
    EXPECT_EQ(g_freed, (std::vector<int>{1, 4, 5}));
    l.RemoveAll();
    // RemoveAll frees the elements from head to tail.
    EXPECT_EQ(g_freed, (std::vector<int>{1, 4, 5, 0, 2, 3}));
    ExpectConsistent(l);
    l.AddTail(NewInt(9));
  }
  EXPECT_EQ(g_freed.back(), 9);  // destruction
  EXPECT_EQ(g_freed.size(), 7u);
}

TEST_F(MyListTest, RemovingTheOnlyNodeEmptiesTheList) {
  CMyList l;
  l.Init(8, nullptr);
  l.AddTail(NewInt(1));
  EXPECT_TRUE(l.RemoveAt(0));
  EXPECT_EQ(l.GetHead(), nullptr);
  EXPECT_EQ(l.GetTail(), nullptr);
  EXPECT_EQ(l.GetCount(), 0u);
}

TEST_F(MyListTest, InsertGetAndSet) {
  CMyList l;
  l.Init(8, RecordFree);
  l.AddTail(NewInt(0));
  l.AddTail(NewInt(2));
  // InsertAt places the new element after the node at the given index. Index 0 lands between 0 and
  // 2, and index 2, the tail, appends.
  EXPECT_TRUE(l.InsertAt(0, NewInt(1)));  // after node 0
  EXPECT_TRUE(l.InsertAt(2, NewInt(3)));  // after the last: appended
  int* five = NewInt(5);
  // Index 4 is past the end, so insertion fails and the element stays with the caller to free.
  EXPECT_FALSE(l.InsertAt(4, five));
  std::free(five);
  EXPECT_EQ(Values(l), (std::vector<int>{0, 1, 2, 3}));
  ExpectConsistent(l);
  BOOL found = 0;
  EXPECT_EQ(*static_cast<int*>(l.GetAt(2, &found)), 2);
  EXPECT_EQ(found, 1);
  // SetAt hands the old element to the callback and keeps the new one.
  EXPECT_TRUE(l.SetAt(1, NewInt(7)));
  EXPECT_EQ(g_freed, (std::vector<int>{1}));
  EXPECT_EQ(Values(l), (std::vector<int>{0, 7, 2, 3}));
}

TEST_F(MyListTest, RemoveElementReleasesASharedPointerOnce) {
  CMyList l;
  l.Init(8, RecordFree);
  int* shared = NewInt(4);
  l.AddTail(NewInt(0));
  l.AddTail(shared);
  l.AddTail(NewInt(1));
  l.AddTail(shared);
  // Both copies of the shared pointer are unlinked, but the callback runs only once for them.
  l.RemoveElement(shared);
  EXPECT_EQ(Values(l), (std::vector<int>{0, 1}));
  EXPECT_EQ(g_freed, (std::vector<int>{4}));
  ExpectConsistent(l);
}
