// The main window. For now a plain frameless window titled with the program's
// title and a close button, so that start-up and shut-down run whole.
#pragma once
#include <QWidget>

#include "platform/qt/msgwindow.h"

class QEventLoop;

class CMorvakDlg : public QWidget, public CMsgWindow {
 public:
  explicit CMorvakDlg(QWidget* parent = nullptr);
  ~CMorvakDlg() override;
  // Shows the window and runs until it closes.
  int DoModal();
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  QEventLoop* m_pLoop = nullptr;
};
