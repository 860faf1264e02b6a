// Short notes that the desktop shows for the program: its notification
// service, where the program cannot show a window of its own without the
// window system giving that window the keyboard (a Wayland compositor
// decides the focus of every new window). Handing a note over returns at
// once and never waits for the service; a note that no service takes is
// dropped, never shown another way. The program installs the session bus's
// sender at start (platform/qt/desknotesdbus.h); without one installed, notes
// are dropped. Used on the UI thread.
#pragma once
#include <string>

struct DeskNote {
  std::u16string app;      // the program's name
  std::u16string summary;  // the first line
  std::u16string body;     // the lines after it, one a line
  int timeoutMs = -1;      // how long it shows; -1: as long as the service sees fit
};

class IDeskNotes {
 public:
  virtual ~IDeskNotes() = default;
  // Hands the note over and returns at once. It takes the place of this
  // sender's note before it, where that one still shows.
  virtual void Show(const DeskNote& note) = 0;
};

// The installed sender; null when none is.
IDeskNotes* DeskNotes();
// Installs a sender (not owned); null removes it.
void SetDeskNotes(IDeskNotes* notes);
