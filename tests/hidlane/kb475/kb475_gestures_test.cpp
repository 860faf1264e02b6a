// Gestures of stored profiles on the bundled keyboard against the simulated
// keyboard: a profile loaded from pro.dct or imported from a .bkm file keeps
// no gesture where the keyboard would play it as a key, or together with
// another gesture, and the user is told once, in the chosen language.
#include <gtest/gtest.h>

#include <fstream>

#include "base/messages.h"
#include "core/config/appcfg.h"
#include "core/device/kb475/dev475.h"
#include "core/exchange/bkm.h"
#include "core/exchange/exchange_fixture.h"
#include "core/keys/defkeys.h"
#include "core/text/texttable.h"
#include "hidlane/kb_fixture.h"
#include "platform/ini.h"
#include "support/cfgtext.h"

namespace kbdevtest {
namespace {

// The language files.
const char* const kLanguages[] = {MORVAK_SOURCE_DIR "/data/Text/English/text.xml",
                                  MORVAK_SOURCE_DIR "/data/Text/German/text.xml"};

// `text` with "%1", "%2" ... replaced by `args` in order.
std::string Filled(std::string text, const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string mark = "%" + std::to_string(i + 1);
    const size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), args[i]);
  }
  return text;
}

class Kb475StoredGesturesTest : public KbSimTest {
 protected:
  void TearDown() override {
    drv.ClearHandle();
    g_ProList.RemoveAll();
    KbSimTest::TearDown();
  }

  // The bundled configuration with the keyboard alone, L (K68) at matrix
  // index `lPlace`, loaded as the program starts; the keyboard plugged in.
  void Install(int lPlace) {
    const std::string cfg = testsupport::WithIniValue(testsupport::BundledCfgWithOnly("KbFw"), "K68",
                                                      StrFormat("191,76,208,94,2,4C,0,%d,75", lPlace));
    std::ofstream(dir.file("cfg.ini"), std::ios::binary | std::ios::trunc) << cfg;
    ini::ClearCache();
    ASSERT_TRUE(LoadConfiguration());
    ASSERT_EQ(LoadDefaultKeys(), 1);
    ASSERT_EQ(VkToMatrixIndex('L'), lPlace);
    ASSERT_EQ(gVar.Opt.KbFw, 20);
    drv.ClearHandle();
    dev.m_pDrv = &drv;
    dev.m_nFwCode = 20;
    drv.Configure({gVar.Kb.VID, gVar.Kb.PID});
    ASSERT_EQ(drv.LoadDll(nullptr), 1);
    sim.SimReset();
    ASSERT_TRUE(AddDevice("keyboard", "kb475", gVar.Kb.PID));
    ASSERT_EQ(drv.FindDev(), 1);
    boxes.Clear();
  }

  // A profile of the keyboard's defaults named `name`, gesture g (from 1) at
  // the place given for it.
  void MakeProfile(const char16_t* name, const std::vector<std::pair<int, int>>& places) {
    profile = kbtest::TestProfile();
    dev.InitProfile(profile.get());
    U16Copy(profile->szName, name);
    for (auto [g, place] : places) profile->Kb.GestKeys[g - 1].dwMatrixInx = place;
  }

  // The keys and gestures of `p` applied; the keyboard's word at `index`.
  void Apply(PROFILE* p) {
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(dev.ApplySetting(p, nullptr, WM_PROGRESS_SETPOS, KB_APPLY_KEYS), 1);
  }
  std::string Word(int index) { return QueryOf("keyboard", StrFormat("word %d", index)); }

  // What the user is told of these gestures (from 1) of the profile `name`,
  // in the language loaded: the file's own texts.
  static std::string Told(const std::string& name, const std::vector<int>& gestures) {
    const std::string item = ToUtf8(GetXmlText(u"config", u"tc_gest_moved_item"));
    const std::string whole = ToUtf8(GetXmlText(u"config", u"tc_gest_moved"));
    EXPECT_FALSE(item.empty());
    EXPECT_FALSE(whole.empty());
    std::string list;
    for (int g : gestures) list += (list.empty() ? "" : "; ") + Filled(item, {name, std::to_string(g)});
    return Filled(whole, {list});
  }

  CDrv475 drv;
  CDev475 dev;
  kbtest::TestProfile profile;
};

// The bundled gestures: 1 volume up (13), 6 mute (21), 7 the calculator (36).
constexpr const char* kVolumeUp = "040000E9";
constexpr const char* kMute = "040000E2";
constexpr const char* kCalculator = "04000192";
constexpr const char* kL = "0000000F";

struct StoredCase {
  const char* what;
  int lPlace;                                  // L's matrix index in the configuration
  std::vector<std::pair<int, int>> stored;     // gesture (from 1), its stored place
  std::vector<int> moved;                      // gestures the user is told of
  std::vector<std::pair<int, const char*>> words;  // the keyboard's words after the apply
};

const StoredCase kStoredCases[] = {
    {"the calculator where the earlier configuration put it, tied to L", 75, {{7, 79}}, {7},
     {{75, kL}, {79, kL}, {80, kL}, {36, kCalculator}}},
    {"volume up at L's own place", 75, {{1, 75}}, {1}, {{75, kL}, {79, kL}, {80, kL}, {13, kVolumeUp}}},
    {"volume up and the calculator at L's places", 75, {{1, 80}, {7, 79}}, {1, 7},
     {{75, kL}, {79, kL}, {80, kL}, {13, kVolumeUp}, {36, kCalculator}}},
    {"mute and the calculator on two tied words where no key sits", 58, {{6, 79}, {7, 80}}, {7},
     {{58, kL}, {79, kMute}, {75, kMute}, {80, kMute}, {36, kCalculator}}},
    {"the calculator alone on a tied word where no key sits", 58, {{7, 80}}, {},
     {{58, kL}, {80, kCalculator}, {75, kCalculator}, {79, kCalculator}}},
};

}  // namespace

