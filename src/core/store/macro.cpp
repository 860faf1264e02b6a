#include "core/store/macro.h"

#include <sys/time.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <ctime>
#include <mutex>
#include <unordered_map>

#include "base/strutil.h"
#include "core/app/log.h"
#include "core/store/macrofile.h"
#include "core/store/macrohomes.h"
#include "core/store/macroids.h"

CMyList g_MacroList;
CMyList g_BulletList;

namespace {

void TraceRemove(void* element) {
  const auto* m = static_cast<const ST_MACRO*>(element);
  OutputDebugString(StrFormat("Remove macro(0x%08x) from list, ID= 0x%08x",
                              static_cast<unsigned>(reinterpret_cast<uintptr_t>(m)), m->dwId)
                        .c_str());
}

[[maybe_unused]] ST_MACRO* WalkFor(CMyList& list, DWORD id) {
  for (MYLIST_NODE* n = list.GetHead(); n; n = n->pNext) {
    auto* m = static_cast<ST_MACRO*>(n->pData);
    if (m && m->dwId == id) return m;
  }
  return nullptr;
}

// A store's records by identifier, so a lookup among thousands of records does
// not walk them all (a start meets every file with several lookups). It holds
// the first record of each identifier, as a walk of the list finds it, and is
// made again whenever the list changed in a way it did not follow: the list
// counts its own changes. Lookups come from the apply workers too, so it has a
// lock of its own.
struct IdIndex {
  std::mutex lock;
  DWORD changes = 0;
  bool made = false;
  std::unordered_map<DWORD, ST_MACRO*> first;

  bool Current(const CMyList& list) const { return made && changes == list.GetChanges(); }
  // After a change the index followed: current again unless the list holds an
  // identifier twice, which only a walk of the list can order.
  void Followed(const CMyList& list) {
    if (first.size() == list.GetCount()) changes = list.GetChanges();
  }
  void Make(CMyList& list) {
    first.clear();
    first.reserve(list.GetCount());
    ForEachMacro(list, [&](ST_MACRO* m) { first.emplace(m->dwId, m); });
    changes = list.GetChanges();
    made = true;
  }
};
IdIndex g_macroIndex, g_bulletIndex;

IdIndex& IndexOf(const CMyList& list) { return &list == &g_BulletList ? g_bulletIndex : g_macroIndex; }

ST_MACRO* FindIn(CMyList& list, DWORD id) {
  IdIndex& index = IndexOf(list);
  std::lock_guard hold(index.lock);
  if (!index.Current(list)) index.Make(list);
  auto at = index.first.find(id);
  // A record whose identifier was changed in place: the index is made again.
  if (at != index.first.end() && at->second->dwId != id) {
    index.Make(list);
    at = index.first.find(id);
  }
  ST_MACRO* m = at == index.first.end() ? nullptr : at->second;
  // Every store change but an identifier written into a stored record is
  // seen; debug builds check that none is.
  assert(m == WalkFor(list, id));
  return m;
}

ST_MACRO* AddTo(CMyList& list, const ST_MACRO* rec) {
  if (!rec) return nullptr;
  auto* copy = static_cast<ST_MACRO*>(CMyList::AllocElement(sizeof(ST_MACRO)));
  if (!copy) return nullptr;
  std::memcpy(copy, rec, sizeof(ST_MACRO));
  IdIndex& index = IndexOf(list);
  std::lock_guard hold(index.lock);
  const bool current = index.Current(list);
  if (!list.AddTail(copy)) {
    std::free(copy);
    return nullptr;
  }
  if (current) {
    index.first.emplace(copy->dwId, copy);
    index.Followed(list);
  }
  OutputDebugString(StrFormat("Add macro(0x%08x) to list, ID= 0x%08x",
                              static_cast<unsigned>(reinterpret_cast<uintptr_t>(copy)), copy->dwId)
                        .c_str());
  return copy;
}

void RemoveFrom(CMyList& list, DWORD id) {
  IdIndex& index = IndexOf(list);
  std::lock_guard hold(index.lock);
  const bool current = index.Current(list);
  for (MYLIST_NODE* n = list.GetHead(); n; n = n->pNext) {
    auto* m = static_cast<ST_MACRO*>(n->pData);
    if (m && m->dwId == id) {
      list.RemoveNode(n);
      if (current) {
        index.first.erase(id);
        index.Followed(list);
      }
      return;
    }
  }
}

ST_MACRO* FindByBuffer(CMyList& list, int number) {
  for (MYLIST_NODE* n = list.GetHead(); n; n = n->pNext) {
    auto* m = static_cast<ST_MACRO*>(n->pData);
    if (m && m->BufferID == number) return m;
  }
  return nullptr;
}

int FreeBuffer(CMyList& list) {
  for (int b = 1; b <= 10; ++b)
    if (!FindByBuffer(list, b)) return b;
  return -1;
}

void ClearBuffers(CMyList& list) {
  ForEachMacro(list, [](ST_MACRO* m) { m->BufferID = 0; });
}

DWORD TimeId() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  tm lt{};
  time_t secs = tv.tv_sec;
  localtime_r(&secs, &lt);
  const DWORD ms = static_cast<DWORD>(tv.tv_usec / 1000);
  return ((DWORD(lt.tm_hour) << 20) | (DWORD(lt.tm_min) << 14) | (DWORD(lt.tm_sec) << 8) | (ms & 0xFF)) &
         MACRO_ID_MASK;
}

