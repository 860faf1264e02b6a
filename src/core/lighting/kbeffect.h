// Keyboard effect records and their builders. A record is the self-contained
// description of one lighting effect for the preview on the keyboard
// picture: a header {size in bytes, effect id, interval in ms (0: one frame,
// no timer)} and the effect's parameters and running state at fixed byte
// offsets (all fields 32-bit, little-endian; colours COLORREF). The keyboard
// lighting panel builds one with the builder of the selected effect and
// hands it to the picture, which copies exactly `size` bytes and steps its
// copy (kbpreview.h). Records live only in memory: never stored, never sent.
//
// Builders are free functions on the user-interface thread. Each takes the
// caller's buffer (at least KB_FX_MAX_BYTES, or the record's size), returns
// at once for a null pointer, and otherwise zeroes the whole record before
// writing it. Speed and brightness are the panel's levels 1 to 4 (any other
// value takes the "otherwise" value of each table); scale is in tenths. The
// Wave, GroupCycle and Paoma builders follow [KB] KbLayout, Neon follows
// [KB] NeonSpeed (gVar.Kb). The builders draw their random colours from
// KbBuilderRandom().
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/types.h"
#include "core/lighting/colormath.h"
#include "core/lighting/fxrandom.h"

// Effect ids. 6 and 8 to 11 have no record and draw nothing.
enum KbFxId : DWORD {
  KBFX_OFF = 0,
  KBFX_STATIC = 1,
  KBFX_NEON = 2,
  KBFX_RESPIRE = 3,
  KBFX_4 = 4,
  KBFX_PAOMA = 5,
  KBFX_WAVE = 7,
  KBFX_FRAMES = 12,
  KBFX_GROUP_CYCLE = 13,
  KBFX_14 = 14,
  KBFX_GROUP_RUN = 15,
  KBFX_RANDOM_COLORS = 16,
  KBFX_REACTIVE = 17,
  KBFX_REACTIVE_FADE = 18,
  KBFX_RIPPLE = 19,
  KBFX_CROSS = 20,
  KBFX_RANDOM_KEYS = 21,
  KBFX_RANDOM_CYCLE = 22,
  KBFX_RAINBOW_COLUMNS = 23,
  KBFX_REACTIVE_ROWS = 24,
};

constexpr int KB_FX_MAX_BYTES = 5796;  // the largest record (ids 14 and 15)
constexpr int KB_FX_KEYS = 140;        // per-key fields of a record
constexpr int KB_FX_SLOTS = 150;       // key slots of the picture
constexpr int KB_FX_BLOCKS = 25;       // column or group blocks of a record

// Common header of every record.
struct KbEffectRecord {
  DWORD size;
  DWORD id;
  DWORD interval;  // ms between frames; 0 = the first frame only
};
static_assert(sizeof(KbEffectRecord) == 12);

// A buffer that holds any record.
struct KbEffectBuffer {
  alignas(4) BYTE bytes[KB_FX_MAX_BYTES];
  KbEffectRecord* rec() { return reinterpret_cast<KbEffectRecord*>(bytes); }
  const KbEffectRecord* rec() const { return reinterpret_cast<const KbEffectRecord*>(bytes); }
};

// A column or group block: 56 dwords, key codes from dword 0 ended by a 0,
// then the effect's per-block values at fixed dwords.
struct KbFxBlock {
  DWORD dw[56];
};
static_assert(sizeof(KbFxBlock) == 224);
// Dwords of a Wave or GroupCycle block.
constexpr int KBFX_BLOCK_FADE_STEP = 51;  // fade step counter (state)
constexpr int KBFX_BLOCK_PHASE = 52;      // phase in ms (state)
// Dwords of a GroupRun block.
constexpr int KBFX_BLOCK_KEY_COUNT = 50;
constexpr int KBFX_BLOCK_RUN_POS = 55;    // run position (state), -1 idle
// Dword of a RainbowColumns block.
constexpr int KBFX_BLOCK_COLOR = 54;

struct KbFxStatic {  // id 1
  KbEffectRecord hdr;
  COLORREF clrKey[KB_FX_KEYS];  // by key slot
};
static_assert(sizeof(KbFxStatic) == 572);

struct KbFxNeon {  // id 2
  KbEffectRecord hdr;
  COLORREF clrStop[7];
  DWORD nStops;
  DWORD nLength;    // 200 positions per cycle
  DWORD nPosition;  // state
  DWORD nLevel;
};
static_assert(sizeof(KbFxNeon) == 56);
static_assert(offsetof(KbFxNeon, nStops) == 40 && offsetof(KbFxNeon, nLevel) == 52);

