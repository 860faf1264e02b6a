/*
 * Draws one DPI level's cell and reports left presses on it. Every cell shares the text places
 * held in this file, so SetTwoValues on any cell moves the title and value boxes of all cells at
 * once, and so does the constructor, which calls it. The faces are the skin's normal and pressed
 * images composed over the background cut by SetBackgroundFrom. That call must therefore come
 * before Create, or be followed by UpdateImages. Painting layers the background, the face at the
 * off opacity, the dark value boxes and then the texts.
 */
#include "ui/panels/dpigriddlg.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "base/messages.h"
#include "core/app/gvar.h"
#include "platform/qt/keytranslate.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"

namespace {

// The text places, shared by every cell: title, X value, Y value.
RECT g_rcTitle{2, 2, 40, 20};
RECT g_rcX{5, 25, 38, 38};
RECT g_rcY{};

constexpr UINT kCentred = DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_SINGLELINE | DT_NOCLIP | DT_END_ELLIPSIS;

// A value centred in its box. The box holds four digits of a narrow dialog
// face; a wider face or a longer value is squeezed sideways to fit, clear of
// the box's edges, rather than cut, so every digit stays readable.
void DrawValue(QPainter& p, int value, const QRect& box) {
  const QString text = QString::number(value);
  const int width = QFontMetrics(p.font()).horizontalAdvance(text);
  // The digits keep a pixel clear of the box's dark fill on each side.
  const int room = box.width() - 4;
  // A value that fits, or one with no width, is drawn as it is; otherwise it is scaled sideways
  // about the box's centre. For example, a value 40 pixels wide in a box with 29 pixels of room is
  // drawn at 29/40 of its width.
  if (width <= room || width <= 0) {
    DrawTextDT(p, text, box, kCentred);
    return;
  }
  p.save();
  p.translate(box.center().x() + 0.5, 0);
  p.scale(qreal(room) / width, 1.0);
  // The rectangle is centred on the translated origin and is two pixels wider than the text, so
  // after scaling the digits span the room around the box's centre.
  p.drawText(QRect(-width / 2 - 1, box.top(), width + 2, box.height()), Qt::AlignCenter | Qt::TextDontClip, text);
  p.restore();
}

QImage OverBackground(const QImage& image, const QImage& back) {
  // Without a picture or a background the plain image is kept, and it is also kept when composing
  // yields a null image.
  if (image.isNull() || back.width() == 0) return image;
  QImage out = ComposeBitmap(&image, 0, 0, image.width(), image.height(), &back, 0, 0, image.width(), image.height());
  return out.isNull() ? image : out;
}

}  // namespace

CDpiGridDlg::CDpiGridDlg(QWidget* parent) : QWidget(parent) {
  m_font = MakeShellDlgFont(14, 400);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Resets the shared text places to the one-value layout for every cell.
  SetTwoValues(FALSE);
}

CDpiGridDlg::~CDpiGridDlg() { DetachWindow(); }

BOOL CDpiGridDlg::Create(QWidget* parent, const RECT& rc) {
  if (parent != parentWidget()) setParent(parent);
  AttachWindow(this);
  setGeometry(QRectFromRECT(rc));
  ReloadImages();
  show();
  return TRUE;
}

void CDpiGridDlg::SetX(int v) {
  m_nX = v;
  // Only the X box is repainted; the title and the face do not change here.
  update(QRectFromRECT(g_rcX));
}

void CDpiGridDlg::SetY(int v) {
  m_nY = v;
  update(QRectFromRECT(g_rcY));
}

void CDpiGridDlg::SetEdited(BOOL b) {
  m_bEdited = b;
  update();
}

void CDpiGridDlg::SetCurrent(BOOL b) {
  m_bCurrent = b;
  update();
}

void CDpiGridDlg::SetTwoValues(BOOL b) {
  m_bTwoValues = b;
  if (b) {
    g_rcTitle = {2, 0, 40, 13};
    g_rcX = {5, 13, 38, 26};
    g_rcY = {5, 28, 38, 41};
  } else {
    g_rcTitle = {2, 2, 40, 20};
    g_rcX = {5, 25, 38, 38};
  }
  update();
}

BOOL CDpiGridDlg::SetBackgroundFrom(const QImage* source, const RECT& rc) {
  m_imgBack = CropImage(source, rc);
  return m_imgBack.isNull() ? FALSE : TRUE;
}

void CDpiGridDlg::ReloadImages() {
  m_imgNr = OverBackground(LoadSkinImage("mouse\\dpigrid_nr.png"), m_imgBack);
  m_imgDn = OverBackground(LoadSkinImage("mouse\\dpigrid_dn.png"), m_imgBack);
}

void CDpiGridDlg::UpdateImages() {
  ReloadImages();
  update();
}

QString CDpiGridDlg::TitleText() const {
  // The index is zero-based: index 0 shows "1" in the two-value layout and "DPI 1" otherwise.
  return m_bTwoValues ? QString::number(m_nIndex + 1) : QStringLiteral("DPI %1").arg(m_nIndex + 1);
}

void CDpiGridDlg::SetOff(BOOL off) {
  m_bOff = off ? TRUE : FALSE;
  update();
}

void CDpiGridDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!m_imgBack.isNull())
    p.drawImage(0, 0, m_imgBack);
  else
    p.fillRect(rect(), QColor(0x12, 0x12, 0x12));
  const QImage& face = m_bEdited ? m_imgDn : m_imgNr;
  if (!face.isNull()) {
    p.setOpacity(m_bOff ? 0.35 : 1.0);
    // The face is drawn at the normal image's size, whichever of the two images is used.
    p.drawImage(QRect(0, 0, m_imgNr.width(), m_imgNr.height()), face);
    p.setOpacity(1.0);
  }
  const QColor box(0x09, 0x09, 0x09);
  p.fillRect(QRectFromRECT(g_rcX), box);
  if (m_bTwoValues) p.fillRect(QRectFromRECT(g_rcY), box);
  p.setFont(m_font);
  const QColor offText(0x5A, 0x5A, 0x5A);
  // The title's pen is grey when the level is off, else white while it is edited, else the UI text
  // colour. The values keep this pen unless the level is current and on.
  p.setPen(m_bOff ? offText : m_bEdited ? QColor(Qt::white) : QColorFromRef(gVar.UiClr.Txt_clr));
  DrawTextDT(p, TitleText(), QRectFromRECT(g_rcTitle), kCentred);
  if (m_bCurrent && !m_bOff) p.setPen(QColorFromRef(gVar.Ms.clrDpiMark));
  DrawValue(p, m_nX, QRectFromRECT(g_rcX));
  if (m_bTwoValues) DrawValue(p, m_nY, QRectFromRECT(g_rcY));
}

void CDpiGridDlg::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton)
    PostMessage(OwnerHwnd(this), WM_DPIGRID_CLICK, m_bEdited ? 0 : 1, static_cast<LPARAM>(m_nIndex));
  QWidget::mousePressEvent(e);
}

bool CDpiGridDlg::event(QEvent* e) {
  // Keys that DialogKeyOf claims stop here and never reach the parent.
  if (DialogKeyOf(e)) return true;
  return QWidget::event(e);
}