void FillName(ST_MACRO* dest, const char16_t* name) {
  U16Copy(dest->szName, std::u16string_view(name, U16Len(name, MACRO_NAME_CHARS)));
}

}  // namespace

int MacroEventCount(const ST_MACRO* rec) { return EventListLength(rec, MACRO_EVENT_SLOTS); }

bool IsEventListEnd(const MACRO_EVENT& e) { return (e.wCode & 0xFF) == 0 && e.Delay() == 0; }

int EventListLength(const ST_MACRO* rec, int max) {
  if (!rec) return 0;
  max = std::clamp(max, 0, MACRO_EVENT_SLOTS);
  int n = 0;
  while (n < max && !IsEventListEnd(rec->Events[n])) ++n;
  return n;
}

MACRO_CUT CutMacroEvents(const MACRO_EVENT* events, int longest, const MacroKeyOf& keyOf,
                         const MacroCutFits& fits) {
  if (!events || longest <= 0) return {0, {}};
  // held[k]: the keys held after the first k events, in the order pressed.
  std::vector<std::vector<WORD>> held{{}};
  held.reserve(size_t(longest) + 1);
  for (int i = 0; i < longest; ++i) {
    std::vector<WORD> down = held.back();
    if (const WORD key = keyOf(events[i]); key != 0) {
      const auto at = std::find(down.begin(), down.end(), key);
      if (events[i].wState != 0 && at == down.end()) down.push_back(key);
      if (events[i].wState == 0 && at != down.end()) down.erase(at);
    }
    held.push_back(std::move(down));
  }
  for (int k = longest; k > 0; --k) {
    const std::vector<WORD>& down = held[size_t(k)];
    if (fits(k, int(down.size()))) return {k, std::vector<WORD>(down.rbegin(), down.rend())};
  }
  return {0, {}};
}

WORD MacroHeldKey(const MACRO_EVENT& e) {
  const WORD low = e.wCode & 0xFF;
  return low >= 1 && low <= MACRO_CODE_BUTTON_LAST ? low : 0;
}

bool SameMacro(const ST_MACRO& a, const ST_MACRO& b) {
  ST_MACRO x = a, y = b;
  for (ST_MACRO* r : {&x, &y}) {
    r->dwId = 0;
    r->dwFlags &= ~MACRO_FLAGS_CHANGED;
    r->BufferID = 0;
    std::memset(r->szName, 0, sizeof r->szName);
  }
  return std::memcmp(&x, &y, sizeof x) == 0;
}

