// The drop-down list: a skinned button that shows the selected item's name
// and, when clicked, opens a popup menu with the items of its current list
// (one of four), the selected item's row highlighted. A pick selects the item and sends WM_COMMAND (BN_CLICKED)
// with the button's handle to the owner, which reads the value with
// GetUserData and the index with GetCurSel.
#pragma once
#include <cstddef>
#include <vector>

#include "ui/controls/pngbtn.h"

// One item: its value (the popup row's id, and the button's user data when
// selected) and its name, at most 19 characters.
struct COMBO_ITEM {
  int32_t nValue;
  char16_t szName[20];
};
static_assert(sizeof(COMBO_ITEM) == 44);
static_assert(offsetof(COMBO_ITEM, szName) == 4);

constexpr int COMBO_LIST_COUNT = 4;
constexpr int COMBO_MENU_ROWS = 20;
// The height of a row of the open list, asked of the popup library, which
// draws its rows that high; the list is rows times this high.
constexpr int COMBO_ROW_HEIGHT = 25;

class CComboBtn : public CPngBtn {
  Q_OBJECT
 public:
  explicit CComboBtn(QWidget* parent = nullptr);

  // Appends an item to list 0..3; 0 for another list index. A null name
  // gives an empty name.
  BOOL AddItem(const char16_t* name, int value, int list = 0);
  BOOL AddItemStr(const std::u16string& name, int value, int list = 0) { return AddItem(name.c_str(), value, list); }
  // Renames the first item of `list` with that value.
  void SetItemName(int value, const char16_t* name, int list = 0);
  // Makes list 0..3 current; the selection and caption stay.
  void SetList(int list);
  int GetList() const { return m_nList; }
  int GetCurSel() const { return m_nSel; }
  // Below 0: no selection, empty caption, user data -1. An index past the
  // end of the current list changes nothing.
  void SetCurSel(int index);
  // Selects the first of the first 20 items of the current list with that
  // value; 0 when none matches.
  BOOL SelectByValue(int value);
  int GetCount() const;
  // Value and name of item `index` of the current list; -1 / empty for none.
  int GetItemValue(int index) const;
  std::u16string GetItemName(int index) const;
  BOOL SetItemValue(int index, int value);

  // Opens the list with the selected item's row highlighted, so that the
  // first Down moves to the row after it.
  void ShowDropDown();
  // The row of the list shown that stands for the selection, among its
  // first `rows`; -1 for none.
  int ChosenRow(int rows) const;
  // The popup's top-left corner for `rows` rows of COMBO_ROW_HEIGHT, two
  // pixels in from the left of a button at `screenRect`: under the button, or
  // above it when the rows would pass `fullScreenBottom`, the full-screen
  // bottom of the button's screen; yet on the other side when only that side
  // has room for the list in `work`, the work area of that screen, so that a
  // list with room on one side never covers its button
  // (popupplace::OpenBesideControl).
  static POINT DropDownPos(const RECT& screenRect, int rows, int fullScreenBottom, const RECT& work);

  int m_nPopupWidth = 0;  // 0 or less: the button's width minus 4

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  LRESULT OnMenuPick(WPARAM wParam, LPARAM lParam);

 private:
  std::vector<COMBO_ITEM> m_lists[COMBO_LIST_COUNT];
  int m_nSel = -1;
  int m_nList = 0;
};
