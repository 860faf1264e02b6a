// Every key an import leaves without the macro it named, whatever the
// branch that takes it (the user keeps the file already at the macro's
// place, the file's slot does not decode or carries another kind, the
// exporter left the macro out, the macro cannot be written), gets its
// default function and is named with it in the one message of the import;
// after a restart it still holds that default and no key names a missing
// macro.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/exchange/bkm.h"
#include "core/exchange/kyg.h"
#include "core/keys/keynames.h"
#include "exchange_fixture.h"

namespace {

enum class Door { Profile, KeySettings };

// A key of the exported profile: a mouse key (mode, key set, key), a
// keyboard key slot (mode -1) or a gesture (mode LEFT_OUT_KB_GESTURE).
struct KeyAt {
  int mode, set, key;
  bool operator==(const KeyAt&) const = default;
};

class LostKeysTest : public ExchangeTest {
 public:
  // "Game": Alpha on mouse key 3 of mode 1 and on keyboard key H (slot 7),
  // the recoil macro Bravo on key 5 of mode 2, Charlie on key 21 of mode 3
  // and on gesture 2; all in key set 1, which the key settings export reads.
  void MakeGame() {
    m_game = NewCurrent(u"Game");
    m_alpha = Stored(u"Alpha")->dwId;
    m_bravo = Stored(u"Bravo", true)->dwId;
    m_charlie = Stored(u"Charlie")->dwId;
    SetMsKey(m_game, 0, 0, 2, FUN_TYPE_MACRO, m_alpha);
    SetMsKey(m_game, 1, 0, 4, FUN_TYPE_BULLET, m_bravo);
    SetMsKey(m_game, 2, 0, 20, FUN_TYPE_MACRO, m_charlie);
    SetKbMacro(m_game, 7, m_alpha);
    KeyInfo& g = m_game->Kb.GestKeys[1];
    g.dwFuncCode = MakeFuncCode(FUN_TYPE_MACRO, 0);
    g.dwMacroId = m_charlie;
  }
  // The user's earlier import of the same file: "Game" imported, then, when
  // `keySettings`, its mouse keys imported as the key settings (the
  // installation's default mouse keys name its macros from then on), and
  // the profile deleted; its macro folders stay.
  void ImportedThenDeleted(const std::string& bkm, bool keySettings) {
    m_ui = ScriptedUi{};
    m_ui.openPath = bkm;
    const DWORD first = ImportProfileBkm(m_ui);
    ASSERT_NE(first, 0u);
    if (keySettings) {
      const std::string kyg = m_dir.file("Earlier.kyg");
      ASSERT_EQ(ExportKeyCfgTo(*g_ProList.FindById(first), kyg, m_ui), 1);
      m_ui.openPath = kyg;
      ASSERT_EQ(ImportKeyCfg(m_ui, &m_mouse), 1);
    }
    ASSERT_EQ(m_ui.errors, std::vector<std::u16string>{});
    g_ProList.RemoveById(first);
    ASSERT_EQ(g_ProList.SaveProfiles(), 1);
  }
  static const KeyInfo& KeyOf(const PROFILE& p, const KeyAt& at) {
    if (at.mode == LEFT_OUT_KB_GESTURE) return p.Kb.GestKeys[at.key];
    return at.mode < 0 ? p.Kb.Keys[at.key] : p.Ms.Mode[at.mode].Keys[at.set][at.key];
  }

  using ExchangeTest::m_dir;
  PROFILE* m_game = nullptr;
  DWORD m_alpha = 0, m_bravo = 0, m_charlie = 0;
};

// Offsets of an exported file's macro slots.
size_t SlotAt(Door door, int slot) {
  return (door == Door::Profile ? 56256 : 4) + 1480 * size_t(slot);
}

void DamageSlot(std::string& file, Door door, int slot) {
  for (size_t i = 0; i < 1480; ++i) file[SlotAt(door, slot) + i] = char(i * 7 + 1);
}

void GiveSlotKind(std::string& file, Door door, int slot, BYTE kind) {
  ST_MACRO r;
  DecodeMacroFile(file.data() + SlotAt(door, slot), &r);
  r.BufferID = kind;
  EncodeMacroFile(&r, file.data() + SlotAt(door, slot));
}

struct LostCase {
  const char* what;
  Door door;
  // Changes the source installation before the export.
  std::function<void(LostKeysTest&)> beforeExport;
  // Changes the exported file.
  std::function<void(std::string&)> damage;
  // Changes the importing installation before the import.
  std::function<void(LostKeysTest&)> beforeImport;
  bool answer;  // to "Replace?"
  std::u16string told;
  std::vector<KeyAt> lost;
};

}  // namespace

