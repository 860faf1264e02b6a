// What the mouse and pad pictures share: a device picture laid over the main
// window's background, a lighting mask read from the program folder's
// "skins" folder, and the preview that animates an effect record on the lit
// pixels, one step per tick of the timer IDT_FX_PREVIEW.
//
// The picture keeps its own copy of the record (SetEffect) and steps it in
// place. Each step renders one frame into an off-screen image: the picture
// at the panel's size, with every lit pixel (mask alpha 1-255) mixed from
// the start-up picture pixel and its effect colour at the mask's weight. The
// picture and the mask are decoded once into plain 32-bit rows and a list of
// lit pixels; a paint copies the off-screen image in one call.
//
// Only what moves is repainted: the lit pixels are covered by a few
// rectangles (each strip of FX_AREA_ROWS rows split into runs of columns
// with lit pixels), and a step asks for a repaint of those rectangles whose
// pixels differ from the frame before it; a step that changes no pixel asks
// for none. A rebuilt frame repaints the whole picture.
//
// The record steps at its period (at least 10 ms), but a frame is painted
// at most every PreviewLeastFrameMs() (previewpace.h): each tick of the
// timer takes the record through the steps that fell due since the last and
// paints the one frame of where the effect then stands, so the animation
// keeps its speed. Frames keep that pace by the time each was painted, not by
// who asks for them: a tick that comes before the next frame is due (a
// second timer, a restart, the window exposed again) paints nothing and its
// steps wait; a record handed over is drawn at once and counts as a frame.
// The timer runs only while it has something to do: a
// record with a period, the picture visible (its page shown, its window in
// sight as windowsight tells it) and the pause flag clear. Otherwise it is
// stopped, and the preview resumes from the same state when it may run
// again; a record handed over meanwhile is taken then, and its first frame
// drawn at once.
//
// UI thread only. The random colours of the previews come from the
// picture's own generator (Random()), which tests start at a fixed value.
#pragma once
#include <QBasicTimer>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/types.h"
#include "core/lighting/fxrandom.h"
#include "core/lighting/fxtint.h"
#include "core/lighting/mseffect.h"
#include "ui/common/devpanel.h"
#include "ui/pictures/previewpace.h"

// The preview timer of the mouse and pad pictures.
constexpr UINT IDT_FX_PREVIEW = 800;
// No preview steps faster than this.
constexpr int FX_MIN_PERIOD_MS = 10;
// The rectangles repainted for the lit pixels: strips of this many rows,
// within a strip runs of columns with lit pixels, joined where fewer than
// FX_AREA_GAP columns without part them.
constexpr int FX_AREA_ROWS = 16;
constexpr int FX_AREA_GAP = 16;

// A device picture of the panel contract (devpanel.h): the main window
// places it with SetBackground, Create (which loads the pictures) and
// MoveTo, and drives UpdateSkin and PausePreview.
class CFxPicture : public CDevPanel {
 public:
  CFxPicture();
  ~CFxPicture() override;

  // The crop of the main background at `rc`, under the picture; none when
  // there is no image or the part is empty.
  void SetBackground(const QImage* background, const RECT& rc) override;
  // Pause flag of the main window (1 while a modal window is open).
  void PausePreview(int pause) override;

  // Starts showing an effect record: copies it (its size field gives the
  // length), draws its first step and runs the timer at its period. A null
  // record, or one whose size no builder makes, changes nothing.
  void SetEffect(const MsFxHeader* record);

