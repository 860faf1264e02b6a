// The look of the default skin: a dark, flat theme with one blue accent (the
// pressed text colour of the default configuration, 67,156,200), and the
// shapes the images are built from.
#pragma once
#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

namespace look {

enum class State { Normal, Hover, Down };

inline const QColor kBgDeep{11, 12, 14};
inline const QColor kBg{16, 18, 22};
inline const QColor kHeader{20, 23, 28};
inline const QColor kPanel{21, 24, 29};
inline const QColor kPopup{15, 16, 19};
inline const QColor kLine{35, 35, 35};      // [OPT] ClrPopWndFrame
inline const QColor kLineSoft{43, 47, 54};
inline const QColor kFace{34, 38, 44};
inline const QColor kFaceHover{44, 49, 57};
inline const QColor kFaceDown{22, 51, 71};
inline const QColor kAccent{67, 156, 200};  // [OPT] Btn_txt_clr_dn
inline const QColor kGlyph{170, 174, 180};
inline const QColor kGlyphHover{255, 255, 255};
inline const QColor kTrack{42, 46, 52};

QColor Mix(const QColor& a, const QColor& b, qreal t);

// A button face filling `r`: soft vertical shading, 1-pixel border.
void Face(QPainter& p, const QRectF& r, State s, qreal radius = 3);
// The background of a pop-up window with a title band of `titleHeight`.
void PopupBack(QPainter& p, const QRect& r, int titleHeight);
// A small filled chevron pointing down (or right) centred on c.
void ChevronDown(QPainter& p, QPointF c, qreal size, const QColor& colour);
void ChevronRight(QPainter& p, QPointF c, qreal size, const QColor& colour);
// A rounded panel with a border.
void Panel(QPainter& p, const QRectF& r, const QColor& fill, const QColor& border, qreal radius = 6);
QColor GlyphColour(State s);
// A top view of a mouse, drawn as a path in a box of w x h at the origin.
QPainterPath MouseBody(qreal w, qreal h);
// The outline of a mouse with its button split, in `box`.
void MouseGlyph(QPainter& p, const QRectF& box, const QColor& colour, qreal pen);

}  // namespace look
