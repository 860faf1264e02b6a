// What the value-entry, number-entry and options dialogs share with the
// message dialog: a background from the program's "skins" folder (whatever
// skin is chosen) that gives the window its size, the title
// "MorvakMsgTopWindow", the placement over the parent, the close, OK and
// Cancel buttons, black edit boxes with light text, and the key filter that
// swallows Enter (which some dialogs take as OK), Space and F1, and gives Esc
// to the close button, else Cancel (CPopupDlg::TakeEscape); Space
// typed into an edit box stays text there, and a list with the focus takes
// its own keys (CTreeCtrlEx::IsListKey). A press on the free surface closes
// an open skinned popup menu and drags.
#pragma once
#include <QFont>
#include <QImage>
#include <QRect>
#include <string>

#include "base/types.h"
#include "ui/controls/pngbtn.h"
#include "ui/controls/popupdlg.h"

class QLineEdit;

// Gives `dlg` the size w x h and places it over its parent's window (the
// main window when it has none), or on the screen when there is neither or
// that window is not shown.
void PlaceOverOwner(QWidget* dlg, int w, int h);

class CSkinPopupDlg : public CPopupDlg {
  Q_OBJECT
 public:
  explicit CSkinPopupDlg(QWidget* parent);
  ~CSkinPopupDlg() override;

  CPngBtn& CloseButton() { return m_btnClose; }
  CPngBtn& OkButton() { return m_btnOk; }
  CPngBtn& CancelButton() { return m_btnCancel; }
  const QImage& Background() const { return m_imgBack; }

 protected:
  // Loads `name` from the program's skins folder as the background. When it
  // has no width: the trace "Load Png Err: %s", a posted WM_CLOSE, false.
  bool LoadBackground(const char* name);
  // The title, and the window placed with the background's size as the
  // message dialog places itself.
  void PlaceWindow();
  // "exit_nr.png" / "exit_ov.png" at (W - 36, 10).
  void CreateCloseButton();
  // A "button3" button with a caption at (x, y).
  void CreateTextButton(CPngBtn& button, int x, int y, const std::u16string& text);
  // An edit box at `rc` with a control id, black with light centred text.
  QLineEdit* CreateEdit(const QRect& rc, UINT id, const QFont& font);
  // Sends every key of the dialog and its controls through eventFilter.
  void FilterAllKeys();
  // True when a WM_COMMAND's lParam is the button's handle.
  static bool IsFrom(LPARAM lParam, const CPngBtn& button);

  // Enter: whether it clicks OK (on its press; the release is swallowed).
  bool m_bEnterIsOk = true;

  std::vector<const CPngBtn*> EscapeButtons() const override { return {&m_btnClose, &m_btnCancel}; }
  bool eventFilter(QObject* watched, QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

  QImage m_imgBack;
  CPngBtn m_btnClose, m_btnOk, m_btnCancel;
};
