// Images of the skinned controls and the common dialogs: buttons, drop-downs,
// check boxes, slider parts, window buttons, dialog backgrounds and the
// popup-menu bitmaps. Sizes follow the layouts that use them (buttons are
// sized by their images).
#include <QPainterPath>

#include "skintable.h"
#include "style.h"

using look::State;

namespace {

using Paint = std::function<void(QPainter&, const QRect&)>;

SkinImage Img(const char* file, int w, int h, Paint paint) { return SkinImage{std::string("skins/") + file, w, h, paint}; }

Paint FaceOf(State s) {
  return [s](QPainter& p, const QRect& r) { look::Face(p, r, s); };
}

// Drop-down face: the button with a separated arrow column on the right.
Paint ComboOf(State s) {
  return [s](QPainter& p, const QRect& r) {
    look::Face(p, r, s);
    const qreal x = r.right() - 20;
    p.setPen(QPen(s == State::Normal ? QColor(52, 58, 66) : look::Mix(look::kAccent, look::kFaceHover, 0.5), 1));
    p.drawLine(QPointF(x + 0.5, r.top() + 5), QPointF(x + 0.5, r.bottom() - 4));
    look::ChevronDown(p, QPointF(r.right() - 9.5, r.center().y() + 1), 3.5, look::GlyphColour(s));
  };
}

// Section header: a flat bar, an accent stripe when open or hovered, a chevron.
Paint HeaderOf(State s) {
  return [s](QPainter& p, const QRect& r) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    QColor base = s == State::Normal ? QColor(27, 30, 36) : QColor(33, 40, 49);
    g.setColorAt(0, base.lighter(110));
    g.setColorAt(1, base);
    p.fillRect(r, g);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), look::kLineSoft);
    p.fillRect(QRect(r.left(), r.top(), 3, r.height()), s == State::Normal ? look::kLineSoft : look::kAccent);
    if (s == State::Normal)
      look::ChevronRight(p, QPointF(r.right() - 12, r.center().y() + 0.5), 3.5, look::kGlyph);
    else
      look::ChevronDown(p, QPointF(r.right() - 12, r.center().y() + 1), 3.5, look::kAccent);
  };
}

// Small square buttons with a glyph: add, delete, more.
enum class Glyph { Plus, Minus, Dots };
Paint GlyphButton(Glyph gl, State s) {
  return [gl, s](QPainter& p, const QRect& r) {
    look::Face(p, r, s);
    const QColor c = look::GlyphColour(s);
    const QPointF m = QRectF(r).center();
    p.setPen(QPen(c, 1.8, Qt::SolidLine, Qt::RoundCap));
    switch (gl) {
      case Glyph::Plus:
        p.drawLine(QPointF(m.x() - 5, m.y()), QPointF(m.x() + 5, m.y()));
        p.drawLine(QPointF(m.x(), m.y() - 5), QPointF(m.x(), m.y() + 5));
        break;
      case Glyph::Minus:
        p.drawLine(QPointF(m.x() - 5, m.y()), QPointF(m.x() + 5, m.y()));
        break;
      case Glyph::Dots:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        for (int i = -1; i <= 1; ++i) p.drawEllipse(QPointF(m.x() + 6 * i, m.y()), 1.6, 1.6);
        break;
    }
  };
}

// Window buttons, 16 x 16: a soft disc on hover, a glyph.
Paint WindowButton(bool close, State s) {
  return [close, s](QPainter& p, const QRect& r) {
    const QRectF f = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    if (s != State::Normal) {
      p.setPen(Qt::NoPen);
      p.setBrush(close ? QColor(196, 60, 52) : look::kFaceHover);
      p.drawRoundedRect(f, 3, 3);
    }
    const QColor c = s == State::Normal ? look::kGlyph : QColor(255, 255, 255);
    p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap));
    const QPointF m = f.center();
    if (close) {
      p.drawLine(QPointF(m.x() - 3.5, m.y() - 3.5), QPointF(m.x() + 3.5, m.y() + 3.5));
      p.drawLine(QPointF(m.x() - 3.5, m.y() + 3.5), QPointF(m.x() + 3.5, m.y() - 3.5));
    } else {
      p.drawLine(QPointF(m.x() - 4, m.y() + 2.5), QPointF(m.x() + 4, m.y() + 2.5));
    }
  };
}

