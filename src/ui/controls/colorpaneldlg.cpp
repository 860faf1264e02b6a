/*
 * Runs the colour panel. CreateControls, called from OnInitDialog, builds the background image,
 * the close and OK skin buttons and three digit-only fields for red, green and blue, then fills
 * the fields from m_clr. Render paints the rest on each paint: the 5 x 8 palette from kPalette,
 * the preview of m_clr, the rainbow gradient and the field labels. The current colour lives in
 * m_clr and moves both ways: typing in a field re-reads all three fields into it, while a click or
 * drag reads a pixel from a fresh off-screen Render and writes it back to the fields. OK, Enter
 * and the OK button accept only when every field holds 0..255.
 */
#include "ui/controls/colorpaneldlg.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>

#include "base/messages.h"
#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/text/texttable.h"
#include "platform/msgbox.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"

namespace {

// Row by row, as red, green, blue.
constexpr BYTE kPalette[PALETTE_ROWS][PALETTE_COLS][3] = {
    {{255, 255, 255}, {255, 192, 192}, {255, 224, 192}, {255, 255, 192}, {192, 255, 192}, {192, 255, 255},
     {192, 192, 255}, {255, 192, 255}},
    {{224, 224, 224}, {255, 128, 128}, {255, 224, 128}, {255, 255, 128}, {128, 255, 128}, {128, 255, 255},
     {128, 128, 255}, {255, 128, 255}},
    {{192, 192, 192}, {255, 0, 0}, {255, 192, 0}, {255, 255, 0}, {0, 255, 0}, {0, 255, 255}, {0, 0, 255},
     {255, 105, 180}},
    {{128, 128, 128}, {192, 0, 0}, {255, 128, 0}, {192, 192, 0}, {0, 192, 0}, {0, 192, 192}, {0, 0, 192},
     {192, 0, 192}},
    {{64, 64, 64}, {128, 0, 0}, {128, 64, 0}, {128, 128, 0}, {0, 128, 0}, {0, 128, 128}, {0, 0, 128},
     {128, 0, 128}},
};

// Each field's object name is this plus its index, so the red, green and blue fields are named
// 4101, 4102 and 4103.
constexpr int kEditId = 4101;
std::string MaxRgbText() { return MessageText(u"tc_max_rgb", "The maximum RGB value is 255."); }

}  // namespace

CColorPanelDlg::CColorPanelDlg(QWidget* parent)
    : CPopupDlg(parent, u"MorvakMsgTopWindow"), m_font(MakeShellDlgFont(14, 400)) {}

CColorPanelDlg::~CColorPanelDlg() = default;

// Any position outside the 5 x 8 grid gives 0, the COLORREF of black.
COLORREF CColorPanelDlg::PaletteColor(int r, int c) {
  if (r < 0 || r >= PALETTE_ROWS || c < 0 || c >= PALETTE_COLS) return 0;
  return RGB(kPalette[r][c][0], kPalette[r][c][1], kPalette[r][c][2]);
}

// Squares are 20 x 19 on a 30-pixel column pitch and a 29-pixel row pitch starting at (30, 25),
// which leaves a 10-pixel gap both ways. For example, row 4, column 0 is at (30, 141) and row 0,
// column 7 is at (240, 25). PickAt hit-tests these same rectangles, so a click in a gap picks
// nothing.
QRectF CColorPanelDlg::PaletteRect(int r, int c) { return QRectF(30 + 30 * c, 25 + 29 * r, 20, 19); }

BOOL CColorPanelDlg::OnInitDialog() {
  CreateControls();
  return TRUE;
}

void CColorPanelDlg::CreateControls() {
  SetWindowTitle(u"MorvakMsgTopWindow");
  const int W = COLOR_PANEL_W, H = COLOR_PANEL_H;
  m_pBkImage = QImage(W, H, QImage::Format_ARGB32_Premultiplied);
  m_pBkImage.fill(QColorFromRef(m_clrBk));
  CenterOverOwner(W, H);
  // The preview and the rainbow are placed from palette corners. The preview starts 52 pixels
  // right of the last column's left edge, giving (292, 25, 70, 70). The rainbow sits 25 pixels
  // below the bottom row, at (30, 185, 230, 60). Render recomputes both with the same formulas.
  const QRectF p07 = PaletteRect(0, 7), p40 = PaletteRect(4, 0);
  m_rcPreview = QRectF(p07.x() + 20 + 32, p07.y(), 70, 70);
  m_rcRainbow = QRectF(p40.x(), p40.y() + p40.height() + 25, 230, 60);

  const BOOL tips = gVar.Opt.BtnTips;
  CreateSkinButton(this, nullptr, nullptr, "exit_nr.png", "exit_ov.png", "exit_ov.png", nullptr, &m_btnClose,
                   RECT{W - 35, 5, W - 20, 20}, FALSE, tips, nullptr);
  const std::u16string ok = GetUiTextByKey("tc_ok");
  RECT rcOk{W - 110, H - 44, W - 20, H - 10};
  POINT org{rcOk.left, rcOk.top};
  CreateSkinButton(this, &m_pBkImage, &org, "btn_nr.png", "btn_ov.png", "btn_nr.png", nullptr, &m_btnOK, rcOk,
                   FALSE, tips, ok.c_str());

  const QString editStyle = QStringLiteral(
      "QLineEdit { background: #000000; color: #c8c8c8; border: 1px solid #3a3a3a; padding: 0; }"
      "QLineEdit:focus { border: 1px solid #439cc8; }");
  // One validator, owned by the dialog, serves all three fields. It admits digits only, so a field
  // can hold an empty string or an arbitrarily long number, but never a sign or a letter.
  auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
  for (int i = 0; i < 3; ++i) {
    // The fields stand in a column at x 300..355, 28 pixels apart (tops at 110, 138 and 166), and
    // Render draws their R, G and B labels just left of them.
    m_rcEdit[i] = RECT{300, 110 + 28 * i, 355, 130 + 28 * i};
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::number(kEditId + i));
    e->setGeometry(QRectFromRECT(m_rcEdit[i]));
    e->setFont(m_font);
    e->setAlignment(Qt::AlignCenter);
    e->setValidator(digits);
    e->setStyleSheet(editStyle);
    e->show();
    m_pEdit[i] = e;
    // Every text change, typed or set by SetEditsFromColour, re-reads all three fields into m_clr.
    connect(e, &QLineEdit::textChanged, this, [this] { EditChanged(); });
  }
  // The textChanged handlers are already connected at this point, so filling the fields also runs
  // EditChanged.
  SetEditsFromColour(m_clr);
}

