/*
 * Keeps, under one lock, a list of paths found to be symbolic links whose target cannot be
 * reached, so that nothing is written through them and the user hears of each once.
 * HoldIfOutOfReach checks a path with folders::LinkOutOfReach and adds, updates or drops its
 * entry. Refuses tells a save whether that path is still held, and releases it once the link
 * itself is gone. RefusedMessage words one refusal, TellUntold queues one warning for all entries
 * not yet told and marks them told, and Reset empties the list.
 */
#include "core/store/linkhold.h"

#include <sys/stat.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "core/app/log.h"
#include "core/text/texttable.h"
#include "platform/folders.h"
#include "platform/msgbox.h"

namespace linkhold {

namespace {

// One held link; `told` survives rechecks of the same path, so each path is warned of once while
// it stays in the list.
struct Hold {
  std::string path;
  std::string target;  // what the link's chain ends at
  int err;             // why that cannot be reached
  bool told;
};

std::mutex g_lock;
std::vector<Hold> g_holds;

// Linear search by exact path string; callers must already hold g_lock. Returns end() for a path
// not held.
std::vector<Hold>::iterator Find(const std::string& path) {
  for (auto it = g_holds.begin(); it != g_holds.end(); ++it)
    if (it->path == path) return it;
  return g_holds.end();
}

// The file's name and its folder (with its trailing '/'), as the messages
// name them.
std::string NameOf(const std::string& path) {
  // Without a slash the whole path is the name; "cfg/pro.dct" gives "pro.dct".
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // Without a slash the folder is "./"; "cfg/pro.dct" gives "cfg/".
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

}  // namespace

bool HoldIfOutOfReach(const std::string& path) {
  std::string target;
  int err = 0;
  // The check runs before the lock is taken, so the file system is not touched while other threads
  // wait on g_lock.
  const bool away = folders::LinkOutOfReach(path, &target, &err);
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = Find(path);
  if (!away) {
    if (it != g_holds.end()) g_holds.erase(it);
    return false;
  }
  g_pfnLog("%s is a link to %s, which cannot be reached (err=%d): nothing is read from it or written through it",
           path.c_str(), target.c_str(), err);
  // A path held again keeps its earlier `told`, so a recheck does not warn about it a second time.
  if (it == g_holds.end())
    g_holds.push_back({path, target, err, false});
  else
    *it = {path, target, err, it->told};
  return true;
}

bool Refuses(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = Find(path);
  if (it == g_holds.end()) return false;
  struct stat st{};
  // lstat looks at the link itself without following it; any failure counts as the link being gone
  // and releases the hold.
  if (lstat(path.c_str(), &st) != 0) {
    // The link is gone: nothing of the user's stands in the way.
    g_holds.erase(it);
    return false;
  }
  g_pfnLog("%s is not written: it was a link out of reach when the program read it", path.c_str());
  return true;
}

std::string RefusedMessage(const std::string& path) {
  std::string target;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = Find(path);
    // For a path not held, target stays empty and %3 is left blank in the message.
    if (it != g_holds.end()) target = it->target;
  }
  return MessageText(u"tc_link_away_nosave",
                     "%1 in the folder %2 was not saved: it is a symbolic link to %3, which could not be reached "
                     "when the program started, so the program has not read what is there and does not write over "
                     "it. Start the program again once %3 can be reached.",
                     {NameOf(path), FolderOf(path), target});
}

void TellUntold() {
  // Untold entries are copied out under the lock, so the message is built and queued without
  // holding it; they are marked told before the message is queued.
  std::vector<Hold> untold;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    for (Hold& h : g_holds) {
      if (h.told) continue;
      h.told = true;
      untold.push_back(h);
    }
  }
  if (untold.empty()) return;
  const std::string folder = FolderOf(untold[0].path);
  bool oneFolder = true;
  for (const Hold& h : untold) oneFolder = oneFolder && FolderOf(h.path) == folder;
  std::string text;
  // One list only when two or more untold entries share a folder; a single hold, or holds in
  // several folders, each get their own paragraph, separated by a blank line.
  if (untold.size() > 1 && oneFolder) {
    // Several files of the data folder (a synced folder holding them all):
    // one list.
    std::string list;
    for (const Hold& h : untold) {
      if (!list.empty()) list += "; ";
      list += MessageText(u"tc_link_away_item", "%1, a link to %2 (%3)",
                          {NameOf(h.path), h.target, std::strerror(h.err)});
    }
    text = MessageText(u"tc_link_away_many",
                       "These files in the folder %1 are symbolic links to files that cannot be reached, as when "
                       "their folder is not mounted yet: %2. Nothing was read from them, and the program goes on "
                       "without them. Until the program is started again with those files there, it writes nothing "
                       "through these links, so what the files hold stays as it is.",
                       {folder, list});
  } else {
    for (const Hold& h : untold) {
      if (!text.empty()) text += "\n\n";
      text += MessageText(u"tc_link_away",
                          "%1 in the folder %2 is a symbolic link to %3, which cannot be reached (%4), as when its "
                          "folder is not mounted yet. Nothing was read from it, and the program goes on without it. "
                          "Until the program is started again with %3 there, it writes nothing through the link, so "
                          "what the file holds stays as it is.",
                          {NameOf(h.path), FolderOf(h.path), h.target, std::strerror(h.err)});
    }
  }
  g_pfnLog("Links out of reach told: %s", text.c_str());
  TellWhenDone(text, "Warning", MB_OK | MB_ICONWARNING);
}

// Clears the told flags too, so a path held after a Reset is told again.
void Reset() {
  std::lock_guard<std::mutex> lock(g_lock);
  g_holds.clear();
}

}  // namespace linkhold
