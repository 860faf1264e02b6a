/*
 * Reads values from the configuration file through ini::ReadString and turns its comma-separated
 * text into numbers, colours, rectangles and points. Every list reader goes through ParseList,
 * which splits the text and hands each piece to ParsePiece. Pieces are parsed as 32-bit unsigned
 * numbers and cut to the target type only when stored. An empty or missing key gives the default
 * or a count of 0, with no message.
 */
#include "core/app/cfgread.h"

#include "platform/ini.h"
#include "platform/msgbox.h"

namespace {

// Letters and digits map to 0-35 and anything else to 99, so any other character, a blank
// included, fails the radix test for every radix up to 36.
int DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  return 99;
}

// Converts one piece as an unsigned number: leading blanks and one sign are
// allowed (as the C library does); the rest must be digits of the radix.
bool ParsePiece(std::u16string_view s, int radix, uint32_t& out) {
  size_t i = 0;
  while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) neg = s[i++] == u'-';
  // The 0x prefix is skipped only in radix 16 and only after the sign; "0x" alone leaves no digits
  // and fails.
  if (radix == 16 && i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) i += 2;
  size_t start = i;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    int d = DigitValue(s[i]);
    // Trailing blanks are not skipped: with delimiter "," the text "2,3 ,4" stops at the piece "3
    // " and yields one value.
    if (d >= radix) return false;
    v = v * uint64_t(radix) + uint64_t(d);
    if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull;  // saturates, as the C library does
  }
  if (i == start) return false;
  // Negation wraps in 32 bits: "-5" gives 0xFFFFFFFB, which an int32_t target reads as -5 and a
  // byte target as 251, and a saturated "-99999999999" gives 1.
  out = neg ? uint32_t(0u - uint32_t(v)) : uint32_t(v);
  return true;
}

template <class T>
int ParseList(std::u16string_view text, std::u16string_view delims, T* values, int count, int radix) {
  if (radix < 2 || radix > 36) return 0;
  text = text.substr(0, 1023);  // the parse buffer holds 1,024 characters
  int n = 0;
  size_t pos = 0;
  while (n < count) {
    while (pos < text.size() && delims.find(text[pos]) != std::u16string_view::npos) ++pos;
    if (pos >= text.size()) break;
    size_t end = pos;
    while (end < text.size() && delims.find(text[end]) == std::u16string_view::npos) ++end;
    uint32_t v;
    // A bad piece ends the list, but the values stored before it stay, and the count tells how
    // many there are.
    if (!ParsePiece(text.substr(pos, end - pos), radix, v)) break;
    if (values) values[n] = T(v);
    ++n;
    pos = end;
  }
  return n;
}

}  // namespace

int ParseIntList(std::u16string_view text, std::u16string_view delims, uint32_t* values, int count, int radix) {
  return ParseList(text, delims, values, count, radix);
}
int ParseIntList(std::u16string_view text, std::u16string_view delims, int32_t* values, int count, int radix) {
  return ParseList(text, delims, values, count, radix);
}
int ParseByteList(std::u16string_view text, std::u16string_view delims, uint8_t* bytes, int count, int radix) {
  return ParseList(text, delims, bytes, count, radix);
}

std::u16string ReadIniString(const char* section, const char* key, const std::string& file, size_t bufChars,
                             std::u16string_view def) {
  return ini::ReadString(file, section, key, def, bufChars);
}

int ReadIniInt(const char* section, const char* key, const std::string& file, int def) {
  return ini::ReadInt(file, section, key, def);
}

COLORREF ReadIniColor(const char* section, const char* key, const std::string& file, COLORREF def) {
  std::u16string v = ini::ReadString(file, section, key, u"", 260);
  if (v.empty()) return def;
  uint32_t c[3] = {0, 0, 0};  // missing components are 0
  // A malformed component stops the parse, and it and every later component stay 0: "255,x,9"
  // gives red 255, green 0, blue 0.
  ParseIntList(v, u",", c, 3, 10);
  return RGB(c[0] % 256, c[1] % 256, c[2] % 256);
}

int ReadIniColorList(const char* section, const char* key, const std::string& file, COLORREF* colours, int count) {
  std::u16string v = ini::ReadString(file, section, key, u"", 260);
  if (v.empty() || !colours) return 0;
  uint8_t b[30] = {};
  ParseByteList(v, u",", b, 30, 10);
  int n = 0;
  for (int i = 0; i < count && i < 10; ++i) {
    COLORREF c = RGB(b[3 * i], b[3 * i + 1], b[3 * i + 2]);
    // An all-zero colour ends the list, whether it is black or a triple the text did not supply:
    // "1,2,3,0,0,0,4,5,6" gives one colour.
    if (c == 0) break;
    colours[n++] = c;
  }
  return n;
}

int ReadIniByteList(const char* section, const char* key, const std::string& file, uint8_t* bytes, int count,
                    int radix) {
  std::u16string v = ini::ReadString(file, section, key, u"", 260);
  if (v.empty()) return 0;
  return ParseByteList(v, u",", bytes, count, radix);
}

int ReadIniIntList(const char* section, const char* key, const std::string& file, uint32_t* values, int count,
                   int radix) {
  std::u16string v = ini::ReadString(file, section, key, u"", 260);
  if (v.empty()) return 0;
  return ParseIntList(v, u",", values, count, radix);
}

int ReadIniIntList(const char* section, const char* key, const std::string& file, int32_t* values, int count,
                   int radix) {
  std::u16string v = ini::ReadString(file, section, key, u"", 260);
  if (v.empty()) return 0;
  return ParseIntList(v, u",", values, count, radix);
}

BOOL ReadIniRect(RECT* rect, const char* section, const char* key, const std::string& file) {
  std::u16string v = ini::ReadString(file, section, key, u"", 50);
  if (v.empty()) return FALSE;
  int32_t r[4];
  // Only the first four numbers are read. With fewer, the message box shows and *rect is left as
  // it was. The 50-unit buffer keeps at most 49 characters.
  if (ParseIntList(v, u",", r, 4, 10) < 4) {
    SysMessageBox(nullptr, "Wrong rect num", "Error", MB_OK | MB_ICONERROR);
    return FALSE;
  }
  if (rect) *rect = {r[0], r[1], r[2], r[3]};
  return TRUE;
}

BOOL ReadIniPoint(POINT* pt, int defX, int defY, const char* section, const char* key, const std::string& file) {
  // The defaults are stored first, so a missing key or a malformed value leaves (defX, defY) in
  // *pt.
  if (pt) *pt = {defX, defY};
  std::u16string v = ini::ReadString(file, section, key, u"", 50);
  if (v.empty()) return FALSE;
  int32_t p[2];
  if (ParseIntList(v, u",", p, 2, 10) < 2) {
    SysMessageBox(nullptr, "Wrong POINT num", "Error", MB_OK | MB_ICONERROR);
    return FALSE;
  }
  if (pt) *pt = {p[0], p[1]};
  return TRUE;
}
