/*
 * Turns bytes in a numbered code page into UTF-16 text, or only counts the units when no output
 * string is given. CodePageToUtf16 picks the path: little-endian UTF-32 is decoded by hand in
 * Utf32ToUtf16, UTF-8 goes through FromUtf8, and every other code page is looked up in kConverters
 * and read through an iconv descriptor by Convert. A code page without a converter name, or one
 * iconv cannot open, is read with the ANSI converter; when even that fails, ASCII bytes are kept
 * and all others become U+FFFD. Each descriptor is opened and closed within one call, so no
 * converter state is shared between calls.
 */
#include "core/text/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

#include "base/strutil.h"

namespace {

// Row of kConverters: a code page number and the iconv name opened for it; CodePageConverterName
// returns the first row whose number matches.
struct CodePageName {
  int codePage;
  const char* name;
};

// Windows code pages and the converter that reads the same encoding. Code
// pages without an equivalent here are read as ANSI.
constexpr CodePageName kConverters[] = {
    {37, "IBM037"},          {420, "IBM420"},         {437, "IBM437"},        {708, "ASMO-708"},
    {737, "CP737"},          {775, "CP775"},          {850, "IBM850"},        {852, "IBM852"},
    {857, "IBM857"},         {861, "IBM861"},         {862, "IBM862"},        {866, "IBM866"},
    {869, "IBM869"},         {870, "IBM870"},         {874, "CP874"},         {875, "IBM875"},
    {932, "CP932"},          {936, "CP936"},          {949, "CP949"},         {950, "CP950"},
    {1026, "IBM1026"},       {1140, "IBM1140"},       {1142, "IBM1142"},      {1143, "IBM1143"},
    {1144, "IBM1144"},       {1145, "IBM1145"},       {1146, "IBM1146"},      {1147, "IBM1147"},
    {1148, "IBM1148"},       {1149, "IBM1149"},       {1250, "CP1250"},       {1251, "CP1251"},
    {1252, "CP1252"},        {1253, "CP1253"},        {1254, "CP1254"},       {1255, "CP1255"},
    {1256, "CP1256"},        {1257, "CP1257"},        {1258, "CP1258"},       {1361, "JOHAB"},
    {10000, "MACINTOSH"},    {10007, "MAC-CYRILLIC"}, {10029, "MAC-CENTRALEUROPE"},
    {10079, "MAC-IS"},       {20106, "ISO646-DE"},    {20107, "ISO646-SE"},   {20108, "ISO646-NO"},
    {20127, "ANSI_X3.4-1968"},                        {20273, "IBM273"},      {20277, "IBM277"},
    {20278, "IBM278"},       {20280, "IBM280"},       {20284, "IBM284"},      {20285, "IBM285"},
    {20290, "IBM290"},       {20423, "IBM423"},       {20424, "IBM424"},      {20866, "KOI8-R"},
    {20871, "IBM871"},       {20873, "IBM871"},       {20880, "IBM880"},      {20905, "IBM905"},
    {21025, "IBM1025"},      {21866, "KOI8-U"},       {28591, "ISO-8859-1"},  {28592, "ISO-8859-2"},
    {28593, "ISO-8859-3"},   {28594, "ISO-8859-4"},   {28595, "ISO-8859-5"},  {28596, "ISO-8859-6"},
    {28597, "ISO-8859-7"},   {28598, "ISO-8859-8"},   {28599, "ISO-8859-9"},  {28605, "ISO-8859-15"},
    {38598, "ISO-8859-8"},   {50220, "ISO-2022-JP"},  {50221, "ISO-2022-JP"}, {50222, "ISO-2022-JP"},
    {50225, "ISO-2022-KR"},  {50930, "IBM930"},       {50933, "IBM933"},      {50935, "IBM935"},
    {50937, "IBM937"},       {50939, "IBM939"},       {51932, "EUC-JP"},      {51936, "EUC-CN"},
    {51949, "EUC-KR"},       {65000, "UTF-7"},        {65001, "UTF-8"},
};

// Little-endian 32-bit code points, one or two UTF-16 units each. Zero code
// points are dropped and values that are no Unicode scalar become U+FFFD; a
// trailing part of fewer than four bytes is ignored.
size_t Utf32ToUtf16(const unsigned char* p, size_t count, std::u16string* out) {
  // Counts UTF-16 units whether or not `out` is given, so a call with null `out` yields the size
  // that the real call appends. Example: bytes 00 F6 01 00 give 0x1F600, above 0xFFFF, so two
  // units are written: 0xD800 | (0xF600 >> 10) = D83D and 0xDC00 | 0x200 = DE00.
  size_t units = 0;
  for (size_t i = 0; i + 4 <= count; i += 4) {
    uint32_t v = uint32_t(p[i]) | uint32_t(p[i + 1]) << 8 | uint32_t(p[i + 2]) << 16 | uint32_t(p[i + 3]) << 24;
    if (v == 0) continue;
    // Values past the last code point or inside the surrogate block cannot be encoded, so they
    // take the one-unit replacement.
    if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) v = 0xFFFD;
    if (v <= 0xFFFF) {
      if (out) *out += char16_t(v);
      units += 1;
    } else {
      if (out) {
        *out += char16_t(0xD800 | ((v - 0x10000) >> 10));
        *out += char16_t(0xDC00 | (v & 0x3FF));
      }
      units += 2;
    }
  }
  return units;
}

