// A number box: a QLineEdit that holds a whole number within a range by the
// rule of core/store/valuebox.h. Every keystroke is checked (refused, or set
// to the end of the range it passes); an incomplete text (empty, a lone '-')
// shows the value it stands for greyed while it is empty and as its text once
// the box is left. The range is the box's tooltip; the owner paints it beside
// the box or puts it in the box's label (RangeLabel).
#pragma once
#include <QValidator>

#include "core/store/valuebox.h"

class QLineEdit;

class CRangeValidator : public QValidator {
  Q_OBJECT
 public:
  CRangeValidator(VALUE_RANGE range, QObject* parent) : QValidator(parent), m_range(range) {}
  VALUE_RANGE Range() const { return m_range; }
  void SetRange(VALUE_RANGE range) { m_range = range; }

  State validate(QString& input, int& pos) const override;
  // Leaving the box (or Enter) completes it: the value it stands for.
  void fixup(QString& input) const override;

 private:
  VALUE_RANGE m_range;
};

// Gives the box its range: the validator (made on the first call), the range
// as its tooltip, the value an empty box stands for as its placeholder.
void SetBoxRange(QLineEdit* edit, VALUE_RANGE range);
// The box's range ({0, 0} for a box without one).
VALUE_RANGE BoxRange(const QLineEdit* edit);
// The value the box's text stands for within its range.
int BoxValueOf(const QLineEdit* edit);
// Shows a stored value as it is, also one outside the box's range (a record
// from a file or another configuration): the box and the record agree until
// the user types.
void ShowBoxValue(QLineEdit* edit, long long value);
