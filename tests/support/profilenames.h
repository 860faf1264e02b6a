// Names a profile has and names a user gives another one, with whether the
// second is the first's name: the one rule of a profile's name (without
// regard to case in any script, never widening one letter to two), for a
// test to send through each door that names a profile (add, rename, import).
#pragma once

struct ProfileNameCase {
  const char16_t* existing;
  const char16_t* entry;
  bool taken;
};

inline constexpr ProfileNameCase kProfileNameCases[] = {
    {u"Racing", u"RACING", true},
    {u"Racing", u"Racing 2", false},
    {u"\u00C4rger", u"\u00E4RGER", true},              // Ärger, äRGER
    {u"\u00D6l", u"\u00F6L", true},                    // Öl, öL
    {u"\u00DCbung", u"\u00FCBUNG", true},              // Übung, üBUNG
    {u"\u00DCbung", u"Ubung", false},                  // an umlaut is no plain letter
    {u"Stra\u00DFe", u"STRA\u1E9EE", true},            // Straße, STRAẞE
    {u"Stra\u00DFe", u"STRASSE", false},               // ß is one letter, not "SS"
    {u"\u65E5\u672C\u8A9E", u"\u65E5\u672C\u8A9E", true},  // 日本語
    {u"\u65E5\u672C\u8A9E", u"\u65E5\u672C", false},       // 日本
    {u"\u03A3\u03BF\u03C6\u03AF\u03B1", u"\u03C3\u03BF\u03C6\u03AF\u03B1", true},  // Σοφία, σοφία
    {u"\U00010400ab", u"\U00010428AB", true},  // a letter beyond 16 bits, in both its cases
};
