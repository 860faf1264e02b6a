// The rule of every number box of the macro editors and of the entry dialogs
// they open: a box holds a whole number within the range of the field it
// edits, shows that range ("min ~ max"), and what it shows is what is
// stored. Typing is checked at every keystroke: anything but digits (and one
// leading '-' where the range goes below 0) is refused; a number past an end
// of the range becomes that end; leading zeros go. An empty box, a lone '-'
// and a number below the range that more digits can still bring into it are
// incomplete: they stand for the range's value nearest 0, which the box shows
// once it is left.
#pragma once
#include <string>
#include <string_view>

// The numbers a box takes, both ends included.
struct VALUE_RANGE {
  int nMin;
  int nMax;
  friend bool operator==(const VALUE_RANGE&, const VALUE_RANGE&) = default;
};

// What a typed text is and what the box then shows.
enum class BoxText {
  Complete,    // `text` is a number within the range
  Incomplete,  // `text` is kept; it stands for BoxValue
  Refused,     // the keystroke is undone
};
struct BOX_TEXT {
  BoxText state;
  std::u16string text;  // what the box shows (for Refused: the text given)
};
BOX_TEXT CheckBoxText(std::u16string_view text, VALUE_RANGE range);

// The value a box's text stands for, always within the range.
int BoxValue(std::u16string_view text, VALUE_RANGE range);
// The value held within the range.
int ClampToRange(long long value, VALUE_RANGE range);

// "min ~ max", the form the editors show a range in.
std::u16string FormatValueRange(VALUE_RANGE range);
// A label with its range: "label  (min ~ max)".
std::u16string RangeLabel(std::u16string_view label, VALUE_RANGE range);

// The longest delay, ms, that a configuration allows: its limit, or where the
// configuration sets none (no device) what the recoil macros' value box has
// always held.
constexpr int DELAY_MAX_UNSET = 65535;
constexpr int DelayMaximum(int configured) { return configured > 0 ? configured : DELAY_MAX_UNSET; }
