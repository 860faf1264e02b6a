#include "core/store/valuebox.h"

#include <algorithm>

#include "base/strutil.h"

namespace {

std::u16string Num(long long n) { return FromUtf8(std::to_string(n)); }

// Whether a number of `digits` digits more after `n` (n >= 0) can lie in the
// range: the numbers n * 10^k .. n * 10^k + 10^k - 1 for some k >= 1.
bool CanGrowInto(long long n, VALUE_RANGE r) {
  if (n <= 0) return false;  // a leading 0 takes no further digit
  for (long long scale = 10; n * scale <= r.nMax; scale *= 10)
    if (n * scale + scale - 1 >= r.nMin) return true;
  return false;
}

}  // namespace

int ClampToRange(long long value, VALUE_RANGE r) {
  const long long hi = std::max(r.nMin, r.nMax);
  return static_cast<int>(std::clamp<long long>(value, r.nMin, hi));
}

BOX_TEXT CheckBoxText(std::u16string_view text, VALUE_RANGE r) {
  const BOX_TEXT refused{BoxText::Refused, std::u16string(text)};
  if (text.empty()) return {BoxText::Incomplete, {}};
  size_t i = 0;
  const bool negative = text[0] == u'-';
  if (negative) {
    if (r.nMin >= 0) return refused;
    i = 1;
    if (text.size() == 1) return {BoxText::Incomplete, u"-"};
  }
  long long n = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return refused;
    n = std::min<long long>(n * 10 + (text[i] - u'0'), 1LL << 40);  // past every int range: held there
  }
  if (negative) n = -n;
  if (n > r.nMax) return {BoxText::Complete, Num(std::max(r.nMin, r.nMax))};
  if (n < r.nMin) {
    if (!negative && CanGrowInto(n, r)) return {BoxText::Incomplete, Num(n)};
    return {BoxText::Complete, Num(r.nMin)};
  }
  return {BoxText::Complete, Num(n)};
}

int BoxValue(std::u16string_view text, VALUE_RANGE r) {
  const BOX_TEXT t = CheckBoxText(text, r);
  if (t.state == BoxText::Complete) return std::stoi(ToUtf8(t.text));
  return ClampToRange(0, r);
}

std::u16string FormatValueRange(VALUE_RANGE r) { return Num(r.nMin) + u" ~ " + Num(r.nMax); }

std::u16string RangeLabel(std::u16string_view label, VALUE_RANGE r) {
  return std::u16string(label) + u"  (" + FormatValueRange(r) + u")";
}
