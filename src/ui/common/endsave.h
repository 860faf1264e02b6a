// What open windows hold only in memory and save when the program ends with
// nobody there to answer (a signal, the display gone). A window adds its save
// for as long as it is open; the saves run on the user-interface thread while
// boxes are suppressed (platform/msgbox.h), and must draw nothing: the display
// may be gone.
#pragma once
#include <functional>

class CEndSave {
 public:
  // `save` returns false when something could not be saved (and logs why).
  explicit CEndSave(std::function<bool()> save);
  ~CEndSave();
  CEndSave(const CEndSave&) = delete;
  CEndSave& operator=(const CEndSave&) = delete;

 private:
  std::function<bool()> m_save;
  friend bool RunEndSaves();
};

// Runs every save added and not yet removed, the latest first; false when one
// of them failed (the others still run).
bool RunEndSaves();
