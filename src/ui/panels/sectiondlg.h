// The placement shared by the mouse page's section panels: the
// background is the main background under the panel, tinted with [OPT]
// ClrPopWndBkg at PopWndTrans; Create makes the panel a child and builds
// its controls once (CreateControls); MoveTo keeps the place for re-skins.
#pragma once
#include <QPainter>

#include "ui/common/devpanel.h"

// The gap between a panel's rows, at most `gap` and at least 0, that brings
// a panel `height` high when laid out at `gap`, with `rows` rows, within
// `room` (0: no limit). 0 when even that is too high.
int FitRowGap(int gap, int rows, int height, int room);

class CSectionDlg : public CDevPanel {
  Q_OBJECT
 public:
  CSectionDlg();
  ~CSectionDlg() override;

  void SetBackground(const QImage* background, const RECT& rc) override;
  BOOL Create(int templateId, QWidget* parent) override;
  void MoveTo(const RECT& rc) override;

 protected:
  // Swallows Enter, Esc, Space and F1 on the panel and the children it watches.
  bool eventFilter(QObject* watched, QEvent* e) override;
  virtual void CreateControls() = 0;
  // The background cut again from the skin's main_nr.png at the panel's place.
  void ReloadBackground();
  // Whether SetBackground(background, rc) would make the background the
  // panel has: the same picture, unchanged since (its cache key), the same
  // place and tint. The main window gives an opened section its background
  // again each time, mostly at the place it already has.
  bool HasBackground(const QImage* background, const RECT& rc) const;
  // The background with its frame; leaves the UI font and text colour set.
  void PaintBack(QPainter& p);

  RECT m_rcInParent{};
  bool m_bCreated = false;

 private:
  // What the background was made from (HasBackground).
  qint64 m_nBackKey = 0;
  RECT m_rcBack{};
  COLORREF m_clrBackTint = 0;
  int m_nBackTintAlpha = -1;
};
