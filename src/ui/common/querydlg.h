// The value-entry dialog: one or two integers, each in its own edit box under
// a label, in the look of the message dialog. QueryValues is the one way the
// program uses it (the recoil-macro editor asks for the X and Y offsets of a
// step); the dialog itself checks no ranges.
#pragma once
#include <QFont>
#include <string>
#include <string_view>

#include "base/types.h"
#include "ui/common/skinpopup.h"

class QLineEdit;

constexpr UINT IDC_QUERY_EDIT = 547;  // + value index

// The number at the start of a text as a C library reads a long from a wide
// string: leading blanks and a sign, then decimal digits up to the first
// other character; no digits give 0; values beyond 32 bits stop at the
// 32-bit limits.
int LeadingInteger(std::u16string_view text);

class CQueryDlg : public CSkinPopupDlg {
  Q_OBJECT
 public:
  std::u16string WindowName() const override;
  explicit CQueryDlg(QWidget* parent = nullptr);
  ~CQueryDlg() override;

  unsigned m_nCount = 0;     // 1 or 2
  std::u16string m_strLabel[2];
  int m_nValue[2] = {0, 0};  // in: starting values; out: the values entered

  QLineEdit* Edit(int i) const { return i >= 0 && i < 2 ? m_pEdit[i] : nullptr; }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  QFont m_editFont;
  QLineEdit* m_pEdit[2] = {nullptr, nullptr};
};

// Asks for `count` values (1 or 2) under `labels`, starting at `values`.
// Returns 1 after OK with the entered values in `values`; 2 otherwise (a
// count above 2, no values, cancel, the close button, a missing background),
// `values` untouched.
int QueryValues(unsigned count, const std::u16string* labels, int* values);
