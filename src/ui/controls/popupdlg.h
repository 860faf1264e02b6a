// A borderless modal pop-up on an empty template: DoModal runs OnInitDialog
// and then the dialog until EndDialog; WM_CLOSE cancels; button clicks
// arrive as WM_COMMAND in OnCommand; Esc clicks the dialog's close or Cancel
// button (TakeEscape); with m_bDragOnPress a press on the
// background drags the window. The pop-ups are found by the title they
// register (FindWindow); the desktop lists each under its name (WindowName),
// which a pop-up whose background has a caption band also shows in that band,
// as the window manager draws no frame around it. A pop-up without a shown
// parent belongs to the main window while that is shown (transient for it,
// without a taskbar entry of its own).
#pragma once
#include <QDialog>
#include <QFont>
#include <QImage>
#include <QRect>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "platform/qt/msgwindow.h"

class CPngBtn;
class QKeyEvent;
class QPainter;

// Height of the caption band at the top of the skinned dialog backgrounds.
constexpr int POPUP_CAPTION_BAND = 36;

class CPopupDlg : public QDialog, public CMsgWindow {
  Q_OBJECT
 public:
  explicit CPopupDlg(QWidget* parent, std::u16string_view title);

  // IDOK or IDCANCEL.
  int DoModal();
  void EndDialog(int result);
  void OnOK() { EndDialog(1); }
  void OnCancel() { EndDialog(2); }

  // The window's name, read again at every paint: by default the program's.
  virtual std::u16string WindowName() const;
  // Where the name shows in the background's caption band; empty without one.
  QRect CaptionRect() const { return m_rcCaption; }
  // Gives the desktop the window's name as its title; the title FindWindow
  // knows stays the registered one.
  void RetitleWindow();

 protected:
  virtual BOOL OnInitDialog() { return TRUE; }
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam) { return FALSE; }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // The background has a caption band at `band`: the name is drawn in it in
  // `font` from `indent` pixels in, clear of the close button at its right end.
  void SetCaptionBand(const QRect& band, const QFont& font, int indent = 12);
  // Draws the name in the caption band in its font and the text colour.
  void DrawCaption(QPainter& p) const;
  // Sizes the window and, where the program places windows (not on Wayland),
  // centres it over the parent's window, the main window or the screen.
  void CenterOverOwner(int width, int height);
  // Loads `name` from the program's skins folder into `img`. When it has no
  // width: `img` empty, the line "Load Png Err: <path>" given to `note`, a
  // posted WM_CLOSE, false.
  bool LoadSkinBackground(QImage* img, const char* name, void (*note)(const std::string& line));
  void mousePressEvent(QMouseEvent* e) override;
  void reject() override;
  // Esc, the one rule of every dialog: its press (not repeated) clicks the
  // first of EscapeButtons that is made, shown and enabled, as the user's
  // click would; a dialog without one keeps Esc from doing anything. True
  // when `e` is an Esc press, release or shortcut override, which it takes.
  // Every dialog's own key handling asks it before it keeps keys from its
  // controls; keys a capture takes (a recording, a key combination) never
  // reach it.
  bool TakeEscape(QEvent* e);
  // The dialog's Close and Cancel buttons, in the order Esc tries them.
  virtual std::vector<const CPngBtn*> EscapeButtons() const { return {}; }
  // Esc that no control of the dialog took (TakeEscape); QDialog's own
  // reject on Esc never runs.
  void keyPressEvent(QKeyEvent* e) override;
  // Without a shown parent: becomes the shown main window's, or, on its own,
  // takes the program's name as the title the desktop lists.
  void TakeOwner();

  bool m_bDragOnPress = false;

 private:
  QRect m_rcCaption;
  QFont m_captionFont;
};
