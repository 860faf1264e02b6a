#include "core/store/macrohomes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/store/macro.h"
#include "core/store/macrofile.h"

namespace {

using FileKey = std::pair<uint64_t, uint64_t>;  // device, inode

struct HomeTable {
  std::unordered_map<DWORD, MACRO_HOME> byId[2];
  std::unordered_map<std::string, DWORD> byPath[2];  // home -> identifier
  std::map<FileKey, DWORD> givenByFile[2];            // a copy's given home, by its file known

  std::unordered_map<DWORD, MACRO_HOME>& Homes(int kind) { return byId[kind == MACRO_KIND_BULLET ? 1 : 0]; }
  std::unordered_map<std::string, DWORD>& ByPath(int kind) { return byPath[kind == MACRO_KIND_BULLET ? 1 : 0]; }
  std::map<FileKey, DWORD>& GivenByFile(int kind) { return givenByFile[kind == MACRO_KIND_BULLET ? 1 : 0]; }
  static bool Indexed(const MACRO_HOME& home) { return home.given && home.dev != 0; }
  static FileKey KeyOf(const MACRO_HOME& home) { return {uint64_t(home.dev), uint64_t(home.ino)}; }

  // Sets or drops the home of `id`, every way.
  void Place(int kind, DWORD id, const MACRO_HOME* home) {
    auto& homes = Homes(kind);
    auto& paths = ByPath(kind);
    auto& files = GivenByFile(kind);
    if (const auto it = homes.find(id); it != homes.end()) {
      const auto at = paths.find(it->second.path);
      if (at != paths.end() && at->second == id) paths.erase(at);
      if (Indexed(it->second))
        if (const auto f = files.find(KeyOf(it->second)); f != files.end() && f->second == id) files.erase(f);
      homes.erase(it);
    }
    if (!home) return;
    homes[id] = *home;
    paths[home->path] = id;
    if (Indexed(*home)) files[KeyOf(*home)] = id;
  }
  void Clear(int kind) {
    Homes(kind).clear();
    ByPath(kind).clear();
    GivenByFile(kind).clear();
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
dev_t g_savedDev = 0;  // the record as last read or written
ino_t g_savedIno = 0;
int g_batches = 0;  // open batches: saves wait for the last to end
bool g_ended = false;  // the program's end save ran: nothing is written after it

void Log(const std::string& line) {
  if (g_pfnLog) g_pfnLog("%s", line.c_str());
}

// The record of this data folder's homes in the state folder: one file per
// data folder, named from a digest of the data folder's path.
std::string HomesFilePath() { return DataFolderStatePath("macrohomes"); }

// Where earlier versions kept the record: the data folder.
std::string OldHomesFilePath() {
  return g_szAppDataDir.empty() ? std::string() : g_szAppDataDir + kMacroHomesFileName;
}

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

// The homes of the record's text, line by line: a line that does not read
// (damaged, cut short) or repeats an identifier or a path read before costs
// only itself. False (nothing read) when the first line is not the header:
// the text is no record of this form. The lines passed over in `dropped`.
bool Parse(const std::string& text, HomeTable* table, size_t* dropped) {
  *dropped = 0;
  const size_t first = text.find('\n');
  if (first == std::string::npos || std::string_view(text).substr(0, first) != kMacroHomesHeader) return false;
  for (size_t at = first + 1; at < text.size();) {
    size_t end = text.find('\n', at);
    const bool whole = end != std::string::npos;  // a last line without its end was cut short
    if (!whole) end = text.size();
    const std::string_view line = std::string_view(text).substr(at, end - at);
    at = end + 1;
    std::vector<std::string_view> fields;
    for (size_t from = 0; fields.size() < 9;) {
      const size_t blank = fields.size() == 8 ? std::string_view::npos : line.find(' ', from);
      if (blank == std::string_view::npos) {
        fields.push_back(line.substr(from));
        break;
      }
      fields.push_back(line.substr(from, blank - from));
      from = blank + 1;
    }
    uint64_t kind, id, carried, held, dev, ino, size, digest;
    std::string rel;
    if (!whole || fields.size() != 9 || fields[8].find(' ') != std::string_view::npos ||
        !ParseHex(fields[0], 1, &kind) || !ParseHex(fields[1], 0xFFFFFFFF, &id) || id == 0 ||
        !ParseHex(fields[2], 0xFFFFFFFF, &carried) || !ParseHex(fields[3], 1, &held) ||
        !ParseHex(fields[4], UINT64_MAX, &dev) || !ParseHex(fields[5], UINT64_MAX, &ino) ||
        !ParseHex(fields[6], MACRO_COPY_MAX_BYTES, &size) || !ParseHex(fields[7], UINT64_MAX, &digest) ||
        !UnescapePath(fields[8], &rel) || !IsHomePath(rel) || (held && carried == id)) {
      ++*dropped;
      continue;
    }
    MACRO_HOME home;
    home.path = g_szAppDataDir + rel;
    home.dev = dev_t(dev);
    home.ino = ino_t(ino);
    home.bytes = {size_t(size), digest};
    home.given = carried != id;
    home.held = held != 0;
    home.carried = home.given ? DWORD(carried) : 0;
    const int k = int(kind);
    // One identifier a path and one path an identifier: the first line wins.
    if (table->Homes(k).count(DWORD(id)) || table->ByPath(k).count(home.path)) {
      ++*dropped;
      continue;
    }
    table->Place(k, DWORD(id), &home);
  }
  return true;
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
    home.chosen = false;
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

// What the record at `path` holds now, as this run read or wrote it; under
// g_saveLock, or with `st` (read) taking it.
void NoteSavedLocked(const std::string& path, size_t size, uint64_t digest, const struct stat* st) {
  struct stat now {};
  if (!st && lstat(path.c_str(), &now) == 0) st = &now;
  g_savedKnown = true;
  g_savedSize = size;
  g_savedDigest = digest;
  g_savedDev = st ? st->st_dev : 0;
  g_savedIno = st ? st->st_ino : 0;
}

void NoteSaved(const std::string& path, size_t size, uint64_t digest, const struct stat* st = nullptr) {
  std::lock_guard<std::mutex> saving(g_saveLock);
  NoteSavedLocked(path, size, digest, st);
}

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
  struct stat st {};
  const bool there = lstat(path.c_str(), &st) == 0;
  const bool replaced =
      there && g_savedKnown && (st.st_dev != g_savedDev || st.st_ino != g_savedIno || size_t(st.st_size) != g_savedSize);
  // The same homes as the record this run read or wrote, still there.
  if (g_savedKnown && digest == g_savedDigest && there && !replaced) return true;
  // No home known and no record to replace: nothing to keep (a first start).
  if (!there && errno == ENOENT && text.size() == std::string_view(kMacroHomesHeader).size() + 1) return true;
  if (there && !S_ISREG(st.st_mode)) {
    Log(StrFormat("Macro homes not kept: %s is not a regular file", path.c_str()));
    return false;
  }
  // The record is the program's own, no file of the user's: one that is not
  // what this run last read or wrote there (a backup put back) is written
  // over, and logged.
  if (replaced)
    Log(StrFormat("Macro homes: %s was replaced since this run read or wrote it; written anew", path.c_str()));
  if (!MakeStateFolder()) {
    Log(StrFormat("Macro homes not kept: the state folder %s cannot be made (err=%d)", g_szStateDir.c_str(), errno));
    return false;
  }
  if (!folders::WriteFileAtomic(path, text.data(), text.size())) {
    Log(StrFormat("Macro homes not kept (err=%d): %s", errno, path.c_str()));
    return false;
  }
  NoteSavedLocked(path, text.size(), digest, nullptr);
  return true;
}

// Reads the record at `path` (a regular file of at most
// kMacroHomesMaxBytes, never through a link, never waiting on a FIFO) into
// `text`, with its status; false (errno set) when it does not read.
bool ReadRecord(const std::string& path, std::string* text, struct stat* st) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fstat(fd, st) == 0;
  if (ok && !S_ISREG(st->st_mode)) errno = EINVAL, ok = false;
  if (ok && uint64_t(st->st_size) > kMacroHomesMaxBytes) errno = EFBIG, ok = false;
  text->clear();
  while (ok) {
    char buffer[65536];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    text->append(buffer, size_t(got));
    if (text->size() > kMacroHomesMaxBytes) errno = EFBIG, ok = false;
  }
  const int err = errno;
  close(fd);
  errno = err;
  return ok;
}

// The record the data folder held before the state folder kept it, moved
// there: read once, written to the state folder, then removed from the data
// folder when it is still the file read. False when there was one and it
// did not read.
bool MoveOldRecord(const std::string& path, HomeTable* table) {
  const std::string old = OldHomesFilePath();
  std::string text;
  struct stat st {};
  if (!ReadRecord(old, &text, &st)) {
    if (errno == ENOENT) return true;  // none: a first start
    Log(StrFormat("Macro homes of an earlier version not read (err=%d), left as they are: %s", errno, old.c_str()));
    return false;
  }
  size_t dropped = 0;
  if (!Parse(text, table, &dropped)) {
    Log(StrFormat("Macro homes of an earlier version do not read as macro homes, left as they are: %s", old.c_str()));
    return false;
  }
  if (dropped) Log(StrFormat("Macro homes: %zu lines of %s did not read and were passed over", dropped, old.c_str()));
  const std::string moved = Serialize(*table);
  if (!MakeStateFolder() ||
      !folders::WriteFileAtomic(path, moved.data(), moved.size())) {
    Log(StrFormat("Macro homes not moved to %s (err=%d): %s stays", path.c_str(), errno, old.c_str()));
    return true;
  }
  NoteSaved(path, moved.size(), folders::ContentDigest(folders::kDigestBasis, moved.data(), moved.size()));
  // Only the file read goes: one that took its name meanwhile stays.
  if (folders::RemoveIfUnchanged(old, st))
    Log(StrFormat("Macro homes moved from %s to %s", old.c_str(), path.c_str()));
  else
    Log(StrFormat("Macro homes copied to %s; %s changed meanwhile and stays", path.c_str(), old.c_str()));
  return true;
}

}  // namespace

std::string MacroHomesRecordPath() { return HomesFilePath(); }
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
  std::string text;
  struct stat st {};
  HomeTable table;
  bool read = true;
  size_t dropped = 0;
  if (!ReadRecord(path, &text, &st)) {
    if (errno == ENOENT) {
      read = MoveOldRecord(path, &table);
    } else {
      // Not read: the start goes on knowing no home, and the next save
      // writes the record anew. Nothing of the user's is in it.
      Log(StrFormat("Macro homes of the last run not read (err=%d); they are made anew: %s", errno, path.c_str()));
      read = false;
    }
  } else if (!Parse(text, &table, &dropped)) {
    Log(StrFormat("Macro homes of the last run do not read as macro homes; they are made anew: %s", path.c_str()));
    table = HomeTable{};
    read = false;
  } else {
    if (dropped) Log(StrFormat("Macro homes: %zu lines of %s did not read and were passed over", dropped, path.c_str()));
    NoteSaved(path, text.size(), folders::ContentDigest(folders::kDigestBasis, text.data(), text.size()), &st);
  }
  std::lock_guard<std::mutex> hold(g_lock);
  g_lastRun = std::move(table);
  return read;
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

void ForEachLastRunHome(int kind, const std::function<void(DWORD id, const MACRO_HOME& home)>& fn) {
  std::vector<std::pair<DWORD, MACRO_HOME>> all;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    all.assign(g_lastRun.Homes(kind).begin(), g_lastRun.Homes(kind).end());
  }
  for (const auto& [id, home] : all) fn(id, home);
}

