// The colour swatch: a small square showing one colour, optionally framed
// and marked as selected. A left click posts WM_SWATCH_CLICK (the state the
// click asks for, id) to the owner, which selects it; in click mode 1 a
// press, in mode 2 a double click, opens a colour dialog (the colour panel,
// or the swatch picker) and a confirmed colour is posted as WM_SWATCH_COLOR
// (colour, id). Around the dialog the notify window gets WM_PAUSE_PREVIEW 1
// and 0, sent. In modes 0 and 1 every release posts its click at once; in
// mode 2 a click is posted once the double-click time has passed without a
// second click, so a double click, the gesture that opens the dialog, posts
// no click at all and leaves the swatch's state as it was.
#pragma once
#include <QTimer>
#include <QWidget>
#include <string>

#include "base/types.h"
#include "platform/qt/msgwindow.h"

class QLineEdit;

// The main window, which pauses the lighting previews while a colour dialog
// is open. Set by the main window when it is created.
extern HWND g_hMainWnd;

class CColorBtnDlg : public QWidget, public CMsgWindow {
  Q_OBJECT
 public:
  explicit CColorBtnDlg(QWidget* parent = nullptr);

  // Creates the swatch as a visible child of `parent` at `rc`.
  BOOL Create(QWidget* parent, const RECT& rc);
  void MoveWindow(const RECT& rc);

  void SetColor(COLORREF clr);
  COLORREF GetColor() const { return m_clr; }
  void SetSelected(BOOL selected);
  BOOL IsSelected() const { return m_bSelected; }
  // A switched-off colour (a disabled lighting colour or DPI level) is drawn
  // dimmed, so it does not look like a live one.
  void SetDimmed(BOOL dimmed);
  // A lighting colour that can be switched off: framed and full while on,
  // unframed and dimmed while off.
  void SetOn(BOOL on) {
    SetSelected(on ? TRUE : FALSE);
    SetDimmed(on ? FALSE : TRUE);
  }
  void SetId(int id) { m_nId = id; }
  int GetId() const { return m_nId; }
  // A click of mode 2 still waiting to tell a single click from a double one.
  bool ClickPending() const { return m_clickWait.isActive(); }

  COLORREF m_clr = 0x00FF00;
  COLORREF m_clrBk = 0x121212;
  int m_nClickMode = 2;       // 0 no dialog; 1 on press; 2 on double click
  BOOL m_bSelected = FALSE;
  BOOL m_bDimmed = FALSE;
  BOOL m_bFramed = TRUE;      // 0: the whole square in the colour
  COLORREF m_clrFrame = 0x969696;
  int m_nId = 0;
  BOOL m_bNoColor = FALSE;    // framed style: a red diagonal instead of the colour
  BOOL m_bFullDialog = TRUE;  // the colour panel; 0 the swatch picker
  HWND m_hNotify;             // g_hMainWnd at construction

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void OpenColorDialog();

 private:
  void PostClick();
  QTimer m_clickWait;             // mode 2: the click waits for the double-click time
  bool m_bEndsDoubleClick = false;  // the next release belongs to a double click
};

// Reads the text of an edit (at most 39 characters) as an unsigned number in
// `radix`; 1 with the value stored only when the text is not empty and
// converts completely; 0 for a null result, an empty text or trailing
// characters.
BOOL ReadDlgItemUInt(const QLineEdit* item, UINT* result, int radix);
BOOL ReadUIntText(const std::u16string& text, UINT* result, int radix);
