// The rules of keyboard key assignment: the stored record, the unchanged
// combination, the default mark and the keyboard's macro limit; and the
// key-function picker's records and capture of two keys.
#include "core/keys/kbkeyfun.h"

#include "core/keys/kbgest.h"
#include "core/keys/keyfunpick.h"
#include "core/store/profile.h"
#include "core/store/store_fixture.h"
#include "support/globals.h"

namespace {

class KbKeyFunTest : public StoreTest {
 protected:
  // Each default slot is a plain key with its own letter, its matrix and LED index equal to the
  // slot, and its own rectangle. That way each test can tell which fields of a stored record came
  // from the default and which came from the pick.
  void SetUp() override {
    StoreTest::SetUp();
    for (int i = 0; i < KB_KEY_SLOTS; ++i) {
      KeyInfo& d = g_defKEY[i];
      d = KeyInfo{};
      d.dwFuncCode = MakeFuncCode(FUN_TYPE_KEY, FUN_KEY_VALUE);
      d.byVk = static_cast<BYTE>(0x41 + i % 26);
      d.dwMatrixInx = i;
      d.dwLedInx = i;
      d.nFnInx = -1;
      d.rcRow = RECT{i, 0, i + 10, 10};
    }
    m_profile = std::make_unique<PROFILE>();
    std::memset(m_profile.get(), 0, sizeof(PROFILE));
    // A non-zero id, since a profile with id 0 is refused.
    m_profile->dwId = 7;
    for (int i = 0; i < KB_KEY_SLOTS; ++i) m_profile->Kb.Keys[i] = g_defKEY[i];
    // KbFw 20 caps the keyboard at ten macros whatever g_nMaxKbMacros says. The value 64 only
    // matters once KbFw is 0.
    gVar.Opt.KbFw = 20;
    g_nMaxKbMacros = 64;
  }
  KeyInfo Macro(DWORD id) {
    KeyInfo k{};
    k.dwFuncCode = MakeFuncCode(FUN_TYPE_MACRO, 0);
    k.dwMacroId = id;
    return k;
  }
  // Puts macros 0x100 onward into the store, because only macros found there count toward the
  // limit.
  void AddMacros(int n) {
    for (int i = 0; i < n; ++i) {
      const ST_MACRO m = MakeMacro(u"m", 0x100 + i);
      ASSERT_NE(nullptr, AddMacro(&m));
    }
  }

