// The device filter of OpenHidDevice: "VID_xxxx&PID_xxxx", matched against
// the vendor and product ids. Shared by the hidapi build and the simulator.
#pragma once
#include <cstdint>
#include <optional>

namespace hidlane {

struct IdFilter {
  bool valid = true;  // false: the filter matches no device
  std::optional<uint16_t> vid;
  std::optional<uint16_t> pid;

  bool Matches(uint16_t v, uint16_t p) const {
    return valid && (!vid || *vid == v) && (!pid || *pid == p);
  }
};

namespace detail {

inline int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

inline char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

// Looks for `tag` (upper case, e.g. u"VID_") in `text` without regard to
// case. Returns 0 when absent, 1 with `value` set when followed by exactly
// four hexadecimal digits, -1 when the tag is there but malformed.
inline int FindId(const char16_t* text, const char16_t* tag, uint16_t& value) {
  for (const char16_t* p = text; *p; ++p) {
    size_t i = 0;
    while (tag[i] && p[i] && Upper(p[i]) == tag[i]) ++i;
    if (tag[i]) continue;
    const char16_t* d = p + i;
    unsigned v = 0;
    for (int k = 0; k < 4; ++k) {
      int h = HexDigit(d[k]);
      if (h < 0) return -1;  // also stops at the terminator
      v = v * 16 + unsigned(h);
    }
    if (HexDigit(d[4]) >= 0) return -1;
    value = uint16_t(v);
    return 1;
  }
  return 0;
}

}  // namespace detail

inline IdFilter ParseIdFilter(const char16_t* text) {
  IdFilter f;
  if (!text || !*text) return f;
  uint16_t v = 0;
  int rv = detail::FindId(text, u"VID_", v);
  if (rv == 1) f.vid = v;
  uint16_t p = 0;
  int rp = detail::FindId(text, u"PID_", p);
  if (rp == 1) f.pid = p;
  f.valid = rv >= 0 && rp >= 0 && (rv == 1 || rp == 1);
  return f;
}

}  // namespace hidlane
