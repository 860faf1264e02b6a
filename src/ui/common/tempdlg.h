// The number-entry dialog of the macro editor: a mouse event of a macro as a
// direction from a drop-down (wheel up or down, or a movement direction) and
// a number from 0 to 127 (wheel steps, or how far to move).
#pragma once
#include <QFont>
#include <string>

#include "base/types.h"
#include "ui/common/skinpopup.h"
#include "ui/controls/combobtn.h"

class QLineEdit;

constexpr UINT IDC_TEMP_EDIT = 513;
constexpr int TEMPDLG_WHEEL = 6;  // continues the message dialog's modes
constexpr int TEMPDLG_MOVE = 7;

// The drop-down's values.
constexpr int TEMP_CODE_SCROLL_UP = 245;
constexpr int TEMP_CODE_SCROLL_DOWN = 246;
constexpr int TEMP_CODE_MOVE_LEFT = 247;
constexpr int TEMP_CODE_MOVE_RIGHT = 248;
constexpr int TEMP_CODE_MOVE_UP = 249;
constexpr int TEMP_CODE_MOVE_DOWN = 250;

constexpr const char16_t* TEMP_MSG_INVALID = u"Invalid value. 0~127";

class CTempDlg : public CSkinPopupDlg {
  Q_OBJECT
 public:
  std::u16string WindowName() const override;
  explicit CTempDlg(QWidget* parent = nullptr);
  ~CTempDlg() override;

  int m_nMode = -1;         // TEMPDLG_WHEEL or TEMPDLG_MOVE, set by the caller
  std::u16string m_strText; // the prompt drawn at the top left
  int m_nValue = 0;         // the number entered; 0 after the close button
  int m_nCode = 0;          // the value of the direction chosen, filled on OK

  CComboBtn& DropDown() { return m_combo; }
  QLineEdit* Edit() const { return m_pEdit; }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  CComboBtn m_combo;
  QFont m_editFont;
  QLineEdit* m_pEdit = nullptr;
};
