// The slider: a skinned bar (CPngSliderBar) with one draggable thumb
// (CPngSlider, a child of the bar). The thumb stands on one of the positions
// minimum..maximum; the value reported is the position, or the value table's
// entry for it. The owner learns of changes through posted messages:
// WM_SLIDER_POS (a drag ended on another value, the bar was clicked, or a
// notifying SetPos) and WM_SLIDER_TRACK (while dragging, with the track
// flag), each with the value in wParam and the bar's notify id in lParam.
#pragma once
#include <QImage>
#include <QWidget>

#include "base/types.h"
#include "platform/qt/msgwindow.h"
#include "ui/controls/sliderlogic.h"

class CPngSliderBar;

class CPngSlider : public QWidget, public CMsgWindow {
  Q_OBJECT
 public:
  explicit CPngSlider(CPngSliderBar* bar);
  ~CPngSlider() override;

  BOOL Create(QWidget* parent, const QImage* image, UINT id, UINT notifyId);
  BOOL SetThumbImage(const QImage* image);
  // Mode 1: `bitmap` becomes the backdrop painted under the thumb.
  void SetAlpha(int mode, const QImage* bitmap, int unused);
  void SetRange(int minimum, int maximum) { m_scale.SetRange(minimum, maximum); }
  void SetPos(int value, BOOL notify);
  int GetPos() const;
  void SetValueTable(const int* values, unsigned count) { m_scale.SetValueTable(values, count); }
  void SetScalePos(const int* positions, DWORD count);
  static int average_scale_on_bar(int t, int L, int n, int* out) {
    return CSliderScale::average_scale_on_bar(t, L, n, out);
  }
  int PosToValue(int pixel, int minimum, int maximum, int length) const {
    return m_scale.PosToValue(pixel, minimum, maximum, length);
  }
  int ValueToPixel(int value) const;
  int IndexOfValue(int value) const { return m_scale.IndexOfValue(value); }
  int ValueAt(int p) const { return m_scale.ValueAt(p); }
  void NotifyPos();

  const CSliderScale& Scale() const { return m_scale; }
  int CurrentPosition() const { return m_scale.m_nPos; }

  BOOL m_bVertical = 0;
  BOOL m_bTrack = 0;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  int BarLength() const;
  int ThumbLength() const;

  CPngSliderBar* m_pBar;
  CSliderScale m_scale;
  QImage m_backdrop;
  UINT m_nNotifyId = 0;
  QImage m_thumb;
  QPoint m_ptAnchor;
  BOOL m_bDragging = 0;
  int m_nLastTrack = 0;
};

class CPngSliderBar : public QWidget, public CMsgWindow {
  Q_OBJECT
 public:
  explicit CPngSliderBar(QWidget* parent = nullptr);
  ~CPngSliderBar() override;

  void SetVertical(int vertical);
  // Creates the bar at `rect` (parent's client coordinates) with its thumb;
  // 0 without a thumb image.
  BOOL Create(QWidget* parent, const QImage* thumbImage, const RECT& rect, UINT id, UINT notifyId);
  // Composes the bar and fill pictures from the images' source rectangle
  // laid over the background's crop.
  void BuildBarImages(const QImage* bar, const QImage* fill, int sx, int sy, int sw, int sh, const QImage* background,
                      int bx, int by, int bw, int bh);
  QImage ComposeBarImage(const QImage* image, int sx, int sy, int sw, int sh, const QImage* background, int bx,
                         int by, int bw, int bh) const;
  void SetSkin(const QImage* background, const RECT& crop, const QImage* bar, const QImage* fill,
               const QImage* thumb);
  void SetRange(int minimum, int maximum);
  void SetPos(int value) { m_thumb.SetPos(value, m_bNotify); }
  int GetPos() const { return m_thumb.GetPos(); }
  void SetNotify(int notify) { m_bNotify = notify; }
  void SetValueTable(const int* values, unsigned count) { m_thumb.SetValueTable(values, count); }
  void SetScalePos(const int* positions, DWORD count) { m_thumb.SetScalePos(positions, count); }

  CPngSlider& Thumb() { return m_thumb; }
  const QImage& BarPicture() const { return m_barPic; }
  const QImage& FillPicture() const { return m_fillPic; }
  int FillLength() const { return m_nFillLen; }
  void SetFillLength(int len);
  UINT GetDlgCtrlID() const { return m_nCtrlId; }

  QImage m_markImage;           // scale mark, set by the factory
  int m_nMarkOffset = 0;
  POINT m_ptPicOffset{0, 0};
  BOOL m_bFrameDebug = 0;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  friend class CPngSlider;
  CPngSlider m_thumb;
  QImage m_barPic;
  QImage m_fillPic;
  int m_nFillLen = 0;
  BOOL m_bVertical = 0;
  UINT m_nCtrlId = 0;
  UINT m_nNotifyId = 0;
  int m_nMin = 0;
  int m_nMax = 10;
  BOOL m_bNotify = 0;
};
