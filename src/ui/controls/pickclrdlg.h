// The swatch picker: a modal pop-up offering the configured pick colours as
// a row of swatches; OK returns the colour of the selected one in m_clr.
#pragma once
#include <QFont>
#include <QImage>
#include <string>

#include "ui/controls/pngbtn.h"
#include "ui/controls/popupdlg.h"

class CColorBtnDlg;

constexpr int PICK_SWATCH_MAX = 15;

class CPickClrDlg : public CPopupDlg {
  Q_OBJECT
 public:
  std::u16string WindowName() const override;
  explicit CPickClrDlg(QWidget* parent);
  ~CPickClrDlg() override;

  // The gap between swatches and the left edge of the first for k swatches
  // on a background `imageWidth` wide.
  static int SwatchGap(int k);
  static int FirstSwatchLeft(int imageWidth, int k);
  // The leading non-black pick colours, at most 15; returns their count.
  static int PickColors(COLORREF* out);

  CColorBtnDlg* Swatch(int i) const { return i >= 0 && i < PICK_SWATCH_MAX ? m_pSwatch[i] : nullptr; }
  CPngBtn& OkButton() { return m_btnOK; }
  CPngBtn& CloseButton() { return m_btnClose; }

  QImage m_pBkImage;
  CPngBtn m_btnClose;
  CPngBtn m_btnOK;
  CPngBtn m_btnCancel;
  QFont m_font;
  CColorBtnDlg* m_pSwatch[PICK_SWATCH_MAX] = {};
  std::u16string m_strTitle = u"Tips";
  std::u16string m_strText;
  COLORREF m_clr = 0x0000FF;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  std::vector<const CPngBtn*> EscapeButtons() const override { return {&m_btnClose, &m_btnCancel}; }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;
  void CreateControls();
  void OkClicked();
};
