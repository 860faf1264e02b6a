#include "platform/ini.h"

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/base/strutil.h"
#include "platform/folders.h"

namespace ini {

struct Entry {
  std::u16string key;  // trimmed
  std::u16string value;
};
struct Section {
  std::u16string name;
  std::vector<Entry> entries;
};
struct Document {
  std::vector<Section> sections;
};

namespace {

// Decodes file bytes to UTF-16: UTF-16LE with a byte-order mark, otherwise
// UTF-8 (with or without a mark); bytes that are not UTF-8 become U+FFFD.
std::u16string DecodeBytes(const unsigned char* p, size_t n) {
  std::u16string out;
  if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
    out.reserve(n / 2);
    for (size_t i = 2; i + 1 < n; i += 2) out += char16_t(p[i] | (p[i + 1] << 8));
    return out;
  }
  if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
    p += 3;
    n -= 3;
  }
  return FromUtf8(std::string_view(reinterpret_cast<const char*>(p), n));
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0; }

std::u16string TrimU(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return std::u16string(s.substr(b, e - b));
}

std::u16string Unquote(std::u16string v) {
  if (v.size() >= 2 && ((v.front() == u'"' && v.back() == u'"') || (v.front() == u'\'' && v.back() == u'\'')))
    return v.substr(1, v.size() - 2);
  return v;
}

Document Parse(const unsigned char* data, size_t size) {
  Document doc;
  std::u16string text = DecodeBytes(data, size);
  Section* cur = nullptr;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t eol = text.find(u'\n', pos);
    if (eol == std::u16string::npos) eol = text.size();
    std::u16string line = TrimU(std::u16string_view(text).substr(pos, eol - pos));
    pos = eol + 1;
    if (line.empty() || line[0] == u';') continue;
    if (line[0] == u'[') {
      size_t close = line.find(u']');
      if (close == std::u16string::npos) continue;
      doc.sections.push_back({TrimU(std::u16string_view(line).substr(1, close - 1)), {}});
      cur = &doc.sections.back();
      continue;
    }
    size_t eq = line.find(u'=');
    if (eq == std::u16string::npos || !cur) continue;
    cur->entries.push_back({TrimU(std::u16string_view(line).substr(0, eq)),
                            Unquote(TrimU(std::u16string_view(line).substr(eq + 1)))});
  }
  return doc;
}

struct CacheEntry {
  int64_t mtimeNs = -1;
  int64_t size = -1;
  std::shared_ptr<const Document> doc;
};
std::mutex g_cacheLock;
std::unordered_map<std::string, CacheEntry> g_cache;

// Parsed file, cached while its size and modification time stay the same.
std::shared_ptr<const Document> Load(const std::string& file) {
  struct stat st{};
  if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  int64_t mt = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  {
    std::lock_guard<std::mutex> g(g_cacheLock);
    auto it = g_cache.find(file);
    if (it != g_cache.end() && it->second.mtimeNs == mt && it->second.size == st.st_size) return it->second.doc;
  }
  std::string bytes;
  if (!folders::ReadFileAll(file, bytes)) return nullptr;
  auto doc = std::make_shared<const Document>(
      Parse(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
  std::lock_guard<std::mutex> g(g_cacheLock);
  g_cache[file] = {mt, int64_t(st.st_size), doc};
  return doc;
}

const std::u16string* Find(const Document& doc, std::string_view section, std::string_view key) {
  std::u16string s16 = FromUtf8(section), k16 = FromUtf8(key);
  for (const Section& s : doc.sections) {
    if (!IEquals(s.name, s16)) continue;
    for (const Entry& e : s.entries)
      if (IEquals(e.key, k16)) return &e.value;
    return nullptr;  // only the first section of that name counts
  }
  return nullptr;
}

}  // namespace

std::u16string ReadString(const std::string& file, std::string_view section, std::string_view key,
                          std::u16string_view def, size_t bufChars) {
  std::u16string v;
  auto doc = Load(file);
  const std::u16string* found = doc ? Find(*doc, section, key) : nullptr;
  v = found ? *found : std::u16string(def);
  if (bufChars == 0) return {};
  if (v.size() > bufChars - 1) v.resize(bufChars - 1);
  return v;
}

int ParseIniInt(std::u16string_view t) {
  size_t i = 0;
  while (i < t.size() && (t[i] == u' ' || t[i] == u'\t')) ++i;
  bool neg = false;
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) neg = t[i++] == u'-';
  uint32_t v = 0;
  while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') v = v * 10u + uint32_t(t[i++] - u'0');
  if (neg) v = 0u - v;
  return int(v);
}

int ReadInt(const std::string& file, std::string_view section, std::string_view key, int def) {
  auto doc = Load(file);
  const std::u16string* found = doc ? Find(*doc, section, key) : nullptr;
  if (!found) return def;
  return ParseIniInt(*found);
}

