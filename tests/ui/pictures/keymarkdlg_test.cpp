// The mouse picture: its frame with and without lighting, the preview timer
// and when it runs, the key marks, and loading from the program folder.
#include "ui/pictures/keymarkdlg.h"

#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <filesystem>

#include "core/config/sensor.h"
#include "picfixture.h"
#include "support/waituntil.h"
#include "ui/support/screen.h"
#include "ui/support/sightsteps.h"
#include "ui/support/windowwait.h"

namespace {

using namespace pictest;

// COLORREF keeps red in its lowest byte, so 0x0000FF is pure red and 0xFF0000 pure blue; the
// picture helpers return colours in this order too.
constexpr COLORREF kRed = 0x0000FF, kBlue = 0xFF0000;
// The pressed picture is filled with this opaque colour; test KeyMarksFollowTheSensor compares
// only its low 24 bits with what a highlighted mark paints.
constexpr QRgb kPressed = 0xFFC8C8C8;

// Each test writes the skin files and sets the globals first and only then calls Make, so the
// picture loads what the test prepared; tests that delete or replace a file do so before Make.
class MousePictureTest : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    // The normal picture is filled with kPicture, which Plain turns into the colour every unlit
    // frame pixel is expected to have.
    skin.Write("mouse/mouse_nr.png", kW, kH, kPicture);
    skin.Write("mouse/mouse_dn.png", kW, kH, kPressed);
    // Columns 0-9 fully lit, 10-19 at 128, the rest never lit.
    skin.WriteImage("ms_mk.skn", Mask([](int x, int) { return x < 10 ? 255 : x < 20 ? 128 : 0; }));
    // The sensor is reset from a fresh value so no test inherits marks moved by another; KM of 3
    // is the mark count that KeyCount reports.
    sensor = ST_SENSOR_CFG{};
    sensor.Sensor = 1;
    sensor.KM = 3;
    sensor.Mark[0] = RECT{22, 2, 30, 8};
    sensor.Mark[1] = RECT{22, 12, 30, 18};
    sensor.Mark[2] = RECT{5, 20, 5, 26};  // left == right: hidden
    // pSensorCfg points into the fixture, so it stays valid for the whole test;
    // WithoutSensorConfiguration sets it to null before Make.
    pSensorCfg = &sensor;
    // With the preview on, a missing mask is reported by a message;
    // MissingMaskLeavesThePictureUnlit relies on this.
    gVar.Ms.ShowEffect = 1;
  }
  // The picture is destroyed before PictureTest::TearDown runs, so it never outlives what the base
  // fixture tears down.
  void TearDown() override {
    pic.reset();
    PictureTest::TearDown();
  }
  // A second call replaces the earlier picture, which the unique_ptr deletes; MissingMask uses
  // this to load twice with different settings.
  CKeyMarkDlg& Make() {
    pic = std::make_unique<CKeyMarkDlg>();
    Place(*pic);
    return *pic;
  }
  COLORREF Plain() const { return Ref(kPicture); }

  ST_SENSOR_CFG sensor{};
  std::unique_ptr<CKeyMarkDlg> pic;
};

// Giving a static record and then an off record checks that the off record restores the plain
// pixels and starts no preview.
TEST_F(MousePictureTest, WithoutAnEffectOrWithIdZeroThePictureIsPlain) {
  CKeyMarkDlg& p = Make();
  ASSERT_TRUE(p.HasMask());
  EXPECT_EQ(Plain(), FrameAt(p, 2, 2));
  MsFxStaticRecord st;
  BuildMsFxStatic(&st, kRed, 10);
  p.SetEffect(&st.h);
  EXPECT_EQ(kRed, FrameAt(p, 2, 2));
  MsFxOffRecord off;
  BuildMsFxOff(&off);
  p.SetEffect(&off.h);
  EXPECT_EQ(Plain(), FrameAt(p, 2, 2));
  EXPECT_EQ(Plain(), FrameAt(p, 12, 2));
  EXPECT_FALSE(p.IsPreviewRunning());
}

