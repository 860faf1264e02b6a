// The keyboard picture as a widget: clicks and bands reach its parent as
// messages, keys with a function other than the default are outlined in key
// mode, and the preview steps at the record's period (never below 10 ms),
// painting fewer frames than steps, only while the picture can be seen, is
// not paused and shows colours.
#include "ui/pictures/kbcolordlg.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/messages.h"
#include "core/app/gvar.h"
#include "core/keys/keyinfo.h"
#include "core/lighting/kbeffect.h"
#include "platform/qt/msgwindow.h"
#include "support/globals.h"
#include "support/tempdir.h"
#include "support/waituntil.h"
#include "ui/support/sightsteps.h"
#include "ui/support/windowwait.h"

namespace {

// The parent window: records the messages posted to it.
class Parent : public QWidget, public CMsgWindow {
 public:
  Parent() {
    AttachWindow(this, u"kbpic-parent", true);
    resize(700, 240);
  }
  ~Parent() override { DetachWindow(); }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM) override {
    got.push_back({msg, wParam});
    return 1;
  }
  std::vector<std::pair<UINT, WPARAM>> got;
};

void Pump() {
  QTest::qWait(0);
  QCoreApplication::processEvents();
}

class KbPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetGlobalState();
    InstallQtPlatform();
    // Five keys of 30 x 30 in a row from (10, 10), a wide one below them.
    KB_KEY_SLOT keys[KB_SLOTS] = {};
    const DWORD vk[6] = {'Q', 'W', 'E', 'R', 'T', ' '};
    for (int i = 0; i < 5; ++i) keys[i].rc = RECT{10 + 32 * i, 10, 40 + 32 * i, 40};
    keys[5].rc = RECT{10, 50, 168, 80};
    for (int i = 0; i < 6; ++i) keys[i].vk = vk[i], keys[i].level = 200;
    PrepareProgramFolder();
    pic = new CKBColorDlg();
    pic->SetKeyCount(6);
    pic->SetEffectKeys(6);
    pic->SetKeys(keys, KB_SLOTS);
    const QImage back(700, 240, QImage::Format_ARGB32);
    pic->SetBackground(&back, RECT{0, 0, 200, 100});
    pic->Create(104, &parent);
    pic->MoveTo(RECT{0, 0, 200, 100});
    parent.show();
    pic->show();
    // A preview runs only while the window system shows the window.
    ASSERT_TRUE(testsupport::WaitExposed(&parent));
    Pump();
  }
  void TearDown() override {
    parent.got.clear();
    testsupport::ResetGlobalState();
  }
  // Before the picture is made (it loads keyimg.png when created).
  virtual void PrepareProgramFolder() {}

  void Click(QPoint at) { QTest::mouseClick(pic, Qt::LeftButton, {}, at); }
  // Press, move and release as the user does (QTest takes (0, 0) for the
  // widget's centre, so the events are sent directly).
  void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(at), pic->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(pic, &e);
  }
  void Drag(QPoint from, QPoint to) {
    Send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  }
  QRgb PixelAt(QPoint pt) {
    QImage img;
    pic->Render(img);
    return img.pixel(pt);
  }

  Parent parent;
  CKBColorDlg* pic = nullptr;
  KbEffectBuffer buf;
};

TEST_F(KbPicture, AClickOnAKeyTellsTheParentAndAClickBesideTheKeysClearsTheCurrentKey) {
  pic->SetMode(1);
  Click(QPoint(75, 20));
  Pump();
  ASSERT_EQ(parent.got.size(), 1u);
  EXPECT_EQ(parent.got[0], std::make_pair(WM_KB_KEY_CLICK, WPARAM{2}));
  EXPECT_EQ(pic->GetCurKey(), 2);
  Click(QPoint(190, 90));
  Pump();
  EXPECT_EQ(parent.got.size(), 1u) << "a click outside every key posts nothing";
  EXPECT_EQ(pic->GetCurKey(), -1);
}

