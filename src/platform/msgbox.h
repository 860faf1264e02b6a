// System message boxes: technical failures with a fixed text and a caption
// ("Error", "Warning", "Tips", "Info"). The program shows a real box (from a
// worker thread the call blocks until the UI thread's box is closed); tests
// install a recorder (tests/support/recordingbox.h).
#pragma once
#include <functional>
#include <string>

#include "base/types.h"

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

class IMessageBox {
 public:
  virtual ~IMessageBox() = default;
  virtual int Show(HWND owner, const std::string& text, const std::string& caption, UINT type) = 0;
};

// Shows a system message box through the installed implementation. Without
// one, the text goes to standard error and IDOK is returned.
int SysMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type = MB_OK);
void SetMessageBoxImpl(IMessageBox* impl);

// Set while the program shuts down: a worker thread asking for a box gets
// IDCANCEL at once instead of waiting for a UI thread that is joining it.
void SetWorkerBoxesCancelled(bool cancelled);
bool WorkerBoxesCancelled();

// While the program ends with nobody there to answer (a signal, the display
// gone), no box is shown: SysMessageBox and the program's own message dialogs
// hand their text to `note` (the log) and return IDCANCEL at once, on every
// thread. A null `note` shows boxes again.
void SuppressBoxes(void (*note)(const std::string& text));
bool BoxesSuppressed();
// Hands the text of a box that is not shown to the note of SuppressBoxes.
void NoteSuppressedBox(const std::string& text);

// What the core has to tell while it works (a save, a walk, a take-in, an
// import) waits here: the core never shows a box itself, so no lock is held,
// no change is half made and no event loop runs while the user reads. The
// user interface tells the notices once the command returned, on its own
// thread and outside every lock (TellQueuedNotices, which the wake of
// SetNoticeWake posts there). A notice queued again before it was told, or
// while the same one is shown, is told once. While boxes are suppressed
// (SuppressBoxes) the text goes to their note at once. `owner` is the window
// the box is shown over, while it is still there.
void TellWhenDone(const std::string& text, const std::string& caption, UINT type = MB_OK, HWND owner = nullptr);
// The same for a box of the user interface's own (its message dialog):
// `show` shows it when the notice is told; `text` is what it says, which
// tells a repeat and goes to the note while boxes are suppressed.
void TellWhenDoneBy(const std::string& text, std::function<void()> show);
// Tells every queued notice through SysMessageBox (or its own `show`) in the order queued,
// those queued while one is shown included. Called again from inside a box
// it shows (the box's event loop), or while a command holds the notices
// (CHoldNotices), it returns at once: the outer call, or the wake at the
// last hold's end, tells what came meanwhile.
void TellQueuedNotices();
// While one lives, a command runs that may turn the event loop (an import's
// progress, its questions) with its change half made: nothing queued is told
// until the last one ends, which wakes the telling (SetNoticeWake). Any
// thread.
class CHoldNotices {
 public:
  CHoldNotices();
  ~CHoldNotices();
  CHoldNotices(const CHoldNotices&) = delete;
  CHoldNotices& operator=(const CHoldNotices&) = delete;
};
// At the program's end: every notice still queued, whatever holds are open
// (a command the end cut short, an import's question, holds them past the
// last telling). Told as TellQueuedNotices tells them; with `nobodyThere`
// (an end by a signal or the session's end, whose event loops no longer
// run) or while boxes are suppressed, each is handed to `keep` instead, to
// be logged and kept for the next start.
void TellQueuedNoticesAtEnd(bool nobodyThere, const std::function<void(const std::string& text)>& keep);
// Called (on any thread) when a notice joins an empty queue: the program
// queues TellQueuedNotices on its user-interface thread. Null for none.
void SetNoticeWake(std::function<void()> wake);
// Drops the notices not yet told, as a new run starts without them (tests).
void DropQueuedNotices();
