// A borderless modal pop-up on an empty template: DoModal runs OnInitDialog
// and then the dialog until EndDialog; WM_CLOSE cancels; button clicks
// arrive as WM_COMMAND in OnCommand; with m_bDragOnPress a press on the
// background drags the window. The pop-ups are found by their title
// (FindWindow). A pop-up without a shown parent belongs to the main window
// while that is shown (transient for it, without a taskbar entry of its own).
#pragma once
#include <QDialog>
#include <QImage>
#include <string>
#include <string_view>

#include "core/base/types.h"
#include "platform/qt/msgwindow.h"

class CPopupDlg : public QDialog, public CMsgWindow {
  Q_OBJECT
 public:
  explicit CPopupDlg(QWidget* parent, std::u16string_view title);

  // IDOK or IDCANCEL.
  int DoModal();
  void EndDialog(int result);
  void OnOK() { EndDialog(1); }
  void OnCancel() { EndDialog(2); }

 protected:
  virtual BOOL OnInitDialog() { return TRUE; }
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam) { return FALSE; }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Sizes the window and, where the program places windows (not on Wayland),
  // centres it over the parent's window, the main window or the screen.
  void CenterOverOwner(int width, int height);
  // Loads `name` from the program's skins folder into `img`. When it has no
  // width: `img` empty, the line "Load Png Err: <path>" given to `note`, a
  // posted WM_CLOSE, false.
  bool LoadSkinBackground(QImage* img, const char* name, void (*note)(const std::string& line));
  void mousePressEvent(QMouseEvent* e) override;
  void reject() override;
  // Without a shown parent: becomes the shown main window's, or, on its own,
  // takes the program's name as the title the desktop lists.
  void TakeOwner();

  bool m_bDragOnPress = false;
};