// Check box, 11 x 11.
Paint Check(State s, bool checked) {
  return [s, checked](QPainter& p, const QRect& r) {
    const QRectF f = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(checked ? look::kAccent : s == State::Hover ? QColor(120, 128, 138) : QColor(84, 90, 98), 1));
    p.setBrush(checked ? look::kAccent : QColor(14, 16, 19));
    p.drawRoundedRect(f, 2, 2);
    if (checked) {
      QPainterPath tick;
      tick.moveTo(2.6, 5.6);
      tick.lineTo(4.6, 7.8);
      tick.lineTo(8.6, 3.2);
      p.setPen(QPen(QColor(255, 255, 255), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      p.drawPath(tick);
    }
  };
}

Paint Radio(bool on) {
  return [on](QPainter& p, const QRect& r) {
    const QRectF f = QRectF(r).adjusted(0.75, 0.75, -0.75, -0.75);
    p.setPen(QPen(on ? look::kAccent : QColor(84, 90, 98), 1.2));
    p.setBrush(QColor(14, 16, 19));
    p.drawEllipse(f);
    if (on) {
      p.setPen(Qt::NoPen);
      p.setBrush(look::kAccent);
      p.drawEllipse(f.center(), 3.2, 3.2);
    }
  };
}

// Slider parts: a 4-pixel track across the middle of an 18-pixel bar; the
// DPI panel's bars stand upright, the track down the middle of a 30-pixel
// column long enough for ten level rows (a bar takes its height from the top).
Paint Track(bool filled, bool upright = false) {
  return [filled, upright](QPainter& p, const QRect& r) {
    const QRectF t = upright ? QRectF(r.center().x() - 1.5, r.top() + 0.5, 4, r.height() - 1)
                             : QRectF(r.left() + 0.5, r.center().y() - 1.5, r.width() - 1, 4);
    p.setPen(Qt::NoPen);
    if (filled) {
      QLinearGradient g(t.topLeft(), upright ? t.bottomLeft() : t.topRight());
      g.setColorAt(0, look::kAccent.darker(135));
      g.setColorAt(1, look::kAccent);
      p.setBrush(g);
    } else {
      p.setBrush(look::kTrack);
    }
    p.drawRoundedRect(t, 2, 2);
  };
}

void Thumb(QPainter& p, const QRect& r) {
  const QRectF f = QRectF(r).adjusted(1.5, 1.5, -1.5, -1.5);
  p.setPen(QPen(look::kAccent, 1.6));
  p.setBrush(QColor(226, 230, 235));
  p.drawEllipse(f);
  p.setPen(Qt::NoPen);
  p.setBrush(look::kAccent);
  p.drawEllipse(f.center(), 2.2, 2.2);
}

// The DPI bars' thumb: the slider thumb in the middle of a 30-pixel square.
void UprightThumb(QPainter& p, const QRect& r) { Thumb(p, QRect(r.center().x() - 9, r.center().y() - 9, 18, 18)); }

// A DPI level cell (42 x 42): a rounded tile, lit while its level is edited.
Paint DpiCell(bool edited) {
  return [edited](QPainter& p, const QRect& r) {
    const QRectF f = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(edited ? look::kAccent : look::kLineSoft, 1));
    p.setBrush(edited ? look::kAccent.darker(220) : QColor(24, 26, 30));
    p.drawRoundedRect(f, 4, 4);
  };
}