struct KbFxRespire {  // id 3
  KbEffectRecord hdr;
  COLORREF clr[7];
  DWORD nColors;
  DWORD nIndex;      // state
  DWORD nRising;     // state: 0 falling, 1 rising
  DWORD nLow;        // 5
  DWORD nHigh;       // 180, also every key's start level
  DWORD bRandom;
  DWORD bAssigned;   // state: random colours given out
};
static_assert(sizeof(KbFxRespire) == 68);
static_assert(offsetof(KbFxRespire, nColors) == 40 && offsetof(KbFxRespire, nHigh) == 56);

struct KbFx4 {  // id 4 (no builder in use)
  KbEffectRecord hdr;
  COLORREF clr[7];
  DWORD nColors;
  DWORD nIndex;
};
static_assert(sizeof(KbFx4) == 48);
static_assert(offsetof(KbFx4, nColors) == 40 && offsetof(KbFx4, nIndex) == 44);

struct KbFxPaoma {  // id 5
  KbEffectRecord hdr;
  DWORD path[256];  // key codes in travel order
  DWORD nHead;      // state
  DWORD nLength;
  COLORREF clr;
  DWORD dwReserved1;
  DWORD nScale;
  DWORD dwReserved2;
  DWORD bRandom;
};
static_assert(sizeof(KbFxPaoma) == 1064);
static_assert(offsetof(KbFxPaoma, nHead) == 1036 && offsetof(KbFxPaoma, nScale) == 1052);

struct KbFxWave {  // id 7
  KbEffectRecord hdr;
  COLORREF clr[10];
  DWORD nColors;
  DWORD nHold;
  DWORD nFade;
  DWORD dwReserved;
  DWORD nFadeSteps;
  KbFxBlock block[KB_FX_BLOCKS];
  DWORD nLevel;
  DWORD dwReserved2[2];
};
static_assert(sizeof(KbFxWave) == 5684);
static_assert(offsetof(KbFxWave, nColors) == 52 && offsetof(KbFxWave, nFadeSteps) == 68);
static_assert(offsetof(KbFxWave, block) == 72 && offsetof(KbFxWave, nLevel) == 5672);

struct KbFxFrames {  // id 12
  KbEffectRecord hdr;
  DWORD nFrame;   // state
  DWORD nFrames;  // 26
  DWORD list[1024];
  DWORD nLoopFrame;
  COLORREF clr;
  DWORD nScale;
  DWORD dwReserved;
  DWORD bRandom;
};
static_assert(sizeof(KbFxFrames) == 4136);
static_assert(offsetof(KbFxFrames, list) == 20 && offsetof(KbFxFrames, nLoopFrame) == 4116);

struct KbFxGroupCycle {  // id 13
  KbEffectRecord hdr;
  COLORREF clr[30];
  DWORD nColors;
  DWORD nHold;
  DWORD nFade;
  DWORD dwReserved;
  DWORD nFadeSteps;
  KbFxBlock block[KB_FX_BLOCKS];
  DWORD nLevel;
  DWORD dwReserved2[2];
};
static_assert(sizeof(KbFxGroupCycle) == 5764);
static_assert(offsetof(KbFxGroupCycle, nColors) == 132 && offsetof(KbFxGroupCycle, block) == 152);
static_assert(offsetof(KbFxGroupCycle, nLevel) == 5752);

struct KbFx14 {  // id 14 (no builder in use)
  KbEffectRecord hdr;
  COLORREF clr[40];
  DWORD nColors;
  DWORD nIndex;  // state
  KbFxBlock block[KB_FX_BLOCKS];
  DWORD nGroups;
  DWORD dwReserved[3];
};
static_assert(sizeof(KbFx14) == 5796);
static_assert(offsetof(KbFx14, nColors) == 172 && offsetof(KbFx14, block) == 180);
static_assert(offsetof(KbFx14, nGroups) == 5780);

struct KbFxGroupRun {  // id 15
  KbEffectRecord hdr;
  COLORREF clr[40];
  DWORD nColors;
  KbFxBlock block[KB_FX_BLOCKS];
  DWORD nGroups;
  DWORD dwReserved1;
  DWORD nScale;
  DWORD dwReserved2;
  DWORD bRandom;
};
static_assert(sizeof(KbFxGroupRun) == 5796);
static_assert(offsetof(KbFxGroupRun, block) == 176 && offsetof(KbFxGroupRun, nGroups) == 5776);
static_assert(offsetof(KbFxGroupRun, nScale) == 5784 && offsetof(KbFxGroupRun, bRandom) == 5792);

struct KbFxRandomColors {  // id 16
  KbEffectRecord hdr;
  COLORREF clr[KB_FX_SLOTS];  // state
  DWORD nScale;
  DWORD dwReserved;
};
static_assert(sizeof(KbFxRandomColors) == 620);
static_assert(offsetof(KbFxRandomColors, nScale) == 612);

