#include "core/store/macrohomes.h"

#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/store/keepfile.h"
#include "core/store/macro.h"
#include "core/store/macrofile.h"

namespace {

struct HomeTable {
  std::unordered_map<DWORD, MACRO_HOME> byId[2];
  std::unordered_map<std::string, DWORD> byPath[2];  // home -> identifier

  std::unordered_map<DWORD, MACRO_HOME>& Homes(int kind) { return byId[kind == MACRO_KIND_BULLET ? 1 : 0]; }
  std::unordered_map<std::string, DWORD>& ByPath(int kind) { return byPath[kind == MACRO_KIND_BULLET ? 1 : 0]; }

  // Sets or drops the home of `id`, both ways.
  void Place(int kind, DWORD id, const MACRO_HOME* home) {
    auto& homes = Homes(kind);
    auto& paths = ByPath(kind);
    if (const auto it = homes.find(id); it != homes.end()) {
      const auto at = paths.find(it->second.path);
      if (at != paths.end() && at->second == id) paths.erase(at);
      homes.erase(it);
    }
    if (!home) return;
    homes[id] = *home;
    paths[home->path] = id;
  }
  void Clear(int kind) {
    Homes(kind).clear();
    ByPath(kind).clear();
  }
};

std::mutex g_lock;
HomeTable g_now;      // this run's
HomeTable g_lastRun;  // read from the file at a start

// What the file holds as last read or written (its digest over the text),
// so that a save of the same homes writes nothing.
std::mutex g_saveLock;
bool g_savedKnown = false;
size_t g_savedSize = 0;
uint64_t g_savedDigest = 0;
int g_batches = 0;  // open batches: saves wait for the last to end
bool g_ended = false;  // the program's end save ran: nothing is written after it

void Log(const std::string& line) {
  if (g_pfnLog) g_pfnLog("%s", line.c_str());
}

std::string HomesFilePath() { return g_szAppDataDir.empty() ? std::string() : g_szAppDataDir + kMacroHomesFileName; }

// A path below the user data folder, every byte up to the blank, '%' and
// DEL as %XX.
std::string EscapePath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (const char c : path) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == '%' || b == 0x7F) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", b);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

bool UnescapePath(std::string_view text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out->push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return false;
    unsigned v = 0;
    for (size_t k = i + 1; k <= i + 2; ++k) {
      const char c = text[k];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= unsigned(c - '0');
      else if (c >= 'A' && c <= 'F') v |= unsigned(c - 'A' + 10);
      else return false;
    }
    out->push_back(char(v));
    i += 2;
  }
  return true;
}

bool ParseHex(std::string_view text, uint64_t max, uint64_t* value) {
  if (text.empty() || text.size() > 16) return false;
  uint64_t v = 0;
  for (const char c : text) {
    unsigned d;
    if (c >= '0' && c <= '9') d = unsigned(c - '0');
    else if (c >= 'a' && c <= 'f') d = unsigned(c - 'a' + 10);
    else return false;
    v = (v << 4) | d;
  }
  if (v > max) return false;
  *value = v;
  return true;
}