// Feeds all `count` bytes through `cd` into a 4096-byte buffer, emptying the buffer into UTF-16
// units after each iconv call; the unit count works as in Utf32ToUtf16.
size_t Convert(iconv_t cd, const char* bytes, size_t count, std::u16string* out) {
  size_t units = 0;
  char* in = const_cast<char*>(bytes);
  size_t inLeft = count;
  char buffer[4096];
  // Reads the buffer as UTF-16LE, two bytes per unit, matching the "UTF-16LE" target that `cd` is
  // opened with.
  auto take = [&](const char* data, size_t n) {
    for (size_t k = 0; k + 2 <= n; k += 2) {
      if (out) *out += char16_t(uint8_t(data[k]) | uint8_t(data[k + 1]) << 8);
      ++units;
    }
  };
  // Puts the descriptor back in its initial shift state before any input is read.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  while (inLeft > 0) {
    char* o = buffer;
    size_t oLeft = sizeof buffer;
    size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    take(buffer, size_t(o - buffer));
    // A result other than -1 means iconv took all remaining input without error, so the loop ends.
    if (r != size_t(-1)) break;
    // E2BIG only means the buffer filled; the loop empties it and calls again from where iconv
    // left the input pointer.
    if (errno == E2BIG) continue;
    // An invalid or incomplete sequence: one replacement character for its
    // first byte, then go on with the next byte.
    if (out) *out += u'\xFFFD';
    ++units;
    ++in;
    --inLeft;
  }
  // Flush a shift state (stateful encodings).
  char* o = buffer;
  size_t oLeft = sizeof buffer;
  // With null input, iconv writes whatever bytes return the output to its initial state; they are
  // collected like the rest.
  iconv(cd, nullptr, nullptr, &o, &oLeft);
  take(buffer, size_t(o - buffer));
  return units;
}

}  // namespace

// Linear search of kConverters; a null result sends CodePageToUtf16 to the ANSI converter.
const char* CodePageConverterName(int codePage) {
  for (const auto& c : kConverters)
    if (c.codePage == codePage) return c.name;
  return nullptr;
}

size_t CodePageToUtf16(int codePage, const char* bytes, size_t count, std::u16string* out) {
  if (codePage == CP_UTF32LE) return Utf32ToUtf16(reinterpret_cast<const unsigned char*>(bytes), count, out);
  if (codePage == CP_UTF8) {
    const std::u16string text = FromUtf8(std::string_view(bytes, count));
    if (out) *out += text;
    return text.size();
  }
  // CP_ANSI is swapped for kAnsiCodePage before the search. A code page with no row here, such as
  // 10001, which charsets.cpp does list, gets a null name and is read as ANSI.
  const char* name = CodePageConverterName(codePage == CP_ANSI ? kAnsiCodePage : codePage);
  iconv_t cd = name ? iconv_open("UTF-16LE", name) : iconv_t(-1);
  // Second try with the ANSI converter; only when iconv cannot open that one either does the
  // ASCII-only path below run.
  if (cd == iconv_t(-1)) cd = iconv_open("UTF-16LE", CodePageConverterName(kAnsiCodePage));
  if (cd == iconv_t(-1)) {
    // No converter at all: keep ASCII, replace the rest.
    for (size_t i = 0; i < count; ++i)
      if (out) *out += uint8_t(bytes[i]) < 0x80 ? char16_t(bytes[i]) : u'\xFFFD';
    // One unit per byte, so the count equals the input length.
    return count;
  }
  size_t units = Convert(cd, bytes, count, out);
  // Closed here because every call opens its own descriptor.
  iconv_close(cd);
  return units;
}
