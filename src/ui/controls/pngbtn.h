// The skinned button of every window: paints itself from up to four state
// images (normal, over, down, disabled), an optional background layer and an
// optional caption; tracks hover; has a checked state that only its owner
// changes, a toggle mode and a tooltip. A click reaches the owner as
// WM_COMMAND (BN_CLICKED, control id) with the button's handle in lParam; a
// double click is one click and then WM_COMMAND (BN_DOUBLECLICKED), so
// owners act on BN_CLICKED only. The button takes the keyboard focus when
// pressed, as a standard button does, but is no tab stop.
#pragma once
#include <QAbstractButton>
#include <QFont>
#include <QImage>
#include <string>
#include <string_view>

#include "base/types.h"
#include "platform/qt/msgwindow.h"

class CPngBtn : public QAbstractButton, public CMsgWindow {
  Q_OBJECT
 public:
  explicit CPngBtn(QWidget* parent = nullptr);
  ~CPngBtn() override;

  // Makes the button a visible child of `parent` at `rc` (parent's client
  // coordinates) with control id `id`.
  BOOL Create(QWidget* parent, const RECT& rc, UINT id = 0);
  UINT GetDlgCtrlID() const { return m_nCtrlId; }

  // Each state image is the part (x, y, width, height) of its source; a
  // missing source or an empty crop leaves that state empty; a null disabled
  // source takes the normal one. No repaint.
  void SetImages(int x, int y, int width, int height, const QImage* normal, const QImage* over, const QImage* down,
                 const QImage* disabled);
  // The same at `src` (null: the whole normal image), then repaints. Nothing
  // without a normal image.
  void SetImagesFromRect(const QImage* normal, const QImage* over, const QImage* down, const RECT* src);
  // The layer drawn under the state image: the part (left, top)-(right,
  // bottom) of `source`.
  void SetBackImage(const QImage* source, int left, int top, int right, int bottom);
  static QImage CropImage(const QImage* source, int x, int y, int width, int height);

  void SetText(std::u16string_view text, int xOffset = 0, int unused = 0);
  const std::u16string& GetText() const { return m_strText; }
  void SetTextRect(int left, int top, int right, int bottom);
  void SetTextFormat(UINT format) { m_nTextFormat = format; }
  void SetTextColors(COLORREF normal, COLORREF hover, COLORREF pressed);
  void SetToggle(BOOL toggle) { m_bToggle = toggle; }
  BOOL GetToggle() const { return m_bToggle; }
  void SetPressOffset(BOOL on) { m_bPressOffset = on; }
  void SetUserData(intptr_t value) { m_nUserData = value; }
  intptr_t GetUserData() const { return m_nUserData; }
  // Repaints only when the state changes.
  void SetChecked(BOOL checked);
  BOOL GetChecked() const { return m_bChecked; }
  // Nothing for a null text; otherwise the tooltip shows `text` while
  // activated.
  void SetTooltip(const char16_t* text, BOOL activate);
  // The caption font when set (not owned); else the button's own font.
  void SetExternalFont(const QFont* font);
  void SetFrameFlag(BOOL on);

  bool IsHover() const { return m_bHover; }
  bool HasNormalImage() const { return !m_imgNormal.isNull(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  // A button hidden under the pointer (its window closed to the tray, say)
  // hears no leave: it drops its hover so that it shows again as at rest.
  void hideEvent(QHideEvent* e) override;
  // Tells the owner about a click.
  virtual void NotifyClick();
  // WM_COMMAND with the notification `code` to the owner.
  void Notify(WORD code);

  QImage m_imgNormal, m_imgOver, m_imgDown, m_imgDisabled;
  BOOL m_bTextRect = FALSE;
  RECT m_rcText{};
  std::u16string m_strText;
  intptr_t m_nUserData = 0;
  int m_nTextX = 0;
  COLORREF m_clrHover = 0x646464;
  COLORREF m_clrNormal = 0xC8C8C8;
  COLORREF m_clrPressed = 0x000000;
  BOOL m_bChecked = FALSE;
  BOOL m_bToggle = FALSE;
  bool m_bHover = false;
  UINT m_nTextFormat = 0;
  BOOL m_bPressOffset = FALSE;
  std::u16string m_strTip;
  QImage m_imgBack;
  const QFont* m_pExtFont = nullptr;
  QFont m_ownFont;
  BOOL m_bFrame = FALSE;
  UINT m_nCtrlId = 0;
  // The release that ends a double click, which is no click.
  bool m_bDoubleClickRelease = false;
};
