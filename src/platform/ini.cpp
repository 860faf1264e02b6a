#include "platform/ini.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "base/strutil.h"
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

// No INI file of the program comes near this; a longer one is not read (and
// never written over).
constexpr size_t kMaxIniBytes = kMaxFileBytes;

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

// Cuts text into lines, each with its line end: CRLF, LF, or a CR alone (as
// the profile calls of the system this format comes from read them).
template <class C>
std::vector<std::basic_string_view<C>> SplitLines(std::basic_string_view<C> text) {
  std::vector<std::basic_string_view<C>> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = pos;
    while (end < text.size() && text[end] != C('\n') && text[end] != C('\r')) ++end;
    if (end < text.size()) end += text[end] == C('\r') && end + 1 < text.size() && text[end + 1] == C('\n') ? 2 : 1;
    lines.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return lines;
}

Document Parse(const unsigned char* data, size_t size) {
  Document doc;
  const std::u16string text = DecodeBytes(data, size);
  Section* cur = nullptr;
  for (const std::u16string_view raw : SplitLines(std::u16string_view(text))) {
    std::u16string line = TrimU(raw);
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

// What identifies one state of a file: a change of the contents through any
// path changes at least one of these, except a change within one tick of the
// file-system clock (see Racy).
struct FileStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  int64_t size = -1;
  int64_t mtimeNs = -1;
  int64_t ctimeNs = -1;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

int64_t Nanoseconds(const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

FileStamp StampOf(const struct stat& st) {
  return {st.st_dev, st.st_ino, int64_t(st.st_size), Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}

// File times come from a coarse clock (a tick of up to 10 ms; whole seconds,
// or two, on some file systems): an edit within the tick of the last change
// leaves every time as it was. A file read less than this after its last
// change may still change unseen, so its bytes are compared at every read
// until a read comes later than this.
constexpr int64_t kRacyNs = 2'000'000'000;

struct CacheEntry {
  FileStamp stamp;
  int64_t readAtNs = 0;  // real time just after the bytes were read
  std::string bytes;
  std::shared_ptr<const Document> doc;
  bool Racy() const { return std::max(stamp.mtimeNs, stamp.ctimeNs) > readAtNs - kRacyNs; }
};
std::mutex g_cacheLock;
std::unordered_map<std::string, CacheEntry> g_cache;

int64_t RealTimeNs() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return Nanoseconds(t);
}

// The parsed file, from the cache while the file is unchanged: the same
// device, inode, size, modification and change times (with nanoseconds), and
// for a file read within kRacyNs of its last change the same bytes.
std::shared_ptr<const Document> Load(const std::string& file) {
  struct stat st{};
  if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  const FileStamp stamp = StampOf(st);
  std::shared_ptr<const Document> known;
  std::string knownBytes;
  {
    std::lock_guard<std::mutex> g(g_cacheLock);
    auto it = g_cache.find(file);
    if (it != g_cache.end() && it->second.stamp == stamp) {
      if (!it->second.Racy()) return it->second.doc;
      known = it->second.doc;
      knownBytes = it->second.bytes;
    }
  }
  std::string bytes;
  if (!folders::ReadFileAll(file, bytes, kMaxIniBytes)) return nullptr;
  const int64_t readAt = RealTimeNs();
  auto doc = known && bytes == knownBytes
                 ? known
                 : std::make_shared<const Document>(
                       Parse(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
  std::lock_guard<std::mutex> g(g_cacheLock);
  g_cache[file] = {stamp, readAt, std::move(bytes), doc};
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
  const auto doc = Load(file);
  const std::u16string* found = doc ? Find(*doc, section, key) : nullptr;
  if (found) {
    v = *found;
  } else {
    // Trailing blanks of a default go as those of a stored value do.
    size_t end = def.size();
    while (end > 0 && IsBlank(def[end - 1])) --end;
    v = std::u16string(def.substr(0, end));
  }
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
  // A missing file starts empty; one that cannot be read is left as it is.
  if (!folders::ReadFileAll(file, bytes, kMaxIniBytes) && errno != ENOENT) return false;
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
    for (const std::u16string_view t : SplitLines(std::u16string_view(text))) lines.push_back(makeLine(std::u16string(t)));
  } else {
    const std::string_view raw = std::string_view(bytes).substr(bom ? 3 : 0);
    for (const std::string_view b : SplitLines(raw)) lines.push_back(Line{FromUtf8(b), std::string(b)});
  }
  // Added lines end as the file's lines do; CRLF in a new file.
  const std::u16string nl = text.find(u"\r\n") != std::u16string::npos ? u"\r\n"
                            : text.find(u'\n') != std::u16string::npos  ? u"\n"
                            : text.find(u'\r') != std::u16string::npos  ? u"\r"
                            : text.empty()                               ? u"\r\n"
                                                                         : u"\n";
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
    if (!l.empty() && (l.back() == u'\n' || l.back() == u'\r')) return std::u16string(1, l.back());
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

FileCheck CheckFile(const std::string& file) {
  std::string bytes;
  if (!folders::ReadFileAll(file, bytes, kMaxIniBytes)) return errno == EFBIG ? FileCheck::TooLarge : FileCheck::Missing;
  return IsBlankText(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) ? FileCheck::Blank
                                                                                          : FileCheck::Ok;
}

bool IsBlankText(const unsigned char* data, size_t size) {
  for (char16_t c : DecodeBytes(data, size))
    if (c != u' ' && (c < u'\t' || c > u'\r')) return false;
  return true;
}

void ParseForFuzz(const unsigned char* data, size_t size) { (void)Parse(data, size); }

void ClearCache() {
  std::lock_guard<std::mutex> g(g_cacheLock);
  g_cache.clear();
}

}  // namespace ini