bool WriteString(const std::string& file, std::string_view section, std::string_view key,
                 std::u16string_view value) {
  std::string bytes;
  folders::ReadFileAll(file, bytes);  // a missing file starts empty
  const bool utf16 = bytes.size() >= 2 && (unsigned char)bytes[0] == 0xFF && (unsigned char)bytes[1] == 0xFE;
  const bool bom = !utf16 && bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
  const std::u16string text = DecodeBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  std::u16string s16 = FromUtf8(section), k16 = FromUtf8(key);
  std::u16string newLine = k16 + u"=" + std::u16string(value);

  // Each line as text to match and as the bytes it is written with: untouched
  // lines of a UTF-8 file keep their very bytes, even where they are no UTF-8.
  struct Line {
    std::u16string text;
    std::string bytes;
  };
  auto encode = [utf16](std::u16string_view t) {
    if (!utf16) return ToUtf8(t);
    std::string b;
    for (char16_t c : t) {
      b += char(c & 0xFF);
      b += char(c >> 8);
    }
    return b;
  };
  auto makeLine = [&](std::u16string t) { return Line{t, encode(t)}; };
  std::vector<Line> lines;
  if (utf16) {
    size_t pos = 0;
    while (pos < text.size()) {
      size_t eol = text.find(u'\n', pos);
      if (eol == std::u16string::npos) eol = text.size() - 1;
      lines.push_back(makeLine(text.substr(pos, eol - pos + 1)));
      pos = eol + 1;
    }
  } else {
    const std::string_view raw = std::string_view(bytes).substr(bom ? 3 : 0);
    size_t pos = 0;
    while (pos < raw.size()) {
      size_t eol = raw.find('\n', pos);
      if (eol == std::string_view::npos) eol = raw.size() - 1;
      const std::string_view b = raw.substr(pos, eol - pos + 1);
      lines.push_back(Line{FromUtf8(b), std::string(b)});
      pos = eol + 1;
    }
  }
  std::u16string nl = text.find(u"\r\n") != std::u16string::npos || text.empty() ? u"\r\n" : u"\n";
  int secStart = -1, secEnd = -1, keyLine = -1;
  for (int i = 0; i < int(lines.size()); ++i) {
    std::u16string t = TrimU(lines[i].text);
    if (!t.empty() && t[0] == u'[') {
      if (secStart >= 0 && secEnd < 0) secEnd = i;
      size_t close = t.find(u']');
      if (secStart < 0 && close != std::u16string::npos && IEquals(TrimU(std::u16string_view(t).substr(1, close - 1)), s16))
        secStart = i;
      continue;
    }
    if (secStart >= 0 && secEnd < 0 && keyLine < 0 && !t.empty() && t[0] != u';') {
      size_t eq = t.find(u'=');
      if (eq != std::u16string::npos && IEquals(TrimU(std::u16string_view(t).substr(0, eq)), k16)) keyLine = i;
    }
  }
  if (secStart >= 0 && secEnd < 0) secEnd = int(lines.size());
  auto ending = [&](const Line& line) {
    const std::u16string& l = line.text;
    if (l.size() >= 2 && l.compare(l.size() - 2, 2, u"\r\n") == 0) return std::u16string(u"\r\n");
    if (!l.empty() && l.back() == u'\n') return std::u16string(u"\n");
    return std::u16string();
  };
  auto addEnding = [&](Line& line) {
    line.text += nl;
    line.bytes += encode(nl);
  };
  if (keyLine >= 0) {
    std::u16string e = ending(lines[keyLine]);
    lines[keyLine] = makeLine(newLine + e);
  } else if (secStart >= 0) {
    // After the last non-blank line of the section.
    int at = secEnd;
    while (at > secStart + 1 && TrimU(lines[at - 1].text).empty()) --at;
    if (at > 0 && ending(lines[at - 1]).empty()) addEnding(lines[at - 1]);
    lines.insert(lines.begin() + at, makeLine(newLine + nl));
  } else {
    if (!lines.empty() && ending(lines.back()).empty()) addEnding(lines.back());
    lines.push_back(makeLine(u"[" + s16 + u"]" + nl));
    lines.push_back(makeLine(newLine + nl));
  }
  std::string out = utf16 ? "\xFF\xFE" : bom ? "\xEF\xBB\xBF" : "";
  for (const Line& l : lines) out += l.bytes;
  bool ok = folders::WriteFileAtomic(file, out.data(), out.size());
  ClearCache();
  return ok;
}

void ParseForFuzz(const unsigned char* data, size_t size) { (void)Parse(data, size); }

void ClearCache() {
  std::lock_guard<std::mutex> g(g_cacheLock);
  g_cache.clear();
}

}  // namespace ini
