// CKeyMarkDlg: the mouse picture of the mouse page. It shows the mouse
// (skins\mouse\mouse_nr.png of the program folder, over the main window's
// background) with a key mark for every key of the current sensor
// configuration, and animates the mouse's lighting: the mask skins\ms_mk.skn
// lights pixels of the picture, which take the colour of their band (three
// pixel rows, MsRowColours) or of the whole mouse at each step.
//
// Key marks: mark i is a region of the picture at the sensor's mark
// rectangle i (picture pixels) that shows skins\mouse\mouse_dn.png instead
// of the picture while its key is highlighted. The mouse key panel calls
// HighlightKey(index) to highlight the key under the cursor (one at a time;
// any index outside 0 .. key count - 1 releases all), and PlaceKeyMarks()
// after the sensor's layout changed. Both do nothing when the pressed
// picture could not be read. Without a sensor configuration the picture has
// no marks.
//
// The lighting panels hand it effect records with SetEffect (records of
// core/lighting/mseffect.h); preview rules in fxpicture.h. UI thread only.
#pragma once
#include <array>

#include "core/keys/keyinfo.h"
#include "ui/controls/pngbtn.h"
#include "ui/pictures/fxpicture.h"

class CKeyMarkDlg : public CFxPicture {
 public:
  CKeyMarkDlg();
  ~CKeyMarkDlg() override;

  // Becomes the main window's child and loads the pictures, the mask and
  // the key marks.
  BOOL Create(int templateId, QWidget* parent) override;
  // Reloads the picture and the pressed picture from the current skin
  // folder and gives the marks their new images. The mask and the pixels
  // that the tint reads stay those of the start-up picture.
  void UpdateSkin() override;

  // Re-reads the key count and mark rectangles of the current sensor
  // configuration and moves and shows the marks (an empty rectangle hides
  // its mark).
  void PlaceKeyMarks();
  // Shows mark `index` pressed and every other released; an index below 0
  // or not below the key count releases all.
  void HighlightKey(int index);

  // ---- For tests ----
  int KeyCount() const { return m_nKeyCount; }
  const CPngBtn& Mark(int i) const { return m_marks[i]; }
  const COLORREF* BandColours() const { return m_clrBand.data(); }

 protected:
  void StepEffect(MsEffectRecord& rec) override;
  void TintFrame(const MsEffectRecord& rec, uint32_t* frame) override;
  void OnNewEffect() override { m_clrBand.fill(0); }
  void CollectLit() override;
  void paintEvent(QPaintEvent* e) override;

 private:
  // The key count and mark rectangles of the current sensor configuration.
  void ReadMarks();
  void SetMarkImages();

  QImage m_imgDown;  // the pressed picture over the background
  int m_nKeyCount = 0;
  std::array<RECT, MS_KEY_COUNT> m_rcMark{};
  std::array<CPngBtn, MS_KEY_COUNT> m_marks;
  bool m_bMarksMade = false;
  std::array<COLORREF, MS_FX_BAND_COLOURS> m_clrBand{};
  std::vector<LitPixel> m_lit;     // group: the pixel's row
  std::vector<COLORREF> m_clrRow;  // tint of every row, per frame
  // The tint of every row as the frame holds it; empty when the frame holds
  // no tint or one not known.
  std::vector<COLORREF> m_clrRowShown;
};
