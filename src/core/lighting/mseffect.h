// Effect records of the mouse and pad lighting previews, the builders that a
// lighting panel calls to make them, and the step that advances a mouse
// record by one timer tick.
//
// A record is a byte image of little-endian 32-bit fields: {size in bytes,
// effect id, period in ms (0 or less: one frame, no timer), the effect's
// fields}. A builder zeroes the whole record, then writes the header and its
// fields; the picture copies `size` bytes into its own MsEffectRecord and
// steps that copy, writing the state back into it. Records live in memory
// only: they are never stored or sent to a device.
//
// Ids 0 to 3 mean the same on both pictures. Ids 4 to 6, 8 and 9 made here
// go to the mouse picture only; the pad's own records (ids 5 to 12, with
// other layouts) are built by PadFrame (core/lighting/padeffect.h).
//
// Colour lists are bounded by their record: a builder given more colours
// than the list holds keeps the first ones (9 for id 2 and 19 for id 5,
// which append the first colour again; 10 for ids 3 and 4; 20 for ids 6, 8
// and 9). A list of no colours shows black; its index stays 0.
//
// Plain code of the UI thread's pictures and panels; no globals.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/types.h"

class FxRandom;

constexpr int MS_FX_BANDS_MAX = 400;     // room of the per-band tables
constexpr int MS_FX_BAND_COLOURS = 500;  // band colours a mouse picture keeps
constexpr int MS_FX_ROWS_PER_BAND = 3;
constexpr int MS_FX_BAND_COUNT = 440 / MS_FX_ROWS_PER_BAND;  // 146
constexpr int PAD_CELLS_MAX = 820;

struct MsFxHeader {
  int32_t size;
  int32_t id;
  int32_t period;  // ms between steps; 0 or less: one frame, no timer
};

// Id 0: the plain picture.
struct MsFxOffRecord {
  MsFxHeader h;
};

// Id 1: one colour, already scaled by brightness.
struct MsFxStaticRecord {
  MsFxHeader h;
  COLORREF colour;
};

// Id 2: the whole device runs through a cyclic gradient.
struct MsFx2Record {
  MsFxHeader h;
  COLORREF stops[10];
  int32_t count;     // stops, the closing one included
  int32_t span;      // steps of one pass (200)
  int32_t position;  // state
};

// Id 3: breathing through the colours.
struct MsFx3Record {
  MsFxHeader h;
  COLORREF colours[10];
  int32_t count;
  int32_t rising;   // state
  int32_t lowest;   // 20
  int32_t highest;  // 255
  int32_t level;    // state, 0-255
  int32_t random;   // random colours instead of the list order
  COLORREF previousRandom;  // state
  int32_t index;            // state
};

// Id 4: the colours one after another.
struct MsFx4Record {
  MsFxHeader h;
  COLORREF colours[10];
  int32_t count;
  int32_t index;  // state
  int32_t extra;  // kept, not used by the picture
};

// Id 5: a gradient moving across the bands.
struct MsFx5Record {
  MsFxHeader h;
  COLORREF stops[20];
  int32_t count;  // stops, the closing one included
  int32_t rowsPerBand;
  int32_t bands;
  int32_t phase[MS_FX_BANDS_MAX];  // state
  int32_t span;                    // 1000
  int32_t advance;
};

// Id 6: bands fading out one after another (no panel builds it).
struct MsFx6Record {
  MsFxHeader h;
  COLORREF colours[20];
  int32_t count;
  int32_t index[MS_FX_BANDS_MAX];  // state: colour of each band
  int32_t rowsPerBand;
  int32_t bands;
  int32_t phase[MS_FX_BANDS_MAX];  // state
  int32_t fade;                    // 220
  int32_t dark;                    // 250
  int32_t advance;
  int32_t revealed;  // state: bands shown so far
};

// Id 8: a comet with a fading tail running over the bands.
struct MsFx8Record {
  MsFxHeader h;
  COLORREF colours[20];
  int32_t count;
  int32_t index;  // state
  int32_t rowsPerBand;
  int32_t bands;
  int32_t tail;       // 420
  int32_t tailExtra;  // 0
  int32_t direction;  // state: 2 towards higher bands, else towards band 0
  int32_t bounce;
  int32_t advance;
  int32_t head;   // state
  int32_t drain;  // state
};

// Id 9: a gradient of the colours rotating over the bands.
struct MsFx9Record {
  MsFxHeader h;
  COLORREF colours[20];
  int32_t count;
  int32_t rotation;  // state: first colour of the list
  int32_t rowsPerBand;
  int32_t bands;
  int32_t span;     // 60 x count
  int32_t spacing;  // 60
  int32_t direction;  // 2 backwards through the colours, else forwards
};

