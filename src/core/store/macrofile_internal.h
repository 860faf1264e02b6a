// Helpers shared by the macro-file sources (macrocodec.cpp, macrofolders.cpp,
// macrowalk.cpp, macroidentityacts.cpp, macrowrite.cpp, macrotreepaths.cpp)
// and by no one else: the log lines, path helpers, the sorted folder listing,
// the read of one macro file with why it did not read, the notes the walks
// keep of the files they read, and what tells the two trees apart.
#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/strutil.h"
#include "core/app/log.h"
#include "core/store/macrofile.h"
#include "platform/fileprefetch.h"
#include "platform/folders.h"

namespace macrofile_internal {

// Folder paths longer than this are not walked.
constexpr size_t kMaxWalkPath = MACRO_WALK_MAX_PATH;

inline uint32_t LoadLE(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void Log(const std::string& line) {
  if (g_pfnLog) g_pfnLog("%s", line.c_str());
}

inline void Trace(const std::string& line) { OutputDebugString(line.c_str()); }

inline size_t U16Length(const std::string& utf8) { return FromUtf8(utf8).size(); }

inline std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// The directory entries of an open folder, sorted by name without regard to
// case (ties by bytes), so that a walk gives the same order on every machine;
// `types`, when given, gets the type each entry had in the folder (d_type,
// DT_UNKNOWN where the file system does not tell).
std::vector<std::string> ListNames(int dirfd, std::vector<unsigned char>* types = nullptr);

// Opens a folder for a walk without following a symbolic link.
int OpenFolder(const std::string& path);

// Why a macro file did not read (for the log, and as `why` when given); null
// when it did. A load gives `notePath`, the path a save would write the file
// by: the bytes it took in are noted there as the program's own, as those of
// its other files are (folders::NoteKnownContent), so a file touched or
// written again with the same bytes is no stranger to the next save.
// `mark`, when given, gets the length and digest of the bytes read.
const char* ReadExactAt(int dirfd, const std::string& name, ST_MACRO* rec, MacroNotLoaded* why = nullptr,
                        const std::string* notePath = nullptr, folders::ContentMark* mark = nullptr);

// What the folder loads learnt of each macro file they read, by path: the
// file's stamp, the identifier it holds and the mouse codes of its events
// (bit code - 240). A load that only fills a tree (an editor or a picker
// opening) takes these for a file whose stamp is unchanged instead of reading
// and deciphering it again; a file changed, replaced or renamed since gets a
// new stamp and is read. Files that did not read are not noted, so they are
// logged and counted at every load. A file changed in the last second or
// two before it was read is not noted either: a change made later within the
// same tick of the file system's clock would leave its stamp as it was.
constexpr time_t kNoteMinAgeSeconds = 2;
struct MacroFileNote {
  folders::FileStamp stamp;
  DWORD dwId;
  BYTE mouseCodes;
};
extern std::mutex g_notesLock;
extern std::unordered_map<std::string, MacroFileNote> g_notes;

// The mouse codes of a record's events (bit code - 240).
BYTE MouseCodesOf(const ST_MACRO* rec);
// The note of a file whose stamp is unchanged since a walk read it.
bool FindReadFileNote(const std::string& path, const struct stat& st, MacroFileNote* note);

// What tells the macro tree's helpers from the recoil-macro tree's: the
// store, the path rule and the names in the log lines.
struct TreeKind {
  int nKind;
  ST_MACRO* (*find)(DWORD id);
  void (*remove)(DWORD id);
  int (*path)(IMacroTree* tree, HTREEITEM item, std::string& path);
  std::string (*folder)();  // the folder the tree mirrors
  const char* ext;          // its files' extension
  const char* flushName;
  const char* pathName;
};
extern const TreeKind kMacroTree;
extern const TreeKind kBulletTree;

}  // namespace macrofile_internal

// The record identifier of a leaf item's data; 0 for a folder.
DWORD LeafRecordId(const TREE_ITEM_DATA* data);