void CColorPanelDlg::SetEditsFromColour(COLORREF clr) {
  // Each setText that changes a field fires EditChanged, which reads all three fields. So m_clr
  // passes through mixes of old and new parts and settles on clr once the last changed field is
  // set.
  const int parts[3] = {GetRValue(clr), GetGValue(clr), GetBValue(clr)};
  for (int i = 0; i < 3; ++i)
    if (m_pEdit[i]) m_pEdit[i]->setText(QString::number(parts[i]));
}

// Parses the three fields as decimal numbers and stores them in m_clr only when all lie within
// 0..255. Otherwise m_clr keeps its previous value and false is returned. A field that does not
// exist counts as 0.
bool CColorPanelDlg::ReadColourFromEdits() {
  unsigned long long v[3] = {};
  for (int i = 0; i < 3; ++i) {
    if (!m_pEdit[i]) continue;
    bool ok = false;
    unsigned long long n = m_pEdit[i]->text().toULongLong(&ok, 10);
    // A field that does not parse counts as 0; one too long to parse is
    // certainly above 255.
    if (!ok) {
      const QString t = m_pEdit[i]->text();
      bool allDigits = !t.isEmpty();
      for (QChar ch : t) allDigits = allDigits && ch.isDigit();
      // For example, an empty field gives 0. Twenty 9s overflow the parse and become the largest
      // value, so they fail the 255 check just as "300" does.
      n = allDigits ? ~0ull : 0;
    }
    v[i] = n;
  }
  if (v[0] > 255 || v[1] > 255 || v[2] > 255) return false;
  m_clr = RGB(static_cast<uint32_t>(v[0]), static_cast<uint32_t>(v[1]), static_cast<uint32_t>(v[2]));
  return true;
}

void CColorPanelDlg::EditChanged() {
  // A valid read only repaints to show the new preview. An out-of-range value warns at once,
  // leaving m_clr unchanged and the typed text in place.
  if (ReadColourFromEdits())
    update();
  else
    SysMessageBox(nullptr, MaxRgbText(), "Warning", MB_ICONINFORMATION);
}

// This uses the same check as EditChanged, but on success it closes the dialog through OnOK, with
// m_clr holding the chosen colour.
void CColorPanelDlg::OkClicked() {
  if (ReadColourFromEdits())
    OnOK();
  else
    SysMessageBox(nullptr, MaxRgbText(), "Warning", MB_ICONINFORMATION);
}

BOOL CColorPanelDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  HWND from = reinterpret_cast<HWND>(lParam);
  // Only button clicks that carry a sender handle are handled; returning FALSE lets the caller
  // deal with every other command.
  if (HiWord(wParam) != BN_CLICKED || !from) return FALSE;
  if (from == m_btnClose.GetSafeHwnd()) {
    OnCancel();
    return TRUE;
  }
  if (from == m_btnOK.GetSafeHwnd()) {
    OkClicked();
    return TRUE;
  }
  return FALSE;
}

