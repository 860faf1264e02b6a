/*
 * Maps Win32-style text and font requests onto Qt. DrawTextDT turns DrawText format bits into
 * QPainter alignment, wrapping and elision. FontToFit shrinks a font pixel by pixel until text
 * fits. MakeShellDlgFont builds the dialog font from a signed height and a weight. The remaining
 * helpers find a control's owner window handle, test mouse-release position and dialog focus, and
 * measure the full-screen client height on the primary screen.
 */
#include "ui/controls/uidraw.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include "platform/qt/msgwindow.h"
#include "ui/controls/popupscreens.h"

void DrawTextDT(QPainter& p, const QString& text, const QRect& rect, UINT format) {
  if (text.isEmpty()) return;
  int flags = 0;
  // DT_CENTER wins over DT_RIGHT when both are set.
  if (format & DT_CENTER)
    flags |= Qt::AlignHCenter;
  else if (format & DT_RIGHT)
    flags |= Qt::AlignRight;
  else
    flags |= Qt::AlignLeft;
  QString shown = text;
  if (format & DT_SINGLELINE) {
    // Line breaks do not break a single line.
    shown.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
    if (format & DT_VCENTER)
      flags |= Qt::AlignVCenter;
    else if (format & DT_BOTTOM)
      flags |= Qt::AlignBottom;
    else
      flags |= Qt::AlignTop;
    // Elision uses the painter's current font and the rectangle's width, so the font must be set
    // before the call.
    if (format & DT_END_ELLIPSIS) shown = QFontMetrics(p.font()).elidedText(shown, Qt::ElideRight, rect.width());
  } else {
    // Multi-line text always starts at the top; vertical centring and bottom alignment apply only
    // to single lines.
    flags |= Qt::AlignTop;
    if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
  }
  if (format & DT_NOCLIP) flags |= Qt::TextDontClip;
  p.drawText(rect, flags, shown);
}

QFont FontToFit(const QFont& base, const QString& text, int room, int maxSmallerPx) {
  // Measured as drawn, in fractions of a pixel, as the shortening measures it.
  if (QFontMetricsF(base).horizontalAdvance(text) <= room) return base;
  // QFontInfo gives the real pixel size even when base was set in points.
  const int px = QFontInfo(base).pixelSize();
  // Tries one pixel smaller per step and never reaches zero. With px 13 and maxSmallerPx 3 it
  // tries 12, 11 and 10.
  for (int smaller = 1; smaller <= maxSmallerPx && px - smaller > 0; ++smaller) {
    QFont f = base;
    f.setPixelSize(px - smaller);
    if (QFontMetricsF(f).horizontalAdvance(text) <= room) return f;
  }
  return base;
}

QFont MakeShellDlgFont(int height, int weight) {
  QFont f(QStringLiteral("Sans Serif"));
  f.setStyleHint(QFont::SansSerif);
  // The sign of height is dropped, so -16 and 16 both give 16 pixels; 0 gives 13.
  f.setPixelSize(height < 0 ? -height : (height > 0 ? height : 13));
  // Windows weights 100..900 map onto Qt's weights of the same scale.
  f.setWeight(static_cast<QFont::Weight>(qBound(100, weight, 900)));
  return f;
}

HWND OwnerHwnd(const QWidget* control) {
  // Starts at the parent, so the control's own handle is never returned.
  for (const QWidget* w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget()) {
    if (HWND h = HwndOf(w)) return h;
  }
  return nullptr;
}

bool ReleasedOver(const QWidget* w, const QMouseEvent* e) {
  return w && e && w->rect().contains(e->position().toPoint());
}

bool HasDialogFocus(const QWidget* w) { return w && (w->hasFocus() || w->window()->focusWidget() == w); }

int FullScreenHeight() {
  QScreen* s = QGuiApplication::primaryScreen();
  // Without a primary screen the height is the largest int, so no popup is judged to reach below
  // it.
  if (!s) return 0x7FFFFFFF;
  const QRect work = s->availableGeometry();
  return popupplace::FullScreenBottomFor(popupplace::ToRect(work)) - work.top();
}
