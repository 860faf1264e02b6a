// One DPI level's cell in the DPI panel: 42 x 42 pixels with the level's
// number and its resolution (X, or X above Y), drawn with the pressed image
// while its level is the one being edited and its values in [MS] clrDpiMark
// while the mouse uses the level. A left press posts WM_DPIGRID_CLICK (the
// edited state it asks for, the level) to the panel.
#pragma once
#include <QFont>
#include <QImage>
#include <QWidget>

#include "base/types.h"
#include "platform/qt/msgwindow.h"

class CDpiGridDlg : public QWidget, public CMsgWindow {
  Q_OBJECT
 public:
  explicit CDpiGridDlg(QWidget* parent = nullptr);
  ~CDpiGridDlg() override;

  // Becomes a child of `parent` at `rc` and loads its images.
  BOOL Create(QWidget* parent, const RECT& rc);

  void SetIndex(int i) { m_nIndex = i; }
  int GetIndex() const { return m_nIndex; }
  void SetX(int v);
  int GetX() const { return m_nX; }
  void SetY(int v);
  int GetY() const { return m_nY; }
  void SetEdited(BOOL b);
  BOOL IsEdited() const { return m_bEdited; }
  void SetCurrent(BOOL b);
  BOOL IsCurrent() const { return m_bCurrent; }
  // The two-value layout (X above Y); every cell shares the text places.
  void SetTwoValues(BOOL b);
  // A switched-off level: its face and texts drawn dimmed.
  void SetOff(BOOL off);
  // The part of the panel's background under the cell; 0 when none.
  BOOL SetBackgroundFrom(const QImage* source, const RECT& rc);
  void ReloadImages();
  void UpdateImages();

  // What the cell shows: its title and values.
  QString TitleText() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  bool event(QEvent* e) override;

 private:
  QImage m_imgNr, m_imgDn, m_imgBack;
  QFont m_font;
  BOOL m_bEdited = FALSE;
  BOOL m_bCurrent = FALSE;
  BOOL m_bOff = FALSE;
  int m_nX = 0, m_nY = 0;
  int m_nIndex = 0;
  BOOL m_bTwoValues = FALSE;
};
