#include "core/store/macro.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <vector>

#include "store_fixture.h"

namespace {

std::u16string Name(const ST_MACRO& m) { return U16Str(m.szName); }

}  // namespace

// The record as it lies in a file: the fields at their offsets, little-endian.
TEST(MacroRecord, BytesOfAFilledRecord) {
  ST_MACRO m = MakeMacro(u"Ab", 0x123456, {MakeMacroEvent(0x41, 1, 0x01020304), MakeMacroEvent(240, 0, 5)});
  m.dwFlags = MACRO_FLAG_EVENTS_CHANGED;
  m.nRepeatMode = 2;
  m.BufferID = 7;
  m.byLock = MACRO_LOCK_MARK;
  m.LoopCount = 0x0102;
  unsigned char b[MACRO_RECORD_SIZE];
  std::memcpy(b, &m, sizeof b);
  const unsigned char head[] = {0xA0, 0x88, 0xFB, 0xFA, 0x56, 0x34, 0x12, 0x00, 0, 0, 0, 0x80,
                                1,    0,    0,    0,    2,    0,    0,    0,    'A', 0, 'b', 0};
  EXPECT_EQ(0, std::memcmp(b, head, sizeof head));
  const unsigned char mid[] = {7, 0, 199, 0, 0x02, 0x01,                    // BufferID .. LoopCount
                               0x41, 0, 1, 0, 0x04, 0x03, 0x02, 0x01,      // event 0 at 106
                               240, 0, 0, 0, 5, 0, 0, 0};                  // event 1
  EXPECT_EQ(0, std::memcmp(b + 100, mid, sizeof mid));
}