// One key of the reactive and random-key effects.
struct KbFxKeyEntry {
  COLORREF clr;
  int32_t nLevel;
  DWORD vk;  // ReactiveRows: the key; otherwise reserved
};
static_assert(sizeof(KbFxKeyEntry) == 12);

struct KbFxReactive {  // ids 17, 18, 24
  KbEffectRecord hdr;
  COLORREF clr;
  COLORREF clrLastRandom;  // state
  DWORD bRandom;
  int32_t nMaxLevel;
  int32_t nStep;
  DWORD bStarted;  // state (id 18)
  KbFxKeyEntry entry[KB_FX_KEYS];
};
static_assert(sizeof(KbFxReactive) == 1716);
static_assert(offsetof(KbFxReactive, nMaxLevel) == 24 && offsetof(KbFxReactive, entry) == 36);

struct KbFxRippleRow {
  DWORD vk[KB_FX_KEYS];  // left to right
  DWORD nKeys;
};
static_assert(sizeof(KbFxRippleRow) == 564);

struct KbFxRippleRun {
  DWORD nRow;
  int32_t nLeft;   // below 0: ended
  int32_t nRight;
};

struct KbFxRipple {  // id 19
  KbEffectRecord hdr;
  KbFxRippleRow row[6];
  KbFxRippleRun ripple[10];  // state; both positions below 0: free
  COLORREF clr;
  COLORREF clrLastRandom;  // state
  DWORD bRandom;
  int32_t nLevel;
  int32_t nFade;
};
static_assert(sizeof(KbFxRipple) == 3536);
static_assert(offsetof(KbFxRipple, ripple) == 3396 && offsetof(KbFxRipple, clr) == 3516);
static_assert(offsetof(KbFxRipple, nFade) == 3532);

struct KbFxCross {  // id 20
  KbEffectRecord hdr;
  COLORREF clrRandom[6];
  COLORREF clr;
  COLORREF clrLastRandom;  // state
  POINT corner[4];         // state: top, left, bottom, right
  int32_t nGrowth;
  DWORD bActive;           // state
  int32_t nPendingSlot;    // state, -1 none
  DWORD nTenths;
  DWORD dwReserved;
  DWORD bRandom;
};
static_assert(sizeof(KbFxCross) == 100);
static_assert(offsetof(KbFxCross, corner) == 44 && offsetof(KbFxCross, nGrowth) == 76);
static_assert(offsetof(KbFxCross, nPendingSlot) == 84 && offsetof(KbFxCross, bRandom) == 96);

struct KbFxRandomKeys {  // id 21
  KbEffectRecord hdr;
  COLORREF clr;
  COLORREF clrLastRandom;  // state
  DWORD bRandom;
  int32_t nMaxLevel;
  int32_t nStep;
  DWORD nCycle;
  DWORD nPerFrame;
  KbFxKeyEntry entry[KB_FX_KEYS];
};
static_assert(sizeof(KbFxRandomKeys) == 1720);
static_assert(offsetof(KbFxRandomKeys, nCycle) == 32 && offsetof(KbFxRandomKeys, entry) == 40);

struct KbFxRandomCycle {  // id 22
  KbEffectRecord hdr;
  COLORREF clrStop[7];
  DWORD nStops;
  DWORD nLength;
  DWORD nLevel;
  DWORD nPosition[KB_FX_KEYS];  // state
};
static_assert(sizeof(KbFxRandomCycle) == 612);
static_assert(offsetof(KbFxRandomCycle, nLevel) == 48 && offsetof(KbFxRandomCycle, nPosition) == 52);

struct KbFxRainbowColumns {  // id 23
  KbEffectRecord hdr;
  KbFxBlock block[KB_FX_BLOCKS];
  DWORD bRandom;  // rainbow columns on
  DWORD nLevel;
  COLORREF clr;   // written only with the switch off
};
static_assert(sizeof(KbFxRainbowColumns) == 5624);
static_assert(offsetof(KbFxRainbowColumns, bRandom) == 5612);

// The record of an id seen through its layout; null when the record is null.
template <class Layout>
Layout* KbFxAs(KbEffectRecord* rec) {
  return reinterpret_cast<Layout*>(rec);
}
template <class Layout>
const Layout* KbFxAs(const KbEffectRecord* rec) {
  return reinterpret_cast<const Layout*>(rec);
}

// ---- Builders ----

