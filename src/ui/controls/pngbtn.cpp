/*
 * Paints a skinned button from cropped state pictures and reports clicks to its owner. Qt's
 * clicked signal goes through the virtual NotifyClick to Notify, which sends WM_COMMAND with the
 * control id and the button's handle. Mouse-move, leave and hide events keep m_bHover current. A
 * double click sends BN_DOUBLECLICKED and swallows the release that ends it.
 */
#include "ui/controls/pngbtn.h"

#include <QMouseEvent>
#include <QPainter>

#include "base/messages.h"
#include "ui/controls/uidraw.h"

CPngBtn::CPngBtn(QWidget* parent) : QAbstractButton(parent), m_ownFont(MakeShellDlgFont(15, 400)) {
  setFocusPolicy(Qt::ClickFocus);
  // Mouse tracking lets mouseMoveEvent set the hover state without a button held.
  setMouseTracking(true);
  // Every pixel comes from paintEvent's layers; nothing is filled first.
  setAttribute(Qt::WA_NoSystemBackground);
  AttachWindow(this);
  // NotifyClick is virtual, so subclasses can change what a click reports.
  connect(this, &QAbstractButton::clicked, this, [this] { NotifyClick(); });
}

CPngBtn::~CPngBtn() { m_bHover = false; }

BOOL CPngBtn::Create(QWidget* parent, const RECT& rc, UINT id) {
  if (parent != parentWidget()) setParent(parent);
  m_nCtrlId = id;
  setGeometry(QRectFromRECT(rc));
  show();
  return TRUE;
}

QImage CPngBtn::CropImage(const QImage* source, int x, int y, int width, int height) {
  // A null source, an empty size or a crop that misses the picture gives an empty image, which
  // leaves that state undrawn.
  if (!source || source->isNull() || width <= 0 || height <= 0) return QImage();
  QRect r(x, y, width, height);
  if (!r.intersects(source->rect())) return QImage();
  // The whole picture is shared; it is copied when either side changes it.
  if (r == source->rect()) return *source;
  return source->copy(r);
}

void CPngBtn::SetImages(int x, int y, int width, int height, const QImage* normal, const QImage* over,
                        const QImage* down, const QImage* disabled) {
  // A picture given for several states is cut once, the cut shared.
  m_imgNormal = CropImage(normal, x, y, width, height);
  // Sharing is by pointer: a `down` equal to `normal` or `over` reuses that cut, and a null or
  // normal `disabled` reuses the normal one.
  m_imgOver = over == normal ? m_imgNormal : CropImage(over, x, y, width, height);
  m_imgDown = down == normal ? m_imgNormal : down == over ? m_imgOver : CropImage(down, x, y, width, height);
  m_imgDisabled = !disabled || disabled == normal ? m_imgNormal : CropImage(disabled, x, y, width, height);
}

void CPngBtn::SetImagesFromRect(const QImage* normal, const QImage* over, const QImage* down, const RECT* src) {
  if (!normal) return;
  // A null `src` means the whole normal picture; for example, a 60x20 picture gives (0, 0, 60,
  // 20).
  RECT r = src ? *src : RECT{0, 0, normal->width(), normal->height()};
  SetImages(r.left, r.top, RectWidth(r), RectHeight(r), normal, over, down, nullptr);
  update();
}

void CPngBtn::SetBackImage(const QImage* source, int left, int top, int right, int bottom) {
  // Right and bottom are exclusive edges, so right <= left yields an empty layer.
  m_imgBack = CropImage(source, left, top, right - left, bottom - top);
  update();
}

void CPngBtn::SetText(std::u16string_view text, int xOffset, int) {
  m_strText = std::u16string(text);
  m_nTextX = xOffset;
  update();
}

void CPngBtn::SetTextRect(int left, int top, int right, int bottom) {
  m_rcText = RECT{left, top, right, bottom};
  // No call clears m_bTextRect, so once set, the text rectangle is used from then on.
  m_bTextRect = TRUE;
}

void CPngBtn::SetTextColors(COLORREF normal, COLORREF hover, COLORREF pressed) {
  m_clrNormal = normal;
  m_clrHover = hover;
  m_clrPressed = pressed;
}

void CPngBtn::SetChecked(BOOL checked) {
  // Normalised so that SetChecked(2) after SetChecked(TRUE) counts as no change and does not
  // repaint.
  BOOL v = checked ? TRUE : FALSE;
  if (v == m_bChecked) return;
  m_bChecked = v;
  update();
}

void CPngBtn::SetTooltip(const char16_t* text, BOOL activate) {
  if (!text) return;
  m_strTip = text;
  // Deactivating clears the Qt tooltip but keeps m_strTip.
  setToolTip(activate ? QStr(m_strTip) : QString());
}

