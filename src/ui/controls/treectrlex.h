// The skinned list of the program: a tree whose rows are painted entirely by
// the program (a background crop, fill colours, folder images, item images)
// and whose mouse and key input reaches the owner as four posted messages,
// each with the control's id in wParam:
//   WM_LIST_ITEM_CLICK  (item or 0)  the selection changed: a left press on
//                                    another item than the selected one, or a
//                                    key that moved it
//   WM_LIST_ITEM_DBLCLK (item)       left double click on an item, or Enter on
//                                    the selected one
//   WM_LIST_ITEM_RCLICK (item or 0)  right button release
//   WM_LIST_ITEM_DELETE (0)          Delete released while the list has the focus
// With the focus, which a left press on it gives it, the list takes the keys
// of a tree: Up and Down move the selection to the row above or below, Home
// and End to the first or last row; Right expands a collapsed folder, or
// moves into an expanded one to its first child; Left collapses an expanded
// folder, or moves to the parent; Enter does what a double click on the
// selected item does. A key moves the selection as a click on that item does
// (SelectAsUser), and scrolls so that it shows. In a list whose click acts
// (m_bClickActs: a click opens something rather than choosing), a key only
// moves the selection, Enter on the selected item and a press on any item,
// the selected one too, tell the owner WM_LIST_ITEM_CLICK.
// Each item has a TREE_ITEM_INFO record (kind, image, data words).
#pragma once
#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QImage>
#include <functional>
#include <string>

#include "base/types.h"
#include "platform/qt/msgwindow.h"
#include "ui/controls/treemodel.h"

class QPainter;

class CTreeCtrlEx : public QAbstractScrollArea, public CMsgWindow {
  Q_OBJECT
 public:
  explicit CTreeCtrlEx(QWidget* parent = nullptr);
  ~CTreeCtrlEx() override;

  // Creates the list as a visible child of `parent` at `rect`.
  virtual BOOL Create(DWORD style, const RECT& rect, QWidget* parent, UINT id);
  UINT GetDlgCtrlID() const { return m_nCtrlId; }

  void SetItemHeight(short height);
  // The background: a copy of `crop` of `source`; none when the crop lies
  // outside the image. Nothing for a null source.
  void SetBackImage(const QImage* source, const QRect* crop);
  void SetIconSize(int width, int height);
  void EnableItemTips(BOOL enable, int length);
  // Folder images from two files; nothing unless both paths are given.
  void LoadStateImages(const char* expandedPath, const char* collapsedPath);
  void SetFillColors(const QColor* background, const QColor* hover, const QColor* selected);
  void SetTextColors(COLORREF normal, COLORREF selected);
  void EnableMouse(BOOL enable) { m_bMouseEnabled = enable; }

  HTREEITEM InsertItem(HTREEITEM parent, BOOL select, BOOL folder, const QImage* image, BOOL owns,
                       std::u16string_view text, DWORD data, DWORD data2, int textIndent);
  HTREEITEM InsertItemFromFile(HTREEITEM parent, BOOL select, BOOL folder, const char* imagePath,
                               std::u16string_view text, DWORD data, DWORD data2, int textIndent);
  HTREEITEM InsertItemAt(HTREEITEM item, BOOL select, BOOL before, BOOL folder, const QImage* image, BOOL owns,
                         std::u16string_view text, DWORD data, DWORD data2, int textIndent);
  // Removes the item, its descendants and all their records.
  BOOL DeleteItem(HTREEITEM h);
  BOOL DeleteAllItems();
  void SetItemInfo(HTREEITEM h, const char16_t* text, const DWORD* data, const DWORD* data2);
  TREE_ITEM_INFO* GetItemInfo(HTREEITEM h) const { return m_items.GetItemInfo(h); }
  BOOL Expand(HTREEITEM h, UINT code);
  HTREEITEM FindChildByData(DWORD data, HTREEITEM parent) const { return m_items.FindChildByData(data, parent); }
  BOOL EnumChildren(HTREEITEM parent, TREE_ITEM_CALLBACK callback, void* user, BOOL recursive);
  TREE_ITEM_INFO* SelectByData(DWORD data);
  int GetItemDepth(HTREEITEM h) const { return m_items.GetItemDepth(h); }

