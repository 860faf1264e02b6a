// The rule the names typed for profiles, macros and recoil macros share: a
// name that holds nothing but blanks is no name.
#pragma once
#include <algorithm>
#include <string_view>

// A name the user typed that holds nothing but blanks (spaces, tabs, no-break
// and the other characters Unicode calls white space), or nothing at all: the
// name rules refuse it as an empty one. A name with blanks around it is a name.
inline bool IsBlankName(std::u16string_view name) {
  auto blank = [](char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
  };
  return std::all_of(name.begin(), name.end(), blank);
}
