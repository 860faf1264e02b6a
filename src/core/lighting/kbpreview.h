// The keyboard preview engine: the key slots of the keyboard picture and the
// animation of a keyboard effect record on them. The picture (a Qt widget)
// owns one engine, its timer and its paint; everything that decides a key's
// colour and level lives here, so a test builds a record, steps it and
// compares the slots without a window.
//
// SetEffect copies a record (kbeffect.h) and shows its first frame;
// StepEffect computes one frame into the slots; OnEffectKey feeds a key press
// (a key code from the one key translator, left and right modifiers apart,
// auto-repeat already dropped) into the reactive effects. A frame walks the
// first m_nEffectKeys slots ("n"). The engine never draws: StepEffect tells
// the caller whether the picture must repaint. User-interface thread only.
#pragma once
#include <cstdint>
#include <memory>

#include "base/types.h"
#include "core/lighting/colormath.h"
#include "core/lighting/fxrandom.h"
#include "core/lighting/kbeffect.h"

// One key of the picture.
struct KB_KEY_SLOT {
  COLORREF clr;    // 0 = dark (not drawn)
  int32_t level;   // the alpha the colour is drawn with, 0 to 255
  int32_t state;   // key mode: non-zero keys are outlined
  DWORD vk;        // key code (Fn 250, keypad Enter 253); 0 for an empty slot
  DWORD reserved;
  RECT rc;         // hit and drawing rectangle in client coordinates
};
static_assert(sizeof(KB_KEY_SLOT) == 36);

constexpr int KB_SLOTS = 150;
constexpr int KB_MIN_TIMER_MS = 10;  // preview periods below this run at it

// Whether the point lies inside the closed polygon (even-odd rule).
bool PointInPolygon(const POINT* pts, int n, int x, int y);
// The number (0 to 4) of the rectangle's corners (left, top), (right, top),
// (left, bottom), (right, bottom) inside the polygon (even-odd rule).
int CountCornersInPolygon(const POINT* pts, int n, const RECT& rc);

class KbPreview {
 public:
  KbPreview();

  KB_KEY_SLOT m_KeySlots[KB_SLOTS];
  int m_nEffectKeys = KB_SLOTS;  // n; a negative count is taken as 0
  int m_nDrawType = 0;           // 1: dark keyboard, keys start at level 255
  BOOL m_bPausePreview = 0;
  BOOL m_bReactive = 0;
  RECT m_rcClient{};             // the picture's client rectangle (the Cross effect)
  FxRandom m_rng;                // restarted from the clock where the effects say

  // Takes over a copy of the record: every slot dark at its start level, the
  // first frame computed (unless paused, or `showFirstFrame` is false while
  // the picture cannot be seen: then ShowPendingFrame computes it later).
  // Ignored (false, the current effect keeps running) for a null record or
  // more than 140 effect keys.
  bool SetEffect(const KbEffectRecord* record, bool showFirstFrame = true);
  // The frame that SetEffect left for later, if any; true when it repainted.
  bool ShowPendingFrame();
  // One frame of `record` (the picture passes Effect()). True when the
  // picture must repaint; nothing happens while paused.
  bool StepEffect(KbEffectRecord* record);
  // A key event: flags 0 a press, anything else (0x80 release) is ignored.
  BOOL OnEffectKey(int keyCode, int flags);

  KbEffectRecord* Effect() { return m_pEffect ? m_pEffect->rec() : nullptr; }
  const KbEffectRecord* Effect() const { return m_pEffect ? m_pEffect->rec() : nullptr; }
  // The timer period of the current record: its interval, at least
  // KB_MIN_TIMER_MS; 0 when there is no record or it shows one frame.
  int TimerPeriod() const;

  // The first of the 150 slots with the key code; -1 none (code 0 included).
  int FindKeyByVk(DWORD code) const;
  // Sets every slot's colour to 0.
  void DarkenAll();

 private:
  int EffectKeys() const;
  void Light(DWORD vk, COLORREF clr);
  void Light(DWORD vk, COLORREF clr, int level);
  // Entries with a level: the level falls by `step` (to 0 below 1) and the
  // slot of the same index shows the entry.
  void FadeOut(KbFxKeyEntry* entries, int n, int step);
  void StepBlocks(KbFxBlock* blocks, const COLORREF* clr, DWORD nColors, DWORD hold, DWORD fade, DWORD fadeSteps,
                  DWORD interval, DWORD level);
  // One frame of each effect (StepEffect dispatches by the record's id).
  void StepStatic(KbFxStatic* r);
  void StepNeon(KbFxNeon* r);
  void StepRandomCycle(KbFxRandomCycle* r);
  void StepRespire(KbFxRespire* r);
  void StepColourCycle(KbFx4* r);
  void StepPaoma(KbFxPaoma* r);
  void StepGroupShift(KbFx14* r);
  void StepRandomColors(KbFxRandomColors* r);
  void StepReactiveFade(KbFxReactive* r);
  void StepReactiveRows(KbFxReactive* r);
  void StepRandomKeys(KbFxRandomKeys* r);
  void StepRainbowColumns(KbFxRainbowColumns* r);
  void StepFrames(KbFxFrames* r);
  void DrawKeyFrame(const KbFxFrames* r, int frame, int scale);
  void StepGroupRun(KbFxGroupRun* r);
  void StepRipple(KbFxRipple* r);
  bool StepCross(KbFxCross* r);

  std::unique_ptr<KbEffectBuffer> m_pEffect;  // the copy of the current record
  bool m_bFramePending = false;
};