// The mask written in SetUp gives column 0 weight 255, column 15 weight 128 and column 35 weight
// 0, so these three pixels cover the exact, mixed and untouched cases.
TEST_F(MousePictureTest, StaticColourLaysItsColourOverLitPixelsByTheirWeightWithoutATimer) {
  CKeyMarkDlg& p = Make();
  MsFxStaticRecord st;
  BuildMsFxStatic(&st, kRed, 10);
  p.SetEffect(&st.h);
  EXPECT_EQ(kRed, FrameAt(p, 0, 0)) << "alpha 255: the effect colour exactly";
  EXPECT_EQ(MixColorAlpha(Plain(), kRed, 128), FrameAt(p, 15, 29)) << "alpha 128: a mix";
  EXPECT_EQ(Plain(), FrameAt(p, 35, 29)) << "alpha 0: the picture";
  EXPECT_FALSE(p.IsPreviewRunning()) << "period 0: one frame, no timer";
  // What the window shows is the frame.
  EXPECT_EQ(kRed, Ref(PixelAt(&p, 0, 0)));
}

// Rows are grouped by y / 3, so rows 0 and 2 take band 0, rows 3 and 5 band 1 and row 29 band 9;
// the two end bands differ because the gradient spans the colours.
TEST_F(MousePictureTest, BandEffectsColourEachGroupOfThreeRows) {
  CKeyMarkDlg& p = Make();
  const COLORREF c[] = {kRed, kBlue};
  MsFx5Record r;
  BuildMsFx5(&r, c, 2, 10, 50, 1);
  p.SetEffect(&r.h);
  const COLORREF* bands = p.BandColours();
  for (int y : {0, 2, 3, 5, 6, 29}) EXPECT_EQ(bands[y / 3], FrameAt(p, 4, y)) << "row " << y;
  EXPECT_NE(bands[0], bands[9]);
  EXPECT_TRUE(p.IsPreviewRunning());
  EXPECT_EQ(20, p.PreviewInterval());
  // One tick moves the gradient.
  const COLORREF before = FrameAt(p, 4, 0);
  // BandColours is read once before the tick, yet it matches the new frame afterwards, so the
  // pointer shows the bands as they currently stand.
  p.OnPreviewTimer();
  EXPECT_NE(before, FrameAt(p, 4, 0));
  EXPECT_EQ(bands[0], FrameAt(p, 4, 0));
}

TEST_F(MousePictureTest, BreathingShowsItsFirstFrameAtTheLevelTheStepReached) {
  CKeyMarkDlg& p = Make();
  const COLORREF c[] = {kRed, kBlue};
  MsFx3Record r;
  BuildMsFx3(&r, c, 2, 1, 0);
  p.SetEffect(&r.h);
  // The first frame is already the red scaled to level 250, not the unscaled colour.
  EXPECT_EQ(ScaleColor255(kRed, 250), FrameAt(p, 0, 0));
  EXPECT_EQ(70, p.PreviewInterval());
}

TEST_F(MousePictureTest, TimerNeverRunsFasterThanTenMilliseconds) {
  CKeyMarkDlg& p = Make();
  MsFx2Record r;
  const COLORREF c[] = {kRed, kBlue};
  BuildMsFx2(&r, c, 2, 3);
  // The period is forced to 3 ms after building, so the raise to FX_MIN_PERIOD_MS comes from
  // SetEffect itself.
  r.h.period = 3;
  p.SetEffect(&r.h);
  EXPECT_EQ(FX_MIN_PERIOD_MS, p.PreviewInterval());
  // And it does tick on its own.
  const int before = p.Effect()->fx2.position;
  // This waits on the real timer, because no test code calls OnPreviewTimer here.
  EXPECT_WAIT_UNTIL(p.Effect()->fx2.position != before, "the timer has stepped the effect");
}

