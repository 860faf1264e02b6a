// Images of mouse key assignment: the key buttons and their numbers, the
// folder images of the macro trees, the game-mode gun dialog (background,
// one picture per gun with its hover picture), its recoil-macro choice
// (background) and the game-mode selection dialog (background, the
// empty-slot pictures). The game-mode backgrounds are cards on pure green,
// which the dialogs cut away.
#include <QFont>
#include <QLinearGradient>
#include <QPainterPath>
#include <cstdio>

#include "skintable.h"
#include "style.h"

using look::State;

namespace {

using Paint = std::function<void(QPainter&, const QRect&)>;

SkinImage Img(const std::string& file, int w, int h, Paint paint) {
  return SkinImage{"skins/" + file, w, h, std::move(paint)};
}

// A key button: the face with a small chevron at the right, the caption is
// the button's own.
Paint KeyButton(State s) {
  return [s](QPainter& p, const QRect& r) {
    look::Face(p, r, s);
    look::ChevronDown(p, QPointF(r.right() - 10, r.center().y() + 1), 3, look::GlyphColour(s));
  };
}

// The number beside a key button: a round badge with the key's number.
Paint KeyNumber(int n) {
  return [n](QPainter& p, const QRect& r) {
    const QRectF f = QRectF(r).adjusted(2.5, 2.5, -2.5, -2.5);
    p.setPen(QPen(look::kAccent, 1.2));
    p.setBrush(QColor(14, 26, 34));
    p.drawEllipse(f);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(n < 10 ? 11 : 10);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(220, 230, 238));
    p.drawText(f, Qt::AlignCenter, QString::number(n));
  };
}

// Folder images of the trees: open and closed.
Paint Folder(bool open) {
  return [open](QPainter& p, const QRect& r) {
    const QColor edge = look::kAccent, fill = open ? look::kAccent.darker(160) : look::kAccent.darker(220);
    QPainterPath back;
    back.moveTo(2.5, 4.5);
    back.lineTo(7, 4.5);
    back.lineTo(8.5, 6);
    back.lineTo(15.5, 6);
    back.lineTo(15.5, 14.5);
    back.lineTo(2.5, 14.5);
    back.closeSubpath();
    p.setPen(QPen(edge, 1));
    p.setBrush(fill);
    p.drawPath(back);
    if (open) {
      QPainterPath front;
      front.moveTo(2.5, 14.5);
      front.lineTo(5, 8.5);
      front.lineTo(17.5, 8.5);
      front.lineTo(15.5, 14.5);
      front.closeSubpath();
      p.setBrush(look::kAccent.darker(120));
      p.drawPath(front);
    }
    (void)r;
  };
}

// A game-mode card on pure green from `top` down, with a title band. Its
// outline is drawn without smoothing: a pixel half green would stay on the
// window's edge after the green is cut away.
void Card(QPainter& p, const QRect& r, int left, int top, int right, int bottom) {
  p.fillRect(r, QColor(0, 255, 0));
  const QRectF card(left, top, right - left - 1, bottom - top - 1);
  QLinearGradient g(card.topLeft(), card.bottomLeft());
  g.setColorAt(0, QColor(22, 25, 30));
  g.setColorAt(1, QColor(13, 14, 17));
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(look::kLineSoft, 1));
  p.setBrush(g);
  p.drawRoundedRect(card, 10, 10);
  p.restore();
  p.fillRect(QRect(left + 12, top + 10, 3, 20), look::kAccent);
  p.fillRect(QRect(left + 1, top + 40, right - left - 2, 1), look::kLine);
}

void GunDialogBack(QPainter& p, const QRect& r) {
  Card(p, r, 20, 80, 530, 610);
  // The gun list's well and the page area.
  look::Panel(p, QRectF(34, 142, 164, 446), QColor(10, 11, 13), look::kLineSoft, 6);
  look::Panel(p, QRectF(204, 176, 314, 200), QColor(17, 19, 23), look::kLineSoft, 6);
}

// The recoil-macro choice: the card with one well round its list, which
// lies at (90, 136)-(450, 370); the colour and the options stand below it.
void RecoilChoiceBack(QPainter& p, const QRect& r) {
  Card(p, r, 20, 80, 530, 610);
  look::Panel(p, QRectF(84, 130, 372, 246), QColor(10, 11, 13), look::kLineSoft, 6);
}

void GunSlotsBack(QPainter& p, const QRect& r) {
  Card(p, r, 20, 80, 530, 610);
  look::Panel(p, QRectF(156, 186, 268, 148), QColor(10, 11, 13), look::kLineSoft, 6);
}

// A side view of a rifle in a box of r, its barrel and stock scaled per gun.
struct GunShape {
  const char* name;
  qreal barrel;    // share of the width ahead of the body
  qreal stock;     // share of the width behind the grip
  qreal magazine;  // magazine length
  bool curved;     // a curved magazine
};

