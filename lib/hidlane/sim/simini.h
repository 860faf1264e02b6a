// The simulator's INI reading (it links nothing of the program): sections and
// keys match without regard to case, blanks around names and values are
// trimmed, one pair of surrounding quotes is removed, lines starting with ';'
// are comments, lines without '=' are ignored, the first key of a name in a
// section wins, CRLF and LF both read, a UTF-8 byte-order mark is skipped.
// Sections come back in file order, repeated names included: the caller
// keeps the first and says what it skipped.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hidsim {

struct IniSection {
  std::string name;                                        // as written
  std::vector<std::pair<std::string, std::string>> keys;   // names in lower case
};

std::vector<IniSection> ParseIni(std::string_view text);

std::string Lower(std::string_view s);
std::string_view Trim(std::string_view s);

}  // namespace hidsim