  // ---- For tests and benchmarks ----
  // One step of the record and its frame.
  void OnPreviewTimer();
  // One tick of the timer: when a frame is due, the steps due by the clock,
  // then one frame when there was any.
  void OnFrameTimer();
  // The clock the steps are counted by (a monotonic clock unless a test
  // gives another before it hands over a record).
  void SetClock(PreviewClock clock) { m_pace.SetClock(std::move(clock)); }
  bool IsPreviewRunning() const { return m_timer.isActive(); }
  // The period the running preview steps at, in ms; 0 when it is stopped.
  int PreviewInterval() const { return m_timer.isActive() ? m_nInterval : 0; }
  // The running timer's interval, between two frames, in ms; 0 when it is
  // stopped.
  int FrameInterval() const { return m_timer.isActive() ? m_nFrameInterval : 0; }
  // Frames painted by the timer and the steps they took, since creation.
  int64_t TimerFrames() const { return m_nTimerFrames; }
  int64_t TimerSteps() const { return m_nTimerSteps; }
  FxRandom& Random() { return m_rng; }
  // The image the next paint copies.
  const QImage& Frame() const { return m_frame; }
  // The rectangles that cover the lit pixels of the frame (see above).
  const std::vector<QRect>& LitAreas() const { return m_areas; }
  // The record being shown; null before the first SetEffect.
  const MsEffectRecord* Effect() const { return m_fx ? &*m_fx : nullptr; }
  bool HasMask() const { return !m_mask.empty(); }

 protected:
  // The record's step (state and colours).
  virtual void StepEffect(MsEffectRecord& rec) = 0;
  // Writes the lit pixels of the frame for the current state of `rec`.
  virtual void TintFrame(const MsEffectRecord& rec, uint32_t* frame) = 0;
  // A new record replaces the running one.
  virtual void OnNewEffect() {}
  // Makes the lists of lit pixels for the current frame size.
  virtual void CollectLit() = 0;

  // The loaded picture drawn over the background crop; the picture itself
  // without a crop; a null image when the crop is smaller than the picture.
  QImage ComposeOverBackground(const QImage& picture) const;
  // Decodes the start-up picture into 32-bit rows (m_picture).
  void SetPicturePixels(const QImage& picture);
  enum class MaskLoad { Loaded, Missing, WrongSize };
  // Reads the mask at `path` (a PNG under another extension) into the alpha
  // plane m_mask, when it has the start-up picture's size.
  MaskLoad LoadMask(const std::string& path);
  // The lit pixels of the mask inside the frame, each in `group`(x, y).
  std::vector<LitPixel> LitPixels(const std::function<int(int x, int y)>& group) const;
  // The frame again from the normal picture at the panel's size (after a
  // load, a skin or a size change), then the current state's tint.
  void RebuildFrame();
  // The frame after a load: rebuilt now, or by the resize event when the
  // panel has not had it yet (placing and showing it deliver it).
  void RebuildFrameWhenSized() {
    if (!ResizePending()) RebuildFrame();
  }
  // Restores every pixel of `lit` from the untinted picture.
  void RestoreLit(const std::vector<LitPixel>& lit, uint32_t* frame) const;
  void ShowLoadMessage(const char16_t* text);

  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void timerEvent(QTimerEvent* e) override;

  QImage m_imgNormal;  // the picture over the background
  // The start-up picture and its mask, m_nPicW x m_nPicH, row by row.
  std::vector<uint32_t> m_picture;
  std::vector<uint8_t> m_mask;
  int m_nPicW = 0, m_nPicH = 0;

 private:
  bool CanRun() const;
  void UpdateTimer();
  void StepAndRender();
  void RenderFrame();
  void FindLitAreas();
  void RepaintChanges(bool whole);
  void WatchWindow();

  QImage m_base;   // the normal picture at the panel's size, untinted
  QImage m_frame;  // what the paint copies
  std::vector<QRect> m_areas;  // cover the lit pixels of the frame
  // The pixels of the areas as last asked to be painted, area after area,
  // row by row.
  std::vector<uint32_t> m_areaPixels;
  std::vector<QRect> m_changed;  // the areas a step changed
  bool m_bRebuilt = false;  // the next frame repaints the whole picture
  std::optional<MsEffectRecord> m_fx;       // the running record
  std::optional<MsEffectRecord> m_pending;  // handed over while it could not run
  FxRandom m_rng;
  QBasicTimer m_timer;
  int m_nInterval = 0;       // the step period
  int m_nFrameInterval = 0;  // the timer's
  CPreviewPace m_pace;
  int64_t m_nTimerFrames = 0, m_nTimerSteps = 0;
  bool m_bUnmapped = false;  // hidden by the window system
  QPointer<QWidget> m_watched;  // the top-level window whose sight is watched
  QObject* m_sightWatch = nullptr;  // owns that watch
};
