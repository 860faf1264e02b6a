// What the mouse lighting panels share in drawing: their bars' images, and
// where a control's label and a bar's caption go, from the control's
// rectangle (panel pixels).
#pragma once
#include <QImage>
#include <QPainter>
#include <string>

#include "base/types.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"
#include "ui/lighting/ledbase.h"

// The skin's thumb "slider2.png" and scale dot "bar_dot.png" of the bars.
struct LED_BAR_IMAGES {
  QImage thumb, dot;
  // Reads both from the current skin; the dot is dropped when it does not load.
  void Load() {
    thumb = LoadSkinImage("slider2.png");
    dot = LoadSkinImage("bar_dot.png");
    if (dot.width() == 0) dot = QImage();
  }
  const QImage* Dot() const { return dot.isNull() ? nullptr : &dot; }
};

// The label above a list: (l, t - 20, l + 100, t - 4).
inline RECT LabelAbove(const RECT& rc) { return RECT{rc.left, rc.top - 20, rc.left + 100, rc.top - 4}; }
// The label above a bar: as above a list but 200 wide, room for every
// language's word for speed.
inline RECT LabelAboveBar(const RECT& rc) { return RECT{rc.left, rc.top - 20, rc.left + 200, rc.top - 4}; }

// The caption right of a bar, from 4 pixels past its end to the frame of a
// panel `panelWidth` wide: room for the widest ("100 %") in the program's
// font between a 175-pixel bar and the frame.
inline RECT CaptionBeside(const RECT& rc, int panelWidth) {
  return RECT{rc.right + 4, rc.top, panelWidth - 1 > rc.right + 40 ? panelWidth - 1 : rc.right + 40, rc.bottom};
}

// A bar's caption in the labels' format but never shortened.
inline void DrawCaption(QPainter& p, const std::u16string& text, const RECT& rc) {
  DrawTextDT(p, QStr(text), QRectFromRECT(rc), LED_LABEL_FORMAT & ~static_cast<UINT>(DT_END_ELLIPSIS));
}