  std::unique_ptr<PROFILE> m_profile;
};

TEST_F(KbKeyFunTest, APickedRecordIsTheDefaultWithTheFunctionFieldsOfThePick) {
  KeyInfo pick{};
  pick.dwFuncCode = MakeFuncCode(FUN_TYPE_KEY, 0);
  pick.byModifiers = KEYMOD_LCTRL;
  pick.byVk = 'C';
  pick.byVk2 = 'V';
  // Matrix index, LED index and rectangle always come from the slot's default.
  pick.dwMatrixInx = 99;  // never taken from the pick
  bool isDefault = true;
  ASSERT_EQ(KbKeyStore::Stored, StoreKbKeyFunction(m_profile.get(), 5, pick, &isDefault));
  EXPECT_FALSE(isDefault);
  const KeyInfo& k = m_profile->Kb.Keys[5];
  EXPECT_EQ(0x02000000u, k.dwFuncCode);
  EXPECT_EQ(KEYMOD_LCTRL, k.byModifiers);
  EXPECT_EQ('C', k.byVk);
  EXPECT_EQ('V', k.byVk2);
  EXPECT_EQ(5, k.dwMatrixInx);
  EXPECT_EQ(5, k.dwLedInx);
  EXPECT_EQ(g_defKEY[5].rcRow, k.rcRow);
  // The same combination again changes nothing.
  EXPECT_EQ(KbKeyStore::Unchanged, StoreKbKeyFunction(m_profile.get(), 5, pick));
  // The default record clears the mark.
  ASSERT_EQ(KbKeyStore::Stored, StoreKbKeyFunction(m_profile.get(), 5, g_defKEY[5], &isDefault));
  // Storing the default record sets the mark again and restores the slot byte for byte.
  EXPECT_TRUE(isDefault);
  EXPECT_EQ(0, std::memcmp(&g_defKEY[5], &m_profile->Kb.Keys[5], sizeof(KeyInfo)));
}

TEST_F(KbKeyFunTest, NothingIsStoredWithoutAProfileOrAKey) {
  KeyInfo pick{};
  pick.dwFuncCode = 0x04000026;
  EXPECT_EQ(KbKeyStore::Ignored, StoreKbKeyFunction(nullptr, 5, pick));
  EXPECT_EQ(KbKeyStore::Ignored, StoreKbKeyFunction(m_profile.get(), -1, pick));
  // Slot 150 is one past the last slot.
  EXPECT_EQ(KbKeyStore::Ignored, StoreKbKeyFunction(m_profile.get(), 150, pick));
  m_profile->dwId = 0;
  // Each refused call leaves the slot's default record in place.
  EXPECT_EQ(KbKeyStore::Ignored, StoreKbKeyFunction(m_profile.get(), 5, pick));
  EXPECT_EQ(g_defKEY[5].dwFuncCode, m_profile->Kb.Keys[5].dwFuncCode);
}

TEST_F(KbKeyFunTest, TheKeyboardHoldsTenMacrosAndAMacroAlreadyOnItMayBeGivenAgain) {
  // Twelve macros exist but only ten fit on the keyboard, so keys 0 to 9 fill every buffer.
  AddMacros(12);
  EXPECT_EQ(10, KbMacroLimit());
  for (int i = 0; i < 10; ++i)
    ASSERT_EQ(KbKeyStore::Stored, StoreKbKeyFunction(m_profile.get(), i, Macro(0x100 + i))) << i;
  EXPECT_EQ(1, IsKbMacroLimitReached(m_profile.get(), 20, Macro(0x10A)));
  EXPECT_EQ(KbKeyStore::MacroLimit, StoreKbKeyFunction(m_profile.get(), 20, Macro(0x10A)));
  EXPECT_EQ(g_defKEY[20].dwFuncCode, m_profile->Kb.Keys[20].dwFuncCode);
  // A macro the keyboard holds already goes on another key.
  EXPECT_EQ(0, IsKbMacroLimitReached(m_profile.get(), 20, Macro(0x103)));
  EXPECT_EQ(KbKeyStore::Stored, StoreKbKeyFunction(m_profile.get(), 20, Macro(0x103)));
  // Keys past 131 and macros missing from the store do not count.
  m_profile->Kb.Keys[9] = g_defKEY[9];
  m_profile->Kb.Keys[140] = Macro(0x10B);
  m_profile->Kb.Keys[30] = Macro(0x999);
  EXPECT_EQ(0, IsKbMacroLimitReached(m_profile.get(), 20, Macro(0x10A)));
  // Without a device limit, the configured one holds.
  gVar.Opt.KbFw = 0;
  // The same nine distinct macros plus 0x10A make ten, one over the configured nine.
  g_nMaxKbMacros = 9;
  EXPECT_EQ(1, IsKbMacroLimitReached(m_profile.get(), 20, Macro(0x10A)));
}

// The limit counts what the keyboard would give buffers to: the keys and the
// gestures that have a place of their own, with the record being given its
// new macro instead of its old one.
TEST_F(KbKeyFunTest, TheLimitCountsTheMacrosTheKeyboardWouldGiveBuffersTo) {
  AddMacros(12);
  g_defKEY[131].dwFuncCode = 0;  // word 131 plays no key: a gesture may sit there
  const struct {
    const char* what;
    int keys;          // keys 0 .. keys - 1 play macros 0x100 ..
    int gestureWord;   // gesture 0 plays macro 0x10B at this word; -1: no gesture
    int record;        // the record given macro 0x10A
    KbKeyStore result;
  } cases[] = {
      {"nine keys and a gesture fill the ten buffers", 9, 131, 20, KbKeyStore::MacroLimit},
      {"a gesture on a key's word is not sent: no buffer", 9, 5, 20, KbKeyStore::Stored},
      {"the only key of a macro takes another one", 10, -1, 9, KbKeyStore::Stored},
      {"a key without a macro past ten", 10, -1, 20, KbKeyStore::MacroLimit},
  };
  for (const auto& c : cases) {
    // Each case starts from default keys and empty gestures so that no earlier case leaks into the
    // count.
    for (int i = 0; i < KB_KEY_SLOTS; ++i) m_profile->Kb.Keys[i] = g_defKEY[i];
    std::memset(m_profile->Kb.GestKeys, 0, sizeof m_profile->Kb.GestKeys);
    for (int i = 0; i < c.keys; ++i) m_profile->Kb.Keys[i] = Macro(0x100 + DWORD(i));
    if (c.gestureWord >= 0) {
      m_profile->Kb.GestKeys[0] = Macro(0x10B);
      m_profile->Kb.GestKeys[0].dwMatrixInx = c.gestureWord;
    }
    EXPECT_EQ(StoreKbKeyFunction(m_profile.get(), c.record, Macro(0x10A)), c.result) << c.what;
  }
}

class KeyFunPick : public testsupport::FreshGlobalsTest {};

TEST_F(KeyFunPick, EveryPageLeavesItsRecordOrAsksForAChoice) {
  KeyInfo result{};
  result.dwFuncCode = 0x12345678;
  KEYFUN_CHOICE c;
  // An unset page returns true and leaves the record as it came in.
  EXPECT_TRUE(KeyFunPickResult(c, result));  // no page: the caller's record
  EXPECT_EQ(0x12345678u, result.dwFuncCode);

  c.nPage = KFP_COMBO;
  c.bModifierChecks = true;
  c.bShift = true;
  // A ticked modifier box alone is refused until a key is chosen. Shift maps to left Shift.
  EXPECT_FALSE(KeyFunPickResult(c, result));  // boxes alone are no combination
  c.combo.byKey1 = 'A';
  ASSERT_TRUE(KeyFunPickResult(c, result));
  EXPECT_EQ(0x02000000u, result.dwFuncCode);
  EXPECT_EQ(KEYMOD_LSHIFT, result.byModifiers);
  EXPECT_EQ('A', result.byVk);

  c = KEYFUN_CHOICE{};
  c.nPage = KFP_MACRO;
  c.dwMacroData = 0x7F000123;
  // A macro folder is refused, and only a leaf is taken. Taking it clears the key fields.
  EXPECT_FALSE(KeyFunPickResult(c, result));  // a folder
  c.bMacroLeaf = true;
  ASSERT_TRUE(KeyFunPickResult(c, result));
  EXPECT_EQ(0x05000000u, result.dwFuncCode);
  EXPECT_EQ(0x7F000123u, result.dwMacroId) << "the identifier is taken whole, never cut to its low bits";
  EXPECT_EQ(0, result.byVk);

  c = KEYFUN_CHOICE{};
  c.nPage = KFP_PRESET;
  EXPECT_FALSE(KeyFunPickResult(c, result));
  // The preset page copies the function code of the chosen preset and refuses when none is chosen.
  c.dwPreset = KeyFunPresets()[6].dwFuncCode;
  ASSERT_TRUE(KeyFunPickResult(c, result));
  EXPECT_EQ(0x04000026u, result.dwFuncCode);
  EXPECT_EQ(12u, KeyFunPresets().size());
  EXPECT_STREQ("tc_kbmedia_main", KeyFunPresets()[11].pszTextKey);
}

TEST_F(KbKeyFunTest, TheDefaultPageGivesTheKeysDefaultRecord) {
  KEYFUN_CHOICE c;
  c.nPage = KFP_DEFAULT;
  c.nKeySlot = 37;
  KeyInfo result{};
  ASSERT_TRUE(KeyFunPickResult(c, result));
  // The default page copies the whole default record of nKeySlot.
  EXPECT_EQ(0, std::memcmp(&g_defKEY[37], &result, sizeof result));
}

TEST_F(KbKeyFunTest, GesturesExistForKbFw20AndShowAsSevenEmptyButtonsFor30) {
  EXPECT_EQ(7, KbGestureCount(20));
  EXPECT_EQ(7, KbGestureCount(30));
  EXPECT_EQ(0, KbGestureCount(0));
  EXPECT_EQ(0, KbGestureCount(40));
  // KbFw 30 shows seven buttons but has no menu, and reading or writing them is refused.
  EXPECT_EQ(23u, KbGestureMenu(20).size());
  EXPECT_TRUE(KbGestureMenu(30).empty());
  m_profile->Kb.GestKeys[4].dwMatrixInx = 20;
  KeyInfo in{};
  in.dwFuncCode = 0x04000022;
  in.dwMatrixInx = 77;
  // Stores the function fields but keeps the slot's existing matrix index, never the 77 from the
  // input.
  ASSERT_TRUE(SetKbGestureKey(m_profile.get(), 4, 7, in));
  EXPECT_EQ(20, m_profile->Kb.GestKeys[4].dwMatrixInx) << "the stored matrix index stays";
  KeyInfo out{};
  ASSERT_TRUE(GetKbGestureKey(m_profile.get(), 4, 7, &out));
  EXPECT_EQ(0x04000022u, out.dwFuncCode);
  // Gesture index 7 is past the seven buttons.
  EXPECT_FALSE(GetKbGestureKey(m_profile.get(), 7, 7, &out));
  EXPECT_FALSE(SetKbGestureKey(m_profile.get(), 0, 0, in)) << "no buttons, no writes";
  gVar.Opt.KbFw = 30;
  EXPECT_FALSE(GetKbGestureKey(m_profile.get(), 4, 7, &out));
  EXPECT_FALSE(SetKbGestureKey(m_profile.get(), 4, 7, in));
}

TEST(KbGesturePick, EachMenuTypeBecomesItsRecord) {
  const KEY_COMBO combo{KEYMOD_RALT, 'Q', 'W', 0};
  KeyInfo macro{};
  macro.dwMacroId = 0x55;
  macro.dwFuncCode = 0x12345678;
  KeyInfo k = KbGestureKeyFromPick(0x02000000, combo, macro);
  // A key pick becomes the captured combination, and the Alt modifier turns its low byte into
  // 0xA1.
  EXPECT_EQ(0x020000A1u, k.dwFuncCode);
  EXPECT_EQ(KEYMOD_RALT, k.byModifiers);
  EXPECT_EQ('Q', k.byVk);
  EXPECT_EQ('W', k.byVk2);
  EXPECT_EQ(0x03000032u, KbGestureKeyFromPick(0x03000032, combo, macro).dwFuncCode);
  EXPECT_EQ(0x080000A2u, KbGestureKeyFromPick(0x080000A2, combo, macro).dwFuncCode);
  k = KbGestureKeyFromPick(0x05000000, combo, macro);
  EXPECT_EQ(0x05000000u, k.dwFuncCode);
  EXPECT_EQ(0x55u, k.dwMacroId);
  k = KbGestureKeyFromPick(0x0B000001, combo, macro);
  // Type 0x0B gives an empty record.
  EXPECT_EQ(0u, k.dwFuncCode);
  EXPECT_EQ(0u, k.byVk);
}

class KeyFunPickCapture : public testsupport::FreshGlobalsTest {};

TEST_F(KeyFunPickCapture, TwoKeysAfterAModifierThenANewCombinationAndAPauseStartsAgain) {
  KEY_COMBO c{};
  // Each press is a down followed by an up 10 ms later.
  auto press = [&](DWORD vk, DWORD ms) {
    KeyComboStep(c, FALSE, FALSE, vk, 0, ms, nullptr, TRUE);
    KeyComboStep(c, FALSE, FALSE, vk, KEYEVENT_UP, ms + 10, nullptr, TRUE);
  };
  press(162, 1000);
  press('A', 1100);
  press('B', 1200);
  EXPECT_EQ((KEY_COMBO{KEYMOD_LCTRL, 'A', 'B', 0}), c);
  press('D', 1300);
  // A third key after two are taken starts a new combination without the old modifier.
  EXPECT_EQ((KEY_COMBO{0, 'D', 0, 0}), c);
  press('E', 2400);  // more than a second later
  // More than a second after the last event, capture starts over.
  EXPECT_EQ((KEY_COMBO{0, 'E', 0, 0}), c);
  press(165, 2500);  // right Alt
  // A modifier pressed after a key is added while the first key stays.
  EXPECT_EQ(KEYMOD_RALT, c.byModifiers);
  // Held down: the repeated press counts once.
  KeyComboStep(c, FALSE, FALSE, 'F', 0, 2600, nullptr, TRUE);
  KeyComboStep(c, FALSE, FALSE, 'F', 0, 2650, nullptr, TRUE);
  // The second down of F without an up in between is not taken as a further key.
  EXPECT_EQ((KEY_COMBO{KEYMOD_RALT, 'E', 'F', 0}), c);
}

}  // namespace