TEST_F(StoreTest, NewMacroRecordDefaultsAndName) {
  ST_MACRO m;
  std::memset(&m, 0xCC, sizeof m);
  ASSERT_EQ(NewMacroRecord(u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRS", &m), 1);  // 45 characters
  EXPECT_EQ(m.dwMagic, MACRO_MAGIC);
  EXPECT_NE(m.dwId, 0u);
  EXPECT_EQ(m.dwId & ~MACRO_ID_MASK, 0u);
  EXPECT_EQ(m.dwKey, 1u);
  EXPECT_EQ(m.nRepeatMode, 0);
  EXPECT_EQ(m.BufferID, 0);
  EXPECT_EQ(m.LoopCount, 1);
  EXPECT_EQ(MacroEventCount(&m), 0);
  EXPECT_EQ(Name(m), u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLM");  // first 39
  EXPECT_EQ(m.abyTail[5], 0);
  EXPECT_EQ(NewMacroRecord(static_cast<const char16_t*>(nullptr), &m), 0);
  EXPECT_EQ(NewMacroRecord(u"x", nullptr), 0);
}

TEST_F(StoreTest, NewBulletRecordEventPatterns) {
  const struct {
    int count, keyOnce, events;
    const char* pattern;  // k = key event, m = movement; first events only
  } cases[] = {
      {3, 0, 6, "kmkmkm"},
      {3, 1, 4, "kmmm"},
      {100, 0, 170, "kmkmkmkm"},
      {0, 0, 0, ""},
  };
  for (const auto& c : cases) {
    ST_MACRO m;
    ASSERT_EQ(NewBulletRecord(u"gun", &m, c.count, 1, 33, 240, 0x0102, c.keyOnce), 1);
    EXPECT_EQ(MacroEventCount(&m), c.events) << c.count << "/" << c.keyOnce;
    for (size_t i = 0; c.pattern[i]; ++i) {
      const MACRO_EVENT& e = m.Events[i];
      if (c.pattern[i] == 'k') {
        EXPECT_EQ(e.wCode, 240);
        EXPECT_EQ(e.wState, 1);
        EXPECT_EQ(e.Delay(), 10u);
      } else {
        EXPECT_EQ(e.wCode, MACRO_CODE_MOVE);
        EXPECT_EQ(e.wState, 0x0102);
        EXPECT_EQ(e.Delay(), 33u);
      }
    }
    EXPECT_EQ(m.Events[MACRO_EVENT_SLOTS - 1].wCode, 0);  // the last slot stays free
    EXPECT_EQ(m.dwKey, 240u);
  }
  ST_MACRO m;
  EXPECT_EQ(NewBulletRecord(nullptr, &m, 1, 1, 1, 240, 0, 0), 0);
}

TEST(MacroRecord, LockAndEventCount) {
  ST_MACRO m = MakeMacro(u"x", 5);
  EXPECT_EQ(IsMacroLocked(&m), 0);
  SetMacroLocked(&m);
  EXPECT_EQ(IsMacroLocked(&m), 1);
  EXPECT_EQ(IsMacroLocked(nullptr), 0);
  SetMacroLocked(nullptr);

  // A full list without an end stops at the record's room; a repaired record
  // ends one earlier and has a terminated name.
  for (auto& e : m.Events) e = MakeMacroEvent(0x41, 1, 1);
  for (auto& c : m.szName) c = u'x';
  EXPECT_EQ(MacroEventCount(&m), MACRO_EVENT_SLOTS);
  TerminateMacroRecord(&m);
  EXPECT_EQ(MacroEventCount(&m), MACRO_MAX_EVENTS);
  EXPECT_EQ(Name(m).size(), 39u);
  EXPECT_EQ(MacroEventCount(nullptr), 0);
}

TEST_F(StoreTest, StoresAddFindRemove) {
  ST_MACRO a = MakeMacro(u"a", 0x10), b = MakeMacro(u"b", 0x20), c = MakeMacro(u"c", 0x30);
  ST_MACRO* pa = AddMacro(&a);
  ASSERT_NE(pa, nullptr);
  EXPECT_NE(pa, &a);  // a copy
  ASSERT_NE(AddMacro(&b), nullptr);
  ASSERT_NE(AddBullet(&c), nullptr);
  EXPECT_EQ(AddMacro(nullptr), nullptr);
  EXPECT_TRUE(Logged("Add macro("));

  EXPECT_EQ(GetMacroCount(), 2);
  EXPECT_EQ(GetBulletCount(), 1);
  EXPECT_EQ(FindMacro(0x20)->dwId, 0x20u);
  EXPECT_EQ(FindMacro(0x30), nullptr);  // a recoil macro is not a macro
  EXPECT_EQ(FindBullet(0x30)->dwId, 0x30u);
  EXPECT_EQ(FindMacro(0), nullptr);
  EXPECT_TRUE(Logged("look for macro error"));
  EXPECT_TRUE(IsMacroIdInUse(0x30));
  EXPECT_FALSE(IsMacroIdInUse(0x40));

  g_captured.clear();
  RemoveMacro(0x10);
  RemoveMacro(0x99);  // nothing
  EXPECT_EQ(GetMacroCount(), 1);
  EXPECT_TRUE(Logged("Remove macro("));
  EXPECT_TRUE(Logged("ID= 0x00000010"));
  RemoveBullet(0x30);
  EXPECT_EQ(GetBulletCount(), 0);
}

// Lookups stay right through every change of a store: records added and
// removed one by one, the whole store emptied, and an identifier held twice
// (the first record is found, then the second once the first goes).
TEST_F(StoreTest, LookupsFollowEveryChangeOfAStore) {
  std::vector<DWORD> ids;
  for (DWORD i = 1; i <= 300; ++i) {
    const ST_MACRO m = MakeMacro(u"m", 0x100 + i);
    ASSERT_NE(AddMacro(&m), nullptr);
    ids.push_back(0x100 + i);
    ASSERT_NE(FindMacro(0x100 + i), nullptr) << "found as soon as added";
  }
  for (DWORD id : ids)
    if (id % 3 == 0) RemoveMacro(id);
  for (DWORD id : ids) EXPECT_EQ(FindMacro(id) != nullptr, id % 3 != 0) << std::hex << id;

  ST_MACRO first = MakeMacro(u"first", 0x5000), second = MakeMacro(u"second", 0x5000);
  ASSERT_NE(AddBullet(&first), nullptr);
  ASSERT_NE(AddBullet(&second), nullptr);
  EXPECT_EQ(Name(*FindBullet(0x5000)), u"first");
  RemoveBullet(0x5000);
  ASSERT_NE(FindBullet(0x5000), nullptr);
  EXPECT_EQ(Name(*FindBullet(0x5000)), u"second");
  EXPECT_FALSE(IsMacroIdInUse(0x5000 + 1));

  FreeMacroList();
  for (DWORD id : ids) EXPECT_EQ(FindMacro(id), nullptr);
  const ST_MACRO again = MakeMacro(u"again", ids[0]);
  ASSERT_NE(AddMacro(&again), nullptr);
  EXPECT_EQ(Name(*FindMacro(ids[0])), u"again");
}

TEST_F(StoreTest, BufferNumbers) {
  EXPECT_EQ(FindFreeBufferId(), 1);
  for (int i = 0; i < 10; ++i) {
    ST_MACRO m = MakeMacro(u"m", 0x100 + i);
    m.BufferID = BYTE(i + 1);
    AddMacro(&m);
  }
  EXPECT_EQ(FindFreeBufferId(), -1);
  EXPECT_EQ(FindMacroByBufferId(4)->dwId, 0x103u);
  FindMacro(0x105)->BufferID = 0;
  FindMacro(0x102)->BufferID = 0;
  EXPECT_EQ(FindFreeBufferId(), 3);  // the smallest free number
  EXPECT_EQ(FindFreeBulletBufferId(), 1);  // the stores number apart
  ClearMacroBufferIds();
  EXPECT_EQ(FindMacroByBufferId(4), nullptr);
  EXPECT_EQ(FindFreeBufferId(), 1);

  ST_MACRO b = MakeMacro(u"b", 0x200);
  b.BufferID = 1;
  AddBullet(&b);
  EXPECT_EQ(FindBulletByBufferId(1)->dwId, 0x200u);
  EXPECT_EQ(FindFreeBulletBufferId(), 2);
  ClearBulletBufferIds();
  EXPECT_EQ(FindBulletByBufferId(1), nullptr);
}

// Every identifier the clock gives during the next two seconds is taken, half
// in each store: NewId passes over them to one that is free.
TEST_F(StoreTest, NewIdIsNeverZeroNorInUse) {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  for (int s = 0; s < 2; ++s) {
    time_t secs = tv.tv_sec + s;
    tm lt{};
    localtime_r(&secs, &lt);
    for (DWORD ms = 0; ms < 256; ++ms) {
      DWORD id = ((DWORD(lt.tm_hour) << 20) | (DWORD(lt.tm_min) << 14) | (DWORD(lt.tm_sec) << 8) | ms) &
                 MACRO_ID_MASK;
      ST_MACRO m = MakeMacro(u"t", id);
      ASSERT_NE(ms % 2 ? AddMacro(&m) : AddBullet(&m), nullptr);
    }
  }
  const DWORD id = NewId();
  EXPECT_NE(id, 0u);
  EXPECT_FALSE(IsMacroIdInUse(id)) << std::hex << id;
  EXPECT_EQ(id & ~MACRO_ID_MASK, 0u);
}

// Identifiers come at once: a start-up that renumbers 2,000 copied files, or
// a folder import, asks for one per file. Calls close together never give the
// same one, also when nothing joins a store in between.
TEST_F(StoreTest, NewIdGivesDistinctIdentifiersWithoutWaiting) {
  constexpr int kCalls = 500;  // 10 s at the 20 ms a call once waited
  std::vector<DWORD> ids;
  const auto begun = std::chrono::steady_clock::now();
  for (int i = 0; i < kCalls; ++i) ids.push_back(NewId());
  EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(5));
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
  EXPECT_NE(ids.front(), 0u);
  EXPECT_EQ(ids.back() & ~MACRO_ID_MASK, 0u);
}

// A key keeps the identifier of a macro whose file did not load, so no new
// record is given one a key names: keys of the profiles in the list (mouse
// macro and recoil-macro keys, keyboard and gesture keys), of the profiles in
// pro.dct before the list is loaded (the start-up load of the macro files,
// which renumbers copied files, comes first), and the default keys. The keys
// name the identifiers the next calls would give: the one after the last
// given, and those the clock makes in the next seconds.
TEST_F(StoreTest, NewIdGivesNoIdentifierAKeyOfAnyProfileNames) {
  enum Where { MouseMacroKeys, MouseBulletKeys, KeyboardKeys, ProDctOnly, DefaultKeys };
  struct Case {
    const char* what;
    Where where;
  } cases[] = {
      {"mouse macro keys of the profiles in the list", MouseMacroKeys},
      {"mouse recoil-macro keys of the profiles in the list", MouseBulletKeys},
      {"keyboard and gesture keys of the profiles in the list", KeyboardKeys},
      {"keys of the profiles in pro.dct, the list not loaded yet", ProDctOnly},
      {"the default keys", DefaultKeys},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::ResetGlobalState();
    g_szAppDataDir = m_dir.dir();
    std::remove((m_dir.dir() + "pro.dct").c_str());
    const DWORD last = NewId();
    std::vector<DWORD> named;
    auto name = [&](KeyInfo& key, DWORD type) {
      key.dwFuncCode = MakeFuncCode(type, 0);
      key.dwMacroId = (last + 1 + DWORD(named.size())) & MACRO_ID_MASK;
      named.push_back(key.dwMacroId);
    };
    if (c.where == DefaultKeys) {
      for (auto& mode : g_defMsKEY)
        for (KeyInfo& k : mode) name(k, named.size() % 2 ? FUN_TYPE_BULLET : FUN_TYPE_MACRO);
      for (KeyInfo& k : g_defKEY) name(k, FUN_TYPE_MACRO);
    } else {
      std::string proDct(PRO_DCT_SIZE, '\0');
      for (unsigned i = 0; i < MAX_PROFILES; ++i) {
        PROFILE p{};
        p.dwMagic = PROFILE_MAGIC;
        p.dwId = 0x7F0000 + i;  // minute 63: never the clock's
        for (auto& mode : p.Ms.Mode)
          for (auto& set : mode.Keys)
            for (KeyInfo& k : set)
              if (c.where != KeyboardKeys) name(k, c.where == MouseBulletKeys ? FUN_TYPE_BULLET : FUN_TYPE_MACRO);
        for (KeyInfo& k : p.Kb.Keys)
          if (c.where == KeyboardKeys || c.where == ProDctOnly) name(k, FUN_TYPE_MACRO);
        for (KeyInfo& k : p.Kb.GestKeys)
          if (c.where == KeyboardKeys) name(k, FUN_TYPE_MACRO);
        if (c.where == ProDctOnly)
          std::memcpy(proDct.data() + i * PROFILE_SIZE, &p, PROFILE_SIZE);
        else
          ASSERT_NE(g_ProList.AddProfile(&p), nullptr);
      }
      if (c.where == ProDctOnly) m_dir.write("pro.dct", proDct);
    }
    ASSERT_GE(named.size(), c.where == DefaultKeys ? 200u : 1800u);
    std::sort(named.begin(), named.end());
    for (int i = 0; i < 300; ++i) {
      const DWORD id = NewId();
      const bool given = std::binary_search(named.begin(), named.end(), id);
      EXPECT_FALSE(given) << std::hex << id << " call " << i;
      if (given) break;
    }
  }
}

TEST_F(StoreTest, FreeEmptiesBothStores) {
  ST_MACRO m = MakeMacro(u"m", 1);
  AddMacro(&m);
  AddBullet(&m);
  FreeMacroList();
  FreeBulletList();
  EXPECT_EQ(GetMacroCount(), 0);
  EXPECT_EQ(GetBulletCount(), 0);
}

// One end of a list for every reader: low code byte and delay both 0. The
// record's whole length (MacroEventCount) ends there too.
TEST(MacroRecord, EveryReaderEndsTheListAtTheFirstEventWithLowCodeByteAndDelayZero) {
  const struct {
    const char* what;
    MACRO_EVENT third;
    int events;
  } cases[] = {
      {"code 0, no delay", MakeMacroEvent(0, 0, 0), 2},
      {"a click of key 0 with a hold and a delay", MakeMacroEvent(0, 20, 10), 4},
      {"a key event of key 0 without a delay", MakeMacroEvent(0x100, 1, 0), 2},
      {"a key event of key 0 with a delay", MakeMacroEvent(0x100, 1, 5), 4},
      {"a key with no delay", MakeMacroEvent(0x41, 0, 0), 4},
  };
  for (const auto& c : cases) {
    ST_MACRO m = MakeMacro(u"x", 5, {MakeMacroEvent(240, 20, 10), MakeMacroEvent(252, 0x0A00, 20), c.third,
                                     MakeMacroEvent(252, 0x0A00, 20)});
    EXPECT_EQ(IsEventListEnd(c.third), c.events == 2) << c.what;
    EXPECT_EQ(EventListLength(&m, MACRO_MAX_EVENTS), c.events) << c.what;
    EXPECT_EQ(MacroEventCount(&m), c.events) << c.what;
    EXPECT_EQ(EventListLength(&m, 1), 1) << c.what;
  }
  ST_MACRO full = MakeMacro(u"x", 5);
  for (auto& e : full.Events) e = MakeMacroEvent(0x41, 1, 0);
  EXPECT_EQ(EventListLength(&full, 500), MACRO_EVENT_SLOTS) << "never past the record";
  EXPECT_EQ(EventListLength(&full, -1), 0);
  EXPECT_EQ(EventListLength(nullptr, MACRO_MAX_EVENTS), 0);
}
