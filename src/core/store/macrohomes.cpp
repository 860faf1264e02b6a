#include "core/store/macrohomes.h"

#include <sys/stat.h>

#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/store/macrofile.h"

namespace {

std::mutex g_lock;
std::unordered_map<DWORD, MACRO_HOME> g_homes[2];
std::unordered_map<std::string, DWORD> g_byPath[2];  // home -> identifier

std::unordered_map<DWORD, MACRO_HOME>& Homes(int kind) { return g_homes[kind == MACRO_KIND_BULLET ? 1 : 0]; }
std::unordered_map<std::string, DWORD>& ByPath(int kind) { return g_byPath[kind == MACRO_KIND_BULLET ? 1 : 0]; }

// Sets or drops the home of `id`, under the lock, both ways.
void Place(int kind, DWORD id, const MACRO_HOME* home) {
  auto& homes = Homes(kind);
  auto& byPath = ByPath(kind);
  if (const auto it = homes.find(id); it != homes.end()) {
    const auto at = byPath.find(it->second.path);
    if (at != byPath.end() && at->second == id) byPath.erase(at);
    homes.erase(it);
  }
  if (!home) return;
  homes[id] = *home;
  byPath[home->path] = id;
}

}  // namespace

std::string MacroHomeOf(int kind, DWORD id) {
  std::lock_guard<std::mutex> hold(g_lock);
  const auto& homes = Homes(kind);
  const auto it = homes.find(id);
  return it == homes.end() ? std::string() : it->second.path;
}

void SetMacroHome(int kind, DWORD id, const std::string& path) {
  struct stat st {};
  const bool there = lstat(path.c_str(), &st) == 0;
  std::lock_guard<std::mutex> hold(g_lock);
  MACRO_HOME home;
  if (const auto it = Homes(kind).find(id); it != Homes(kind).end()) home = it->second;
  home.path = path;
  home.dev = there ? st.st_dev : 0;
  home.ino = there ? st.st_ino : 0;
  home.titleMatched = true;  // the program writes a macro under its name
  Place(kind, id, &home);
}

void ForgetMacroHome(int kind, DWORD id) {
  std::lock_guard<std::mutex> hold(g_lock);
  Place(kind, id, nullptr);
}

void ForgetMacroHomes(int kind) {
  std::lock_guard<std::mutex> hold(g_lock);
  Homes(kind).clear();
  ByPath(kind).clear();
}

void ForgetMacroHomes() {
  ForgetMacroHomes(MACRO_KIND_MACRO);
  ForgetMacroHomes(MACRO_KIND_BULLET);
}

bool MacroAtHome(int kind, const std::string& path, DWORD* id) {
  std::lock_guard<std::mutex> hold(g_lock);
  const auto it = ByPath(kind).find(path);
  if (it == ByPath(kind).end()) return false;
  if (id) *id = it->second;
  return true;
}

bool FindMacroHome(int kind, DWORD id, MACRO_HOME* home) {
  std::lock_guard<std::mutex> hold(g_lock);
  const auto& homes = Homes(kind);
  const auto it = homes.find(id);
  if (it == homes.end()) return false;
  if (home) *home = it->second;
  return true;
}

void PutMacroHome(int kind, DWORD id, const MACRO_HOME& home) {
  std::lock_guard<std::mutex> hold(g_lock);
  Place(kind, id, &home);
}

void ForEachMacroHome(int kind, const std::function<void(DWORD id, const MACRO_HOME& home)>& fn) {
  std::vector<std::pair<DWORD, MACRO_HOME>> all;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    all.assign(Homes(kind).begin(), Homes(kind).end());
  }
  for (const auto& [id, home] : all) fn(id, home);
}