void CPngBtn::SetExternalFont(const QFont* font) {
  m_pExtFont = font;
  update();
}

void CPngBtn::SetFrameFlag(BOOL on) {
  m_bFrame = on;
  update();
}

void CPngBtn::NotifyClick() { Notify(BN_CLICKED); }

void CPngBtn::Notify(WORD code) {
  // Without an owner nothing is sent. The id is cut to its low 16 bits.
  if (HWND owner = OwnerHwnd(this))
    SendMessage(owner, WM_COMMAND, MakeWParam(static_cast<WORD>(m_nCtrlId), code),
                reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

void CPngBtn::paintEvent(QPaintEvent*) {
  // Without a normal image nothing is drawn.
  if (m_imgNormal.isNull()) return;
  const bool pressed = isDown();
  const bool disabled = !isEnabled();

  QPainter p(this);
  // Every layer fills the normal image's rectangle, whatever its own size.
  const QSize size = m_imgNormal.size();
  if (!m_imgBack.isNull()) p.drawImage(QRect(QPoint(0, 0), size), m_imgBack);

  COLORREF clr = m_clrNormal;
  const QImage* img = &m_imgNormal;
  QPoint at(0, 0);
  // Outside toggle mode the order is checked, pressed, hover, disabled, normal, and the press
  // offset applies only when not checked. In toggle mode a press alone is not shown: checked shows
  // the down picture, or the disabled one when the button is disabled.
  if (!m_bToggle) {
    if (m_bChecked) {
      clr = m_clrPressed;
      img = &m_imgDown;
    } else if (pressed) {
      clr = m_clrPressed;
      img = &m_imgDown;
      if (m_bPressOffset) at = QPoint(-1, 1);
    } else if (m_bHover) {
      clr = m_clrHover;
      img = &m_imgOver;
    } else if (disabled) {
      img = &m_imgDisabled;
    }
  } else {
    if (m_bChecked && !disabled) {
      clr = m_clrPressed;
      img = &m_imgDown;
      if (m_bPressOffset) at = QPoint(-1, 1);
    } else if (m_bChecked) {
      img = &m_imgDisabled;
    } else if (m_bHover) {
      clr = m_clrHover;
      img = &m_imgOver;
    } else if (disabled) {
      img = &m_imgDisabled;
    }
  }
  // A missing state picture leaves only the background layer.
  if (!img->isNull()) p.drawImage(QRect(at, size), *img);

  if (!m_strText.empty()) {
    p.setFont(m_pExtFont ? *m_pExtFont : m_ownFont);
    p.setPen(QColorFromRef(clr));
    QRect r = m_bTextRect ? QRectFromRECT(m_rcText) : rect();
    r.setLeft(r.left() + m_nTextX);
    if (pressed && m_bPressOffset) r.translate(-1, 1);
    UINT fmt = m_nTextFormat;
    // Format 0 means one line, vertically centred with an end ellipsis, centred across only when
    // there is no x offset.
    if (fmt == 0)
      fmt = DT_VCENTER | DT_WORDBREAK | DT_SINGLELINE | DT_NOCLIP | DT_END_ELLIPSIS | (m_nTextX > 0 ? 0 : DT_CENTER);
    DrawTextDT(p, QStr(m_strText), r, fmt);
  }

  if (m_bFrame) {
    p.setPen(QColorFromRef(0xFF000A));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void CPngBtn::mouseMoveEvent(QMouseEvent* e) {
  // Repaints only on the first move after entering.
  if (!m_bHover) {
    m_bHover = true;
    update();
  }
  QAbstractButton::mouseMoveEvent(e);
}

void CPngBtn::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    QAbstractButton::mouseDoubleClickEvent(e);
    return;
  }
  // The second press of a double click neither presses nor clicks: the
  // owner hears of it as a double click.
  e->accept();
  // The flag makes mouseReleaseEvent consume the release that follows, so the base class never
  // sees it.
  m_bDoubleClickRelease = true;
  Notify(BN_DOUBLECLICKED);
}

void CPngBtn::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && m_bDoubleClickRelease) {
    m_bDoubleClickRelease = false;
    e->accept();
    return;
  }
  QAbstractButton::mouseReleaseEvent(e);
}

void CPngBtn::leaveEvent(QEvent* e) {
  m_bHover = false;
  update();
  QAbstractButton::leaveEvent(e);
}

void CPngBtn::hideEvent(QHideEvent* e) {
  m_bHover = false;
  QAbstractButton::hideEvent(e);
}