TEST_F(KbPicture, TheCurrentKeyTheKeyRectanglesAndTheSpareIndexAreSetDirectly) {
  pic->SetCurKey(3);
  EXPECT_EQ(pic->GetCurKey(), 3);
  pic->SetKeyState(-1, 1);  // the current key's state
  EXPECT_EQ(pic->Slot(3).state, 1);
  for (int outside : {KB_SLOTS, -2, 100000}) {
    pic->SetCurKey(outside);
    EXPECT_EQ(pic->GetCurKey(), -1) << outside << " is no slot";
  }

  // Two keys move: Q to the right, W onto the wide key's row.
  const RECT moved[2] = {RECT{300, 10, 330, 40}, RECT{10, 50, 40, 80}};
  pic->SetKeyRects(moved, 2);
  EXPECT_EQ(pic->HitTest(15, 15), -1) << "Q left its place";
  EXPECT_EQ(pic->HitTest(305, 15), 0) << "Q is hit at its new place";
  EXPECT_EQ(pic->HitTest(45, 15), -1) << "W left its place";
  EXPECT_EQ(pic->HitTest(15, 55), 1) << "W is hit at its new place, before the wide key";
  EXPECT_EQ(pic->HitTest(80, 20), 2) << "E keeps its rectangle";
  EXPECT_EQ(pic->Slot(1).vk, DWORD{'W'}) << "only the rectangle changed";
  pic->SetKeyRects(nullptr, 2);
  const RECT many[KB_SLOTS + 5] = {};
  pic->SetKeyRects(many, KB_SLOTS + 5);  // at most the 150 slots
  EXPECT_EQ(pic->HitTest(80, 20), -1);

  EXPECT_EQ(pic->SpareIndex(), 0);
  pic->SetSpareIndex(7);
  EXPECT_EQ(pic->SpareIndex(), 7);
}

TEST_F(KbPicture, ABandSelectsOnlyTheKeyboardsKeysAndOnlyInLightingModeWhenAllowed) {
  pic->SetMode(2);
  Drag(QPoint(0, 0), QPoint(60, 45));  // no band allowed: a click
  Pump();
  ASSERT_EQ(parent.got.size(), 0u) << "the release at (60, 45) hits no key";
  pic->m_bAllowSelect = 1;
  Drag(QPoint(0, 0), QPoint(60, 45));  // the middles of Q and W; the empty slots at (0, 0) stay out
  Pump();
  ASSERT_EQ(parent.got.size(), 1u);
  EXPECT_EQ(parent.got[0].first, WM_KB_KEYS_SELECTED);
  EXPECT_EQ(pic->m_SelKeys[0], 0);
  EXPECT_EQ(pic->m_SelKeys[1], 1);
  EXPECT_EQ(pic->m_SelKeys[2], 0xFFFF);
  // No wider than key 0: a click, however tall.
  Drag(QPoint(72, 5), QPoint(90, 70));
  Pump();
  ASSERT_EQ(parent.got.size(), 2u);
  EXPECT_EQ(parent.got[1], std::make_pair(WM_KB_KEY_CLICK, WPARAM{5}));
  // In key mode no band starts.
  pic->SetMode(1);
  Drag(QPoint(0, 0), QPoint(60, 45));
  Pump();
  EXPECT_EQ(parent.got.size(), 2u);
}

TEST_F(KbPicture, KeyModeOutlinesMarkedKeysAndLightingModeDrawsColouredKeysOnly) {
  pic->SetMode(1);
  pic->SetKeyState(3, 1);
  EXPECT_EQ(PixelAt(QPoint(106, 10)), qRgb(255, 0, 0)) << "the marked key's outline";
  EXPECT_NE(PixelAt(QPoint(74, 10)), qRgb(255, 0, 0));
  pic->SetMode(2);
  const QRgb dark = PixelAt(QPoint(20, 20));
  pic->SetKeyColor(0, RGB(0, 0, 255));
  EXPECT_NE(PixelAt(QPoint(20, 20)), dark);
  EXPECT_GT(qBlue(PixelAt(QPoint(20, 20))), 150);
  EXPECT_EQ(PixelAt(QPoint(52, 20)), dark) << "a key of colour 0 is not drawn";
}