// A profile saved under another configuration is loaded from pro.dct and
// applied: no gesture lands where the keyboard would play it as a key, or
// as one with another gesture; each keeps its function at the place the
// configuration gives it. The user is told once for the whole load.
TEST_F(Kb475StoredGesturesTest, AStoredGestureOnAKeysPlaceOrATiedOneIsNeverSentThereAfterTheLoad) {
  for (const char* language : kLanguages) {
    LoadUiTexts(language);
    for (const StoredCase& c : kStoredCases) {
      SCOPED_TRACE(std::string(c.what) + ", " + language);
      Install(c.lPlace);
      MakeProfile(u"Stored", c.stored);
      g_ProList.RemoveAll();
      ASSERT_NE(g_ProList.AddProfile(profile.get()), nullptr);
      ASSERT_EQ(g_ProList.SaveProfiles(), 1);
      g_ProList.RemoveAll();
      ASSERT_EQ(g_ProList.LoadProfiles(), 1);
      const std::vector<std::string> told =
          c.moved.empty() ? std::vector<std::string>{} : std::vector<std::string>{Told("Stored", c.moved)};
      EXPECT_EQ(boxes.Texts(), told);
      PROFILE* loaded = g_ProList.GetAt(0);
      ASSERT_NE(loaded, nullptr);
      for (int g = 1; g <= 7; ++g)
        EXPECT_EQ(loaded->Kb.GestKeys[g - 1].dwFuncCode, profile->Kb.GestKeys[g - 1].dwFuncCode) << "gesture " << g;
      Apply(loaded);
      for (auto [index, word] : c.words) EXPECT_EQ(Word(index), word) << "word " << index;
    }
  }
}

// Two stored profiles with such gestures: one message names both.
TEST_F(Kb475StoredGesturesTest, TheUserIsToldOnceOfTheGesturesOfEveryLoadedProfile) {
  LoadUiTexts(kLanguages[0]);
  Install(75);
  g_ProList.RemoveAll();
  MakeProfile(u"Earlier", {{7, 79}});
  ASSERT_NE(g_ProList.AddProfile(profile.get()), nullptr);
  MakeProfile(u"Other", {{1, 75}});
  profile->dwId = 2;
  ASSERT_NE(g_ProList.AddProfile(profile.get()), nullptr);
  ASSERT_EQ(g_ProList.SaveProfiles(), 1);
  g_ProList.RemoveAll();
  ASSERT_EQ(g_ProList.LoadProfiles(), 2);
  ASSERT_EQ(boxes.Texts().size(), 1u);
  // The one message lists the gestures of both profiles.
  const std::string list = Filled(ToUtf8(GetXmlText(u"config", u"tc_gest_moved_item")), {"Earlier", "7"}) + "; " +
                           Filled(ToUtf8(GetXmlText(u"config", u"tc_gest_moved_item")), {"Other", "1"});
  EXPECT_EQ(boxes.Texts()[0], Filled(ToUtf8(GetXmlText(u"config", u"tc_gest_moved")), {list}));
  // Saved again, the profiles hold the new places: the next load tells nothing.
  ASSERT_EQ(g_ProList.SaveProfiles(), 1);
  boxes.Clear();
  g_ProList.RemoveAll();
  ASSERT_EQ(g_ProList.LoadProfiles(), 2);
  EXPECT_TRUE(boxes.Texts().empty());
}

// The same profiles exported to a .bkm file and imported: the imported
// profile plays the same, and the import tells the user once.
TEST_F(Kb475StoredGesturesTest, AnImportedGestureOnAKeysPlaceOrATiedOneIsNeverSentThere) {
  for (const char* language : kLanguages) {
    LoadUiTexts(language);
    for (const StoredCase& c : kStoredCases) {
      SCOPED_TRACE(std::string(c.what) + ", " + language);
      Install(c.lPlace);
      MakeProfile(u"Stored", c.stored);
      const std::string path = dir.file("Imported.bkm");
      ScriptedUi ui;
      ASSERT_EQ(ExportProfileBkmTo(*profile.get(), path, ui), 1);
      g_ProList.RemoveAll();
      ASSERT_NE(ImportProfileBkmFrom(path, ui), 0u);
      std::vector<std::string> told;
      for (const std::u16string& m : ui.messages) told.push_back(ToUtf8(m));
      const std::vector<std::string> expected =
          c.moved.empty() ? std::vector<std::string>{} : std::vector<std::string>{Told("Imported", c.moved)};
      EXPECT_EQ(told, expected);
      EXPECT_TRUE(boxes.Texts().empty());
      Apply(g_ProList.GetCur());
      for (auto [index, word] : c.words) EXPECT_EQ(Word(index), word) << "word " << index;
    }
  }
}

// The encoder keeps to the same rule for a gesture that reached the profile
// by any other way: it is left out where it would play as a key or with a
// gesture before it.
TEST_F(Kb475StoredGesturesTest, TheApplyLeavesOutAGestureOnAKeysPlaceOrOneTiedToAnotherGesture) {
  for (const StoredCase& c : kStoredCases) {
    SCOPED_TRACE(c.what);
    Install(c.lPlace);
    MakeProfile(u"Stored", c.stored);
    Apply(profile.get());
    // L, and the gestures that stay at their stored places.
    for (auto [index, word] : c.words) {
      const bool movedTo = std::any_of(c.moved.begin(), c.moved.end(),
                                       [&](int g) { return g_defGestKEY[g - 1].dwMatrixInx == index; });
      EXPECT_EQ(Word(index), movedTo ? "00000000" : word) << "word " << index;
    }
  }
}

}  // namespace kbdevtest
