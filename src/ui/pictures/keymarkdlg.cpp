/*
 * Shows the mouse picture with one pressable mark per sensor key, and during a lighting preview it
 * tints the mask's lit pixels row by row. Create loads the normal and pressed pictures and the
 * mask, then reads the mark rectangles and makes the mark buttons. m_bMarksMade keeps UpdateSkin,
 * PlaceKeyMarks and HighlightKey away from the marks until Create has made them. ReadMarks alone
 * fills m_nKeyCount and m_rcMark. CollectLit groups lit pixels by row so that TintFrame can colour
 * each row from MsRowColours and leave unchanged rows alone.
 */
#include "ui/pictures/keymarkdlg.h"

#include <QPainter>

#include "base/messages.h"
#include "core/app/gvar.h"
#include "core/config/sensor.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"

CKeyMarkDlg::CKeyMarkDlg() = default;

CKeyMarkDlg::~CKeyMarkDlg() = default;

void CKeyMarkDlg::ReadMarks() {
  const ST_SENSOR_CFG* s = pSensorCfg.get();
  m_nKeyCount = MsKeyCountOf(s);
  // Rectangles at or past the key count are cleared, so a sensor with fewer keys leaves no stale
  // marks behind; without a configuration every rectangle is cleared.
  for (int i = 0; i < MS_KEY_COUNT; ++i) m_rcMark[i] = s && i < m_nKeyCount ? s->Mark[i] : RECT{};
}

BOOL CKeyMarkDlg::Create(int templateId, QWidget* parent) {
  CFxPicture::Create(templateId, parent);
  // 1-3. The picture and the pressed picture of the program folder's skins.
  const QImage normal = LoadProgramSkinImage("mouse\\mouse_nr.png");
  // A width of 0 means the file could not be read; m_imgNormal then stays null, and the mask step
  // below is skipped.
  if (normal.width() > 0) m_imgNormal = ComposeOverBackground(normal);
  if (!m_imgNormal.isNull()) SetPicturePixels(m_imgNormal);
  const QImage down = LoadProgramSkinImage("mouse\\mouse_dn.png");
  if (down.width() > 0) m_imgDown = ComposeOverBackground(down);

  // 4. The lighting mask (none without a picture to lay it over).
  if (!m_imgNormal.isNull()) {
    switch (LoadMask(ProgramSkinFilePath("ms_mk.skn"))) {
      case MaskLoad::Missing:
        if (gVar.Ms.ShowEffect) ShowLoadMessage(u"ms_mk is not exist");
        break;
      case MaskLoad::WrongSize:
        ShowLoadMessage(u"the size of ms_mk is not equals m_imgNormal");
        // Returning here leaves the marks unmade, so m_bMarksMade stays false and the later mark
        // calls return at once.
        PostMessage(HwndOf(parentWidget()), WM_CLOSE, 0, 0);
        RebuildFrameWhenSized();
        return TRUE;
      case MaskLoad::Loaded:
        break;
    }
  }

  // 5-6. The key marks.
  ReadMarks();
  for (int i = 0; i < MS_KEY_COUNT; ++i) {
    // A button is made for every slot, even past the key count, so that PlaceKeyMarks can show it
    // later for a sensor with more keys.
    CreateImageButtonEx(this, &m_imgNormal, &m_imgNormal, &m_imgDown, &m_marks[i], m_rcMark[i], TRUE, FALSE, FALSE,
                        nullptr);
    m_marks[i].setFocusPolicy(Qt::NoFocus);
    // A zero-width rectangle keeps its mark hidden even when it lies within the key count.
    m_marks[i].setVisible(i < m_nKeyCount && RectWidth(m_rcMark[i]) > 0);
  }
  m_bMarksMade = true;
  RebuildFrameWhenSized();
  return TRUE;
}

void CKeyMarkDlg::SetMarkImages() {
  for (int i = 0; i < MS_KEY_COUNT; ++i) {
    const RECT& rc = m_rcMark[i];
    m_marks[i].SetImages(rc.left, rc.top, RectWidth(rc), RectHeight(rc), &m_imgNormal, &m_imgNormal, &m_imgDown,
                         nullptr);
    m_marks[i].update();
  }
}

void CKeyMarkDlg::UpdateSkin() {
  RecutBackground();
  const QImage normal = LoadSkinImage("mouse\\mouse_nr.png");
  if (normal.width() > 0) m_imgNormal = ComposeOverBackground(normal);
  const QImage down = LoadSkinImage("mouse\\mouse_dn.png");
  if (down.width() > 0) m_imgDown = ComposeOverBackground(down);
  if (m_bMarksMade) {
    SetMarkImages();
    // SetMarkImages touched every slot, so the marks beyond the key count are hidden again.
    for (int i = m_nKeyCount; i < MS_KEY_COUNT; ++i) m_marks[i].hide();
  }
  RebuildFrame();
}

void CKeyMarkDlg::PlaceKeyMarks() {
  if (m_imgDown.isNull() || !m_bMarksMade) return;
  ReadMarks();
  SetMarkImages();
  for (int i = 0; i < MS_KEY_COUNT; ++i) {
    const RECT& rc = m_rcMark[i];
    // A zero-width rectangle hides its mark in the same way as a slot past the key count.
    if (i >= m_nKeyCount || rc.left == rc.right) {
      m_marks[i].hide();
      continue;
    }
    m_marks[i].setGeometry(QRectFromRECT(rc));
    m_marks[i].show();
  }
}

void CKeyMarkDlg::HighlightKey(int index) {
  if (m_imgDown.isNull() || !m_bMarksMade) return;
  // Only marks below the key count change, so an index outside that range checks none. For
  // example, with a count of 3, index 5 releases all three.
  for (int i = 0; i < m_nKeyCount; ++i) m_marks[i].SetChecked(i == index);
}

void CKeyMarkDlg::StepEffect(MsEffectRecord& rec) { StepMsEffect(rec, m_clrBand.data(), Random()); }

void CKeyMarkDlg::CollectLit() {
  m_lit = LitPixels([](int, int y) { return y; });
  // One tint per picture row, matching the row groups of m_lit.
  m_clrRow.assign(static_cast<size_t>(m_nPicH), 0);
  m_clrRowShown.clear();  // the frame was made again, untinted
}

void CKeyMarkDlg::TintFrame(const MsEffectRecord& rec, uint32_t* frame) {
  // With no rows, or when MsRowColours reports no colours, the lit pixels go back to the plain
  // picture. The shown tint is forgotten, so the next tint repaints every row.
  if (m_clrRow.empty() || !MsRowColours(rec, m_clrBand.data(), m_nPicH, m_clrRow.data())) {
    RestoreLit(m_lit, frame);
    m_clrRowShown.clear();
    return;
  }
  // Rows whose colour did not change since the last frame keep their pixels.
  TintLitPixels(frame, m_lit, m_clrRow.data(), m_clrRowShown.empty() ? nullptr : m_clrRowShown.data());
  // Records what the frame now holds, so the next frame can skip the rows that are unchanged.
  m_clrRowShown = m_clrRow;
}

void CKeyMarkDlg::paintEvent(QPaintEvent* e) {
  CFxPicture::paintEvent(e);
  // A debugging outline of the widget's bounds, drawn over the picture.
  if (gVar.Opt.FrameDebug) {
    QPainter p(this);
    p.setPen(QColor(255, 0, 0));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}
