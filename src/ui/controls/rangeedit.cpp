/*
 * Ties a QLineEdit to a VALUE_RANGE through CRangeValidator, which runs each edit through
 * CheckBoxText and completes the text with BoxValue. The free functions find that validator on the
 * box, or install it once, to read or change the range; ShowBoxValue bypasses it.
 */
#include "ui/controls/rangeedit.h"

#include <QLineEdit>

#include "ui/controls/uidraw.h"

namespace {

// A box without a validator, or with one of another class, yields null and so counts as having no
// range.
CRangeValidator* RangeValidatorOf(const QLineEdit* edit) {
  return edit ? qobject_cast<CRangeValidator*>(const_cast<QValidator*>(edit->validator())) : nullptr;
}

}  // namespace

QValidator::State CRangeValidator::validate(QString& input, int& pos) const {
  const BOX_TEXT t = CheckBoxText(U16FromQ(input), m_range);
  if (t.state == BoxText::Refused) return Invalid;
  const QString shown = QStr(t.text);
  // The rule may rewrite the text, for example to the range's end; the caret then moves to the
  // end.
  if (shown != input) {
    input = shown;
    pos = static_cast<int>(shown.size());
  }
  return t.state == BoxText::Complete ? Acceptable : Intermediate;
}

void CRangeValidator::fixup(QString& input) const {
  input = QString::number(BoxValue(U16FromQ(input), m_range));
}

void SetBoxRange(QLineEdit* edit, VALUE_RANGE range) {
  if (!edit) return;
  // Reusing the box's validator keeps repeated calls from stacking new ones on the box.
  if (CRangeValidator* v = RangeValidatorOf(edit))
    v->SetRange(range);
  else
    edit->setValidator(new CRangeValidator(range, edit));
  edit->setToolTip(QStr(FormatValueRange(range)));
  edit->setPlaceholderText(QString::number(ClampToRange(0, range)));
}

VALUE_RANGE BoxRange(const QLineEdit* edit) {
  const CRangeValidator* v = RangeValidatorOf(edit);
  return v ? v->Range() : VALUE_RANGE{0, 0};
}

int BoxValueOf(const QLineEdit* edit) { return edit ? BoxValue(U16FromQ(edit->text()), BoxRange(edit)) : 0; }

void ShowBoxValue(QLineEdit* edit, long long value) {
  if (!edit) return;
  // The check is for what the user types; a stored value is shown as it is.
  const QValidator* v = edit->validator();
  edit->setValidator(nullptr);
  edit->setText(QString::number(value));
  edit->setValidator(v);
}
