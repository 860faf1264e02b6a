// The macros and recoil macros an apply encodes: copies of the two stores
// taken together with the profile, so the apply never reads a record the
// user-interface thread is changing, and the device buffer numbers it gives
// out live only in these copies.
#pragma once
#include <vector>

#include "base/types.h"
#include "core/store/macro.h"

struct KeyInfo;

class CMacroSet {
 public:
  // Copies every record of both stores, buffer numbers cleared. The caller
  // holds the profile lock.
  void CopyStores();
  // Copies only the record a key plays (macro or recoil macro), when the
  // stores hold it; the caller holds the profile lock.
  void CopyFor(const KeyInfo& key);

  ST_MACRO* FindMacro(DWORD id);
  ST_MACRO* FindBullet(DWORD id);
  // Sets every buffer number of both lists back to 0.
  void ClearBufferIds();
  // True when some record of either list carries a buffer number.
  bool HasBufferIds() const;

  std::vector<ST_MACRO> m_macros;
  std::vector<ST_MACRO> m_bullets;
};
