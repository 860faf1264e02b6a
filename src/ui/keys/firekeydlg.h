// The rapid-fire dialog: which mouse button or key a mouse key fires, how
// fast (5..255) and how many times (0..255, 0 while held). The caller copies
// the key's record into m_KeyInfo, runs the dialog and, on OK, reads the key,
// speed and count (the rules are in core/keys/mousefire.h). Enter and Esc do
// not end it; only OK and the close button do.
#pragma once
#include <QFont>
#include <QImage>

#include "base/types.h"
#include "core/keys/keyinfo.h"
#include "ui/common/skinpopup.h"
#include "ui/controls/pngbtn.h"

class QLineEdit;

constexpr UINT IDC_FIRE_SPEED = 131;
constexpr UINT IDC_FIRE_COUNT = 132;

class CFirekeyDlg : public CSkinPopupDlg {
  Q_OBJECT
 public:
  std::u16string WindowName() const override;
  explicit CFirekeyDlg(QWidget* owner);
  ~CFirekeyDlg() override;

  BYTE m_byKey = 0;
  BYTE m_bySpeed = 0;
  BYTE m_byCount = 0;
  KeyInfo m_KeyInfo{};

  // For tests: the controls (null until created).
  CPngBtn& KeyButton() { return m_btnKey; }
  QLineEdit* SpeedEdit() const { return m_pSpeed; }
  QLineEdit* CountEdit() const { return m_pCount; }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void OnEditChanged(QLineEdit* edit);
  void OnMenuPick(int value);
  void ShowKeyMenu();
  void OnOk();

  QImage m_imgLogo;
  CPngBtn m_btnKey;
  const QFont* m_pFont;
  QFont m_editFont;
  QLineEdit* m_pSpeed = nullptr;
  QLineEdit* m_pCount = nullptr;
};
