/*
 * Shows the pad picture and tints its mask's lit pixels either with one colour or cell by cell,
 * using the PadFrame built from the [PAD] settings. CollectLit prepares two lit-pixel lists: every
 * lit pixel in group 0, and the pixels inside a cell grouped by cell index. TintFrame picks one
 * list according to the tint kind that PadFrame reports for the record. StepEffect advances the
 * cell frame, so TintFrame reads the cell colours the last step left.
 */
#include "ui/pictures/padmarkdlg.h"

#include <QPainter>

#include "base/messages.h"
#include "core/app/gvar.h"
#include "platform/msgbox.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"

// An overflow is only reported; construction goes on with the frame as PadFrame cut it.
CPadMarkDlg::CPadMarkDlg() : m_cells(gVar.Pad.ptEft1, gVar.Pad.ptEft2, gVar.Pad.EftGridW) {
  if (m_cells.Overflowed()) SysMessageBox(nullptr, "m_nGridNum over", "", MB_OK);
}

CPadMarkDlg::~CPadMarkDlg() = default;

BOOL CPadMarkDlg::Create(int templateId, QWidget* parent) {
  CFxPicture::Create(templateId, parent);
  const QImage normal = LoadProgramSkinImage("pad_nr.png");
  if (normal.width() > 0) m_imgNormal = ComposeOverBackground(normal);
  if (!m_imgNormal.isNull()) {
    SetPicturePixels(m_imgNormal);
    switch (LoadMask(ProgramSkinFilePath("pd_mk.skn"))) {
      case MaskLoad::Missing:
        ShowLoadMessage(u"pd_mk is not exist");
        break;
      // A mask of the wrong size asks the parent window to close, yet the frame is still scheduled
      // for a rebuild below.
      case MaskLoad::WrongSize:
        ShowLoadMessage(u"the size of pd_mk is not equals m_imgNormal");
        PostMessage(HwndOf(parentWidget()), WM_CLOSE, 0, 0);
        break;
      case MaskLoad::Loaded:
        break;
    }
  }
  RebuildFrameWhenSized();
  return TRUE;
}

void CPadMarkDlg::UpdateSkin() {
  RecutBackground();
  const QImage normal = LoadSkinImage("pad_nr.png");
  if (normal.width() > 0) {
    m_imgNormal = ComposeOverBackground(normal);
    // Only a new picture of the mask's size replaces the pixels the tint reads; otherwise the
    // start-up pixels remain.
    if (m_imgNormal.width() == m_nPicW && m_imgNormal.height() == m_nPicH) SetPicturePixels(m_imgNormal);
  }
  RebuildFrame();
}

void CPadMarkDlg::CollectLit() {
  m_litAll = LitPixels([](int, int) { return 0; });
  // Which cell each pixel of the picture lies in (a later cell wins).
  std::vector<int> cellOf(static_cast<size_t>(m_nPicW) * m_nPicH, -1);
  for (int i = 0; i < m_cells.CellCount(); ++i) {
    const RECT& rc = m_cells.CellAt(i).rc;
    for (int y = std::max(0, rc.top); y < std::min(m_nPicH, rc.bottom); ++y)
      for (int x = std::max(0, rc.left); x < std::min(m_nPicW, rc.right); ++x)
        cellOf[static_cast<size_t>(y) * m_nPicW + x] = i;
  }
  m_litCells = LitPixels([&](int x, int y) { return cellOf[static_cast<size_t>(y) * m_nPicW + x]; });
  // Sized for the largest cell count; slot 0 doubles as the single colour of a whole-pad tint.
  m_clrCell.assign(PAD_CELLS_MAX, 0);
}

void CPadMarkDlg::TintFrame(const MsEffectRecord& rec, uint32_t* frame) {
  COLORREF whole = 0;
  switch (m_cells.TintKind(rec, &whole)) {
    case PadFrame::Tint::Whole:
      // Every pixel of m_litAll is in group 0, so slot 0 colours them all.
      m_clrCell[0] = whole;
      TintLitPixels(frame, m_litAll, m_clrCell.data());
      break;
    case PadFrame::Tint::Cells:
      // Lit pixels outside every cell stay plain.
      RestoreLit(m_litAll, frame);
      // Slot i holds cell i's tint, matching the group index of m_litCells.
      for (int i = 0; i < m_cells.CellCount(); ++i) m_clrCell[i] = m_cells.CellTint(rec, i);
      TintLitPixels(frame, m_litCells, m_clrCell.data());
      break;
    case PadFrame::Tint::None:
      RestoreLit(m_litAll, frame);
      break;
  }
}

void CPadMarkDlg::paintEvent(QPaintEvent* e) {
  CFxPicture::paintEvent(e);
  if (gVar.Opt.FrameDebug) {
    QPainter p(this);
    p.setPen(QColor(255, 0, 0));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(QColor(255, 0, 255));
    // Also outlines each frame strip, from TOP through RIGHT, in magenta.
    for (int s = PadFrame::TOP; s <= PadFrame::RIGHT; ++s) p.drawRect(QRectFromRECT(m_cells.StripRect(s)));
  }
}
