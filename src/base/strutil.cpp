#include "base/strutil.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

std::string ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // lone surrogate
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

namespace {

// The character of the well-formed UTF-8 sequence at p[i] into `c` and its
// length in bytes; 0 for a byte that starts no such sequence (a stray or
// missing continuation byte, an overlong form such as C0 AF for '/', a
// surrogate such as ED A0 80, a value past U+10FFFF).
size_t DecodeUtf8At(const unsigned char* p, size_t n, size_t i, uint32_t* c) {
  const unsigned char b = p[i];
  int extra;
  if (b < 0x80) { *c = b; extra = 0; }
  else if ((b & 0xE0) == 0xC0) { *c = b & 0x1F; extra = 1; }
  else if ((b & 0xF0) == 0xE0) { *c = b & 0x0F; extra = 2; }
  else if ((b & 0xF8) == 0xF0) { *c = b & 0x07; extra = 3; }
  else return 0;  // a continuation byte, or F8-FF
  if (i + size_t(extra) >= n) return 0;
  for (int k = 1; k <= extra; ++k) {
    if ((p[i + k] & 0xC0) != 0x80) return 0;
    *c = (*c << 6) | (p[i + k] & 0x3F);
  }
  static constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (*c < kLeast[extra] || (*c >= 0xD800 && *c <= 0xDFFF) || *c > 0x10FFFF) return 0;
  return size_t(extra) + 1;
}

// Characters that move or break the text around them where a name shows:
// controls, the line and paragraph separators, and the marks, embeddings,
// overrides and isolates that set the direction of what follows.
bool MovesText(uint32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::u16string FromUtf8(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    uint32_t c = 0;
    const size_t len = DecodeUtf8At(p, n, i, &c);
    if (len == 0) {
      out += u'\xFFFD';
      ++i;
      continue;
    }
    i += len;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += char16_t(0xD800 + (c >> 10));
      out += char16_t(0xDC00 + (c & 0x3FF));
    } else {
      out += char16_t(c);
    }
  }
  return out;
}

std::string VisibleName(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  char buf[16];
  for (size_t i = 0; i < n;) {
    uint32_t c = 0;
    const size_t len = DecodeUtf8At(p, n, i, &c);
    if (len == 0) {
      std::snprintf(buf, sizeof buf, "\\x%02X", unsigned(p[i]));
      out += buf;
      ++i;
      continue;
    }
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (MovesText(c)) {
      std::snprintf(buf, sizeof buf, c < 0x100 ? "\\x%02X" : "\\u%04X", unsigned(c));
      out += buf;
    } else {
      out.append(s.substr(i, len));
    }
    i += len;
  }
  return out;
}

bool IsWellFormedUtf8(std::string_view s) {
  // Plain ASCII, as most file names are, without a conversion.
  if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return true;
  return ToUtf8(FromUtf8(s)) == s;
}

std::string StrFormatV(const char* fmt, va_list ap) {
  va_list ap2;
  va_copy(ap2, ap);
  char small[512];
  int n = vsnprintf(small, sizeof small, fmt, ap2);
  va_end(ap2);
  if (n < 0) return {};
  if (size_t(n) < sizeof small) return std::string(small, size_t(n));
  std::string big(size_t(n) + 1, '\0');
  vsnprintf(big.data(), big.size(), fmt, ap);
  big.resize(size_t(n));
  return big;
}

std::string StrFormat(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = StrFormatV(fmt, ap);
  va_end(ap);
  return s;
}

size_t U16Len(const char16_t* s, size_t cap) {
  if (!s) return 0;
  size_t n = 0;
  while (n < cap && s[n]) ++n;
  return n;
}

void U16Copy(char16_t* dst, size_t cap, std::u16string_view src) {
  if (!dst || cap == 0) return;
  size_t n = src.size() < cap - 1 ? src.size() : cap - 1;
  for (size_t i = 0; i < n; ++i) dst[i] = src[i];
  dst[n] = 0;
}

template <class C>
static bool IEq(std::basic_string_view<C> a, std::basic_string_view<C> b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = C(x + 32);
    if (y >= 'A' && y <= 'Z') y = C(y + 32);
    if (x != y) return false;
  }
  return true;
}
bool IEquals(std::string_view a, std::string_view b) { return IEq(a, b); }
bool IEquals(std::u16string_view a, std::u16string_view b) { return IEq(a, b); }

namespace {

// The character at `i` (a surrogate pair as one), `i` moved past it.
char32_t NextChar(std::u16string_view s, size_t& i) {
  const char16_t c = s[i++];
  if (c >= 0xD800 && c < 0xDC00 && i < s.size() && s[i] >= 0xDC00 && s[i] < 0xE000)
    return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(s[i++]) - 0xDC00);
  return c;
}

// The simple case folding of `c`: lower case of its upper case, from the
// Unicode tables of the C.UTF-8 locale (whatever locale the user runs),
// ASCII alone where the system has none.
char32_t FoldCase(char32_t c) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  if (!utf8) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  return char32_t(towlower_l(towupper_l(wint_t(c), utf8), utf8));
}

}  // namespace

bool SameTextAnyCase(std::u16string_view a, std::u16string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size())
    if (FoldCase(NextChar(a, i)) != FoldCase(NextChar(b, j))) return false;
  return i == a.size() && j == b.size();
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  return std::string(s.substr(b, e - b));
}
