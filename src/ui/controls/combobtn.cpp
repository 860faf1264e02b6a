/*
 * Keeps four separate item lists, of which m_nList is the current one, and a selection index
 * m_nSel. The selected item's name becomes the button caption and its value becomes the button's
 * user data. A left release opens the current list's first 20 items through ShowMenuEx, placed by
 * DropDownPos. The menu library answers a pick by posting WM_MENU_PICK with the row id, which is
 * the item value, and OnMenuPick then selects that value and notifies the owner with BN_CLICKED.
 */
#include "ui/controls/combobtn.h"

#include <QMouseEvent>

#include "base/messages.h"
#include "base/strutil.h"
#include "core/app/gvar.h"
#include "ui/controls/menuex.h"
#include "ui/controls/popupscreens.h"
#include "ui/controls/uidraw.h"

CComboBtn::CComboBtn(QWidget* parent) : CPngBtn(parent) {}

// A list may hold more than 20 items, but only the first 20 are shown in the drop-down and can be
// selected by value.
BOOL CComboBtn::AddItem(const char16_t* name, int value, int list) {
  if (list < 0 || list >= COMBO_LIST_COUNT) return FALSE;
  COMBO_ITEM item{};
  item.nValue = value;
  U16Copy(item.szName, name ? std::u16string_view(name) : std::u16string_view());
  m_lists[list].push_back(item);
  return TRUE;
}

void CComboBtn::SetItemName(int value, const char16_t* name, int list) {
  if (!name || list < 0 || list >= COMBO_LIST_COUNT) return;
  for (COMBO_ITEM& it : m_lists[list]) {
    if (it.nValue == value) {
      U16Copy(it.szName, std::u16string_view(name));
      return;
    }
  }
}

void CComboBtn::SetList(int list) {
  if (list >= 0 && list < COMBO_LIST_COUNT) m_nList = list;
}

void CComboBtn::SetCurSel(int index) {
  if (index < 0) {
    m_nSel = -1;
    SetText(u"", 0, 0);
    SetUserData(-1);
    return;
  }
  // m_nSel indexes the current list only at the moment of the call; a later SetList keeps the
  // index as it is.
  const auto& items = m_lists[m_nList];
  if (static_cast<size_t>(index) >= items.size()) return;
  m_nSel = index;
  SetText(U16Str(items[index].szName), 0, 0);
  SetUserData(items[index].nValue);
}

BOOL CComboBtn::SelectByValue(int value) {
  const auto& items = m_lists[m_nList];
  // The search stops at COMBO_MENU_ROWS, so only values of rows the drop-down can show are
  // selected; with duplicate values, the first one wins.
  for (size_t i = 0; i < items.size() && i < COMBO_MENU_ROWS; ++i) {
    if (items[i].nValue == value) {
      SetCurSel(static_cast<int>(i));
      return TRUE;
    }
  }
  return FALSE;
}

int CComboBtn::GetCount() const { return static_cast<int>(m_lists[m_nList].size()); }

int CComboBtn::GetItemValue(int index) const {
  const auto& items = m_lists[m_nList];
  return index >= 0 && static_cast<size_t>(index) < items.size() ? items[index].nValue : -1;
}

std::u16string CComboBtn::GetItemName(int index) const {
  const auto& items = m_lists[m_nList];
  return index >= 0 && static_cast<size_t>(index) < items.size() ? U16Str(items[index].szName) : std::u16string();
}

BOOL CComboBtn::SetItemValue(int index, int value) {
  auto& items = m_lists[m_nList];
  if (index < 0 || static_cast<size_t>(index) >= items.size()) return FALSE;
  items[index].nValue = value;
  return TRUE;
}

POINT CComboBtn::DropDownPos(const RECT& screenRect, int rows, int fullScreenBottom, const RECT& work) {
  return popupplace::OpenBesideControl(screenRect, screenRect.left + 2, rows * COMBO_ROW_HEIGHT, fullScreenBottom,
                                       work);
}

void CComboBtn::ShowDropDown() {
  MENU_ITEM_EX rows[COMBO_MENU_ROWS] = {};
  int count = 0;
  for (const COMBO_ITEM& it : m_lists[m_nList]) {
    if (count >= COMBO_MENU_ROWS) break;
    SetMenuItemEx(rows, count, MENU_PARENT_TOP, it.nValue, U16Str(it.szName));
    ++count;
  }
  if (count == 0) return;
  QPoint tl = mapToGlobal(QPoint(0, 0));
  RECT scr{tl.x(), tl.y(), tl.x() + width(), tl.y() + height()};
  POINT pt = DropDownPos(scr, count, popupplace::FullScreenBottomFor(scr), popupplace::WorkAreaFor(scr));
  // The default width is 4 less than the button's, which with the 2-pixel left offset from
  // DropDownPos insets the list 2 pixels on each side. For example, a 120-pixel button gets a
  // 116-pixel list.
  int w = m_nPopupWidth > 0 ? m_nPopupWidth : width() - 4;
  const ST_UI_CLR& c = gVar.UiClr;
  ShowMenuEx(GetSafeHwnd(), COMBO_ROW_HEIGHT, w, pt, c.Menu_txt_clr_nr, c.Menu_txt_clr_ov, c.Menu_txt_clr_dn,
             m_nList, rows, count, {}, nullptr, ChosenRow(count));
}

int CComboBtn::ChosenRow(int rows) const {
  // A selection kept from another list (SetList) is not this list's row.
  const auto& items = m_lists[m_nList];
  if (m_nSel < 0 || m_nSel >= rows || static_cast<size_t>(m_nSel) >= items.size()) return -1;
  // For example, selection 3 is made in list 0 where its value is 7, then SetList(1) makes a list
  // whose item 3 has value 9 current. The user data is still 7, so no row is highlighted.
  return items[static_cast<size_t>(m_nSel)].nValue == GetUserData() ? m_nSel : -1;
}

LRESULT CComboBtn::OnMenuPick(WPARAM wParam, LPARAM) {
  DestroyMenuEx();
  // wParam carries the picked row id as HostPick posts it. The menu is closed first, and the owner
  // is notified only when that value is found among the rows shown.
  if (SelectByValue(static_cast<int>(static_cast<intptr_t>(wParam)))) Notify(BN_CLICKED);
  return 1;
}

LRESULT CComboBtn::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_MENU_PICK) return OnMenuPick(wParam, lParam);
  return CPngBtn::WindowProc(msg, wParam, lParam);
}

void CComboBtn::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    CPngBtn::mouseReleaseEvent(e);
    return;
  }
  // The release opens the list instead of clicking the button.
  setDown(false);
  CPngBtn::mouseReleaseEvent(e);
  ShowDropDown();
}

// The event is accepted here and not passed on to CPngBtn.
void CComboBtn::mouseDoubleClickEvent(QMouseEvent* e) { e->accept(); }