constexpr GunShape kGuns[7] = {
    {"M4", 0.30, 0.22, 14, false},     {"AKM", 0.32, 0.20, 16, true},     {"M16", 0.36, 0.24, 14, false},
    {"UMP9", 0.22, 0.20, 16, false},   {"SCAR-L", 0.30, 0.22, 13, false}, {"TOMPSON", 0.28, 0.24, 11, false},
    {"UZI", 0.16, 0.0, 18, false},
};
constexpr const char* kGunFiles[7] = {"gun-m4", "gun-akm", "gun-m16", "gun-p9", "gun-scar-l", "gun-TOMPSON",
                                      "gun-UZI"};

Paint GunPicture(int g, bool hover) {
  return [g, hover](QPainter& p, const QRect& r) {
    const GunShape& s = kGuns[g];
    if (hover) look::Panel(p, QRectF(r).adjusted(1, 1, -1, -1), QColor(22, 51, 71), look::kAccent, 6);
    const qreal w = r.width() - 20, x0 = 10, y = 20;
    const QColor metal = hover ? QColor(220, 228, 236) : QColor(150, 158, 168);
    p.setPen(Qt::NoPen);
    p.setBrush(metal);
    const qreal stockW = w * s.stock, barrelW = w * s.barrel, bodyW = w - stockW - barrelW;
    if (stockW > 0) p.drawRoundedRect(QRectF(x0, y + 2, stockW, 9), 2, 2);
    p.drawRoundedRect(QRectF(x0 + stockW, y, bodyW, 10), 2, 2);
    p.drawRect(QRectF(x0 + stockW + bodyW, y + 3, barrelW, 3));
    p.drawRect(QRectF(x0 + stockW + bodyW * 0.15, y + 10, 5, 9));  // grip
    QPainterPath mag;
    const qreal mx = x0 + stockW + bodyW * 0.55;
    mag.moveTo(mx, y + 10);
    mag.lineTo(mx + 6, y + 10);
    if (s.curved)
      mag.quadTo(mx + 9, y + 10 + s.magazine * 0.6, mx + 12, y + 10 + s.magazine);
    else
      mag.lineTo(mx + 6, y + 10 + s.magazine);
    mag.lineTo(mx + (s.curved ? 6 : 0), y + 10 + s.magazine);
    mag.closeSubpath();
    p.drawPath(mag);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(hover ? QColor(255, 255, 255) : QColor(190, 196, 204));
    p.drawText(QRectF(r.left(), r.bottom() - 18, r.width() - 8, 16), Qt::AlignRight | Qt::AlignVCenter,
               QString::fromLatin1(s.name));
  };
}

Paint AddSlot(bool hover) {
  return [hover](QPainter& p, const QRect& r) {
    const QRectF f = QRectF(r).adjusted(4.5, 4.5, -4.5, -4.5);
    p.setPen(QPen(hover ? look::kAccent : look::kLineSoft, 1.2, Qt::DashLine));
    p.setBrush(hover ? QColor(22, 51, 71) : QColor(16, 18, 22));
    p.drawRoundedRect(f, 6, 6);
    const QPointF c = f.center();
    p.setPen(QPen(hover ? QColor(255, 255, 255) : look::kGlyph, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(c.x() - 9, c.y()), QPointF(c.x() + 9, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - 9), QPointF(c.x(), c.y() + 9));
  };
}

std::vector<SkinImage> KeyImages() {
  std::vector<SkinImage> v = {
      Img("button2_nr.png", 179, 25, KeyButton(State::Normal)),
      Img("button2_ov.png", 179, 25, KeyButton(State::Hover)),
      Img("open.png", 18, 18, Folder(true)),
      Img("close.png", 18, 18, Folder(false)),
      Img("chiji/chiji_nr.png", 550, 620, GunDialogBack),
      Img("chiji/chiji_bullet_nr.png", 550, 620, RecoilChoiceBack),
      Img("chiji/chijimd_nr.png", 550, 620, GunSlotsBack),
      Img("chiji/gunadd_nr.png", 250, 66, AddSlot(false)),
      Img("chiji/gunadd_ov.png", 250, 66, AddSlot(true)),
  };
  for (int n = 1; n <= 21; ++n) v.push_back(Img("mouse/number" + std::to_string(n) + ".png", 26, 25, KeyNumber(n)));
  for (int g = 0; g < 7; ++g) {
    v.push_back(Img(std::string("chiji/") + kGunFiles[g] + ".png", 150, 58, GunPicture(g, false)));
    v.push_back(Img(std::string("chiji/") + kGunFiles[g] + "-ov.png", 150, 58, GunPicture(g, true)));
  }
  return v;
}

const bool kRegistered = [] {
  for (SkinImage& i : KeyImages()) SkinTable().push_back(std::move(i));
  return true;
}();

}  // namespace