TEST_F(MousePictureTest, FramesFewerThanTheStepsShowTheEffectWhereItsPeriodPutsIt) {
  // The picture's clock is the test's; a twin picture steps once per period
  // as the effect does.
  int64_t now = 5000;
  const COLORREF c[] = {kRed, kBlue};
  MsFx2Record r;
  BuildMsFx2(&r, c, 2, 3);
  r.h.period = 18;
  CKeyMarkDlg& p = Make();
  p.SetClock([&] { return now; });
  // Both pictures start their random source at 7, so the effect's random choices agree step for
  // step and their positions can be compared.
  p.Random().SetStart(7);
  p.SetEffect(&r.h);
  EXPECT_EQ(18, p.PreviewInterval()) << "the effect steps at its period";
  EXPECT_EQ(PreviewLeastFrameMs(), p.FrameInterval()) << "fewer frames than steps";
  // Wayland gets its own least frame time, so the expected numbers below follow whichever platform
  // runs.
  EXPECT_EQ(testsupport::OnWaylandPlatform() ? FX_FRAME_MIN_MS_WHOLE_COPY : FX_FRAME_MIN_MS, PreviewLeastFrameMs());
  CKeyMarkDlg twin;
  // The twin sits elsewhere in the window but has the same size, so its frame can be compared with
  // the picture's pixel for pixel.
  Place(twin, RECT{60, 10, 60 + kW, 10 + kH});
  twin.Random().SetStart(7);
  twin.SetEffect(&r.h);

  // 25 ticks a frame time apart, one of them late and the next at once (40 ms
  // apart, 1020 ms in all, where frames may come every 40 ms).
  const int least = PreviewLeastFrameMs();
  for (int frame = 1; frame <= 25; ++frame) {
    // The time adds up to 24 * least + 60: 23 ticks of least, one of least + 60 and one of zero.
    // With least = 40 that makes 1020 ms.
    now += frame == 10 ? least + 60 : frame == 11 ? 0 : least;
    p.OnFrameTimer();
  }
  const int64_t time = 24 * least + 60;
  ASSERT_EQ(5000 + time, now);
  // Tick 11 arrives with no time passed, so only 24 of the 25 ticks produce a frame.
  EXPECT_EQ(24, p.TimerFrames()) << "the tick after the late one had no step to show";
  // Adding 9 before dividing by 18 rounds to the nearest step: 1020 ms gives 1029 / 18 = 57 steps,
  // the nearest whole number to 56.7.
  const int steps = static_cast<int>((time + 9) / 18);
  EXPECT_EQ(steps, p.TimerSteps()) << time << " ms / 18 ms, to the nearest step";
  for (int step = 0; step < steps; ++step) twin.OnPreviewTimer();
  EXPECT_EQ(twin.Effect()->fx2.position, p.Effect()->fx2.position);
  EXPECT_TRUE(twin.Frame() == p.Frame()) << "the last frame shows the effect where it stands";
}

// Counts the new frames of a picture as they reach its paint: a paint whose
// frame differs from the one the paint before it drew.
class NewFrames : public QObject {
 public:
  // The filter is installed on construction and removed on destruction, so a NewFrames must not
  // outlive the picture it watches.
  explicit NewFrames(CFxPicture* p) : m_p(p) { p->installEventFilter(this); }
  ~NewFrames() override { m_p->removeEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    // m_last starts as a null image, so the first paint always counts as a new frame.
    if (e->type() == QEvent::Paint && m_p->Frame() != m_last) {
      // A deep copy is stored, so a later in-place change to the picture's frame cannot alter the
      // image it is compared with.
      m_last = m_p->Frame().copy();
      ++count;
    }
    // Returning false lets the paint reach the picture; the filter only counts.
    return false;
  }

 private:
  CFxPicture* m_p;
  QImage m_last;
};

