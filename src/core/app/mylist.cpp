/*
 * Keeps element pointers in a doubly linked list, and Init chooses whether the list owns them.
 * Every removal goes through RemoveNode, which frees an owned element through FreeElement. Each
 * change of a node or of the pointer it holds bumps m_nChanges.
 */
#include "core/app/mylist.h"

#include <cstdlib>
#include <new>

CMyList::~CMyList() { RemoveAll(); }

// A zero size still asks for one byte, so it avoids the null that calloc may return for 0.
void* CMyList::AllocElement(size_t size) { return std::calloc(1, size ? size : 1); }

void CMyList::Init(size_t elementSize, PreFreeFn callback) {
  m_pfnPreFree = callback;
  // Init(4, cb) makes a pointing list: its elements are never freed and cb is never called.
  m_nMode = elementSize >= 5 ? MODE_OWNING : MODE_POINTING;
}

BOOL CMyList::AddTail(void* element) {
  auto* node = new (std::nothrow) MYLIST_NODE{element, nullptr, m_pTail};
  if (!node) return FALSE;
  if (m_pTail)
    m_pTail->pNext = node;
  else
    m_pHead = node;
  m_pTail = node;
  ++m_nCount;
  ++m_nChanges;
  return TRUE;
}

MYLIST_NODE* CMyList::NodeAt(DWORD index) const {
  MYLIST_NODE* node = m_pHead;
  for (DWORD i = 0; node && i < index; ++i) node = node->pNext;
  return node;
}

BOOL CMyList::InsertAt(DWORD index, void* element) {
  MYLIST_NODE* at = NodeAt(index);
  // An empty list has no node 0, so InsertAt fails there. AddTail handles the tail case so that
  // m_pTail moves.
  if (!at) return FALSE;
  if (at == m_pTail) return AddTail(element);
  auto* node = new (std::nothrow) MYLIST_NODE{element, at->pNext, at};
  if (!node) return FALSE;
  at->pNext->pPrev = node;
  at->pNext = node;
  ++m_nCount;
  ++m_nChanges;
  return TRUE;
}

void* CMyList::GetAt(DWORD index, BOOL* found) const {
  MYLIST_NODE* node = NodeAt(index);
  if (found) *found = node ? TRUE : FALSE;
  return node ? node->pData : nullptr;
}

BOOL CMyList::SetAt(DWORD index, void* element) {
  MYLIST_NODE* node = NodeAt(index);
  if (!node) return FALSE;
  // Setting the same pointer again keeps it; a different one frees the old owned element first.
  if (node->pData != element) FreeElement(node);
  node->pData = element;
  ++m_nChanges;
  return TRUE;
}

void CMyList::FreeElement(MYLIST_NODE* node) {
  if (m_nMode != MODE_OWNING || !node->pData) return;
  if (m_pfnPreFree) m_pfnPreFree(node->pData);
  std::free(node->pData);
  node->pData = nullptr;
}

void CMyList::RemoveNode(MYLIST_NODE* node) {
  if (!node) return;
  if (node->pPrev)
    node->pPrev->pNext = node->pNext;
  else
    m_pHead = node->pNext;
  if (node->pNext)
    node->pNext->pPrev = node->pPrev;
  else
    m_pTail = node->pPrev;
  FreeElement(node);
  delete node;
  --m_nCount;
  ++m_nChanges;
}

BOOL CMyList::RemoveAt(DWORD index) {
  MYLIST_NODE* node = NodeAt(index);
  if (!node) return FALSE;
  RemoveNode(node);
  return TRUE;
}

void CMyList::RemoveElement(void* element) {
  // The element is released once, however many nodes hold it.
  MYLIST_NODE* last = nullptr;
  for (MYLIST_NODE* node = m_pHead; node;) {
    MYLIST_NODE* next = node->pNext;
    // Only the last matching node is removed with its element. Earlier matches get a null pointer
    // first, so FreeElement skips them: in A, X, B, X, X is freed once.
    if (node->pData == element) {
      if (last) {
        last->pData = nullptr;
        RemoveNode(last);
      }
      last = node;
    }
    node = next;
  }
  if (last) RemoveNode(last);
}

void CMyList::RemoveAll() {
  while (m_pHead) RemoveNode(m_pHead);
}