// Direction buttons of the lighting panels: an arrow left or right (29 x
// 18), up or down (29 x 20), or a round arrow turning clockwise or
// anticlockwise (29 x 20); the pressed image is the chosen direction.
enum class Arrow { Left, Right, Up, Down, Clockwise, Anticlockwise };
Paint DirectionButton(Arrow a, State s) {
  return [a, s](QPainter& p, const QRect& r) {
    look::Face(p, QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), s);
    const QColor c = s == State::Down ? QColor(255, 255, 255) : look::GlyphColour(s);
    const QPointF m = QRectF(r).center();
    p.setPen(QPen(c, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    if (a == Arrow::Left || a == Arrow::Right) {
      const qreal d = a == Arrow::Left ? -1 : 1;
      p.drawLine(QPointF(m.x() - 6 * d, m.y()), QPointF(m.x() + 6 * d, m.y()));
      p.drawLine(QPointF(m.x() + 6 * d, m.y()), QPointF(m.x() + 2 * d, m.y() - 4));
      p.drawLine(QPointF(m.x() + 6 * d, m.y()), QPointF(m.x() + 2 * d, m.y() + 4));
      return;
    }
    if (a == Arrow::Up || a == Arrow::Down) {
      const qreal d = a == Arrow::Up ? -1 : 1;
      p.drawLine(QPointF(m.x(), m.y() - 6 * d), QPointF(m.x(), m.y() + 6 * d));
      p.drawLine(QPointF(m.x(), m.y() + 6 * d), QPointF(m.x() - 4, m.y() + 2 * d));
      p.drawLine(QPointF(m.x(), m.y() + 6 * d), QPointF(m.x() + 4, m.y() + 2 * d));
      return;
    }
    const QRectF ring(m.x() - 5.5, m.y() - 5.5, 11, 11);
    const bool cw = a == Arrow::Clockwise;
    // An open ring from the top, the arrow head at its open end.
    p.drawArc(ring, cw ? 60 * 16 : 120 * 16, cw ? 300 * 16 : -300 * 16);
    const QPointF tip(cw ? m.x() + 2.8 : m.x() - 2.8, m.y() - 4.8);
    const qreal d = cw ? 1 : -1;
    p.drawLine(tip, QPointF(tip.x() - 3.5 * d, tip.y() - 1.5));
    p.drawLine(tip, QPointF(tip.x() - 1.0 * d, tip.y() + 3.5));
  };
}

void Dot(QPainter& p, const QRect& r) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(96, 104, 114));
  p.drawEllipse(QRectF(r));
}

// The info icon of message boxes: a ring with an "i" made of shapes.
void InfoIcon(QPainter& p, const QRect& r) {
  const QRectF f = QRectF(r).adjusted(2, 2, -2, -2);
  p.setPen(QPen(look::kAccent, 2.4));
  p.setBrush(look::kAccent.darker(330));
  p.drawEllipse(f);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(235, 240, 245));
  const QPointF c = f.center();
  p.drawEllipse(QPointF(c.x(), c.y() - 7.5), 2.3, 2.3);
  p.drawRoundedRect(QRectF(c.x() - 2, c.y() - 3, 4, 13), 1.5, 1.5);
}

// The message dialog's picture of a failure: a red disc with an exclamation
// mark.
void ErrorIcon(QPainter& p, const QRect& r) {
  const QRectF f = QRectF(r).adjusted(2, 2, -2, -2);
  p.setPen(QPen(QColor(230, 80, 70), 2.4));
  p.setBrush(QColor(120, 28, 24));
  p.drawEllipse(f);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(245, 238, 236));
  const QPointF c = f.center();
  p.drawRoundedRect(QRectF(c.x() - 2, c.y() - 10, 4, 13), 1.5, 1.5);
  p.drawEllipse(QPointF(c.x(), c.y() + 7.5), 2.3, 2.3);
}