// The running preview over a stretch of real time, while everything else
// that may ask for a frame or a paint does so again and again: a second
// timer ticking the preview, paints asked of the picture and its window, the
// window exposed again, a pause and a resume. No more new frames reach the
// paint than one per least frame time of this window system. Only the most
// is checked: a loaded machine paints fewer.
TEST_F(MousePictureTest, ThePreviewKeepsItsPaceWhateverElseAsksForAFrame) {
  using namespace std::chrono;
  CKeyMarkDlg& p = Make();
  const COLORREF c[] = {kRed, kBlue};
  MsFx2Record r;
  BuildMsFx2(&r, c, 2, 3);
  // A 10 ms period asks for steps much faster than the least frame time, so the frame pacing, not
  // the step rate, limits the count.
  r.h.period = 10;  // a step due every 10 ms
  p.SetEffect(&r.h);
  ASSERT_TRUE(p.IsPreviewRunning());
  NewFrames frames(&p);
  QTimer second;
  second.setTimerType(Qt::PreciseTimer);
  QObject::connect(&second, &QTimer::timeout, [&] { p.OnFrameTimer(); });
  // A second 3 ms timer calls OnFrameTimer directly; this is one of the extra frame requests the
  // preview must not follow.
  second.start(3);
  QWindow* window = owner->windowHandle();
  ASSERT_NE(nullptr, window);

  // Real time is what is measured here: the triggers go on for a second
  // and a half, and until a few frames came (a loaded machine is slow).
  const auto start = steady_clock::now(), deadline = start + testsupport::kWaitDeadline;
  for (int round = 0; steady_clock::now() < deadline; ++round) {
    p.update();
    owner->update();
    // Every tenth round sends a synthetic expose for the whole window, as the window system would
    // after uncovering it.
    if (round % 10 == 0) {
      QExposeEvent exposed(QRegion(QRect(QPoint(), window->size())));
      QCoreApplication::sendEvent(window, &exposed);
    }
    // Rounds 20, 60, 100 and so on pause and resume at once, which must not produce an extra
    // frame.
    if (round % 40 == 20) p.PausePreview(1), p.PausePreview(0);
    // Events are processed for at most 2 ms, so the loop keeps issuing requests while timers and
    // paints run.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    // The loop ends after 1.5 s once at least 4 frames have come; otherwise it runs until the
    // deadline.
    if (steady_clock::now() - start >= 1500ms && frames.count >= 4) break;
  }
  second.stop();
  const auto elapsed = duration_cast<milliseconds>(steady_clock::now() - start).count();
  ASSERT_GE(frames.count, 4) << "the preview did not run";
  const int least = PreviewLeastFrameMs();
  // The 2 allows for a frame at each end of the span: with 1500 ms and least = 40 at most 39 new
  // frames pass.
  EXPECT_LE(frames.count, elapsed / least + 2)
      << frames.count << " new frames in " << elapsed << " ms, at most one per " << least << " ms";
}

TEST_F(MousePictureTest, PauseStopsTheTimerAndResumesFromTheSameState) {
  CKeyMarkDlg& p = Make();
  const COLORREF c[] = {kRed, kBlue};
  MsFx2Record r;
  BuildMsFx2(&r, c, 2, 1);
  p.SetEffect(&r.h);
  p.OnPreviewTimer();
  const int position = p.Effect()->fx2.position;
  const COLORREF shown = FrameAt(p, 0, 0);
  p.PausePreview(1);
  EXPECT_FALSE(p.IsPreviewRunning());
  // A tick delivered by hand during a pause changes neither the effect's position nor the frame.
  p.OnPreviewTimer();
  EXPECT_EQ(position, p.Effect()->fx2.position) << "ticks while paused change nothing";
  EXPECT_EQ(shown, FrameAt(p, 0, 0));
  p.PausePreview(0);
  EXPECT_TRUE(p.IsPreviewRunning());
  // Resuming starts the timer again without stepping, so the position is the one reached before
  // the pause.
  EXPECT_EQ(position, p.Effect()->fx2.position);
}

// The regions of the paint events a widget gets.
class PaintLog : public QObject {
 public:
  // Like NewFrames, the filter must be removed before the widget goes, which the destructor does.
  explicit PaintLog(QWidget* w) : m_w(w) { w->installEventFilter(this); }
  ~PaintLog() override { m_w->removeEventFilter(this); }
  QRegion painted;
  int events = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      // The regions are united, so several paint events of one step add up to a single region.
      painted += static_cast<QPaintEvent*>(e)->region();
      ++events;
    }
    return false;
  }

 private:
  QWidget* m_w;
};

// What the window system shows at a point of the picture.
COLORREF ShownAt(QWidget* owner, const CFxPicture& p, int x, int y) {
  // The point is mapped into the owner's coordinates because grabWindow takes the top-level
  // window's id.
  const QPoint at = p.mapTo(owner, QPoint(x, y));
  const QImage shown = owner->screen()->grabWindow(owner->winId(), at.x(), at.y(), 1, 1).toImage();
  // A failed grab returns 0xFFFFFFFF instead of a pixel.
  return shown.isNull() ? 0xFFFFFFFFu : Ref(shown.pixel(0, 0));
}