TEST_F(KbPicture, ThePreviewTimerRunsOnlyWhileItsFramesCanBeSeen) {
  pic->SetMode(2);
  BuildKbFxRespire(buf.rec(), nullptr, 0, 4, TRUE);  // asks for 3 ms
  pic->SetEffect(buf.rec());
  ASSERT_TRUE(pic->IsTimerRunning());
  EXPECT_EQ(pic->TimerInterval(), 10);
  const int before = pic->Slot(0).level;
  // Counted in frames the timer produced, not in time: however late they come.
  EXPECT_WAIT_UNTIL(pic->Slot(0).level < before - 4, "the preview's frames have dimmed the first key");

  pic->PausePreview(1);
  EXPECT_FALSE(pic->IsTimerRunning());
  const int paused = pic->Slot(0).level;
  Pump();  // a stopped timer leaves no frame behind in the events pending
  EXPECT_EQ(pic->Slot(0).level, paused);
  pic->PausePreview(0);
  EXPECT_TRUE(pic->IsTimerRunning());

  pic->hide();
  EXPECT_FALSE(pic->IsTimerRunning());
  pic->show();
  EXPECT_TRUE(pic->IsTimerRunning());
  // The window system reports the window's state back through events.
  parent.showMinimized();
  EXPECT_WAIT_UNTIL(!pic->IsTimerRunning(), "a minimised window stops the preview, as it shows nothing");
  parent.showNormal();
  EXPECT_WAIT_UNTIL(pic->IsTimerRunning(), "the window shown again runs the preview again");
  // Out of sight as the window system tells it.
  testsupport::ExpectRunningOnlyInSight(&parent, [&] { return pic->IsTimerRunning(); });

  pic->SetMode(1);
  EXPECT_FALSE(pic->IsTimerRunning()) << "key mode shows no frames";
  pic->SetMode(2);
  EXPECT_TRUE(pic->IsTimerRunning());

  BuildKbFxStatic(buf.rec(), RGB(1, 2, 3), 10, FALSE);
  pic->SetEffect(buf.rec());
  EXPECT_EQ(pic->TimerInterval(), 300);
  BuildKbFxRainbowColumns(buf.rec(), RGB(1, 2, 3), 1, FALSE);
  pic->SetEffect(buf.rec());
  EXPECT_FALSE(pic->IsTimerRunning()) << "one frame, no timer";
}

TEST_F(KbPicture, FramesFewerThanTheStepsShowTheEffectWhereItsPeriodPutsIt) {
  // The picture's clock is the test's; a twin engine steps once per period
  // as the effect does.
  int64_t now = 1000;
  pic->SetClock([&] { return now; });
  pic->SetMode(2);
  KbPreview twin;
  std::copy(std::begin(pic->Engine().m_KeySlots), std::end(pic->Engine().m_KeySlots), std::begin(twin.m_KeySlots));
  twin.m_nEffectKeys = pic->Engine().m_nEffectKeys;
  twin.m_rcClient = RECT{0, 0, pic->width(), pic->height()};
  const COLORREF c[] = {RGB(255, 0, 0), RGB(0, 0, 255)};
  BuildKbFxRespire(buf.rec(), c, 2, 4, FALSE);  // asks for 3 ms
  KbEffectBuffer twinBuf;
  BuildKbFxRespire(twinBuf.rec(), c, 2, 4, FALSE);
  pic->SetEffect(buf.rec());
  ASSERT_TRUE(twin.SetEffect(twinBuf.rec()));
  EXPECT_EQ(10, pic->TimerInterval()) << "the effect steps every 10 ms";
  EXPECT_EQ(PreviewLeastFrameMs(), pic->FrameInterval()) << "fewer frames than steps";

  // Ten ticks a frame time apart, one of them 60 ms late (40 ms apart, 460 ms
  // in all, where frames may come every 40 ms).
  const int least = PreviewLeastFrameMs();
  for (int tick = 1; tick <= 10; ++tick) {
    now += tick == 5 ? least + 60 : least;
    pic->OnFrameTimer();
  }
  ASSERT_EQ(1000 + 10 * least + 60, now);
  for (int step = 0; step < least + 6; ++step) twin.StepEffect(twin.Effect());
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(twin.m_KeySlots[k].level, pic->Slot(k).level) << "key " << k;
    EXPECT_EQ(twin.m_KeySlots[k].clr, pic->Slot(k).clr) << "key " << k;
  }
}

