/*
 * Splits INI text line by line into named sections of lower-cased keys with trimmed, unquoted
 * values; keys before the first section are dropped.
 */
#include "simini.h"

#include <algorithm>

namespace hidsim {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// Returns a view into s, so it must not outlive s's storage; an all-blank string gives an empty
// view.
std::string_view Trim(std::string_view s) {
  const char* blanks = " \t\r\n\f\v";
  const size_t b = s.find_first_not_of(blanks);
  if (b == std::string_view::npos) return {};
  const size_t e = s.find_last_not_of(blanks);
  return s.substr(b, e - b + 1);
}

// Quotes come off only when both ends hold the same kind, so "a' stays as written.
static std::string_view Unquote(std::string_view s) {
  if (s.size() >= 2 && ((s.front() == '"' && s.back() == '"') || (s.front() == '\'' && s.back() == '\'')))
    return s.substr(1, s.size() - 2);
  return s;
}

std::vector<IniSection> ParseIni(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<IniSection> sections;
  IniSection* current = nullptr;  // null before the first section
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = Trim(text.substr(0, nl));
    // The last line may lack a line feed; Trim removes the CR of CRLF.
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      // A line without ']' is skipped, and keys after it stay with the previous section.
      if (close == std::string_view::npos) continue;
      sections.push_back({std::string(Trim(line.substr(1, close - 1))), {}});
      // Taken after push_back, as growing the vector would leave an older pointer dangling.
      current = &sections.back();
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || !current) continue;
    std::string key = Lower(Trim(line.substr(0, eq)));
    if (key.empty()) continue;
    // A repeated key keeps its first value.
    const bool known = std::any_of(current->keys.begin(), current->keys.end(),
                                   [&](const auto& kv) { return kv.first == key; });
    if (!known) current->keys.emplace_back(std::move(key), std::string(Unquote(Trim(line.substr(eq + 1)))));
  }
  return sections;
}

}  // namespace hidsim
