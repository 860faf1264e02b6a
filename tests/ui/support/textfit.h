// Whether the texts a window draws fit their places: the window and every
// visible control in it are rendered onto a recording device that keeps each
// run of text drawn, with its font, the ink it covers and the clip it was
// drawn under, all in the window's coordinates, and the window drawn without
// its texts. The faults found are a text shortened with an ellipsis or
// three dots, ink cut by its clip, its control or the window, ink under
// another control of the window, two texts whose ink meets, and a text with
// no margin to a line drawn under it: a frame, a separator or an arrow of
// its control's face, or the edge of a panel, closer than a pixel to its
// ink or under it.
//
// Only what the window draws is seen, so a check shows each state of a
// window (page, list filled, options shown) before it records it.
#pragma once
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace textfit {

struct DrawnText {
  QString text;
  QFont font;
  QRectF ink;       // the glyphs' tight box, window coordinates
  QRectF clip;      // where the drawing showed: its clip and its control
  QString control;  // the class and object name of the control drawing it
  const QWidget* widget = nullptr;
  // The window as drawn without its texts, shown at `faceAt`.
  QImage face;
  QRectF faceAt;
};

// Every run of text `window` and its visible controls draw now.
std::vector<DrawnText> Record(QWidget* window);

// One line per fault in `texts` of `window`; empty when all fit.
std::vector<std::string> Faults(const QWidget* window, const std::vector<DrawnText>& texts);

// Records `window` and describes its faults, each line prefixed by `where`.
std::vector<std::string> Check(QWidget* window, const std::string& where);

}  // namespace textfit
