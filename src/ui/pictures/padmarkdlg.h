// CPadMarkDlg: the mouse pad picture of the pad page. It shows the pad
// (skins\pad_nr.png of the program folder, over the main window's
// background) and animates its LED rim: the frame of cells of [PAD] ptEft1,
// ptEft2 and EftGridW (PadFrame, core/lighting/padeffect.h) round the
// picture, and the mask skins\pd_mk.skn that lights pixels of the picture.
// A lit pixel inside a cell takes the cell's colour at each step; for the
// whole-pad effects (ids 1 to 3) every lit pixel takes one colour.
//
// The pad's own records (ids 5 to 12) are made by its builders BuildFx5 to
// BuildFx12, which also prepare the cell tables; a panel builds the record,
// then hands it over with SetEffect (preview rules in fxpicture.h). The
// cell tables keep what the last builder and steps left in them. UI thread
// only.
#pragma once
#include "core/lighting/padeffect.h"
#include "ui/pictures/fxpicture.h"

class CPadMarkDlg : public CFxPicture {
 public:
  // Makes the cell frame from the configuration; more than PAD_CELLS_MAX
  // cells are reported ("m_nGridNum over") and cut.
  CPadMarkDlg();
  ~CPadMarkDlg() override;

  BOOL Create(int templateId, QWidget* parent) override;
  // Reloads the picture from the current skin folder. The mask stays the
  // start-up one; the pixels the tint reads follow the new picture when it
  // has the mask's size, else they stay those of the start-up picture.
  void UpdateSkin() override;

  // ---- Builders of the pad records (trailing direction ignored where the
  // record has none) ----
  void BuildFx5(PadFx5Record* rec, const COLORREF* colours, int count, int level, int speed, int direction) {
    m_cells.BuildFx5(rec, colours, count, level, speed, direction);
  }
  void BuildFx6(PadFx6Record* rec, COLORREF colour, int level, int step, int value) {
    m_cells.BuildFx6(rec, colour, level, step, value);
  }
  void BuildFx7(PadFx7Record* rec, const COLORREF* colours, int count, int level, int speed, int = 0) {
    m_cells.BuildFx7(rec, colours, count, level, speed);
  }
  void BuildFx8(PadFx8Record* rec, const COLORREF* colours, int count, int level, int speed, int = 0) {
    m_cells.BuildFx8(rec, colours, count, level, speed);
  }
  void BuildFx9(PadFx9Record* rec, const COLORREF*, int, int level, int speed, int = 0) {
    m_cells.BuildFx9(rec, level, speed);
  }
  void BuildFx10(PadFx10Record* rec, const COLORREF* colours, int count, int level, int speed, int = 0) {
    m_cells.BuildFx10(rec, colours, count, level, speed);
  }
  void BuildFx11(PadFx11Record* rec, const COLORREF* colours, int count, int level, int speed, int direction) {
    m_cells.BuildFx11(rec, colours, count, level, speed, direction);
  }
  void BuildFx12(PadFx12Record* rec, const COLORREF* colours, int count, int, int speed, int = 0) {
    m_cells.BuildFx12(rec, colours, count, speed);
  }

  // m_nGridNum: cells in use.
  int CellCount() const { return m_cells.CellCount(); }
  const PadFrame& Cells() const { return m_cells; }

 protected:
  void StepEffect(MsEffectRecord& rec) override { m_cells.Step(rec, Random()); }
  void TintFrame(const MsEffectRecord& rec, uint32_t* frame) override;
  void CollectLit() override;
  void paintEvent(QPaintEvent* e) override;

 private:
  PadFrame m_cells;
  std::vector<LitPixel> m_litAll;    // every lit pixel (group 0)
  std::vector<LitPixel> m_litCells;  // lit pixels inside a cell (group: the cell)
  std::vector<COLORREF> m_clrCell;   // tint of every cell, per frame
};
