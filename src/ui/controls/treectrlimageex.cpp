/*
 * Variant of the skinned list whose items carry a second image, shown instead of the first while
 * the row is selected or hover-lit. It replaces insertion, record updates, selection by data,
 * background painting and row painting. Insertion and selection by data call Changed, then
 * EnsureVisible when an item was selected. Each shown row is painted as its image, then a
 * one-pixel frame when selected or hovered, then its text in the m_rcText box shifted to the row's
 * top.
 */
#include "ui/controls/treectrlimageex.h"

#include <QPainter>

#include "ui/controls/uidraw.h"

CTreeCtrlImageEx::CTreeCtrlImageEx(QWidget* parent) : CTreeCtrlEx(parent) {}

HTREEITEM CTreeCtrlImageEx::InsertItem(HTREEITEM parent, BOOL select, BOOL folder, const QImage* image,
                                       const QImage* image2, BOOL owns, std::u16string_view text, DWORD data,
                                       DWORD data2, int textIndent) {
  // A null image pointer becomes a null QImage, so that row draws no image in that state.
  HTREEITEM h = m_items.InsertItem(parent, select, folder, image ? *image : QImage(), owns, text, data, data2,
                                   textIndent, image2 ? *image2 : QImage());
  if (h) {
    Changed();
    if (select) EnsureVisible(h);
  }
  return h;
}

void CTreeCtrlImageEx::SetItemInfo(HTREEITEM h, const char16_t* text, const DWORD* data, const DWORD* data2,
                                   const QImage* image, const QImage* image2) {
  TREE_ITEM_INFO* r = GetItemInfo(h);
  if (!r) return;
  if (data) r->dwData = *data;
  if (data2) r->dwData2 = *data2;
  if (image) r->image = *image;
  if (image2) r->image2 = *image2;
  // Only image changes repaint here; data words alone change nothing on screen.
  if (image || image2) viewport()->update();
  if (text) SetItemText(h, text);
}

TREE_ITEM_INFO* CTreeCtrlImageEx::SelectByData(DWORD data) {
  TREE_ITEM_INFO* r = m_items.SelectByData(data, false);
  // Changed runs even when no item matched the data.
  Changed();
  if (r) EnsureVisible(r->hItem);
  return r;
}

void CTreeCtrlImageEx::PaintBackground(QPainter& p) {
  const QRect client = viewport()->rect();
  p.fillRect(client, m_clrBack);
  // The background is not scrolled: only its top-left part, up to the client size, is drawn at the
  // origin.
  if (!m_imgBack.isNull()) p.drawImage(QPoint(0, 0), m_imgBack, QRect(0, 0, client.width(), client.height()));
}

void CTreeCtrlImageEx::DrawItems(QPainter& p) {
  const QRect client = viewport()->rect();
  const int clientRight = client.right() + 1;
  const HTREEITEM sel = GetSelectedItem();
  for (HTREEITEM h = GetFirstVisibleItem(); h; h = GetNextVisibleItem(h)) {
    RECT rr;
    if (!GetItemRect(h, &rr, FALSE)) continue;
    // Later rows lie lower, so the first row below the client ends the loop.
    if (rr.top > client.bottom()) break;
    TREE_ITEM_INFO* info = GetItemInfo(h);
    if (!info) continue;
    const int RL = rr.left, RT = rr.top, RW = RectWidth(rr), RH = RectHeight(rr);
    const bool isSel = h == sel;
    const bool isHover = !isSel && m_bHoverHighlight && h == m_hHover;
    const bool lit = isSel || (m_bHoverHighlight && h == m_hHover);
    const QImage& img = lit && !info->image2.isNull() ? info->image2 : info->image;
    if (!img.isNull()) {
      const int iw = img.width(), ih = img.height();
      // With alignment 0 an image narrower than the row is centred: width 16 in a row of 200 gives
      // x = RL + 92; alignment 1 puts it 10 pixels in; any other value keeps the left edge.
      int y = ih < RH ? RT + (RH - ih) / 2 : RT;
      int x = RL;
      if (m_nImageAlign == 0 && iw < RW)
        x = RL + (RW - iw) / 2;
      else if (m_nImageAlign == 1)
        x = RL + 10;
      p.drawImage(QPoint(x, y), img);
    }
    if (isSel || isHover) {
      const QColor& c = isSel ? m_clrSelFill : m_clrHoverFill;
      // A fill colour whose red, green and blue are all zero draws no frame, whatever its alpha.
      if (c.red() || c.green() || c.blue()) {
        p.setPen(QPen(c, 1.0));
        p.setBrush(Qt::NoBrush);
        // The frame spans the client's width, inset by 1 pixel, whatever the item's depth.
        p.drawRect(QRectF(1, RT + 1, clientRight - 3, RH - 2));
      }
    }
    const std::u16string text = GetItemText(h);
    if (!text.empty()) {
      // The text box's x comes from m_rcText as it stands; only its y follows the row.
      QRect tr(QPoint(m_rcText.left, RT + m_rcText.top), QPoint(m_rcText.right - 1, RT + m_rcText.bottom - 1));
      p.setFont(TextFont(isSel));
      p.setPen(TextColor(isSel));
      DrawTextDT(p, QStr(text), tr, DT_VCENTER | DT_WORDBREAK | DT_NOCLIP | DT_END_ELLIPSIS);
    }
  }
}
