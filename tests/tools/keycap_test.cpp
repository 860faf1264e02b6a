// The skin painter's key caps: every name of the demo keyboard is printed
// whole inside its cap, a pixel clear of the cap's outline, smaller where
// the cap is narrow, never cut to its start.
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "skinpaint/keycap.h"

namespace {

class KeyCaps : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "tools_tests";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) app = std::make_unique<QGuiApplication>(argc, argv);
  }
  static void TearDownTestSuite() { app.reset(); }

  // Where `label` fails to lie whole inside `box` with its margin; empty when it does.
  static std::string Fault(const QString& name, const QRectF& box, const keycap::Label& label) {
    std::ostringstream o;
    const QRectF room = box.adjusted(keycap::kInkMargin, keycap::kInkMargin, -keycap::kInkMargin, -keycap::kInkMargin);
    if (label.text != name) o << "\"" << name.toStdString() << "\" is printed as \"" << label.text.toStdString() << "\"";
    else if (!room.contains(label.ink))
      o << "\"" << name.toStdString() << "\" at " << label.font.pixelSize() << " px reaches " << label.ink.left() << ".."
        << label.ink.right() << " x " << label.ink.top() << ".." << label.ink.bottom() << " out of the cap's "
        << room.left() << ".." << room.right() << " x " << room.top() << ".." << room.bottom();
    return o.str();
  }

  static inline std::unique_ptr<QGuiApplication> app;
};

TEST_F(KeyCaps, EveryNameOfTheDemoKeyboardIsPrintedWholeInsideItsCap) {
  keycap::Layout kb;
  ASSERT_TRUE(keycap::ReadLayout(MORVAK_SOURCE_DIR "/data/cfg.ini", &kb));
  int named = 0;
  for (const keycap::Key& k : kb.keys) {
    const QString name = keycap::KeyName(k.vk);
    if (name.isEmpty()) continue;
    ++named;
    const QRectF box = keycap::CapBox(k.rc);
    const std::string fault = Fault(name, box, keycap::FitLabel(name, box));
    EXPECT_TRUE(fault.empty()) << "key " << std::hex << k.vk << ": " << fault;
  }
  EXPECT_GT(named, 100);
}

// Narrow and short caps take smaller sizes; a name that fits keeps the size
// its length suggests.
TEST_F(KeyCaps, ANameTooWideOrTallForItsCapIsPrintedSmallerNotCut) {
  const struct {
    const char* name;
    QRect key;
    int size;  // the size expected, 0: any size that fits
  } cases[] = {
      {"Home", QRect(311, 39, 17, 18), 0}, {"Num", QRect(500, 39, 17, 18), 0},  {"PrtSc", QRect(0, 0, 17, 18), 0},
      {"ScrLk", QRect(0, 0, 17, 18), 0},   {"Pause", QRect(0, 0, 17, 18), 0},   {"Shift", QRect(0, 0, 40, 18), 7},
      {"F1", QRect(0, 0, 17, 17), 9},      {"A", QRect(0, 0, 17, 17), 11},      {"Enter", QRect(0, 0, 20, 9), 0},
  };
  for (const auto& c : cases) {
    const QString name = QString::fromUtf8(c.name);
    const QRectF box = keycap::CapBox(c.key);
    const keycap::Label label = keycap::FitLabel(name, box);
    const std::string fault = Fault(name, box, label);
    EXPECT_TRUE(fault.empty()) << fault;
    if (c.size) {
      EXPECT_EQ(label.font.pixelSize(), c.size) << c.name;
    }
  }
}

}  // namespace