// Pad id 5: the rainbow of the cells turns.
struct PadFx5Record {
  MsFxHeader h;
  int32_t direction;  // 3 forward, else backward
  int32_t shift;      // 8, 10 or 16
  int32_t unused[3];
};

// Pad id 6: a pulse runs round the frame (no panel builds it).
struct PadFx6Record {
  MsFxHeader h;
  int32_t value;  // kept, not used
  int32_t step;
  int32_t start;        // state
  int32_t pulse;        // 150
  int32_t revolutions;  // state
};

// Pad id 7: the ramp of the colours rotates over the cells.
struct PadFx7Record {
  MsFxHeader h;
  COLORREF stops[20];
  int32_t count;      // stops, the closing one included
  int32_t direction;  // 3
  int32_t unused1;
  int32_t level;     // 1-10
  int32_t rotation;  // state
  int32_t unused2[6];
};

// Pad id 8: five random stops per step.
struct PadFx8Record {
  MsFxHeader h;
  COLORREF colours[20];
  int32_t count;
  int32_t unused1[2];
  int32_t level;
  int32_t unused2[2];
  COLORREF previous[5];  // state: the stops of the previous step
};

// Pad id 9: a fill running down both sides from the top middle and back.
struct PadFx9Record {
  MsFxHeader h;
  int32_t unused;
  int32_t step;
  int32_t level;
  int32_t hold;      // state
  int32_t backward;  // state
  int32_t holdTime;  // state, ms
  int32_t positionB;  // state
  int32_t positionA;  // state
  int32_t runB[PAD_CELLS_MAX];
  int32_t runA[PAD_CELLS_MAX];
  int32_t lengthB;
  int32_t lengthA;
};

// Pad id 10: five samples of the ramp moving along it.
struct PadFx10Record {
  MsFxHeader h;
  COLORREF stops[20];
  int32_t count;  // stops, the closing one included
  int32_t unused1;
  int32_t step;
  int32_t level;
  int32_t unused2[2];
  int32_t position[5];  // state, cells
};

// Pad id 11: a light with a fading trail running round the frame.
struct PadFx11Record {
  MsFxHeader h;
  COLORREF colours[20];
  int32_t count;
  int32_t direction;  // 3 forward, else backward
  int32_t step;
  int32_t unused1;
  int32_t position;  // state, cell
  int32_t unused2[6];
};

// Pad id 12: the colours blink, each followed by black.
struct PadFx12Record {
  MsFxHeader h;
  COLORREF list[20];
  int32_t count;
  int32_t unused1[4];
  int32_t position;  // state
  int32_t unused2[5];
};

static_assert(sizeof(MsFxOffRecord) == 12 && sizeof(MsFxStaticRecord) == 16);
static_assert(sizeof(MsFx2Record) == 64 && offsetof(MsFx2Record, count) == 52 && offsetof(MsFx2Record, position) == 60);
static_assert(sizeof(MsFx3Record) == 84 && offsetof(MsFx3Record, count) == 52 && offsetof(MsFx3Record, level) == 68 &&
              offsetof(MsFx3Record, index) == 80);
static_assert(sizeof(MsFx4Record) == 64 && offsetof(MsFx4Record, extra) == 60);
static_assert(sizeof(MsFx5Record) == 1712 && offsetof(MsFx5Record, count) == 92 &&
              offsetof(MsFx5Record, phase) == 104 && offsetof(MsFx5Record, span) == 1704 &&
              offsetof(MsFx5Record, advance) == 1708);
static_assert(sizeof(MsFx6Record) == 3320 && offsetof(MsFx6Record, index) == 96 &&
              offsetof(MsFx6Record, rowsPerBand) == 1696 && offsetof(MsFx6Record, phase) == 1704 &&
              offsetof(MsFx6Record, fade) == 3304 && offsetof(MsFx6Record, revealed) == 3316);
static_assert(sizeof(MsFx8Record) == 136 && offsetof(MsFx8Record, rowsPerBand) == 100 &&
              offsetof(MsFx8Record, direction) == 116 && offsetof(MsFx8Record, drain) == 132);
static_assert(sizeof(MsFx9Record) == 120 && offsetof(MsFx9Record, rotation) == 96 &&
              offsetof(MsFx9Record, span) == 108 && offsetof(MsFx9Record, direction) == 116);
