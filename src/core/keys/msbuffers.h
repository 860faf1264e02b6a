// What the mouse's key records may ask of it, without its transport: the
// macro and recoil-macro buffers a key set may fill, and the request bits of
// its apply. The key rules count against these, and the mouse's encoder and
// apply use the same, so both sides agree on what fits.
#pragma once
#include "base/types.h"

constexpr int MS_MAX_BLOCKS = 10;  // macro blocks and recoil blocks per mode

// Request bits of the mouse's apply.
constexpr DWORD MS_APPLY_KEYS = 0x01;     // keys, macros, recoil macros, key matrix and gun data
constexpr DWORD MS_APPLY_GENERAL = 0x02;  // general data: report rate, DPI levels, lighting
constexpr DWORD MS_APPLY_SYSTEM = 0x08;   // the desktop mouse settings; alone, only those
// Apply and Reset of the main window ask for every bit (0x04 has no meaning
// of its own).
constexpr DWORD MS_APPLY_FULL = 0x0F;

// The distinct macros and recoil macros the keys of one key set may play,
// as the mouse's buffers hold them: ten macro buffers, shared with the
// recoil macros except on variant type 2, which has ten more of their own.
// Variant type 1 takes at most eight recoil macros.
struct MS_MACRO_CAPACITY {
  int macros;    // macros at most
  int bullets;   // recoil macros at most
  int together;  // macros and recoil macros together at most
  bool Shared() const { return together < macros + bullets; }
};
MS_MACRO_CAPACITY MsMacroCapacity(int msFw);