// A home path as the file may name one: below a macro root of the data
// folder, no empty, "." or ".." part, no NUL.
bool IsHomePath(const std::string& rel) {
  if (rel.find('\0') != std::string::npos) return false;
  if (rel.rfind("Mac/", 0) != 0 && rel.rfind("BMac/", 0) != 0 && rel.rfind("OrgMac/", 0) != 0) return false;
  size_t start = 0;
  for (;;) {
    const size_t slash = rel.find('/', start);
    const std::string_view part = std::string_view(rel).substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

std::string Serialize(const HomeTable& table) {
  // Sorted by kind and identifier, so that the same homes give the same text.
  std::string text = std::string(kMacroHomesHeader) + "\n";
  const std::string& base = g_szAppDataDir;
  for (int kind : {MACRO_KIND_MACRO, MACRO_KIND_BULLET}) {
    std::map<DWORD, const MACRO_HOME*> sorted;
    for (const auto& [id, home] : table.byId[kind == MACRO_KIND_BULLET ? 1 : 0]) sorted[id] = &home;
    for (const auto& [id, home] : sorted) {
      if (home->path.size() <= base.size() || home->path.compare(0, base.size(), base) != 0) continue;
      char fields[160];
      std::snprintf(fields, sizeof fields, "%d %x %x %d %" PRIx64 " %" PRIx64 " %zx %" PRIx64 " ", kind, unsigned(id),
                    unsigned(home->given ? home->carried : id), home->given && home->held ? 1 : 0,
                    uint64_t(home->dev), uint64_t(home->ino), home->bytes.size, home->bytes.digest);
      text += fields;
      text += EscapePath(std::string_view(home->path).substr(base.size()));
      text += '\n';
    }
  }
  return text;
}

// The homes of the file's text; false when any line does not read.
bool Parse(const std::string& text, HomeTable* table) {
  size_t at = 0;
  bool header = true;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) return false;  // cut short
    const std::string_view line = std::string_view(text).substr(at, end - at);
    at = end + 1;
    if (header) {
      if (line != kMacroHomesHeader) return false;
      header = false;
      continue;
    }
    std::vector<std::string_view> fields;
    size_t from = 0;
    while (fields.size() < 9) {
      const size_t blank = line.find(' ', from);
      if (fields.size() == 8) {
        if (blank != std::string_view::npos) return false;
        fields.push_back(line.substr(from));
        break;
      }
      if (blank == std::string_view::npos) return false;
      fields.push_back(line.substr(from, blank - from));
      from = blank + 1;
    }
    uint64_t kind, id, carried, held, dev, ino, size, digest;
    std::string rel;
    if (!ParseHex(fields[0], 1, &kind) || !ParseHex(fields[1], 0xFFFFFFFF, &id) || id == 0 ||
        !ParseHex(fields[2], 0xFFFFFFFF, &carried) || !ParseHex(fields[3], 1, &held) ||
        !ParseHex(fields[4], UINT64_MAX, &dev) || !ParseHex(fields[5], UINT64_MAX, &ino) ||
        !ParseHex(fields[6], MACRO_COPY_MAX_BYTES, &size) || !ParseHex(fields[7], UINT64_MAX, &digest) ||
        !UnescapePath(fields[8], &rel) || !IsHomePath(rel) || (held && carried == id))
      return false;
    MACRO_HOME home;
    home.path = g_szAppDataDir + rel;
    home.dev = dev_t(dev);
    home.ino = ino_t(ino);
    home.bytes = {size_t(size), digest};
    home.given = carried != id;
    home.held = held != 0;
    home.carried = home.given ? DWORD(carried) : 0;
    const int k = int(kind);
    if (table->Homes(k).count(DWORD(id)) || table->ByPath(k).count(home.path)) return false;
    table->Place(k, DWORD(id), &home);
  }
  return !header;
}

}  // namespace

std::string MacroHomeOf(int kind, DWORD id) {
  std::lock_guard<std::mutex> hold(g_lock);
  const auto& homes = g_now.Homes(kind);
  const auto it = homes.find(id);
  return it == homes.end() ? std::string() : it->second.path;
}

bool ReadMacroFileMark(const std::string& path, folders::ContentMark* mark, struct stat* st) {
  unsigned char image[MACRO_RECORD_SIZE];
  folders::ReadInfo info;
  if (folders::ReadFileExact(path, image, sizeof image, folders::SizeRule::Exact, true, &info) !=
      folders::ReadResult::Ok)
    return false;
  if (mark) *mark = {info.got, info.digest};
  if (st) *st = info.st;
  return true;
}

void SetMacroHome(int kind, DWORD id, const std::string& path) {
  struct stat st {};
  folders::ContentMark bytes;
  const bool read = ReadMacroFileMark(path, &bytes, &st);
  {
    std::lock_guard<std::mutex> hold(g_lock);
    MACRO_HOME home;
    if (const auto it = g_now.Homes(kind).find(id); it != g_now.Homes(kind).end()) home = it->second;
    home.path = path;
    home.dev = read ? st.st_dev : 0;
    home.ino = read ? st.st_ino : 0;
    home.bytes = read ? bytes : folders::ContentMark{0, folders::kDigestBasis};
    home.given = home.held = false;  // the program wrote the macro under its identifier
    home.carried = 0;
    home.titleMatched = true;  // and under its name
    home.guessed = false;
    g_now.Place(kind, id, &home);
  }
  SaveMacroHomes();
}

void ForgetMacroHome(int kind, DWORD id) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_now.Place(kind, id, nullptr);
}

void ForgetMacroHomes(int kind) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_now.Clear(kind);
  g_lastRun.Clear(kind);
}

void ForgetMacroHomes() {
  ForgetMacroHomes(MACRO_KIND_MACRO);
  ForgetMacroHomes(MACRO_KIND_BULLET);
  std::lock_guard<std::mutex> hold(g_saveLock);
  g_savedKnown = false;
  g_batches = 0;
  g_ended = false;
}

bool MacroAtHome(int kind, const std::string& path, DWORD* id) {
  std::lock_guard<std::mutex> hold(g_lock);
  const auto it = g_now.ByPath(kind).find(path);
  if (it == g_now.ByPath(kind).end()) return false;
  if (id) *id = it->second;
  return true;
}

namespace {

// The home of `id` in one of the tables, under the lock.
bool FindHomeIn(HomeTable& table, int kind, DWORD id, MACRO_HOME* home) {
  std::lock_guard<std::mutex> hold(g_lock);
  const auto& homes = table.Homes(kind);
  const auto it = homes.find(id);
  if (it == homes.end()) return false;
  if (home) *home = it->second;
  return true;
}

}  // namespace

