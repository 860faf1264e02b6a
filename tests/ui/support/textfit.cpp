#include "ui/support/textfit.h"

#include <QAbstractScrollArea>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTextItem>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "core/text/texttable.h"

namespace textfit {
namespace {

// Whether `text` was shortened: it holds the ellipsis, or it ends in three
// plain dots, which Qt puts in its place when the font has no ellipsis,
// and no text of the program's table holds it so.
bool Shortened(const QString& text) {
  if (text.contains(QChar(0x2026))) return true;
  if (!text.endsWith(QLatin1String("..."))) return false;
  for (int slot = 0; slot < TEXT_SLOT_COUNT; ++slot)
    if (QString::fromStdU16String(g_Text[slot]).contains(text)) return false;
  return true;
}

// A paint engine that draws nothing and keeps each run of text.
class RecordingEngine : public QPaintEngine {
 public:
  RecordingEngine(QWidget* window, std::vector<DrawnText>* out)
      : QPaintEngine(QPaintEngine::AllFeatures), m_window(window), m_out(out) {}

  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return QPaintEngine::User; }
  void updateState(const QPaintEngineState&) override {}
  // Everything but text is drawn onto the picture as the window draws it.
  void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override { Ink().drawPixmap(r, pm, sr); }
  void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags f) override {
    Ink().drawImage(r, image, sr, f);
  }
  void drawTiledPixmap(const QRectF& r, const QPixmap& pm, const QPointF& at) override {
    Ink().drawTiledPixmap(r, pm, at);
  }
  void drawPath(const QPainterPath& path) override { Ink().drawPath(path); }
  void drawPolygon(const QPointF* pts, int n, PolygonDrawMode mode) override {
    QPainter& q = Ink();
    if (mode == PolylineMode) q.drawPolyline(pts, n);
    else q.drawPolygon(pts, n, mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
  }
  void drawPolygon(const QPoint* pts, int n, PolygonDrawMode mode) override {
    QPainter& q = Ink();
    if (mode == PolylineMode) q.drawPolyline(pts, n);
    else q.drawPolygon(pts, n, mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
  }
  void drawRects(const QRectF* r, int n) override { Ink().drawRects(r, n); }
  void drawRects(const QRect* r, int n) override { Ink().drawRects(r, n); }
  void drawLines(const QLineF* l, int n) override { Ink().drawLines(l, n); }
  void drawLines(const QLine* l, int n) override { Ink().drawLines(l, n); }
  void drawEllipse(const QRectF& r) override { Ink().drawEllipse(r); }
  void drawEllipse(const QRect& r) override { Ink().drawEllipse(r); }
  void drawPoints(const QPointF* p, int n) override { Ink().drawPoints(p, n); }
  void drawPoints(const QPoint* p, int n) override { Ink().drawPoints(p, n); }

  void drawTextItem(const QPointF& at, const QTextItem& item) override {
    QPainter* p = painter();
    const QString text = item.text();
    if (!p || text.trimmed().isEmpty()) return;
    const QTransform toDevice = p->deviceTransform();
    DrawnText t;
    t.text = text;
    t.font = item.font();
    t.ink = toDevice.mapRect(QFontMetricsF(t.font).tightBoundingRect(text).translated(at));
    t.widget = dynamic_cast<const QWidget*>(p->device());
    // The drawing shows inside its clip, its control and each control around it.
    QRectF clip(QPointF(0, 0), QSizeF(m_window->size()));
    if (p->hasClipping()) clip &= toDevice.mapRect(p->clipBoundingRect());
    for (const QWidget* w = t.widget; w && w != m_window; w = w->parentWidget())
      clip &= QRectF(QRect(w->mapTo(m_window, QPoint(0, 0)), w->size()));
    t.clip = clip;
    if (t.widget) {
      t.control = QString::fromLatin1(t.widget->metaObject()->className());
      if (!t.widget->objectName().isEmpty()) t.control += QLatin1Char(' ') + t.widget->objectName();
    }
    m_out->push_back(t);
  }

 private:
  // The picture's painter in the state of the window's painter.
  QPainter& Ink() {
    QPainter* p = painter();
    m_ink.setTransform(p->deviceTransform());
    if (p->hasClipping())
      m_ink.setClipPath(p->clipPath());
    else
      m_ink.setClipping(false);
    m_ink.setPen(p->pen());
    m_ink.setBrush(p->brush());
    m_ink.setBrushOrigin(p->brushOrigin());
    m_ink.setOpacity(p->opacity());
    m_ink.setCompositionMode(p->compositionMode());
    m_ink.setRenderHints(p->renderHints());
    m_ink.setBackground(p->background());
    m_ink.setBackgroundMode(p->backgroundMode());
    return m_ink;
  }

 public:
  QImage m_picture;
  QPainter m_ink;

 private:
  QWidget* m_window;
  std::vector<DrawnText>* m_out;
};

class RecordingDevice : public QPaintDevice {
 public:
  RecordingDevice(QWidget* window, std::vector<DrawnText>* out) : m_window(window), m_engine(window, out) {}
  QPaintEngine* paintEngine() const override { return &m_engine; }
  RecordingEngine& Engine() { return m_engine; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return m_window->width();
      case PdmHeight: return m_window->height();
      case PdmWidthMM: return m_window->widthMM();
      case PdmHeightMM: return m_window->heightMM();
      case PdmNumColors: return 0x7fffffff;
      case PdmDepth: return 32;
      case PdmDpiX:
      case PdmPhysicalDpiX: return m_window->logicalDpiX();
      case PdmDpiY:
      case PdmPhysicalDpiY: return m_window->logicalDpiY();
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
      default: return 0;
    }
  }

 private:
  QWidget* m_window;
  mutable RecordingEngine m_engine;
};

std::string Std(const QString& s) { return s.toStdString(); }

std::string Describe(const QRectF& r) {
  std::ostringstream o;
  o << "(" << r.left() << "," << r.top() << " " << r.width() << "x" << r.height() << ")";
  return o.str();
}

bool Within(const QRectF& inner, const QRectF& outer) {
  constexpr double kSlack = 0.01;
  return inner.left() >= outer.left() - kSlack && inner.top() >= outer.top() - kSlack &&
         inner.right() <= outer.right() + kSlack && inner.bottom() <= outer.bottom() + kSlack;
}

// The visible controls of `window` that show no visible control of their
// own: what a text drawn beside them must keep clear of.
void CollectLeaves(const QWidget* w, std::vector<const QWidget*>& out) {
  bool any = false;
  for (QObject* o : w->children()) {
    auto* c = qobject_cast<const QWidget*>(o);
    if (!c || c->isWindow() || !c->isVisible()) continue;
    any = true;
    CollectLeaves(c, out);
  }
  if (!any) out.push_back(w);
}

// Whether `w` draws a caption: not the text of an entry, which its caret
// and selection meet by design, nor the rows of a list.
bool IsCaption(const QWidget* w) {
  if (!w) return true;
  if (qobject_cast<const QLineEdit*>(w)) return false;
  return !(w->parentWidget() && qobject_cast<const QAbstractScrollArea*>(w->parentWidget()));
}

// Where the window drawn without its texts shows a line (a frame, a
// separator, an arrow) under a caption's ink or right beside it, with no
// pixel clear between them: along each row of the ink, two neighbouring
// pixels that differ clearly, from the pixel before the ink to the pixel
// after it. The x of the first such line, or -1.
int LineAtInk(const DrawnText& t) {
  if (t.face.isNull() || t.faceAt.isEmpty() || !IsCaption(t.widget)) return -1;
  constexpr int kStep = 12;  // a change of a colour channel that reads as a line
  const QImage& f = t.face;
  const double sx = f.width() / t.faceAt.width(), sy = f.height() / t.faceAt.height();
  auto pixel = [&](int x, int y) {
    const int ix = static_cast<int>((x + 0.5 - t.faceAt.left()) * sx), iy = static_cast<int>((y + 0.5 - t.faceAt.top()) * sy);
    return f.valid(ix, iy) ? f.pixel(ix, iy) : QRgb(0);
  };
  auto differ = [&](QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) > kStep || std::abs(qGreen(a) - qGreen(b)) > kStep ||
           std::abs(qBlue(a) - qBlue(b)) > kStep || std::abs(qAlpha(a) - qAlpha(b)) > kStep;
  };
  const QRect shown = (t.ink & t.clip & t.faceAt).toAlignedRect();
  if (shown.isEmpty()) return -1;
  // The first and last pixel column of the ink; a line on the column
  // before the first or after the last meets it.
  const int first = static_cast<int>(std::floor(t.ink.left()));
  const int last = static_cast<int>(std::ceil(t.ink.right())) - 1;
  for (int y = shown.top(); y <= shown.bottom(); ++y)
    for (int x = first; x <= last + 1; ++x)
      if (differ(pixel(x - 1, y), pixel(x, y))) return x;
  return -1;
}

}  // namespace