  // The tree operations owners use as they are.
  HTREEITEM GetSelectedItem() const { return m_items.Model().GetSelectedItem(); }
  BOOL SelectItem(HTREEITEM h);
  HTREEITEM GetParentItem(HTREEITEM h) const { return m_items.Model().GetParentItem(h); }
  HTREEITEM GetChildItem(HTREEITEM h) const { return m_items.Model().GetChildItem(h); }
  HTREEITEM GetRootItem() const { return m_items.Model().GetRootItem(); }
  HTREEITEM GetNextSiblingItem(HTREEITEM h) const { return m_items.Model().GetNextSiblingItem(h); }
  HTREEITEM GetPrevSiblingItem(HTREEITEM h) const { return m_items.Model().GetPrevSiblingItem(h); }
  BOOL ItemHasChildren(HTREEITEM h) const { return m_items.Model().ItemHasChildren(h); }
  std::u16string GetItemText(HTREEITEM h) const { return m_items.Model().GetItemText(h); }
  // The text a row shows: the item's text, or, in a tree of names
  // (m_bNames), the name as every window shows it (ShownName), followed by
  // the item's note (m_itemNote) when it has one.
  std::u16string ShownItemText(HTREEITEM h) const;
  BOOL SetItemText(HTREEITEM h, std::u16string_view text);
  unsigned GetCount() const { return m_items.Model().GetCount(); }
  BOOL EnsureVisible(HTREEITEM h);
  int GetIndent() const { return m_nIndent; }
  // Row of an item in client coordinates: the text part (from the text's
  // left edge) or the whole line. FALSE for an item that is not shown.
  BOOL GetItemRect(HTREEITEM h, RECT* rect, BOOL textOnly) const;
  HTREEITEM HitTest(QPoint pt, UINT* flags) const;
  HTREEITEM GetFirstVisibleItem() const;
  HTREEITEM GetNextVisibleItem(HTREEITEM h) const;
  HTREEITEM HoverItem() const { return m_hHover; }
  bool TipActive() const { return m_bTipActive; }
  const std::u16string& TipText() const { return m_strTip; }
  // Where the last right button release that reached the owner was, in the
  // program's global coordinates: the point a context menu opens from. It is
  // mapped from the list, never read from the pointer, so that it is right
  // where the platform does not tell the program where its windows are.
  QPoint RClickPoint() const { return viewport()->mapToGlobal(m_ptRClick); }

  // Whether `e` is a key press, release or shortcut override of a key the
  // list takes (the moves, Enter, Delete) addressed to a list: the dialogs
  // that keep Enter and the arrows from their controls let these through.
  static bool IsListKey(const QObject* target, const QEvent* e);
  // Whether `e` is Enter pressed on this list while a leaf is selected:
  // where choosing an item is the window's default action (the pickers), the
  // window takes it as its OK.
  bool IsEnterOnLeaf(const QObject* target, const QEvent* e) const;

  CTreeItemList& Items() { return m_items; }
  const QColor& FillColor() const { return m_clrBack; }

  // Settings owners write directly after creation.
  int m_bHoverHighlight = 0;
  COLORREF m_clrBorder = RGB(100, 100, 100);  // 0: no frame
  int m_bNotifyEmptyClicks = 1;
  // A click on an item acts (see above): keys only move the selection.
  bool m_bClickActs = false;
  // The items are names of macros, recoil macros and folders (ShownItemText).
  bool m_bNames = false;
  // A note drawn after an item's text and never part of it (the macro
  // editors mark a macro waiting to be written); asked at each paint, so it
  // follows what it tells without being kept per item. Empty: no note.
  std::function<std::u16string(HTREEITEM)> m_itemNote;
  int m_nDimAlpha = 0;
  const QFont* m_pSelFont;
  const QFont* m_pNormalFont;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  bool event(QEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent* e) override;

  // Paints the background (image or colour, and the veil).
  virtual void PaintBackground(QPainter& p);
  virtual void DrawItems(QPainter& p);
  void Changed();
  void ItemAdded(HTREEITEM h);
  void UpdateScrollRange();
  // The whole rows the list shows at its size.
  int RowsShown() const;
  void UpdateOpacity();
  static QRect CenterIn(const QRect& cell, int w, int h);
  void PostToOwner(UINT msg, WPARAM wParam, LPARAM lParam);
  // Selects `item` (none deselects) as the user does, with a click or a
  // key: the owner hears of it (WM_LIST_ITEM_CLICK) when the selection
  // changed.
  void SelectAsUser(HTREEITEM item);
  // What a double click on `item` does: its folder toggled, the owner told.
  void ActivateItem(HTREEITEM item);
  // The item a key moves the selection to from `from` (Up, Down, Home, End,
  // Left to the parent, Right to the first child); null for none.
  HTREEITEM KeyTarget(int key, HTREEITEM from) const;
  QColor TextColor(bool selected) const;
  // The item's text as its row shows it, without the note.
  std::u16string RowName(HTREEITEM h) const;
  std::u16string ItemNote(HTREEITEM h) const { return m_itemNote ? m_itemNote(h) : std::u16string(); }
  const QFont& TextFont(bool selected) const;

  CTreeItemList m_items;
  int m_bMouseEnabled = 1;
  QImage m_imgBack;
  QColor m_clrBack{0, 0, 0};
  QColor m_clrSelFill{255, 255, 255, 150};
  QColor m_clrHoverFill{0, 0, 0};
  int m_nItemHeight = 20;
  COLORREF m_clrTextSel = 0;
  COLORREF m_clrTextNormal = 0;
  bool m_bTips = false;
  bool m_bTipActive = false;
  std::u16string m_strTip;
  int m_nTipLength = 0;
  HTREEITEM m_hHover = nullptr;
  QPoint m_ptRClick;  // viewport coordinates
  int m_bTrackLeave = 0;
  int m_nIconW = 0, m_nIconH = 0;
  QImage m_imgExpanded, m_imgCollapsed;
  int m_nItemGap = 2;
  QFont m_ownFont;
  int m_nIndent = 19;
  UINT m_nCtrlId = 0;
};

// Creates a list: the platform control at `rect`, item height 20, the
// background crop, icons of 18 x 18, tips for texts over 20 characters, the
// two folder images; a given font becomes both text fonts. Returns 1.
int CreateTreeCtrlEx(QWidget* parent, const RECT& rect, const QImage* background, const RECT& crop,
                     const char* expandedPath, const char* collapsedPath, CTreeCtrlEx* tree, UINT id,
                     const QFont* font);
