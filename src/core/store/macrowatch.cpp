#include "core/store/macrowatch.h"

#include <memory>

#include "core/store/macrofile.h"
#include "core/store/macrolimit.h"
#include "platform/folderwatch.h"

namespace {

std::unique_ptr<folders::FolderWatch> g_watch;
std::function<void()> g_hook;
bool g_takingIn = false;
int g_holds = 0;
bool g_heldChange = false;  // a change told while held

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
  if (!g_watch || g_takingIn) return false;
  const bool told = g_watch->Drain() || (g_heldChange && g_holds == 0);
  if (!told) return false;
  if (g_holds > 0) {
    g_heldChange = true;
    return false;
  }
  g_heldChange = false;
  g_takingIn = true;
  const bool changed = TakeInMacroFolders();
  g_takingIn = false;
  TellMacroFilesLeftOut();  // what a store's limit left out, once
  if (changed && g_hook) g_hook();
  return changed;
}

void SetMacroFoldersChangedHook(std::function<void()> hook) { g_hook = std::move(hook); }

CMacroFolderHold::CMacroFolderHold() { ++g_holds; }

CMacroFolderHold::~CMacroFolderHold() {
  if (--g_holds == 0 && g_heldChange) TakeInPendingMacroChanges();
}