// Popup-menu rows (stretched by the menu to each row) and the menu ground.
Paint MenuRow(bool hover) {
  return [hover](QPainter& p, const QRect& r) {
    p.fillRect(r, hover ? QColor(31, 62, 82) : QColor(26, 29, 34));
    if (hover) p.fillRect(QRect(r.left(), r.top(), 3, r.height()), look::kAccent);
  };
}

// Message dialogs and the swatch picker: 525 x 200, the close button at the
// top right (W - 36, 10), the buttons along the bottom (H - 42).
void MessageBack(QPainter& p, const QRect& r) { look::PopupBack(p, r, 36); }

// The options dialog, the macro pickers and the key-function picker share it,
// without group lines (the options dialog draws its own): 540 x 345, the
// close button of the macro pickers at (500, 12), their OK at (230, 302),
// their tree at (50, 60)-(490, 280); the options dialog places its buttons
// from the size.
void OptionsBack(QPainter& p, const QRect& r) { look::PopupBack(p, r, 36); }

// The progress window: 525 x 140, the bar from (45, 101) to (486, 123). The
// fill picture equals the background except for the filled bar.
Paint ProgressBack(bool filled) {
  return [filled](QPainter& p, const QRect& r) {
    look::PopupBack(p, r, 36);
    if (filled) {
      // Left of the bar the fill picture always shows: keep it the background.
      QLinearGradient g(45, 0, 486, 0);
      g.setColorAt(0, look::kAccent.darker(150));
      g.setColorAt(1, look::kAccent);
      p.setPen(Qt::NoPen);
      p.setBrush(g);
      p.drawRoundedRect(QRectF(45.5, 101.5, 440, 21), 4, 4);
      p.setBrush(QColor(255, 255, 255, 30));
      p.drawRoundedRect(QRectF(46.5, 102.5, 438, 9), 3, 3);
    } else {
      p.setPen(QPen(look::kLineSoft, 1));
      p.setBrush(QColor(10, 11, 13));
      p.drawRoundedRect(QRectF(45.5, 101.5, 440, 21), 4, 4);
    }
  };
}

