/*
 * Reads a dialog field's text as an unsigned 32-bit number: leading blanks, an optional sign, an
 * optional 0x in radix 16, then digits.
 */
#include "core/app/numparse.h"

#include <cstdint>

bool ParseDlgNumber(std::u16string_view text, int radix, DWORD* value) {
  if (!value || text.empty() || radix < 2 || radix > 36) return false;
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool neg = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) neg = text[i++] == u'-';
  // The prefix is skipped only when a character follows it, but "0x" alone leaves no digit and
  // returns false.
  if (radix == 16 && i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) i += 2;
  const size_t start = i;
  uint64_t v = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    int d = 99;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (c >= u'a' && c <= u'z') d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'Z') d = c - u'A' + 10;
    if (d >= radix) break;
    // Before each step v is at most 0xFFFFFFFF, so v * 36 + 35 never overflows 64 bits.
    v = v * static_cast<uint64_t>(radix) + static_cast<uint64_t>(d);
    if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull;  // saturates as the C library does
  }
  *value = neg ? static_cast<DWORD>(0u - static_cast<DWORD>(v)) : static_cast<DWORD>(v);
  // True only if at least one digit was read and nothing follows it: "12ab" in radix 10 stores 12
  // and returns false, and "-5" stores 0xFFFFFFFB.
  return i > start && i == text.size();
}