TEST_F(MousePictureTest, AStepRepaintsOnlyTheLitAreasWhosePixelsChangedAndTheWindowShowsTheFrame) {
  CKeyMarkDlg& p = Make();
  // Columns 0-19 of 40 are lit: one area in each strip of rows.
  const std::vector<QRect> areas = {QRect(0, 0, 20, FX_AREA_ROWS), QRect(0, FX_AREA_ROWS, 20, kH - FX_AREA_ROWS)};
  EXPECT_EQ(areas, p.LitAreas());
  QRegion lit;
  for (const QRect& a : areas) lit += a;

  const COLORREF c[] = {kRed, kBlue};
  MsFx5Record r;
  BuildMsFx5(&r, c, 2, 10, 50, 1);
  ASSERT_TRUE(testsupport::WaitExposed(owner.get()));
  p.SetEffect(&r.h);
  Pump();
  for (int tick = 0; tick < 3; ++tick) {
    PaintLog log(&p);
    p.OnPreviewTimer();
    Pump();
    // The symmetric difference is empty only when the painted region equals the lit region
    // exactly, neither more nor less.
    EXPECT_TRUE((lit ^ log.painted).isEmpty()) << "tick " << tick << ": the moving gradient changes every lit row";
    for (QPoint at : {QPoint(0, 0), QPoint(15, 20), QPoint(30, 25)})
      EXPECT_WAIT_UNTIL(FrameAt(p, at.x(), at.y()) == ShownAt(owner.get(), p, at.x(), at.y()),
                        "the window shows the frame at a point");
  }

  // Colours one after another, all the same: a step changes no pixel.
  const COLORREF same[] = {kBlue, kBlue};
  MsFx4Record still;
  // Two equal colours make every step produce the same pixels, so the timer runs but nothing needs
  // repainting.
  BuildMsFx4(&still, same, 2, 10, 3, 1);
  p.SetEffect(&still.h);
  Pump();
  ASSERT_TRUE(p.IsPreviewRunning());
  PaintLog log(&p);
  for (int tick = 0; tick < 3; ++tick) p.OnPreviewTimer();
  Pump();
  EXPECT_EQ(0, log.events) << "steps that change nothing repaint nothing";
  EXPECT_WAIT_UNTIL(kBlue == ShownAt(owner.get(), p, 0, 0), "the window shows the colour");
}

TEST_F(MousePictureTest, RecordHandedOverDuringAPauseIsShownWhenThePauseEnds) {
  CKeyMarkDlg& p = Make();
  p.PausePreview(1);
  MsFxStaticRecord st;
  BuildMsFxStatic(&st, kBlue, 10);
  p.SetEffect(&st.h);
  EXPECT_EQ(Plain(), FrameAt(p, 0, 0));
  // A record given during a pause is held back, so no effect is visible until the pause ends.
  EXPECT_EQ(nullptr, p.Effect());
  p.PausePreview(0);
  ASSERT_NE(nullptr, p.Effect());
  EXPECT_EQ(kBlue, FrameAt(p, 0, 0));
  EXPECT_FALSE(p.IsPreviewRunning());
}

TEST_F(MousePictureTest, AHiddenPictureOrAWindowOutOfSightRunsNoTimer) {
  CKeyMarkDlg& p = Make();
  const COLORREF c[] = {kRed, kBlue};
  MsFx5Record r;
  BuildMsFx5(&r, c, 2, 10, 50, 1);
  p.SetEffect(&r.h);
  ASSERT_TRUE(p.IsPreviewRunning());

  p.hide();  // another device page
  EXPECT_FALSE(p.IsPreviewRunning());
  // The phase is saved while the picture is hidden, so the comparison after showing it proves that
  // hiding did not step or reset the effect.
  const int phase = p.Effect()->fx5.phase[0];
  p.show();
  EXPECT_TRUE(p.IsPreviewRunning());
  EXPECT_EQ(phase, p.Effect()->fx5.phase[0]) << "resumes from the same state";

  owner->showMinimized();
  // Minimising is reported through events, so they are processed before checking that the timer
  // stopped.
  Pump();
  EXPECT_FALSE(p.IsPreviewRunning());
  owner->showNormal();
  EXPECT_WAIT_UNTIL(p.IsPreviewRunning(), "the window restored runs the preview again");

  owner->hide();  // in the tray
  EXPECT_FALSE(p.IsPreviewRunning());
  owner->show();
  EXPECT_WAIT_UNTIL(p.IsPreviewRunning(), "the window shown again runs the preview");

  // Out of sight as the window system tells it.
  testsupport::ExpectRunningOnlyInSight(owner.get(), [&] { return p.IsPreviewRunning(); });
}