TEST_F(KbPicture, AnEffectSetWhileHiddenShowsItsFirstFrameOnShow) {
  pic->SetMode(2);
  pic->hide();
  BuildKbFxStatic(buf.rec(), RGB(9, 9, 9), 10, FALSE);
  pic->SetEffect(buf.rec());
  EXPECT_EQ(pic->GetKeyColor(0), 0u);
  pic->show();
  Pump();
  EXPECT_EQ(pic->GetKeyColor(0), RGB(9, 9, 9));
}

TEST_F(KbPicture, KeyPressesReachAReactiveEffect) {
  pic->SetMode(2);
  BuildKbFxReactive(buf.rec(), RGB(0, 255, 0), 0, 1, FALSE);
  pic->SetEffect(buf.rec());
  EXPECT_TRUE(pic->IsReactive());
  pic->OnEffectKey('E', 0);
  pic->StepEffect(pic->Engine().Effect());
  EXPECT_EQ(pic->GetKeyColor(2), RGB(0, 255, 0));
  EXPECT_EQ(pic->Slot(2).level, 210);
}

// The pixels of the picture in each drawing mode, against images rendered
// once and kept under tests/data/kbpicture: the glow and the framed keys in
// lighting mode, marked, hovered and coloured keys in key mode, the band,
// each over the keyboard image (draw type 0) and under it (draw type 1). The
// keys have different sizes (down to 2 x 2), levels 0, 1, 128, 200 and 255,
// one overlaps another and one is drawn as a polygon; the background is a
// pattern so that every blend shows.
class KbPicturePixels : public KbPicture {
 protected:
  static constexpr int kKeys = 11;

