/*
 * Start sets up the macro watch, a hook that queues Changed, and a notifier on the watch's
 * descriptor; Stop takes all three down, notifier first.
 */
#include "ui/common/macrofollow.h"

#include "core/store/macrowatch.h"

void CMacroFolderFollow::Start() {
  // A repeated Start leaves no earlier notifier or hook behind.
  Stop();
  if (!StartMacroFolderWatch()) return;
  SetMacroFoldersChangedHook([this] { QMetaObject::invokeMethod(this, &CMacroFolderFollow::Changed, Qt::QueuedConnection); });
  m_notifier = std::make_unique<QSocketNotifier>(MacroFolderWatchFd(), QSocketNotifier::Read);
  connect(m_notifier.get(), &QSocketNotifier::activated, this, [] { TakeInPendingMacroChanges(); });
}

void CMacroFolderFollow::Stop() {
  m_notifier.reset();
  SetMacroFoldersChangedHook(nullptr);
  StopMacroFolderWatch();
}

CMacroFolderFollow& MacroFolderFollow() {
  static CMacroFolderFollow follow;
  return follow;
}