static_assert(sizeof(PadFx5Record) == 32 && offsetof(PadFx5Record, shift) == 16);
static_assert(sizeof(PadFx6Record) == 32 && offsetof(PadFx6Record, pulse) == 24);
static_assert(sizeof(PadFx7Record) == 136 && offsetof(PadFx7Record, direction) == 96 &&
              offsetof(PadFx7Record, level) == 104 && offsetof(PadFx7Record, rotation) == 108);
static_assert(sizeof(PadFx8Record) == 136 && offsetof(PadFx8Record, level) == 104 &&
              offsetof(PadFx8Record, previous) == 116);
static_assert(sizeof(PadFx9Record) == 6612 && offsetof(PadFx9Record, step) == 16 &&
              offsetof(PadFx9Record, positionA) == 40 && offsetof(PadFx9Record, runB) == 44 &&
              offsetof(PadFx9Record, runA) == 3324 && offsetof(PadFx9Record, lengthB) == 6604);
static_assert(sizeof(PadFx10Record) == 136 && offsetof(PadFx10Record, step) == 100 &&
              offsetof(PadFx10Record, position) == 116);
static_assert(sizeof(PadFx11Record) == 136 && offsetof(PadFx11Record, direction) == 96 &&
              offsetof(PadFx11Record, position) == 108);
static_assert(sizeof(PadFx12Record) == 136 && offsetof(PadFx12Record, position) == 112);

// Room for any mouse or pad record: what a picture keeps of the record it
// was handed. Copy a record in with Assign, then read it through the member
// of its id.
union MsEffectRecord {
  MsFxHeader h;
  MsFxStaticRecord fx1;
  MsFx2Record fx2;
  MsFx3Record fx3;
  MsFx4Record fx4;
  MsFx5Record fx5;
  MsFx6Record fx6;
  MsFx8Record fx8;
  MsFx9Record fx9;
  PadFx5Record pad5;
  PadFx6Record pad6;
  PadFx7Record pad7;
  PadFx8Record pad8;
  PadFx9Record pad9;
  PadFx10Record pad10;
  PadFx11Record pad11;
  PadFx12Record pad12;
};

// Copies `size` bytes of a record into `out` and zeroes the rest. False (and
// `out` untouched) for a null record or a size outside 12 .. the union's
// size, which no builder makes.
bool AssignEffectRecord(MsEffectRecord& out, const MsFxHeader* record);

// ---- Builders (a null record does nothing; speed 1-3; level 1-10) ----

void BuildMsFxOff(MsFxOffRecord* rec);
void BuildMsFxStatic(MsFxStaticRecord* rec, COLORREF colour, int level);
void BuildMsFx2(MsFx2Record* rec, const COLORREF* colours, int count, int speed);
void BuildMsFx3(MsFx3Record* rec, const COLORREF* colours, int count, int speed, int random);
void BuildMsFx4(MsFx4Record* rec, const COLORREF* colours, int count, int level, int speed, int extra);
void BuildMsFx5(MsFx5Record* rec, const COLORREF* colours, int count, int level, int advance, int direction);
void BuildMsFx5Step4(MsFx5Record* rec, const COLORREF* colours, int count, int level, int advance, int direction);
void BuildMsFx6(MsFx6Record* rec, const COLORREF* colours, int count, int level, int advance, int direction);
void BuildMsFx8(MsFx8Record* rec, const COLORREF* colours, int count, int level, int advance, int direction,
                int bounce);
void BuildMsFx9(MsFx9Record* rec, const COLORREF* colours, int count, int level, int speed, int direction);

// ---- Stepping ----

// One step of the whole-device ids 1 to 3, shared by both pictures: writes
// the colour of the step into `whole`. Other ids leave it.
void StepWholeEffect(MsEffectRecord& rec, COLORREF& whole, FxRandom& rng);

// One step of a mouse record: the band colours (MS_FX_BAND_COLOURS of them;
// band 0 is the colour of the whole-mouse ids 1 to 4) and the record's state.
// Ids the mouse does not know change nothing.
void StepMsEffect(MsEffectRecord& rec, COLORREF* bands, FxRandom& rng);

// The tint colour of every pixel row 0 .. rows - 1 of the mouse picture for
// the current step: ids 1, 2, 4 band 0; id 3 band 0 at the record's level;
// ids 5, 6, 8, 9 the band of the row (rows taken in groups of rows-per-band
// from the top, numbering again from band 0 after the band count). False,
// with nothing written, when the id draws no tint (0, unknown ids, or a
// band layout without bands).
bool MsRowColours(const MsEffectRecord& rec, const COLORREF* bands, int rows, COLORREF* out);