std::u16string MacroName(const ST_MACRO* rec) {
  return rec ? std::u16string(rec->szName, U16Len(rec->szName, MACRO_NAME_CHARS)) : std::u16string();
}

void NameAfterFile(ST_MACRO* rec, std::u16string_view title) {
  if (!rec || title.empty()) return;
  size_t n = std::min<size_t>(title.size(), MACRO_NAME_CHARS - 1);
  if (n < title.size() && title[n - 1] >= 0xD800 && title[n - 1] <= 0xDBFF) --n;  // never half a pair
  U16Copy(rec->szName, title.substr(0, n));
}

void TerminateMacroRecord(ST_MACRO* rec) {
  if (!rec) return;
  rec->szName[MACRO_NAME_CHARS - 1] = 0;
  rec->Events[MACRO_EVENT_SLOTS - 1] = MakeMacroEvent(0, 0, 0);
}

int FitMacroToRecord(ST_MACRO* rec) {
  if (!rec) return 0;
  const int length = EventListLength(rec, MACRO_EVENT_SLOTS);
  int leftOut = 0;
  if (length > MACRO_MAX_EVENTS) {
    const MACRO_CUT cut = CutMacroEvents(rec->Events, MACRO_MAX_EVENTS, MacroHeldKey, [](int kept, int releases) {
      return kept + releases <= MACRO_MAX_EVENTS;
    });
    MACRO_EVENT events[MACRO_EVENT_SLOTS] = {};
    std::copy(rec->Events, rec->Events + cut.events, events);
    int n = cut.events;
    for (const WORD key : cut.releases) {
      WORD code = key;
      for (int i = cut.events - 1; i >= 0; --i)
        if (rec->Events[i].wState != 0 && MacroHeldKey(rec->Events[i]) == key) {
          code = rec->Events[i].wCode;
          break;
        }
      events[n++] = MakeMacroEvent(code, 0, 0);
    }
    std::memcpy(rec->Events, events, sizeof events);
    leftOut = length - cut.events;
  }
  TerminateMacroRecord(rec);
  return leftOut;
}

bool IsMacroIdInUse(DWORD id) { return FindIn(g_MacroList, id) || FindIn(g_BulletList, id); }

DWORD NewId() {
  // The clock gives the identifier unless it has not passed the last one
  // given (calls close together: a folder import, a start-up renumbering
  // copied files; the millisecond part also wraps every 256 ms): then the
  // next one after it, at once. No wait, and no two calls of a run give the
  // same identifier.
  constexpr DWORD kBehindWindow = DWORD(1) << 14;  // about a minute of the clock's identifiers
  static std::mutex lock;
  static DWORD last = 0;
  std::lock_guard<std::mutex> hold(lock);
  DWORD id = TimeId();
  if (last != 0 && ((last - id) & MACRO_ID_MASK) < kBehindWindow) id = (last + 1) & MACRO_ID_MASK;
  // Zero and taken identifiers are passed over, and those keys name: a key
  // keeps the identifier of a macro whose file did not load. The stores and
  // keys hold far fewer than 24 bits give.
  const KEY_NAMED_IDS named = IdsNamedByKeys();
  while (id == 0 || IsMacroIdInUse(id) || named.Names(id)) id = (id + 1) & MACRO_ID_MASK;
  last = id;
  return id;
}

int NewMacroRecord(const char16_t* name, ST_MACRO* dest) {
  if (!name || !dest) return 0;
  std::memset(dest, 0, sizeof *dest);
  dest->dwMagic = MACRO_MAGIC;
  dest->dwId = NewId();
  dest->dwKey = 1;
  dest->nRepeatMode = 0;
  dest->BufferID = 0;
  dest->LoopCount = 1;
  FillName(dest, name);
  return 1;
}

