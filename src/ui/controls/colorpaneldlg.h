// The colour panel: a modal pop-up of 385 x 265 with a palette of 40 colours,
// a rainbow bar, a preview square and red, green and blue fields (0..255).
// Clicking the palette or the rainbow picks the colour shown under the
// mouse, and a drag over them shows the colour under the mouse as it goes;
// OK returns m_clr when all three fields are valid.
#pragma once
#include <QFont>
#include <QImage>
#include <QRectF>

#include "ui/controls/pngbtn.h"
#include "ui/controls/popupdlg.h"

class QLineEdit;

constexpr int COLOR_PANEL_W = 385;
constexpr int COLOR_PANEL_H = 265;
constexpr int PALETTE_ROWS = 5;
constexpr int PALETTE_COLS = 8;

class CColorPanelDlg : public CPopupDlg {
  Q_OBJECT
 public:
  explicit CColorPanelDlg(QWidget* parent);
  ~CColorPanelDlg() override;

  // Palette colour of row r, column c as a COLORREF.
  static COLORREF PaletteColor(int r, int c);
  // Where the palette square of row r, column c is painted.
  static QRectF PaletteRect(int r, int c);

  QLineEdit* Edit(int i) const { return i >= 0 && i < 3 ? m_pEdit[i] : nullptr; }
  CPngBtn& OkButton() { return m_btnOK; }
  CPngBtn& CloseButton() { return m_btnClose; }
  QRectF RainbowRect() const { return m_rcRainbow; }
  QRectF PreviewRect() const { return m_rcPreview; }

  QFont m_font;
  QLineEdit* m_pEdit[3] = {};
  RECT m_rcEdit[3] = {};
  QImage m_pBkImage;
  CPngBtn m_btnClose;
  CPngBtn m_btnOK;
  BOOL m_bPressed = FALSE;
  COLORREF m_clrBk = 0x0F0F0F;
  QRectF m_rcPreview;
  QRectF m_rcRainbow;
  COLORREF m_clr = 0x0000FF;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  std::vector<const CPngBtn*> EscapeButtons() const override { return {&m_btnClose}; }
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  // Picks the colour drawn at `pt` when it is on the palette or the rainbow
  // (the preview and the fields show it); false elsewhere.
  bool PickAt(const QPoint& pt);
  void keyPressEvent(QKeyEvent* e) override;
  void CreateControls();
  void SetEditsFromColour(COLORREF clr);
  bool ReadColourFromEdits();
  void EditChanged();
  void OkClicked();
  void Render(QPainter& p);
};
