/*
 * Keeps private copies of the macro and recoil-macro stores, looks records up by id and manages
 * their buffer numbers. CopyStores copies both stores whole, CopyFor appends the one record a key
 * plays, and both then clear every buffer number of both lists. Lookup is a linear scan that
 * returns the first record with the id.
 */
#include "core/device/macroset.h"

#include "core/keys/keyinfo.h"

// CopyFor appends without clearing, so calls for several keys accumulate; a record played by two
// keys is copied twice and Find returns the first copy.
void CMacroSet::CopyFor(const KeyInfo& key) {
  const DWORD type = FuncType(key);
  if (type == FUN_TYPE_MACRO) {
    if (const ST_MACRO* m = ::FindMacro(key.dwMacroId)) m_macros.push_back(*m);
  } else if (type == FUN_TYPE_BULLET) {
    if (const ST_MACRO* m = ::FindBullet(key.dwMacroId)) m_bullets.push_back(*m);
  }
  // Clears the numbers of every record in both lists, those copied earlier included.
  ClearBufferIds();
}

void CMacroSet::CopyStores() {
  m_macros.clear();
  m_bullets.clear();
  m_macros.reserve(size_t(GetMacroCount()));
  m_bullets.reserve(size_t(GetBulletCount()));
  // Pointers returned by FindMacro and FindBullet point into these vectors and are invalidated
  // when they grow or are cleared.
  ForEachMacro(g_MacroList, [this](ST_MACRO* m) { m_macros.push_back(*m); });
  ForEachMacro(g_BulletList, [this](ST_MACRO* m) { m_bullets.push_back(*m); });
  ClearBufferIds();
}

namespace {
ST_MACRO* Find(std::vector<ST_MACRO>& list, DWORD id) {
  // Id 0 never matches, even a record whose dwId is 0.
  if (id == 0) return nullptr;
  for (ST_MACRO& m : list)
    if (m.dwId == id) return &m;
  return nullptr;
}
}  // namespace

ST_MACRO* CMacroSet::FindMacro(DWORD id) { return Find(m_macros, id); }
ST_MACRO* CMacroSet::FindBullet(DWORD id) { return Find(m_bullets, id); }

void CMacroSet::ClearBufferIds() {
  for (ST_MACRO& m : m_macros) m.BufferID = 0;
  for (ST_MACRO& m : m_bullets) m.BufferID = 0;
}

bool CMacroSet::HasBufferIds() const {
  for (const ST_MACRO& m : m_macros)
    if (m.BufferID) return true;
  for (const ST_MACRO& m : m_bullets)
    if (m.BufferID) return true;
  return false;
}