TEST_F(LostKeysTest, EveryKeyLeftWithoutItsMacroIsNamedWithItsDefaultAndKeepsItAfterARestart) {
  const KeyInfo gestureBefore = g_defGestKEY[1];
  struct Restore {
    KeyInfo k;
    ~Restore() { g_defGestKEY[1] = k; }
  } restore{gestureBefore};

  const KeyAt alphaKey{0, 0, 2}, bravoKey{1, 0, 4}, charlieKey{2, 0, 20}, kbAlpha{-1, 0, 7},
      gestCharlie{LEFT_OUT_KB_GESTURE, 0, 1};
  const std::u16string head = u"These keys lost their macros and now have their default functions: ";
  // The defaults (ExchangeTest): mouse keys 3 and 21 the menu button, key 5
  // the back button, keyboard slot 7 the key H; gesture 2's is set below.
  const std::u16string alphaNamed = u"Mode 1, key set 1, key 3: Menu", kbNamed = u"keyboard key H",
                       bravoNamed = u"Mode 2, key set 1, key 5: Back",
                       charlieNamed = u"Mode 3, key set 1, key 21: Menu", gestNamed = u"gesture 2: Mute";
  const LostCase cases[] = {
      {"profile: the user keeps the file already at Alpha's place", Door::Profile, {}, {},
       [](LostKeysTest& t) { t.m_dir.write("Mac/Game/Alpha.mcf", "the user's own"); }, false,
       head + alphaNamed + u"; " + kbNamed, {alphaKey, kbAlpha}},
      {"profile: Alpha's slot does not decode", Door::Profile, {},
       [](std::string& f) { DamageSlot(f, Door::Profile, 0); }, {}, true, head + alphaNamed + u"; " + kbNamed,
       {alphaKey, kbAlpha}},
      {"profile: Bravo's slot carries a macro, its key a recoil macro", Door::Profile, {},
       [](std::string& f) { GiveSlotKind(f, Door::Profile, 1, EXPORT_KIND_MACRO); }, {}, true, head + bravoNamed,
       {bravoKey}},
      {"profile: Charlie did not load where it was exported", Door::Profile,
       [](LostKeysTest& t) { RemoveMacro(t.m_charlie); }, {}, {}, true,
       head + charlieNamed + u"; " + gestNamed, {charlieKey, gestCharlie}},
      {"profile: the user keeps Alpha's file and Bravo cannot be written", Door::Profile, {}, {},
       [](LostKeysTest& t) {
         t.m_dir.write("Mac/Game/Alpha.mcf", "the user's own");
         t.m_dir.write("BMac/Game", "a file where the folder would be");
       },
       false,
       u"These macros could not be saved and were not imported: Bravo\n\n" + head + alphaNamed + u"; " + bravoNamed +
           u"; " + kbNamed,
       {alphaKey, bravoKey, kbAlpha}},
      // A profile of the same name imported before and deleted leaves its
      // macro files; the user keeps them. The keys get what a Reset gives
      // them: the mouse's defaults, or, once the earlier profile's keys
      // became the key settings, the macros those name.
      {"profile: imported before, deleted, its files kept", Door::Profile, {}, {},
       [](LostKeysTest& t) { t.ImportedThenDeleted(t.m_dir.file("Game.bkm"), false); }, false,
       head + alphaNamed + u"; " + bravoNamed + u"; " + charlieNamed + u"; " + kbNamed + u"; " + gestNamed,
       {alphaKey, bravoKey, charlieKey, kbAlpha, gestCharlie}},
      {"profile: imported before, its keys made the key settings, deleted, its files kept", Door::Profile, {}, {},
       [](LostKeysTest& t) { t.ImportedThenDeleted(t.m_dir.file("Game.bkm"), true); }, false,
       head + u"Mode 1, key set 1, key 3: Macro - Alpha; Mode 2, key set 1, key 5: Recoil - Bravo; Mode 3, key set 1, "
              u"key 21: Macro - Charlie; " + kbNamed + u"; " + gestNamed,
       {alphaKey, bravoKey, charlieKey, kbAlpha, gestCharlie}},
      {"key settings: Alpha's slot does not decode", Door::KeySettings, {},
       [](std::string& f) { DamageSlot(f, Door::KeySettings, 0); }, {}, true, head + alphaNamed, {alphaKey}},
      {"key settings: Bravo's slot is of a kind no store takes", Door::KeySettings, {},
       [](std::string& f) { GiveSlotKind(f, Door::KeySettings, 1, 7); }, {}, true, head + bravoNamed, {bravoKey}},
      {"key settings: Charlie did not load where it was exported", Door::KeySettings,
       [](LostKeysTest& t) { RemoveMacro(t.m_charlie); }, {}, {}, true, head + charlieNamed, {charlieKey}},
  };
  for (const LostCase& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    UseTexts("English");
    SetText("tc_ms7", u"Mode ");
    SetText("tc_menu", u"Menu");
    SetText("tc_back", u"Back");
    SetText("tc_mute", u"Mute");
    SetText("tc_mac_def", u"Macro");
    SetText("tc_bullet14", u"Recoil");
    g_defGestKEY[1] = KeyInfo{};
    g_defGestKEY[1].dwFuncCode = 0x04000028;  // mute
    MakeGame();
    if (c.beforeExport) c.beforeExport(*this);
    const bool profile = c.door == Door::Profile;
    const std::string name = profile ? "Game.bkm" : "Game.kyg";
    ASSERT_EQ(profile ? ExportProfileBkmTo(*m_game, m_dir.file(name), m_ui)
                      : ExportKeyCfgTo(*m_game, m_dir.file(name), m_ui),
              1);
    std::string file = m_dir.read(name);
    if (c.damage) c.damage(file);
    m_dir.write(name, file);
    const KeyAt named[] = {alphaKey, bravoKey, charlieKey, kbAlpha, gestCharlie};

    FreshInstallation();
    const DWORD otherId = NewCurrent(u"Other")->dwId;
    if (c.beforeImport) c.beforeImport(*this);
    KeyInfo defaults[MS_MODE_COUNT][MS_KEY_COUNT];
    std::memcpy(defaults, g_defMsKEY, sizeof defaults);
    m_ui = ScriptedUi{};
    m_ui.answer = c.answer;
    m_ui.openPath = m_dir.file(name);
    DWORD id = 0;
    if (profile)
      id = ImportProfileBkm(m_ui);
    else
      ASSERT_EQ(ImportKeyCfg(m_ui, &m_mouse), 1);
    if (profile) ASSERT_NE(id, 0u);
    EXPECT_EQ(m_ui.messages, std::vector<std::u16string>{c.told}) << "in one message";
    EXPECT_EQ(m_ui.errors, std::vector<std::u16string>{});

    for (const bool restarted : {false, true}) {
      SCOPED_TRACE(restarted ? "after a restart" : "imported");
      if (restarted) {
        Restart();
        ReadKeyCfgFile();
      }
      const PROFILE* p = profile ? g_ProList.FindById(id) : g_ProList.FindById(otherId);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(KeysNamingMissingRecords(*p), std::vector<std::string>{});
      for (const KeyAt& at : named) {
        // The key settings carry mouse keys only, into the defaults.
        if (!profile && at.mode < 0) continue;
        SCOPED_TRACE(testing::Message() << "key " << at.mode << "/" << at.set << "/" << at.key);
        const KeyInfo& k = profile ? KeyOf(*p, at) : (restarted ? g_KeyCfg.Keys : g_defMsKEY)[at.mode][at.key];
        const bool lost = std::find(c.lost.begin(), c.lost.end(), at) != c.lost.end();
        if (!lost) {
          const DWORD type = FuncType(k);
          EXPECT_TRUE(type == FUN_TYPE_MACRO || type == FUN_TYPE_BULLET) << "keeps its macro";
          EXPECT_TRUE(StoreHasRecord(type, k.dwMacroId));
          continue;
        }
        KeyInfo want;
        if (at.mode == LEFT_OUT_KB_GESTURE) {
          want = g_defGestKEY[at.key];
          want.dwMatrixInx = k.dwMatrixInx;
        } else {
          want = at.mode < 0 ? g_defKEY[at.key] : defaults[at.mode][at.key];
        }
        EXPECT_EQ(std::memcmp(&k, &want, sizeof k), 0) << "its default";
        if (profile && at.mode >= 0) {
          auto reset = std::make_unique<PROFILE>();
          m_mouse.InitProfile(reset.get());
          EXPECT_EQ(std::memcmp(&k, &KeyOf(*reset, at), sizeof k), 0) << "what a Reset gives it";
        }
      }
    }
  }
}