  // keyimg.png at the picture's size: a grid of half-transparent lines over
  // transparent key areas.
  void PrepareProgramFolder() override {
    QImage img(200, 100, QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        img.setPixel(x, y, x % 16 == 0 || y % 16 == 0 ? qRgba(180, 190, 200, 160) : qRgba(0, 0, 0, 0));
    std::filesystem::create_directories(folder.file("skins"));
    ASSERT_TRUE(img.save(QString::fromStdString(folder.file("skins/keyimg.png"))));
    g_szModuleDir = folder.dir();
  }

  // The keys, the background pattern and the draw type; the layers are
  // built again with the background.
  void Prepare(int drawType, int mode, int frameKey) {
    pic->SetMode(mode);
    pic->m_nFrameKey = frameKey;
    pic->SetDrawType(drawType);
    struct Key {
      DWORD vk;
      RECT rc;
      COLORREF clr;
      int level, state;
    };
    const Key table[kKeys] = {
        {0x1B, {10, 10, 40, 40}, RGB(255, 0, 0), 255, 0},
        {'W', {42, 10, 72, 40}, RGB(0, 255, 0), 128, 0},
        {'E', {74, 10, 104, 40}, RGB(0, 0, 255), 0, 1},
        {'R', {106, 10, 136, 40}, RGB(240, 128, 48), 200, 1},
        {'T', {138, 10, 168, 40}, 0, 200, 1},
        {VK_NUMPAD_ENTER, {10, 50, 168, 80}, RGB(255, 255, 255), 90, 0},
        {'1', {172, 4, 180, 10}, RGB(255, 255, 0), 255, 0},
        {'2', {184, 4, 186, 6}, RGB(0, 255, 255), 200, 1},
        {'3', {150, 60, 190, 95}, RGB(255, 0, 255), 160, 0},
        {'4', {172, 20, 196, 44}, RGB(128, 255, 64), 220, 1},
        {'5', {2, 84, 22, 98}, RGB(16, 32, 48), 1, 0},
    };
    KB_KEY_SLOT keys[KB_SLOTS] = {};
    for (int i = 0; i < kKeys; ++i) {
      keys[i].vk = table[i].vk;
      keys[i].rc = table[i].rc;
      keys[i].clr = table[i].clr;
      keys[i].level = table[i].level;
      keys[i].state = table[i].state;
    }
    pic->SetKeyCount(kKeys);
    pic->SetKeys(keys, KB_SLOTS);
    // An L-shaped key in the slot of the fourth number key.
    const POINT l[7] = {{172, 20}, {196, 20}, {196, 44}, {184, 44}, {184, 32}, {172, 32}, {172, 20}};
    pic->SetKeyPolygon(9, l, 7);
    QImage back(200, 100, QImage::Format_ARGB32);
    for (int y = 0; y < back.height(); ++y)
      for (int x = 0; x < back.width(); ++x)
        back.setPixel(x, y, ((x / 5 + y / 5) % 2) ? qRgb(x, 255 - y * 2, (x * y) % 256) : qRgb(30, 35, 40));
    pic->SetBackground(&back, RECT{0, 0, 200, 100});
  }

  // The first pixel that differs from the golden image, or "" when all match.
  static std::string Compare(const QImage& frame, const std::string& name) {
    const QImage golden(QString::fromStdString(std::string(MORVAK_TEST_DATA "/kbpicture/") + name + ".png"));
    if (golden.isNull()) return "no golden image " + name + ".png";
    const QImage got = frame.convertToFormat(QImage::Format_ARGB32);
    const QImage want = golden.convertToFormat(QImage::Format_ARGB32);
    if (got.size() != want.size()) return "the frame's size differs";
    int differing = 0;
    std::string first;
    for (int y = 0; y < got.height(); ++y)
      for (int x = 0; x < got.width(); ++x)
        if (got.pixel(x, y) != want.pixel(x, y) && differing++ == 0)
          first = "at (" + std::to_string(x) + ", " + std::to_string(y) + ") " + std::to_string(got.pixel(x, y)) +
                  " instead of " + std::to_string(want.pixel(x, y));
    return differing == 0 ? std::string() : std::to_string(differing) + " pixels differ, the first " + first;
  }

  TempDir folder;
};

TEST_F(KbPicturePixels, EveryDrawingModePaintsTheGoldenImagesPixels) {
  struct Case {
    const char* name;
    int drawType, mode, frameKey;
    bool hover, band;
  };
  const Case cases[] = {
      {"glow", 0, 2, 0, false, false},        {"framed", 0, 2, 1, false, false},
      {"glow-under", 1, 2, 0, false, false},  {"framed-under", 1, 2, 1, false, false},
      {"keymode", 0, 1, 0, true, false},      {"keymode-under", 1, 1, 0, true, false},
      {"band", 0, 2, 1, false, true},
  };
  for (const Case& c : cases) {
    Prepare(c.drawType, c.mode, c.frameKey);
    if (c.hover) Send(QEvent::MouseMove, QPoint(50, 20), Qt::NoButton, Qt::NoButton);
    if (c.band) {
      pic->m_bAllowSelect = TRUE;
      Send(QEvent::MouseButtonPress, QPoint(30, 30), Qt::LeftButton, Qt::LeftButton);
      Send(QEvent::MouseMove, QPoint(120, 70), Qt::NoButton, Qt::LeftButton);
    }
    QImage frame;
    pic->Render(frame);
    EXPECT_EQ(Compare(frame, c.name), "") << c.name;
    if (c.band) Send(QEvent::MouseButtonRelease, QPoint(120, 70), Qt::LeftButton, Qt::NoButton);
    if (c.hover) Send(QEvent::MouseMove, QPoint(199, 99), Qt::NoButton, Qt::NoButton);
  }
}

}  // namespace
