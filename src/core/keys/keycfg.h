// The key configuration file keycfg.kyg: the mouse's default key tables with
// the macros their keys run, stored as it lies in memory.
#pragma once
#include <cstddef>
#include <string>

#include "base/types.h"
#include "core/keys/keyinfo.h"

constexpr DWORD KEYCFG_MAGIC = 0x7163EE01;
constexpr int KEYCFG_MACRO_SLOTS = 15;
constexpr size_t KEYCFG_MACRO_SIZE = 1480;  // one enciphered macro file image

struct ST_KEYCFG {
  DWORD dwMagic;
  BYTE Macro[KEYCFG_MACRO_SLOTS][KEYCFG_MACRO_SIZE];  // zeros when unused
  KeyInfo Keys[MS_MODE_COUNT][MS_KEY_COUNT];
};
static_assert(sizeof(ST_KEYCFG) == 27748);
static_assert(offsetof(ST_KEYCFG, Macro) == 4);
static_assert(offsetof(ST_KEYCFG, Keys) == 22204);
static_assert(sizeof(ST_KEYCFG::Keys) == 5544);

// The active key configuration; all zeros until ReadKeyCfgFile read a file.
extern ST_KEYCFG g_KeyCfg;

// Path of keycfg.kyg in the user data folder.
std::string KeyCfgPath();
// Fills g_KeyCfg from keycfg.kyg when the file holds at least a whole record;
// a file that cannot be read or is shorter is kept under another name
// (core/store/keepfile.h). A symbolic link is read through; one whose file
// cannot be reached is held (core/store/linkhold.h).
void ReadKeyCfgFile();
// Replaces keycfg.kyg with `size` bytes (which must be a whole record); the
// old file stays when writing fails (errno set), or when it is a held link.
// True on success.
bool WriteKeyCfgFile(const void* buffer, size_t size);
