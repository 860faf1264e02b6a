// A doubly linked list of element pointers. A list made with Init(size >= 5)
// owns its elements: it frees each one (after the pre-free callback) when its
// node goes. Owned elements must come from the C heap (CMyList::AllocElement,
// malloc or calloc), because the list releases them with free().
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/types.h"

struct MYLIST_NODE {
  void* pData;
  MYLIST_NODE* pNext;
  MYLIST_NODE* pPrev;
};

class CMyList {
 public:
  using PreFreeFn = void (*)(void* element);

  static constexpr DWORD MODE_OWNING = 16;
  static constexpr DWORD MODE_POINTING = 17;

  CMyList() = default;
  virtual ~CMyList();
  CMyList(const CMyList&) = delete;
  CMyList& operator=(const CMyList&) = delete;

  // Zero-filled element from the heap the list frees with; null on failure.
  static void* AllocElement(size_t size);

  void Init(size_t elementSize, PreFreeFn callback);
  bool IsOwning() const { return m_nMode == MODE_OWNING; }

  MYLIST_NODE* GetHead() const { return m_pHead; }
  MYLIST_NODE* GetTail() const { return m_pTail; }
  DWORD GetCount() const { return m_nCount; }
  // Counts every change of the nodes or the elements they hold (never of what
  // an element holds), so an index kept beside the list knows when it is old.
  DWORD GetChanges() const { return m_nChanges; }

  BOOL AddTail(void* element);
  // New node after the node at index; AddTail when that node is the last.
  BOOL InsertAt(DWORD index, void* element);
  void* GetAt(DWORD index, BOOL* found = nullptr) const;
  // Replaces the element at index; the old one is freed when owned.
  BOOL SetAt(DWORD index, void* element);

  void RemoveNode(MYLIST_NODE* node);
  BOOL RemoveAt(DWORD index);
  void RemoveHead() { RemoveNode(m_pHead); }
  void RemoveTail() { RemoveNode(m_pTail); }
  // Removes every node that holds this pointer.
  void RemoveElement(void* element);
  void RemoveAll();

 protected:
  void FreeElement(MYLIST_NODE* node);
  MYLIST_NODE* NodeAt(DWORD index) const;

 private:
  DWORD m_nMode = MODE_POINTING;
  DWORD m_nCount = 0;
  DWORD m_nChanges = 0;
  PreFreeFn m_pfnPreFree = nullptr;
  MYLIST_NODE* m_pHead = nullptr;
  MYLIST_NODE* m_pTail = nullptr;
};
