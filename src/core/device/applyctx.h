// What an apply reads besides the profile, handed down by whoever starts it:
// the apply worker, a test, or a panel asking what a device would be sent.
// A family's apply and its encoders read only this context and the profile:
// not the worker's state, not flags on the device object, not the globals of
// the configuration, the default key tables, the firmware code, the sensor,
// the debug level or the message-box owner.
//
// CurrentApplyContext takes the program's state once, when the apply starts
// (the worker does so together with its copy of the profile). A context
// holds pointers only to what its starter keeps alive for the apply: the
// macro copies, the cancel flag, and the configuration blocks and default
// key tables (the program's own, which live as long as the program; a test
// points them at copies it changes).
#pragma once
#include <atomic>

#include "base/types.h"

class CHidDev;
class CMacroSet;
struct KeyInfo;
struct ST_KB_VAR;
struct ST_MACRO;
struct ST_MS_VAR;
struct ST_PAD_VAR;

// Bit of a request that asks for a Reset's apply: every mode, the device's
// reset bytes. The worker's request word carries it beside the progress bit;
// the family's own bits never use it.
constexpr DWORD APPLY_RESET = 0x4000;

struct APPLY_CONTEXT {
  HWND wnd = nullptr;  // progress window, owner of the apply's message boxes; null: none
  UINT msg = 0;        // the progress message posted to `wnd`
  DWORD flags = 0;     // the family's request bits, as requested (without APPLY_RESET)
  bool reset = false;  // the apply of a Reset
  // Copies of the macro stores the apply encodes and numbers; null: the keys
  // that play a macro find none.
  CMacroSet* macros = nullptr;
  // Set by the starter to end the apply at its next report; null: never.
  const std::atomic<bool>* cancel = nullptr;
  // The configured firmware codes ([OPT] MsFw, KbFw, PadFw).
  int msFw = 0, kbFw = 0, padFw = 0;
  // The mouse: the current sensor, its default DPI level (-1 without a
  // sensor configuration), the modes a Reset writes, and per mode the DPI
  // level the mouse is on (-1: not known).
  DWORD sensor = 0;
  int defaultLevel = -1;
  int modeCount = 3;
  int dpiLevel[3] = {-1, -1, -1};
  // The configuration as cfg.ini gave it: the [MS], [KB] and [PAD] blocks,
  // the default key tables (the keyboard's KB_KEY_SLOTS records, the
  // GEST_KEY_COUNT gesture keys, the mouse's MS_KEY_COUNT records of each of
  // its MS_MODE_COUNT modes, mode by mode), the most bytes a keyboard macro
  // takes, [OPT] GoWithNoDev and the debug level. Read through the accessors
  // below: a block or table left null reads as empty (zeros; no key has a
  // matrix index).
  const ST_MS_VAR* ms = nullptr;
  const ST_KB_VAR* kb = nullptr;
  const ST_PAD_VAR* pad = nullptr;
  const KeyInfo* defKeys = nullptr;
  const KeyInfo* defGestKeys = nullptr;
  const KeyInfo* defMsKeys = nullptr;
  int macroMaxBytes = 0;
  bool goWithNoDev = false;
  int debugLevel = 0;

  const ST_MS_VAR& Ms() const;
  const ST_KB_VAR& Kb() const;
  const ST_PAD_VAR& Pad() const;
  // The keyboard's default table (KB_KEY_SLOTS records) and one of its
  // records; a slot outside the table reads as an empty record.
  const KeyInfo* DefKeys() const;
  const KeyInfo& DefKey(int slot) const;
  // The default gesture keys (GEST_KEY_COUNT records).
  const KeyInfo* DefGestKeys() const;
  // The mouse's default record of a key in a mode; outside the table an
  // empty record.
  const KeyInfo& DefMsKey(int mode, int key) const;
  // The keys the mouse has: the key count (MsKeyCountOf) of the sensor's
  // configuration in the [MS] block; 0 without one.
  int MsKeyCount() const;

  bool Cancelled() const { return cancel && cancel->load(); }
  // Parts of [OPT] MsFw: the gun firmware nibble, and the variant type (low nibble).
  bool MsHasGun() const { return (msFw & 0xF0) != 0; }
  int MsFwType() const { return msFw & 0xF; }
  // The macro or recoil macro of the copies; null when none.
  ST_MACRO* FindMacro(DWORD id) const;
  ST_MACRO* FindBullet(DWORD id) const;
};

// A context of the program as it stands: the configured firmware codes, the
// current sensor and DPI levels, the configuration blocks, default key
// tables, macro size limit, GoWithNoDev and debug level. `flags` may carry APPLY_RESET, which becomes
// `reset`; no macros, no cancel flag.
APPLY_CONTEXT CurrentApplyContext(HWND wnd = nullptr, UINT msg = 0, DWORD flags = 0);
// The same with `copies` filled from the macro stores (taken under the
// profile lock) as the context's macros.
APPLY_CONTEXT CurrentApplyContext(CMacroSet& copies, HWND wnd = nullptr, UINT msg = 0, DWORD flags = 0);
// The context of an apply of `dev` for the request `flags`: with `copies`
// of the macro stores as its macros only when the request includes the
// family's bits whose apply encodes keys and macros (CHidDev::MacroBits);
// a lighting, DPI, rate or desktop-settings request copies no macro, so it
// holds the profile lock no longer with 2,000 macros than with none.
APPLY_CONTEXT ApplyContextFor(const CHidDev& dev, CMacroSet& copies, HWND wnd, UINT msg, DWORD flags);
// The same with `played` holding only the record `key` plays, for asking
// what one key would be sent as.
APPLY_CONTEXT CurrentApplyContext(CMacroSet& played, const KeyInfo& key);