SkinGroup controls({
    // Buttons with captions: Reset, Apply, OK, Cancel (92 x 27).
    Img("button3_nr.png", 92, 27, FaceOf(State::Normal)),
    Img("button3_ov.png", 92, 27, FaceOf(State::Hover)),
    // Editor buttons and the OK of the colour dialogs (100 x 24).
    Img("btn_nr.png", 100, 24, FaceOf(State::Normal)),
    Img("btn_ov.png", 100, 24, FaceOf(State::Hover)),
    // Section buttons of the mouse page (245 x 25).
    Img("header_nr.png", 245, 25, HeaderOf(State::Normal)),
    Img("header_ov.png", 245, 25, HeaderOf(State::Hover)),
    // Drop-downs: the profile selector and the options dialog (189 x 25), the
    // number-entry dialog (149 x 22).
    Img("combo_nr.png", 189, 25, ComboOf(State::Normal)),
    Img("combo_ov.png", 189, 25, ComboOf(State::Hover)),
    Img("combo2_nr.png", 149, 22, ComboOf(State::Normal)),
    Img("combo2_ov.png", 149, 22, ComboOf(State::Hover)),
    // Profile add, delete and menu; the browse button (46 x 20).
    Img("add_nr.png", 46, 20, GlyphButton(Glyph::Plus, State::Normal)),
    Img("add_ov.png", 46, 20, GlyphButton(Glyph::Plus, State::Hover)),
    Img("del_nr.png", 46, 20, GlyphButton(Glyph::Minus, State::Normal)),
    Img("del_ov.png", 46, 20, GlyphButton(Glyph::Minus, State::Hover)),
    Img("dot_nr.png", 46, 20, GlyphButton(Glyph::Dots, State::Normal)),
    Img("dot_ov.png", 46, 20, GlyphButton(Glyph::Dots, State::Hover)),
    // Window buttons (16 x 16).
    Img("min_nr.png", 16, 16, WindowButton(false, State::Normal)),
    Img("min_ov.png", 16, 16, WindowButton(false, State::Hover)),
    Img("exit_nr.png", 16, 16, WindowButton(true, State::Normal)),
    Img("exit_ov.png", 16, 16, WindowButton(true, State::Hover)),
    // Check boxes (11 x 11); the key-combination boxes name them with a
    // capital C, which the case-blind lookup finds here.
    Img("check_nr.png", 11, 11, Check(State::Normal, false)),
    Img("check_ov.png", 11, 11, Check(State::Hover, false)),
    Img("check_dn.png", 11, 11, Check(State::Down, true)),
    Img("radio_nr.png", 14, 14, Radio(false)),
    Img("radio_dn.png", 14, 14, Radio(true)),
    // Slider bar (185 x 18), its fill, thumb (18 x 18) and scale mark.
    Img("bar.png", 185, 18, Track(false)),
    Img("bar_ov.png", 185, 18, Track(true)),
    Img("slider2.png", 18, 18, Thumb),
    Img("bar_dot.png", 3, 3, Dot),
    // Direction buttons of the keyboard and pad lighting panels.
    Img("lbtn_nr.png", 29, 18, DirectionButton(Arrow::Left, State::Normal)),
    Img("lbtn_ov.png", 29, 18, DirectionButton(Arrow::Left, State::Down)),
    Img("rbtn_nr.png", 29, 18, DirectionButton(Arrow::Right, State::Normal)),
    Img("rbtn_ov.png", 29, 18, DirectionButton(Arrow::Right, State::Down)),
    // Up and down of the standard mouse lighting panel.
    Img("up_nr.png", 29, 20, DirectionButton(Arrow::Up, State::Normal)),
    Img("up_dn.png", 29, 20, DirectionButton(Arrow::Up, State::Down)),
    Img("down_nr.png", 29, 20, DirectionButton(Arrow::Down, State::Normal)),
    Img("down_dn.png", 29, 20, DirectionButton(Arrow::Down, State::Down)),
    Img("cow_nr.png", 29, 20, DirectionButton(Arrow::Clockwise, State::Normal)),
    Img("cow_dn.png", 29, 20, DirectionButton(Arrow::Clockwise, State::Down)),
    Img("acow_nr.png", 29, 20, DirectionButton(Arrow::Anticlockwise, State::Normal)),
    Img("acow_dn.png", 29, 20, DirectionButton(Arrow::Anticlockwise, State::Down)),
    // The DPI panel's upright bars (30 wide), their thumb, and the level cells.
    Img("mouse/dpi-bar.png", 30, 560, Track(false, true)),
    Img("mouse/dpi-bar-ov.png", 30, 560, Track(true, true)),
    Img("mouse/slider.png", 30, 30, UprightThumb),
    Img("mouse/dpigrid_nr.png", 42, 42, DpiCell(false)),
    Img("mouse/dpigrid_dn.png", 42, 42, DpiCell(true)),
    // Dialog backgrounds and the message icon.
    Img("msg_nr.png", 525, 200, MessageBack),
    Img("msgico.png", 40, 40, InfoIcon),
    Img("msgerr.png", 40, 40, ErrorIcon),
    Img("pickfundlg.png", 540, 345, OptionsBack),
    Img("progress_nr.png", 525, 140, ProgressBack(false)),
    Img("progress_ov.png", 525, 140, ProgressBack(true)),
    // Popup-menu bitmaps: rows and ground of menus and submenus.
    Img("menu_nr.bmp", 160, 25, MenuRow(false)),
    Img("menu_ov.bmp", 160, 25, MenuRow(true)),
    Img("menusub_nr.bmp", 160, 25, MenuRow(false)),
    Img("menusub_ov.bmp", 160, 25, MenuRow(true)),
});

}  // namespace