void BuildKbFxOff(KbEffectRecord* rec);
void BuildKbFxStatic(KbEffectRecord* rec, COLORREF colour, int scale, BOOL random);
void BuildKbFxNeon(KbEffectRecord* rec, const COLORREF* colours, int count, int brightness, int speed);
void BuildKbFxRespire(KbEffectRecord* rec, const COLORREF* colours, int count, int speed, BOOL random);
void BuildKbFx4(KbEffectRecord* rec);
void BuildKbFxPaoma(KbEffectRecord* rec, COLORREF colour, int scale, int speed, BOOL random, int pathType);
void BuildKbFxWave(KbEffectRecord* rec, int brightness, int speed, int direction);
// Wave records built from a brightness in tenths (`scale`, which scales the
// colours; the key level is the Wave's 160) and a time divisor (below 1 it
// counts as 1). WaveScaled: the Wave's four colours over the 20 columns,
// hold 6000 / divisor and fade 600 / divisor ms, phase step (hold + fade) /
// 24; direction 1 runs from the first column. WaveRows: six colours
// (magenta, orange, yellow, green, teal, blue) over the six key rows, hold
// 40 / divisor and fade 800 / divisor ms, the same phase step; only direction
// 3 runs from the top row, any other value from the bottom row.
void BuildKbFxWaveScaled(KbEffectRecord* rec, int scale, int divisor, int direction);
void BuildKbFxWaveRows(KbEffectRecord* rec, int scale, int divisor, int direction);
void BuildKbFxFrames(KbEffectRecord* rec, COLORREF colour, int scale, int speed, BOOL random);
// A speed factor below 1 counts as 1 (it divides 1000 ms).
void BuildKbFxGroupCycle(KbEffectRecord* rec, int brightness, int speedFactor, int direction);
void BuildKbFx14(KbEffectRecord* rec, int scale);
void BuildKbFxGroupRun(KbEffectRecord* rec, COLORREF colour, int scale, int speed, BOOL random);
void BuildKbFxRandomColors(KbEffectRecord* rec, int scale, int speed);
// `scale` is not used: the keys always light up to level 220.
void BuildKbFxReactive(KbEffectRecord* rec, COLORREF colour, int scale, int speed, BOOL random);
void BuildKbFxReactiveFade(KbEffectRecord* rec, COLORREF colour, int brightness, int speed, BOOL random);
void BuildKbFxRipple(KbEffectRecord* rec, COLORREF colour, int brightness, int speed, BOOL random);
void BuildKbFxCross(KbEffectRecord* rec, COLORREF colour, int brightness, int speed, BOOL random);
void BuildKbFxRandomKeys(KbEffectRecord* rec, COLORREF colour, int brightness, int speed, BOOL random);
void BuildKbFxRandomCycle(KbEffectRecord* rec, const COLORREF* colours, int count, int brightness, int speed);
void BuildKbFxRainbowColumns(KbEffectRecord* rec, COLORREF colour, int brightness, BOOL random);
void BuildKbFxReactiveRows(KbEffectRecord* rec, COLORREF colour, int brightness, int speed, BOOL random);

// Layout of the column and group effects (called by their builders).
void LayoutWaveColumns(KbFxWave* rec, int divisor, int direction);
void LayoutCycleGroups(KbFxGroupCycle* rec, int direction);
void LayoutRunGroups(KbFxGroupRun* rec);
void LayoutRingGroups(KbFx14* rec);

// The random source of the builders (Static's random colours, RandomCycle's
// start positions); tests fix its start or its clock.
FxRandom& KbBuilderRandom();

// The colour lists of the effects.
inline constexpr COLORREF kKbFxFourColours[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 0, 255)};
inline constexpr COLORREF kKbFxSixColours[6] = {RGB(255, 0, 0),   RGB(0, 255, 255), RGB(0, 255, 0),
                                                RGB(255, 255, 0), RGB(0, 0, 255),   RGB(255, 0, 255)};
inline constexpr COLORREF kKbFxSevenColours[7] = {RGB(255, 0, 0), 0, RGB(0, 255, 0), 0, RGB(0, 0, 255), 0,
                                                  RGB(255, 0, 255)};

// ---- Key-frame lists (the frame animation) ----
//
// A list is a sequence of frames; a frame is one dword length L (in dwords,
// with its two header dwords), one dword parameter, then (L - 2) / 2 key
// entries {key code, colour | level << 24}. The writer does no bounds
// checking: the caller gives room for everything it writes.
class KeyFrameWriter {
 public:
  void BeginKeyFrames(DWORD* list);
  int BeginKeyFrame();
  int AddKeyToFrame(DWORD keyCode, COLORREF colour, DWORD level);
  int EndKeyFrame(DWORD parameter);

 private:
  DWORD* m_list = nullptr;
  int m_pos = 0;
  int m_frameStart = 0;
  int m_frames = 0;
};
// Frame `index` of a list (the first for 0 or less). A frame shorter than its
// header ends the walk there.
const DWORD* GetKeyFrame(const DWORD* list, int index);