TEST_F(MousePictureTest, RecordHandedOverWhileHiddenIsShownOnShow) {
  CKeyMarkDlg& p = Make();
  p.hide();
  const COLORREF c[] = {kRed, kBlue};
  MsFx5Record r;
  BuildMsFx5(&r, c, 2, 10, 50, 1);
  p.SetEffect(&r.h);
  EXPECT_FALSE(p.IsPreviewRunning());
  EXPECT_EQ(Plain(), FrameAt(p, 0, 0));
  p.show();
  EXPECT_TRUE(p.IsPreviewRunning());
  EXPECT_EQ(p.BandColours()[0], FrameAt(p, 0, 0));
}

TEST_F(MousePictureTest, KeyMarksFollowTheSensorAndOneKeyIsHighlightedAtATime) {
  CKeyMarkDlg& p = Make();
  ASSERT_EQ(3, p.KeyCount());
  EXPECT_TRUE(p.Mark(0).isVisible());
  // RECT{22, 2, 30, 8} becomes a QRect of width 30 − 22 = 8 and height 8 − 2 = 6.
  EXPECT_EQ(QRect(22, 2, 8, 6), p.Mark(0).geometry());
  EXPECT_TRUE(p.Mark(1).isVisible());
  EXPECT_FALSE(p.Mark(2).isVisible()) << "an empty rectangle keeps its mark hidden";
  EXPECT_FALSE(p.Mark(3).isVisible());

  p.HighlightKey(1);
  EXPECT_FALSE(p.Mark(0).GetChecked());
  EXPECT_TRUE(p.Mark(1).GetChecked());
  EXPECT_EQ(kPressed & 0xFFFFFF, PixelAt(&p, 24, 14)) << "the mark shows the pressed picture";
  EXPECT_EQ(kPicture & 0xFFFFFF, PixelAt(&p, 24, 4));
  p.HighlightKey(0);
  EXPECT_TRUE(p.Mark(0).GetChecked());
  EXPECT_FALSE(p.Mark(1).GetChecked());
  // After a valid highlight, an index outside 0–2 clears every mark instead of keeping the
  // previous one.
  for (int index : {-1, 3}) {
    p.HighlightKey(1);
    p.HighlightKey(index);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(p.Mark(i).GetChecked()) << "index " << index;
  }

  sensor.Mark[0] = RECT{2, 22, 10, 28};
  sensor.Mark[1] = RECT{12, 12, 12, 18};
  // PlaceKeyMarks reads the sensor configuration again, so moved marks and newly empty ones (left
  // == right) take effect without a new picture.
  p.PlaceKeyMarks();
  EXPECT_EQ(QRect(2, 22, 8, 6), p.Mark(0).geometry());
  EXPECT_FALSE(p.Mark(1).isVisible());
}

TEST_F(MousePictureTest, WithoutSensorConfigurationThereAreNoMarks) {
  pSensorCfg = nullptr;
  CKeyMarkDlg& p = Make();
  EXPECT_EQ(0, p.KeyCount());
  for (int i = 0; i < MS_KEY_COUNT; ++i) EXPECT_FALSE(p.Mark(i).isVisible());
  p.HighlightKey(0);
  p.PlaceKeyMarks();
  EXPECT_FALSE(p.Mark(0).isVisible());
}

TEST_F(MousePictureTest, WithoutPressedPictureHighlightDoesNothing) {
  std::filesystem::remove(skin.Dir() + "mouse/mouse_dn.png");
  CKeyMarkDlg& p = Make();
  p.HighlightKey(0);
  EXPECT_FALSE(p.Mark(0).GetChecked());
}

TEST_F(MousePictureTest, MissingMaskLeavesThePictureUnlitAndSaysSoOnlyWhenThePreviewIsOn) {
  std::filesystem::remove(skin.Dir() + "ms_mk.skn");
  gVar.Ms.ShowEffect = 0;
  CKeyMarkDlg& p = Make();
  EXPECT_FALSE(p.HasMask());
  MsFxStaticRecord st;
  BuildMsFxStatic(&st, kRed, 10);
  p.SetEffect(&st.h);
  EXPECT_EQ(Plain(), FrameAt(p, 0, 0));
  EXPECT_EQ(3, p.KeyCount());

  gVar.Ms.ShowEffect = 1;
  std::u16string text;
  auto watch = dlgtest::AnswerMessage(&text, nullptr);
  // The second Make loads with the preview on, and only that load reports the missing mask.
  Make();
  EXPECT_EQ(u"ms_mk is not exist", text);
}

