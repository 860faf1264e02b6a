// The macro folders followed on the event loop (core/store/macrowatch.h): the
// system's change notices are read once they come, the folders taken into
// the stores, and Changed is sent after a change did reach a store, queued,
// so that every window showing macros (the editors' trees, the pickers, the
// key captions) shows them again as they now are. One object for the whole
// program, on the user-interface thread.
#pragma once
#include <QObject>
#include <QSocketNotifier>
#include <memory>

class CMacroFolderFollow : public QObject {
  Q_OBJECT
 public:
  // Follows the folders of the user data folder from now on.
  void Start();
  void Stop();

 signals:
  void Changed();

 private:
  std::unique_ptr<QSocketNotifier> m_notifier;
};

// The program's one follower.
CMacroFolderFollow& MacroFolderFollow();