bool FindMacroHome(int kind, DWORD id, MACRO_HOME* home) { return FindHomeIn(g_now, kind, id, home); }

void PutMacroHome(int kind, DWORD id, const MACRO_HOME& home) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_now.Place(kind, id, &home);
}

void ForEachMacroHome(int kind, const std::function<void(DWORD id, const MACRO_HOME& home)>& fn) {
  std::vector<std::pair<DWORD, MACRO_HOME>> all;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    all.assign(g_now.Homes(kind).begin(), g_now.Homes(kind).end());
  }
  for (const auto& [id, home] : all) fn(id, home);
}

void BeginMacroHomesBatch() {
  std::lock_guard<std::mutex> saving(g_saveLock);
  ++g_batches;
}

void EndMacroHomesBatch() {
  {
    std::lock_guard<std::mutex> saving(g_saveLock);
    if (g_batches > 0 && --g_batches > 0) return;
  }
  SaveMacroHomes();
}

namespace {

// Writes the homes when they changed since last read or written; `atEnd`
// writes them whatever batch is open, and none is written after it.
bool WriteMacroHomes(bool atEnd) {
  const std::string path = HomesFilePath();
  if (path.empty()) return false;
  std::lock_guard<std::mutex> saving(g_saveLock);
  if (g_ended) return true;
  if (atEnd) g_ended = true;
  if (g_batches > 0 && !atEnd) return true;  // at the end of the last batch
  std::string text;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    text = Serialize(g_now);
  }
  const uint64_t digest = folders::ContentDigest(folders::kDigestBasis, text.data(), text.size());
  if (g_savedKnown && digest == g_savedDigest) return true;
  struct stat st {};
  const bool there = lstat(path.c_str(), &st) == 0;
  // No home known and no file to replace: nothing to keep (a first start).
  if (!there && errno == ENOENT && text.size() == std::string_view(kMacroHomesHeader).size() + 1) return true;
  if (there && !S_ISREG(st.st_mode)) {
    Log(StrFormat("Macro homes not kept: %s is not a regular file", path.c_str()));
    return false;
  }
  // What this run last read or wrote there is its own to replace, also
  // after the files it knew were forgotten.
  if (g_savedKnown) folders::NoteKnownContent(path, g_savedSize, g_savedDigest);
  if (SaveOwnFile(path, text.data(), text.size()) != SaveResult::Saved) {
    Log(StrFormat("Macro homes not kept (err=%d): %s", errno, path.c_str()));
    return false;
  }
  g_savedKnown = true;
  g_savedSize = text.size();
  g_savedDigest = digest;
  return true;
}

}  // namespace

bool SaveMacroHomes() { return WriteMacroHomes(false); }
bool SaveMacroHomesAtEnd() { return WriteMacroHomes(true); }

bool LoadLastRunMacroHomes() {
  const std::string path = HomesFilePath();
  {
    std::lock_guard<std::mutex> hold(g_lock);
    g_lastRun.Clear(MACRO_KIND_MACRO);
    g_lastRun.Clear(MACRO_KIND_BULLET);
  }
  if (path.empty()) return true;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 && errno == ENOENT) return true;  // a first start
  std::string text;
  HomeTable table;
  int err = 0;
  if (!folders::ReadFileAll(path, text, kMacroHomesMaxBytes, true)) {
    err = errno;
  } else if (Parse(text, &table)) {
    const uint64_t digest = folders::ContentDigest(folders::kDigestBasis, text.data(), text.size());
    folders::NoteKnownContent(path, text.size(), digest);  // the next save takes its place
    {
      std::lock_guard<std::mutex> saving(g_saveLock);
      g_savedKnown = true;
      g_savedSize = text.size();
      g_savedDigest = digest;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    g_lastRun = std::move(table);
    return true;
  }
  // Not read: known as nothing; kept aside when it is a file that can be.
  const std::string reason = err ? StrFormat("it cannot be read (err=%d)", err) : "it does not read as macro homes";
  Log(StrFormat("Macro homes of the last run not read, %s: %s", reason.c_str(), path.c_str()));
  if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) KeepFileAside(path, reason);
  return false;
}

bool FindLastRunHome(int kind, DWORD id, MACRO_HOME* home) { return FindHomeIn(g_lastRun, kind, id, home); }

bool FindLastRunHomeAt(int kind, const std::string& path, DWORD* id, MACRO_HOME* home) {
  std::lock_guard<std::mutex> hold(g_lock);
  const auto it = g_lastRun.ByPath(kind).find(path);
  if (it == g_lastRun.ByPath(kind).end()) return false;
  if (id) *id = it->second;
  if (home) *home = g_lastRun.Homes(kind)[it->second];
  return true;
}

void ForgetLastRunHomes() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_lastRun.Clear(MACRO_KIND_MACRO);
  g_lastRun.Clear(MACRO_KIND_BULLET);
}
