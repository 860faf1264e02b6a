#include "core/store/macrowatch.h"

#include <memory>

#include "core/store/macrofile.h"
#include "platform/folderwatch.h"

namespace {

std::unique_ptr<folders::FolderWatch> g_watch;
std::function<void()> g_hook;
bool g_takingIn = false;

}  // namespace

bool StartMacroFolderWatch() {
  auto watch = std::make_unique<folders::FolderWatch>();
  if (!watch->Start({GetMacroFolder(), GetBulletDir(), GetOrgMacroFolder()})) return false;
  g_watch = std::move(watch);
  return true;
}

void StopMacroFolderWatch() { g_watch.reset(); }

int MacroFolderWatchFd() { return g_watch ? g_watch->Fd() : -1; }

bool TakeInPendingMacroChanges() {
  // A walk's own writes (a copy given its identifier) tell changes of their
  // own, which the next call reads.
  if (!g_watch || g_takingIn || !g_watch->Drain()) return false;
  g_takingIn = true;
  const bool changed = TakeInMacroFolders();
  g_takingIn = false;
  if (changed && g_hook) g_hook();
  return changed;
}

void SetMacroFoldersChangedHook(std::function<void()> hook) { g_hook = std::move(hook); }