int NewMacroRecord(std::u16string_view name, ST_MACRO* dest) {
  std::u16string n(name.substr(0, MACRO_NAME_CHARS - 1));
  return NewMacroRecord(n.c_str(), dest);
}

int NewBulletRecord(const char16_t* name, ST_MACRO* dest, int count, WORD keyState, DWORD moveDelay, DWORD key,
                    WORD moveState, int keyOnce) {
  if (!name || !dest) return 0;
  std::memset(dest, 0, sizeof *dest);
  dest->dwMagic = MACRO_MAGIC;
  dest->dwId = NewId();
  dest->dwKey = key;
  dest->nRepeatMode = 0;
  dest->BufferID = 0;
  dest->LoopCount = 1;
  FillName(dest, name);
  int n = 0;
  for (int j = 0; j < count && n < MACRO_MAX_EVENTS; ++j) {
    if (!(keyOnce && j > 0)) {
      dest->Events[n++] = MakeMacroEvent(static_cast<WORD>(key & 0xFF), keyState, 10);
      if (n >= MACRO_MAX_EVENTS) break;
    }
    dest->Events[n++] = MakeMacroEvent(MACRO_CODE_MOVE, moveState, moveDelay);
  }
  return 1;
}

void SetMacroLocked(ST_MACRO* rec) {
  if (rec) rec->byLock = MACRO_LOCK_MARK;
}

int IsMacroLocked(const ST_MACRO* rec) { return rec && rec->byLock == MACRO_LOCK_MARK ? 1 : 0; }

int InitMacroList() {
  g_MacroList.Init(sizeof(ST_MACRO), TraceRemove);
  return 1;
}

int InitBulletList() {
  g_BulletList.Init(sizeof(ST_MACRO), TraceRemove);
  return 1;
}

void FreeMacroList() {
  g_MacroList.RemoveAll();
  ForgetMacroHomes(MACRO_KIND_MACRO);
}
void FreeBulletList() {
  g_BulletList.RemoveAll();
  ForgetMacroHomes(MACRO_KIND_BULLET);
}

ST_MACRO* AddMacro(const ST_MACRO* rec) { return AddTo(g_MacroList, rec); }
void RemoveMacro(DWORD id) {
  RemoveFrom(g_MacroList, id);
  ForgetMacroHome(MACRO_KIND_MACRO, id);
}

ST_MACRO* FindMacro(DWORD id) {
  ST_MACRO* m = FindIn(g_MacroList, id);
  if (!m) OutputDebugString("look for macro error");
  return m;
}

ST_MACRO* FindMacroByBufferId(int number) { return FindByBuffer(g_MacroList, number); }
int FindFreeBufferId() { return FreeBuffer(g_MacroList); }
void ClearMacroBufferIds() { ClearBuffers(g_MacroList); }
int GetMacroCount() { return static_cast<int>(g_MacroList.GetCount()); }

ST_MACRO* AddBullet(const ST_MACRO* rec) { return AddTo(g_BulletList, rec); }
void RemoveBullet(DWORD id) {
  RemoveFrom(g_BulletList, id);
  ForgetMacroHome(MACRO_KIND_BULLET, id);
}

ST_MACRO* LookUpStored(int kind, DWORD id) { return FindIn(kind == 1 ? g_BulletList : g_MacroList, id); }

ST_MACRO* FindBullet(DWORD id) {
  ST_MACRO* m = FindIn(g_BulletList, id);
  if (!m) OutputDebugString("look for macro error");
  return m;
}

ST_MACRO* FindBulletByBufferId(int number) { return FindByBuffer(g_BulletList, number); }
int FindFreeBulletBufferId() { return FreeBuffer(g_BulletList); }
void ClearBulletBufferIds() { ClearBuffers(g_BulletList); }
int GetBulletCount() { return static_cast<int>(g_BulletList.GetCount()); }