void CColorPanelDlg::Render(QPainter& p) {
  const int W = width(), H = height();
  if (!m_pBkImage.isNull())
    p.drawImage(QRect(0, 0, W, H), m_pBkImage);
  else
    p.fillRect(rect(), QColorFromRef(m_clrBk));
  p.setPen(QColor(58, 58, 58));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(0, 0, W - 1, H - 1));

  for (int r = 0; r < PALETTE_ROWS; ++r)
    for (int c = 0; c < PALETTE_COLS; ++c) p.fillRect(PaletteRect(r, c), QColorFromRef(PaletteColor(r, c)));

  // This is recomputed on every paint with the same formula as CreateControls, so PickAt's test
  // against m_rcRainbow matches what was drawn.
  const QRectF p07 = PaletteRect(0, 7);
  m_rcPreview = QRectF(p07.x() + 20 + 32, p07.y(), 70, 70);
  p.setPen(QColor(200, 200, 200));
  p.drawRect(m_rcPreview);
  // The fill is inset one pixel so that the grey outline drawn just before it stays visible.
  p.fillRect(QRectF(m_rcPreview.x() + 1, m_rcPreview.y() + 1, m_rcPreview.width() - 1, m_rcPreview.height() - 1),
             QColorFromRef(m_clr));

  const QRectF p40 = PaletteRect(4, 0);
  m_rcRainbow = QRectF(p40.x(), p40.y() + p40.height() + 25, 230, 60);
  // The bar skips the rainbow rectangle's first column. The gradient runs horizontally across the
  // bar, from blue at its left edge to red at its right edge.
  const QRectF bar(m_rcRainbow.x() + 1, m_rcRainbow.y(), m_rcRainbow.width() - 1, m_rcRainbow.height());
  QLinearGradient g(bar.left(), 0, bar.right(), 0);
  g.setColorAt(0.0, QColor(0, 0, 255));
  g.setColorAt(0.15, QColor(103, 8, 116));
  g.setColorAt(0.3, QColor(255, 0, 128));
  g.setColorAt(0.45, QColor(255, 128, 0));
  g.setColorAt(0.6, QColor(255, 255, 0));
  g.setColorAt(0.75, QColor(0, 255, 0));
  g.setColorAt(1.0, QColor(255, 0, 0));
  p.fillRect(bar, g);

  p.setFont(m_font);
  p.setPen(QColorFromRef(0xC8C8C8));
  static const char16_t* const kLabels[3] = {u"R", u"G", u"B"};
  for (int i = 0; i < 3; ++i) {
    const RECT& f = m_rcEdit[i];
    // Each label takes the 14 pixels from 20 to 6 pixels left of its field, for example x 280..294
    // for fields at x 300.
    DrawTextDT(p, QStr(kLabels[i]), QRect(QPoint(f.left - 20, f.top), QPoint(f.left - 6, f.bottom - 1)), 0x8136);
  }
}

void CColorPanelDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  Render(p);
}

void CColorPanelDlg::mousePressEvent(QMouseEvent* e) {
  // Only a left press arms dragging, and the base class still sees every press.
  if (e->button() == Qt::LeftButton) m_bPressed = TRUE;
  CPopupDlg::mousePressEvent(e);
}

// Hit-tests the palette squares and then the rainbow as integer rectangles whose right and bottom
// edges are inclusive. For example, square (0, 0) covers x 30..49 and y 25..43.
bool CColorPanelDlg::PickAt(const QPoint& pt) {
  bool hit = false;
  for (int r = 0; r < PALETTE_ROWS && !hit; ++r) {
    for (int c = 0; c < PALETTE_COLS && !hit; ++c) {
      QRectF f = PaletteRect(r, c);
      QRect ir(QPoint(int(f.x()), int(f.y())), QPoint(int(f.x() + f.width()) - 1, int(f.y() + f.height()) - 1));
      hit = ir.contains(pt);
    }
  }
  QRect rb(QPoint(int(m_rcRainbow.x()), int(m_rcRainbow.y())),
           QPoint(int(m_rcRainbow.x() + m_rcRainbow.width()) - 1, int(m_rcRainbow.y() + m_rcRainbow.height()) - 1));
  if (!hit) hit = rb.contains(pt);
  if (!hit) return false;
  // The colour under the mouse, read from the panel's own rendering.
  QImage shot(size(), QImage::Format_RGB32);
  {
    // The painter is scoped so that it has finished with the image before the pixel is read.
    QPainter sp(&shot);
    Render(sp);
  }
  QRgb px = shot.pixel(pt);
  const COLORREF clr = RGB(qRed(px), qGreen(px), qBlue(px));
  // Picking the current colour again changes nothing and skips rewriting the fields.
  if (clr == m_clr) return true;
  m_clr = clr;
  SetEditsFromColour(m_clr);
  update();
  return true;
}

void CColorPanelDlg::mouseMoveEvent(QMouseEvent* e) {
  // A drag over the palette or the rainbow shows the colour under the hand.
  if (m_bPressed && (e->buttons() & Qt::LeftButton)) PickAt(e->position().toPoint());
  CPopupDlg::mouseMoveEvent(e);
}

void CColorPanelDlg::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && m_bPressed) {
    m_bPressed = FALSE;
    // The release point is picked too, so a plain click with no movement still picks a colour.
    PickAt(e->position().toPoint());
  }
  CPopupDlg::mouseReleaseEvent(e);
}

void CColorPanelDlg::keyPressEvent(QKeyEvent* e) {
  // Enter confirms as the OK button does (checking the fields); Esc closes.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    // Enter is consumed here and is not passed on to the base class.
    OkClicked();
    return;
  }
  CPopupDlg::keyPressEvent(e);
}
