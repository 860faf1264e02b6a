// The value-entry dialog: one or two integers, each in its own edit box under
// a label, in the look of the message dialog. QueryValues is the one way the
// program uses it (the recoil-macro editor asks for the values of a step).
// Each box holds its range by the box rule (core/store/valuebox.h), so the
// values returned lie within it.
#pragma once
#include <QFont>
#include <climits>
#include <string>
#include <string_view>

#include "base/types.h"
#include "core/store/valuebox.h"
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
  VALUE_RANGE m_range[2] = {{INT_MIN, INT_MAX}, {INT_MIN, INT_MAX}};

  QLineEdit* Edit(int i) const { return i >= 0 && i < 2 ? m_pEdit[i] : nullptr; }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  QFont m_editFont;
  QLineEdit* m_pEdit[2] = {nullptr, nullptr};
};

// Asks for `count` values (1 or 2) under `labels`, starting at `values`;
// with `ranges` each box holds its range, shown after its label
// ("label  (min ~ max)"). Returns 1 after OK with the entered values in
// `values`; 2 otherwise (a count above 2, no values, cancel, the close
// button, a missing background), `values` untouched.
int QueryValues(unsigned count, const std::u16string* labels, int* values, const VALUE_RANGE* ranges = nullptr);
