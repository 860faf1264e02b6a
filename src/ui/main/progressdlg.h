// The small skinned modal window that shows how far the writing of a profile
// to a device has come. The apply worker finds it by its title
// "MyProgressDlg", moves its bar with WM_PROGRESS_SETPOS and closes it.
#pragma once
#include <QFont>
#include <QImage>
#include <string>

#include "base/types.h"
#include "ui/controls/pngbtn.h"
#include "ui/controls/popupdlg.h"

inline constexpr const char16_t* PROGRESS_TITLE = u"MyProgressDlg";

class CProgressDlg : public CPopupDlg {
  Q_OBJECT
 public:
  std::u16string WindowName() const override;
  CProgressDlg();
  ~CProgressDlg() override;

  void SetSkin(const std::string& background, const std::string& fill);
  void SetBarRect(RECT bar) { m_rcBar = bar; }
  void SetText(std::u16string_view text, const RECT* rc);
  void SetRange(int minimum, int maximum) {
    m_nMin = minimum;
    m_nMax = maximum;
  }
  // A position outside the range shows as the minimum; repaints at once.
  void SetPos(int pos);
  int GetPos() const { return m_iPos; }
  // The right edge of the fill for the current position.
  int FillRight() const;
  CPngBtn& CloseButton() { return m_btnClose; }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  std::vector<const CPngBtn*> EscapeButtons() const override { return {&m_btnClose}; }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QImage m_imgBack, m_imgFill;
  std::string m_strBackPath, m_strFillPath;
  CPngBtn m_btnClose;
  int m_nMin = 0, m_nMax = 10, m_iPos = 0;
  std::u16string m_strText;
  RECT m_rcText{}, m_rcBar{};
  QFont m_font;
};
