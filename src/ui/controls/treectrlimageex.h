// The skinned list for lists of pictures: each row shows a picture, a second
// picture while the row is selected (or hovered, with hover highlight), an
// optional outline and a short wrapping text at a fixed place in the row.
// Input, records and messages are those of CTreeCtrlEx.
#pragma once
#include "ui/controls/treectrlex.h"

class CTreeCtrlImageEx : public CTreeCtrlEx {
  Q_OBJECT
 public:
  explicit CTreeCtrlImageEx(QWidget* parent = nullptr);

  HTREEITEM InsertItem(HTREEITEM parent, BOOL select, BOOL folder, const QImage* image, const QImage* image2,
                       BOOL owns, std::u16string_view text, DWORD data, DWORD data2, int textIndent);
  // Each pointer given replaces its slot; null keeps it.
  void SetItemInfo(HTREEITEM h, const char16_t* text, const DWORD* data, const DWORD* data2, const QImage* image,
                   const QImage* image2);
  // Like CTreeCtrlEx::SelectByData, without expanding the parent.
  TREE_ITEM_INFO* SelectByData(DWORD data);

  // 0: picture centred across the row; 1: 10 pixels from the row's left
  // edge; other values: at the row's left edge.
  int m_nImageAlign = 0;
  RECT m_rcText{160, 28, 250, 68};  // left/right in the control, top/bottom from the row's top

 protected:
  void PaintBackground(QPainter& p) override;
  void DrawItems(QPainter& p) override;
};