bool FindGivenHomeOfFile(int kind, dev_t dev, ino_t ino, bool lastRun, DWORD* id, MACRO_HOME* home) {
  std::lock_guard<std::mutex> hold(g_lock);
  HomeTable& table = lastRun ? g_lastRun : g_now;
  const auto it = table.GivenByFile(kind).find({uint64_t(dev), uint64_t(ino)});
  if (dev == 0 || it == table.GivenByFile(kind).end()) return false;
  if (id) *id = it->second;
  if (home) *home = table.Homes(kind)[it->second];
  return true;
}

void FindGivenHomesOfBytes(int kind, DWORD carried, const folders::ContentMark& bytes, bool lastRun,
                           std::vector<std::pair<DWORD, MACRO_HOME>>* found) {
  if (bytes.size == 0) return;
  std::lock_guard<std::mutex> hold(g_lock);
  HomeTable& table = lastRun ? g_lastRun : g_now;
  for (const auto& [file, id] : table.GivenByFile(kind)) {
    const MACRO_HOME& home = table.Homes(kind)[id];
    if (!home.held && home.carried == carried && home.bytes == bytes) found->emplace_back(id, home);
  }
}

void ForgetLastRunHomes() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_lastRun.Clear(MACRO_KIND_MACRO);
  g_lastRun.Clear(MACRO_KIND_BULLET);
}
