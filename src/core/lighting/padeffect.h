// The pad's LED frame: a ring of small cells laid round a rectangle of the
// pad picture, the builders of the pad-only effect records (which also
// prepare the cell tables), and the step that advances a pad record.
//
// Two corners (x1, y1), (x2, y2) and the strip width W give four strips:
// top (x1 - W/2, y1 - W, x2 + W/2, y1), left (x1 - W, y1, x1, y2), bottom
// (x1 - W/2, y2, x2 + W/2, y2 + W) and right (x2, y1, x2 + W, y2). Each is
// cut into cells 3 pixels long across its full width, from its starting end
// (right end of the top strip, top of the left, left end of the bottom,
// bottom of the right), with one shorter cell for the remaining 1 or 2
// pixels at the far end; a strip of length 0 or less has none. Cells are
// numbered top, left, bottom, right: once round the frame anticlockwise,
// starting at the top right. At most PAD_CELLS_MAX cells are made.
//
// Cell i shows cell colour[index of cell i]; ids 9 and 11 also give each
// cell a level 0-255. The cell tables keep what the last builder and steps
// left in them, across effect changes, as the picture expects.
//
// Plain code of the pad picture (UI thread); no globals. Cell indexes are
// taken modulo the cell count with a non-negative remainder; with no cells
// the cell effects change nothing.
#pragma once
#include <array>

#include "base/types.h"
#include "core/lighting/mseffect.h"

class FxRandom;

class PadFrame {
 public:
  struct Cell {
    RECT rc;
    int index;  // into the cell colours
    int level;  // 0-255, ids 9 and 11
  };
  enum Strip { TOP, LEFT, BOTTOM, RIGHT };

  PadFrame(POINT corner1, POINT corner2, int stripWidth);

  // m_nGridNum: the number of cells made (at most PAD_CELLS_MAX).
  int CellCount() const { return m_nGridNum; }
  // True when the configuration asks for more cells than are made.
  bool Overflowed() const { return m_bOverflow; }
  const RECT& StripRect(int strip) const { return m_rcStrip[strip]; }
  // Cells made of each strip.
  int StripCells(int strip) const { return m_nStripCells[strip]; }
  const Cell& CellAt(int i) const { return m_cells[i]; }
  COLORREF CellColour(int i) const { return m_cellColours[i]; }
  // Entry 0 of the whole colours: the colour of ids 1 to 3.
  COLORREF WholeColour() const { return m_clrWhole; }

  // ---- Builders (a null record does nothing; speed 1-3; level 1-10) ----
  void BuildFx5(PadFx5Record* rec, const COLORREF* colours, int count, int level, int speed, int direction);
  void BuildFx6(PadFx6Record* rec, COLORREF colour, int level, int step, int value);
  void BuildFx7(PadFx7Record* rec, const COLORREF* colours, int count, int level, int speed);
  void BuildFx8(PadFx8Record* rec, const COLORREF* colours, int count, int level, int speed);
  void BuildFx9(PadFx9Record* rec, int level, int speed);
  void BuildFx10(PadFx10Record* rec, const COLORREF* colours, int count, int level, int speed);
  void BuildFx11(PadFx11Record* rec, const COLORREF* colours, int count, int level, int speed, int direction);
  void BuildFx12(PadFx12Record* rec, const COLORREF* colours, int count, int speed);

  // One step of a pad record (ids 0 to 3 and 5 to 12): the whole colour or
  // the cell tables, and the record's state. Other ids change nothing.
  void Step(MsEffectRecord& rec, FxRandom& rng);

  // What the paint lays over the lit pixels for the current state of `rec`:
  // Whole (one colour for every lit pixel, `*whole`), Cells (each lit pixel
  // inside cell i takes CellTint(rec, i)) or None.
  enum class Tint { None, Whole, Cells };
  Tint TintKind(const MsEffectRecord& rec, COLORREF* whole) const;
  COLORREF CellTint(const MsEffectRecord& rec, int cell) const;

 private:
  void MakeStrip(int strip);
  void PaintRamp(const COLORREF* stops, int count, int level);
  int Mod(int x) const;

  RECT m_rcStrip[4]{};
  int m_nStripCells[4]{};
  int m_nGridNum = 0;
  bool m_bOverflow = false;
  std::array<Cell, PAD_CELLS_MAX> m_cells{};
  std::array<COLORREF, PAD_CELLS_MAX> m_cellColours{};
  COLORREF m_clrWhole = 0;
};