TEST_F(MousePictureTest, MaskOfAnotherSizeClosesTheMainWindow) {
  skin.Write("ms_mk.skn", kW + 1, kH, 0xFFFFFFFF);
  std::u16string text;
  auto watch = dlgtest::AnswerMessage(&text, nullptr);
  CKeyMarkDlg& p = Make();
  Pump();
  // A mask of another size posts WM_CLOSE to the owner and stops loading, so neither a mask nor
  // any marks remain.
  EXPECT_EQ(u"the size of ms_mk is not equals m_imgNormal", text);
  EXPECT_EQ(1u, owner->Of(WM_CLOSE).size());
  EXPECT_FALSE(p.HasMask());
  EXPECT_EQ(0, p.KeyCount()) << "loading stops before the marks";
}

TEST_F(MousePictureTest, PanelSmallerThanThePictureTintsOnlyPixelsInsideIt) {
  CKeyMarkDlg& p = Make();
  // The frame takes the 15 × 12 panel size; pixel (14, 11) lies in columns 10–19, so it gets the
  // half-weight mix.
  p.MoveTo(RECT{10, 10, 10 + 15, 10 + 12});
  MsFxStaticRecord st;
  BuildMsFxStatic(&st, kRed, 10);
  p.SetEffect(&st.h);
  ASSERT_EQ(QSize(15, 12), p.Frame().size());
  EXPECT_EQ(kRed, FrameAt(p, 0, 11));
  EXPECT_EQ(MixColorAlpha(Plain(), kRed, 128), FrameAt(p, 14, 11));
}

TEST_F(MousePictureTest, SkinChangeRedrawsThePictureWhileTheTintKeepsTheStartUpPixels) {
  CKeyMarkDlg& p = Make();
  MsFxStaticRecord st;
  BuildMsFxStatic(&st, kRed, 10);
  p.SetEffect(&st.h);
  skin.Write("mouse/mouse_nr.png", kW, kH, 0xFF00FF00);
  p.UpdateSkin();
  // Column 35 is unlit, so it shows the new green picture, while lit pixels keep the mix made from
  // the picture as it was at start-up.
  EXPECT_EQ(0x00FF00u, FrameAt(p, 35, 0));
  EXPECT_EQ(MixColorAlpha(Plain(), kRed, 128), FrameAt(p, 15, 0));
  EXPECT_EQ(kRed, FrameAt(p, 0, 0));
}

TEST_F(MousePictureTest, BackgroundCropSmallerThanThePictureLeavesNoPicture) {
  pic = std::make_unique<CKeyMarkDlg>();
  // A crop one column narrower than the picture leaves a null frame and no mask, so only the
  // background is painted.
  Place(*pic, RECT{10, 10, 10 + kW - 1, 10 + kH});
  EXPECT_TRUE(pic->Frame().isNull());
  EXPECT_FALSE(pic->HasMask());
  MsFxStaticRecord st;
  BuildMsFxStatic(&st, kRed, 10);
  pic->SetEffect(&st.h);
  EXPECT_EQ(kBack & 0xFFFFFF, PixelAt(pic.get(), 0, 0)) << "only the background";
}

TEST_F(MousePictureTest, PictureIsLaidOverTheBackgroundCrop) {
  // The top half is opaque and the bottom half transparent, so row 29 shows the background crop
  // through the picture.
  QImage half(kW, kH, QImage::Format_ARGB32);
  half.fill(Qt::transparent);
  for (int y = 0; y < kH / 2; ++y)
    for (int x = 0; x < kW; ++x) half.setPixel(x, y, kPicture);
  skin.WriteImage("mouse/mouse_nr.png", half);
  CKeyMarkDlg& p = Make();
  EXPECT_EQ(Plain(), FrameAt(p, 35, 0));
  EXPECT_EQ(Ref(kBack), FrameAt(p, 35, 29));
}

}  // namespace