std::vector<DrawnText> Record(QWidget* window) {
  std::vector<DrawnText> texts;
  RecordingDevice device(window, &texts);
  RecordingEngine& engine = device.Engine();
  engine.m_picture = QImage(window->size(), QImage::Format_ARGB32_Premultiplied);
  engine.m_picture.fill(Qt::transparent);
  engine.m_ink.begin(&engine.m_picture);
  // A shaped window renders from its shape's corner: recorded unshaped, its
  // texts keep the window's coordinates.
  const QRegion shape = window->mask();
  window->clearMask();
  window->render(&device, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  if (!shape.isEmpty()) window->setMask(shape);
  engine.m_ink.end();
  for (DrawnText& t : texts) {
    t.face = engine.m_picture;
    t.faceAt = QRectF(QPointF(0, 0), QSizeF(window->size()));
  }
  return texts;
}

std::vector<std::string> Faults(const QWidget* window, const std::vector<DrawnText>& texts) {
  std::vector<std::string> faults;
  std::vector<const QWidget*> leaves;
  CollectLeaves(window, leaves);
  leaves.erase(std::remove(leaves.begin(), leaves.end(), window), leaves.end());
  const QRectF windowRect(QPointF(0, 0), QSizeF(window->size()));
  for (size_t i = 0; i < texts.size(); ++i) {
    const DrawnText& t = texts[i];
    const std::string what = "\"" + Std(t.text) + "\" of " + Std(t.control) + " at " + Describe(t.ink);
    if (Shortened(t.text)) faults.push_back(what + " is shortened");
    if (!Within(t.ink, t.clip)) faults.push_back(what + " is cut by " + Describe(t.clip));
    if (!window->mask().isEmpty() && !window->mask().contains(t.ink.toAlignedRect()))
      faults.push_back(what + " leaves the window's shape");
    else if (!Within(t.ink, windowRect))
      faults.push_back(what + " leaves the window");
    if (const int line = LineAtInk(t); line >= 0)
      faults.push_back(what + " has no margin to a line of its picture at x " + std::to_string(line));
    const QRectF shown = t.ink & t.clip;
    for (const QWidget* leaf : leaves) {
      if (leaf == t.widget) continue;
      const QRectF at(QRect(leaf->mapTo(window, QPoint(0, 0)), leaf->size()));
      if (shown.intersects(at) && !(shown & at).isEmpty())
        faults.push_back(what + " runs under " + leaf->metaObject()->className() + " " + Describe(at));
    }
    for (size_t j = i + 1; j < texts.size(); ++j) {
      const DrawnText& o = texts[j];
      const QRectF meet = shown & (o.ink & o.clip);
      if (meet.isEmpty()) continue;
      // An edit draws its text again over itself.
      if (o.widget == t.widget && o.text == t.text && o.ink == t.ink) continue;
      faults.push_back(what + " meets \"" + Std(o.text) + "\" of " + Std(o.control) + " at " + Describe(o.ink));
    }
  }
  return faults;
}

std::vector<std::string> Check(QWidget* window, const std::string& where) {
  std::vector<std::string> out;
  for (const std::string& f : Faults(window, Record(window))) out.push_back(where + ": " + f);
  return out;
}

}  // namespace textfit
