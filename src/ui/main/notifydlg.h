// The on-screen notification of the mouse's own mode, DPI-stage and
// report-rate changes: a topmost, shaped, semi-transparent window of up to
// four centred lines that stays for a moment and then fades out. It never
// takes the keyboard: where the compositor places windows (Wayland) it is a
// popup of the program's window in sight, and with none in sight its lines
// go to the desktop's notification service (platform/desknotes.h) instead.
#pragma once
#include <QBasicTimer>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <string>

#include "base/types.h"
#include "platform/qt/msgwindow.h"

constexpr int IDT_NOTIFY_SHOW = 1204;
constexpr int IDT_NOTIFY_FADE = 1205;

class CNotifyDlg : public QWidget, public CMsgWindow {
  Q_OBJECT
 public:
  CNotifyDlg();
  ~CNotifyDlg() override;

  // Loads the picture, sizes, places and shapes the window; leaves it hidden.
  BOOL Create();
  // Replaces the texts (null or empty: an empty line) and shows the window at
  // the start alpha; the fade starts after the display time.
  void ShowNotify(const char16_t* line1, const char16_t* line2, const char16_t* line3, const char16_t* line4);

  int m_nPresetX = 0, m_nPresetY = 0;
  BYTE m_byAlpha = 200;
  BYTE m_byStartAlpha = 200;
  COLORREF m_clrText = 0xC09D00;
  int m_nShowTime = 400;

  const std::u16string& Line(int i) const { return m_strLine[i]; }
  bool ShowTimerActive() const { return m_showTimer.isActive(); }
  bool FadeTimerActive() const { return m_fadeTimer.isActive(); }
  // One fade step, as the timer runs it.
  void FadeStep();

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void timerEvent(QTimerEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  // The program's window the card belongs to where the platform places
  // windows (Wayland): the active one, else the main window, while it is in
  // sight (windowsight::IsOutOfSight); null when none is.
  QWidget* WindowInSight() const;
  // Makes the hidden card a popup of `owner` (not null), centred over it.
  void OpenOver(QWidget* owner);
  // Hands the card's lines to the desktop's notification service, where one
  // is installed.
  void ShowOnDesktop();
  // Shows the window at `alpha`: its opacity, or what it paints.
  void ShowAlpha(BYTE alpha);

  QImage m_img;
  BYTE m_byShown = 200;  // the alpha the paint draws at, where it fades
  std::u16string m_strLine[4];
  QPointer<QWidget> m_pOwner;  // the window the card was last opened over
  QBasicTimer m_showTimer, m_fadeTimer;
};
