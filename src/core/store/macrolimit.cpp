/*
 * Keeps two separate states for the store limits. For a store walk, it keeps the played macros
 * still waited for as sorted identifier lists: those keys name, less those the stores held at
 * Begin. Admits saves their places in the store, and Stored drops each one as it joins. For
 * messages, it keeps the files a limit left out that the user was already told of: start-up
 * replaces that set, each take-in logs and queues only the new ones, and TellMacroFilesLeftOut
 * shows the queue once and empties it.
 */
#include "core/store/macrolimit.h"

#include <algorithm>
#include <set>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/store/bulletrules.h"
#include "core/store/macroids.h"
#include "core/store/macrorules.h"
#include "core/text/texttable.h"
#include "platform/msgbox.h"

namespace {

// The files the last load or take-in left out for a limit, as told to the
// user; and those a take-in left out that are not told yet.
std::set<std::string> g_leftOutTold;
std::vector<std::string> g_leftOutUntold;

bool IsBulletPath(const std::string& path) { return IsMacroFileName(path, MACRO_KIND_BULLET); }

}  // namespace

void CPlayedFirst::Begin(const KEY_NAMED_IDS& named, const std::vector<DWORD>& storedMacros,
                         const std::vector<DWORD>& storedBullets) {
  // set_difference needs both inputs sorted: the named lists already are, and `stored` is a sorted
  // copy. The result stays sorted for the binary searches of WaitsFor and Stored.
  auto waiting = [](const std::vector<DWORD>& played, std::vector<DWORD> stored) {
    std::sort(stored.begin(), stored.end());
    std::vector<DWORD> out;
    std::set_difference(played.begin(), played.end(), stored.begin(), stored.end(), std::back_inserter(out));
    return out;
  };
  m_macros = waiting(named.macros, storedMacros);
  m_bullets = waiting(named.bullets, storedBullets);
  m_beganMacros = m_macros.size();
  m_beganBullets = m_bullets.size();
}

void CPlayedFirst::End() {
  m_macros.clear();
  m_bullets.clear();
  m_beganMacros = m_beganBullets = 0;
}

bool CPlayedFirst::WaitsFor(int kind, DWORD id) const {
  const std::vector<DWORD>& v = Of(kind);
  return std::binary_search(v.begin(), v.end(), id);
}

bool CPlayedFirst::Admits(int kind, int count, int limit) const {
  // A limit of 0 or less admits everything. With limit 100, count 95 and 5 macros waited for, 100
  // < 100 fails and the file is held back; with 4 waited for, 99 < 100 admits it.
  return limit <= 0 || size_t(count) + Of(kind).size() < size_t(limit);
}

void CPlayedFirst::Stored(int kind, DWORD id) {
  std::vector<DWORD>& v = Of(kind);
  const auto it = std::lower_bound(v.begin(), v.end(), id);
  // An identifier that is not waited for, or is already stored, changes nothing.
  if (it != v.end() && *it == id) v.erase(it);
}

void NoteLeftOutAtStart(const std::vector<std::string>& paths) {
  g_leftOutTold = std::set<std::string>(paths.begin(), paths.end());
  g_leftOutUntold.clear();
}

void NoteLeftOutAtTakeIn(const std::vector<std::string>& paths) {
  std::set<std::string> now(paths.begin(), paths.end());
  for (const std::string& path : paths) {
    // A file told at start-up or by an earlier take-in is neither logged nor queued again.
    if (g_leftOutTold.count(path)) continue;
    if (g_pfnLog) g_pfnLog("Macro file taken in but not loaded, the store holds its most: %s", path.c_str());
    g_leftOutUntold.push_back(path);
  }
  // A file told earlier and no longer left out is told again when it is.
  g_leftOutUntold.erase(std::remove_if(g_leftOutUntold.begin(), g_leftOutUntold.end(),
                                       [&](const std::string& path) { return !now.count(path); }),
                        g_leftOutUntold.end());
  // The told set becomes exactly this take-in's list, so a file that stopped being left out leaves
  // it.
  g_leftOutTold = std::move(now);
}

void TellMacroFilesLeftOut() {
  if (g_leftOutUntold.empty()) return;
  const std::string text = MacroFilesLeftText(g_leftOutUntold);
  // Emptied before the message is shown, so each queued file is told only once.
  g_leftOutUntold.clear();
  TellWhenDone(text, "Warning", MB_OK | MB_ICONWARNING);
}

std::string ShownMacroPath(const std::string& pathIn) {
  std::string path = pathIn;
  // rfind at position 0 is a prefix test; with no user data folder the whole path is shown.
  if (!g_szAppDataDir.empty() && path.rfind(g_szAppDataDir, 0) == 0) path.erase(0, g_szAppDataDir.size());
  return VisibleName(path);
}

std::string MacroFilesLeftText(const std::vector<std::string>& paths) {
  std::string text;
  // Macro files come first, then recoil-macro files, with a blank line between them; a kind with
  // no files adds nothing.
  for (const bool bullets : {false, true}) {
    std::string lines;
    size_t count = 0;
    for (const std::string& path : paths) {
      if (IsBulletPath(path) != bullets) continue;
      // With 10 macro files, the first 8 are listed, count ends at 10, and the text adds that 2
      // more were left out.
      if (count++ < MACRO_FILES_LEFT_SHOWN) lines += "\n" + ShownMacroPath(path);
    }
    if (count == 0) continue;
    if (count > MACRO_FILES_LEFT_SHOWN)
      lines += "\n" + MessageText(u"tc_macro_nl_more", "and %1 more", {std::to_string(count - MACRO_FILES_LEFT_SHOWN)});
    if (!text.empty()) text += "\n";
    text += bullets ? MessageText(u"tc_bullet_files_left",
                                  "Recoil macro files not loaded: %1. The program holds at most %2 recoil macros; the "
                                  "files stay in the recoil macro folder.",
                                  {std::to_string(count), std::to_string(BULLET_STORE_LIMIT)})
                    : MessageText(u"tc_macro_files_left",
                                  "Macro files not loaded: %1. The program holds at most %2 macros; the files stay in "
                                  "the macro folder.",
                                  {std::to_string(count), std::to_string(MACRO_STORE_LIMIT)});
    text += lines;
  }
  return text;
}
