// Edits of a configuration file's text, for fixtures that start the program
// on the bundled configuration with a few settings of their own.
#pragma once
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace testsupport {

// `cfg` with every line that sets `key` ("key=...") setting it to `value`.
inline std::string WithIniValue(const std::string& cfg, std::string_view key, std::string_view value) {
  std::string out;
  out.reserve(cfg.size());
  size_t at = 0;
  while (at < cfg.size()) {
    size_t end = cfg.find('\n', at);
    if (end == std::string::npos) end = cfg.size();
    const std::string_view line(cfg.data() + at, end - at);
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=') {
      out.append(key).append("=").append(value);
    } else {
      out.append(line);
    }
    if (end < cfg.size()) out += '\n';
    at = end + 1;
  }
  return out;
}

// `cfg` with `lines` (no final newline) right below the line "[section]".
inline std::string WithSectionLines(const std::string& cfg, std::string_view section, const std::string& lines) {
  if (lines.empty()) return cfg;
  const std::string head = "[" + std::string(section) + "]\n";
  size_t at = cfg.rfind(head, 0) == 0 ? 0 : cfg.find("\n" + head);
  if (at == std::string::npos) return cfg;
  if (at != 0 || cfg[0] == '\n') ++at;
  std::string out = cfg;
  out.insert(at + head.size(), lines + "\n");
  return out;
}

// The bundled configuration (data/cfg.ini) as its text.
inline std::string BundledCfg() {
  std::ifstream f(MORVAK_SOURCE_DIR "/data/cfg.ini");
  return std::string((std::istreambuf_iterator<char>(f)), {});
}

// The bundled configuration with one device family alone: the firmware
// settings of the others ("MsFw", "KbFw", "PadFw") set to 0.
inline std::string BundledCfgWithOnly(std::string_view firmwareKey) {
  std::string cfg = BundledCfg();
  for (const char* key : {"MsFw", "KbFw", "PadFw"})
    if (firmwareKey != key) cfg = WithIniValue(cfg, key, "0");
  return cfg;
}

}  // namespace testsupport
