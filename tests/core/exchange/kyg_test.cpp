#include "core/exchange/kyg.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>

#include "core/store/macrohomes.h"
#include "core/store/macrowrite.h"
#include "core/store/memtree.h"
#include "exchange_fixture.h"

namespace {

class KygTest : public ExchangeTest {
 protected:
  // Key set 0 of each mode names macros; key set 2 of mode 0 a recoil macro
  // that the export does not see.
  void MakeProfile() {
    m_p = NewCurrent(u"Keys");
    m_a = *Stored(u"Alpha");
    m_b = *Stored(u"Bravo", true);
    m_hidden = *Stored(u"Hidden", true);
    SetMsKey(m_p, 0, 0, 1, FUN_TYPE_MACRO, m_a.dwId);
    SetMsKey(m_p, 1, 0, 4, FUN_TYPE_BULLET, m_b.dwId);
    SetMsKey(m_p, 2, 0, 20, FUN_TYPE_MACRO, m_a.dwId);  // a second key: a second slot
    SetMsKey(m_p, 0, 2, 3, FUN_TYPE_BULLET, m_hidden.dwId);
    m_p->Ms.Mode[0].nKeySet = 2;  // whatever set is current, set 0 is exported
  }
  std::string Export(const std::string& name = "keys.kyg") {
    m_ui.savePath = m_dir.file(name);
    EXPECT_EQ(ExportKeyCfg(m_ui), 1);
    return m_dir.read(name);
  }
  int Import(const std::string& name) {
    m_ui.openPath = m_dir.file(name);
    return ImportKeyCfg(m_ui, &m_mouse);
  }
  // Every file below the macro folders, each as "<folder>/<path in it>".
  std::vector<std::string> MacroFiles() const {
    std::vector<std::string> out;
    for (const char* root : {"BMac", "Mac", "OrgMac"})
      for (const std::string& f : FilesBelow(root)) out.push_back(std::string(root) + "/" + f);
    return out;
  }
  static ST_MACRO Slot(const ST_KEYCFG& img, int i) {
    ST_MACRO r{};
    DecodeMacroFile(img.Macro[i], &r);
    return r;
  }

  PROFILE* m_p = nullptr;
  ST_MACRO m_a{}, m_b{}, m_hidden{};
};

}  // namespace

TEST_F(KygTest, ExportedFileLayout) {
  MakeProfile();
  const PROFILE before = *m_p;
  const std::string file = Export();
  EXPECT_EQ(m_ui.offeredName, u"keycfg.kyg");
  ASSERT_EQ(file.size(), 27748u);
  ST_KEYCFG img;
  std::memcpy(&img, file.data(), sizeof img);
  EXPECT_EQ(std::string(file.data(), 4), std::string("\x01\xEE\x63\x71", 4));

  const struct {
    int mode, key;
    const ST_MACRO* rec;
    BYTE kind;
  } slots[] = {{0, 1, &m_a, 5}, {1, 4, &m_b, 12}, {2, 20, &m_a, 5}};
  std::set<DWORD> ids;
  for (int i = 0; i < 3; ++i) {
    const ST_MACRO r = Slot(img, i);
    EXPECT_EQ(r.dwMagic, MACRO_MAGIC);
    EXPECT_EQ(r.BufferID, slots[i].kind);
    EXPECT_EQ(r.dwFlags, 0u);
    EXPECT_EQ(U16Str(r.szName), U16Str(slots[i].rec->szName));
    EXPECT_NE(r.dwId, slots[i].rec->dwId);  // a copy with its own identifier
    EXPECT_EQ(img.Keys[slots[i].mode][slots[i].key].dwMacroId, r.dwId);
    ids.insert(r.dwId);
  }
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_EQ(std::memcmp(img.Macro[3], std::string(1480, '\0').data(), 1480), 0);
  // The tables are key set 0 of each mode; the recoil macro of set 2 is absent.
  KeyInfo k = img.Keys[0][1];
  k.dwMacroId = m_a.dwId;
  EXPECT_EQ(std::memcmp(&k, &m_p->Ms.Mode[0].Keys[0][1], sizeof k), 0);
  // The profile itself is unchanged.
  EXPECT_EQ(std::memcmp(m_p, &before, sizeof before), 0);
}

TEST_F(KygTest, AtMostFifteenSlots) {
  PROFILE* p = NewCurrent(u"Busy");
  const DWORD id = Stored(u"Everywhere")->dwId;
  for (int k = 0; k < 16; ++k) SetMsKey(p, k / MS_KEY_COUNT, 0, k % MS_KEY_COUNT, FUN_TYPE_MACRO, id);
  ST_KEYCFG img;
  EXPECT_EQ(BuildKeyCfgImage(*p, &img), 15);
  EXPECT_EQ(img.Keys[0][15].dwMacroId, id);  // the 16th key keeps its old identifier
  EXPECT_NE(img.Keys[0][14].dwMacroId, id);
}

TEST_F(KygTest, ExportFailureKeepsTheOldFile) {
  MakeProfile();
  m_dir.write("old.kyg", "previous");
  m_ui.savePath = m_dir.file("old.kyg");
  {
    DiskFull full(4096);
    EXPECT_EQ(ExportKeyCfg(m_ui), 0);
  }
  EXPECT_EQ(m_ui.messages, std::vector<std::u16string>{FromUtf8("Export key configuration failed: " + m_dir.file("old.kyg") +
                                                                " cannot be written (the file would pass the largest size allowed here).")});
  EXPECT_EQ(m_dir.read("old.kyg"), "previous");
}

// In German an export or import that fails says so in German, with the file
// and the reason.
TEST_F(KygTest, AFailedExportOrImportNamesTheFileAndTheReasonInTheUsersLanguage) {
  UseTexts("German");
  MakeProfile();
  m_ui.savePath = m_dir.file("nowhere/keycfg.kyg");
  EXPECT_EQ(ExportKeyCfg(m_ui), 0);
  m_dir.write("bad.kyg", std::string(27748, '\0'));
  EXPECT_EQ(Import("bad.kyg"), 0);
  EXPECT_EQ(m_ui.messages,
            (std::vector<std::u16string>{
                FromUtf8("Tastenbelegung exportieren fehlgeschlagen: " + m_dir.file("nowhere/keycfg.kyg") +
                         " lässt sich nicht schreiben (Datei oder Ordner nicht vorhanden)."),
                FromUtf8("Dies ist keine gültige Tastenbelegung: " + m_dir.file("bad.kyg") +
                         " (sie enthält keine exportierte Tastenbelegung).")}));
}

// Imported on another installation: keycfg.kyg, the default mouse keys and
// every key set of the current profile's mouse follow the file; the macros
// land in the macro folders and the stores.
TEST_F(KygTest, RoundTripToAnotherInstallation) {
  MakeProfile();
  const std::string file = Export();
  ST_KEYCFG img;
  std::memcpy(&img, file.data(), sizeof img);
  FreshInstallation();
  PROFILE* cur = NewCurrent(u"Target");
  KeyInfo rows[MS_MODE_COUNT][MS_KEY_COUNT];
  std::memcpy(rows, g_defMsKEY, sizeof rows);

  ASSERT_EQ(Import("keys.kyg"), 1);
  EXPECT_TRUE(m_ui.messages.empty());
  EXPECT_EQ(m_dir.read("keycfg.kyg"), file);
  for (int m = 0; m < MS_MODE_COUNT; ++m)
    for (int k = 0; k < MS_KEY_COUNT; ++k) {
      KeyInfo want = img.Keys[m][k];
      want.rcRow = rows[m][k].rcRow;  // rows and matrix indexes stay those of this installation
      want.dwMatrixInx = rows[m][k].dwMatrixInx;
      EXPECT_EQ(std::memcmp(&g_defMsKEY[m][k], &want, sizeof want), 0) << m << "," << k;
      for (int s = 0; s < MS_KEYSET_COUNT; ++s)
        EXPECT_EQ(std::memcmp(&cur->Ms.Mode[m].Keys[s][k], &want, sizeof want), 0) << m << "," << s << "," << k;
    }
  EXPECT_EQ(MacroFiles(), (std::vector<std::string>{"BMac/Bravo.mcb", "Mac/Alpha.mcf", "Mac/Alpha_2.mcf"}));
  ASSERT_EQ(Records(g_MacroList).size(), 2u);
  // Each record is named after the file it was written to.
  EXPECT_EQ(MacroName(FindMacro(img.Keys[2][20].dwMacroId)), u"Alpha_2");
  ASSERT_EQ(Records(g_BulletList).size(), 1u);
  EXPECT_EQ(Records(g_BulletList)[0].dwId, img.Keys[1][4].dwMacroId);
  EXPECT_EQ(FileRecord(m_dir.file("Mac/Alpha_2.mcf")).dwId, img.Keys[2][20].dwMacroId);
  EXPECT_EQ(m_dir.read("pro.dct").size(), PRO_DCT_SIZE);
}

// What a mouse key plays after an import on the installation the file came
// from is a macro the user picks and edits: each key's macro or recoil macro
// is an item of the picker's tree and of the editor's, under the name the
// key shows, and no other item there has that name (so that editing the
// macro of that name edits the key's); so again after a restart.
TEST_F(KygTest, EveryKeysMacroAfterAnImportIsTheItemOfItsNameInThePickersAndTheEditorsTrees) {
  MakeProfile();
  // The macros the file was made from, in their folders under the names the
  // file gives its copies.
  ASSERT_TRUE(save_macro_to_file_mcb(&m_a, m_dir.file("Mac/Alpha.mcf"), 0));
  ASSERT_TRUE(save_macro_to_file_mcb(&m_b, m_dir.file("BMac/Bravo.mcb"), 0));
  Export();
  ASSERT_EQ(Import("keys.kyg"), 1);
  const DWORD current = GetCurProfile()->dwId;
  // The leaves of a tree: for each name, the identifiers of the items of that name.
  auto leaves = [](CMemTree& tree) {
    std::map<std::u16string, std::vector<DWORD>> out;
    tree.EnumChildren(
        TVI_ROOT,
        [](HTREEITEM, const TREE_ITEM_DATA* d, const std::u16string& text, void* user) {
          if (d->nKind == TREE_KIND_LEAF)
            (*static_cast<std::map<std::u16string, std::vector<DWORD>>*>(user))[text].push_back(d->dwData);
          return 0;
        },
        &out, TRUE);
    return out;
  };
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    const PROFILE* cur = g_ProList.FindById(current);
    ASSERT_NE(cur, nullptr);
    CMemTree pickMacro, pickBullet, editMacro, editBullet;
    LoadStoredMacroTree(&pickMacro, TRUE);
    LoadStoredBulletTree(&pickBullet, TRUE);
    LoadMacroTree(&editMacro, TRUE, FALSE);
    LoadBulletTree(&editBullet, TRUE, FALSE);
    const auto macroPicker = leaves(pickMacro), bulletPicker = leaves(pickBullet);
    const auto macroEditor = leaves(editMacro), bulletEditor = leaves(editBullet);
    int keys = 0;
    for (int m = 0; m < MS_MODE_COUNT; ++m)
      for (int k = 0; k < MS_KEY_COUNT; ++k) {
        const KeyInfo& key = cur->Ms.Mode[m].Keys[0][k];
        const DWORD type = FuncType(key);
        if (type != FUN_TYPE_MACRO && type != FUN_TYPE_BULLET) continue;
        ++keys;
        const bool bullet = type == FUN_TYPE_BULLET;
        const ST_MACRO* rec = bullet ? FindBullet(key.dwMacroId) : FindMacro(key.dwMacroId);
        ASSERT_NE(rec, nullptr) << m << "/" << k;
        const std::u16string shown = MacroName(rec);
        const std::vector<DWORD> only{key.dwMacroId};
        const auto& picker = bullet ? bulletPicker : macroPicker;
        const auto& editor = bullet ? bulletEditor : macroEditor;
        EXPECT_TRUE(picker.count(shown) && picker.at(shown) == only) << m << "/" << k << " " << ToUtf8(shown);
        EXPECT_TRUE(editor.count(shown) && editor.at(shown) == only) << m << "/" << k << " " << ToUtf8(shown);
      }
    EXPECT_EQ(keys, 3);
  };
  check("after the import");
  Restart();
  check("after a restart");
}

// A file's macro longer than a record holds (all 171 slots) is stored cut,
// ending with Shift released, and named by each file it went to; its recoil
// macro keeps its clicks.
TEST_F(KygTest, AMacroLongerThanItsRecordIsStoredEndingWithEveryKeyReleasedAndNamed) {
  UseTexts("English");
  MakeProfile();
  PutEvents(FindMacro(m_a.dwId), ShiftHeldPastTheRecord());
  PutEvents(FindBullet(m_b.dwId), ShiftHeldPastTheRecord());
  Export();
  FreshInstallation();
  NewCurrent(u"Target");

  ASSERT_EQ(Import("keys.kyg"), 1);
  EXPECT_EQ(m_ui.messages,
            std::vector<std::u16string>{
                u"These macros hold more events than a macro keeps (170): each keeps its beginning and now ends by "
                u"releasing every key and button it still held there; the rest was not imported: Alpha, Alpha_2"});
  const auto macros = Records(g_MacroList), bullets = Records(g_BulletList);
  ASSERT_EQ(macros.size(), 2u);
  ASSERT_EQ(bullets.size(), 1u);
  for (const ST_MACRO& m : macros) EXPECT_EQ(SlotsOf(m), SlotsOf(ShiftHeldPastTheRecordCut()));
  EXPECT_EQ(SlotsOf(FileRecord(m_dir.file("Mac/Alpha_2.mcf"))), SlotsOf(ShiftHeldPastTheRecordCut()));
  std::vector<MACRO_EVENT> clicks = ShiftHeldPastTheRecord();
  clicks.back() = MakeMacroEvent(0, 0, 0);
  EXPECT_EQ(SlotsOf(bullets[0]), SlotsOf(clicks));
}

// Importing the same file again adds nothing twice; a foreign record whose
// identifier is already used here gets a fresh one and the keys follow it.
TEST_F(KygTest, IdentifiersInUseHere) {
  MakeProfile();
  const std::string file = Export();
  ST_KEYCFG img;
  std::memcpy(&img, file.data(), sizeof img);
  ASSERT_EQ(Import("keys.kyg"), 1);
  const auto files = MacroFiles();
  const size_t macros = Records(g_MacroList).size();
  ASSERT_EQ(Import("keys.kyg"), 1);
  EXPECT_EQ(MacroFiles(), files);
  EXPECT_EQ(Records(g_MacroList).size(), macros);

  // Another record under Bravo's exported identifier.
  FreshInstallation();
  NewCurrent(u"Other");
  const DWORD taken = img.Keys[1][4].dwMacroId;
  ST_MACRO other;
  NewMacroRecord(u"Mine", &other);
  other.dwId = taken;
  AddBullet(&other);
  ASSERT_EQ(Import("keys.kyg"), 1);
  const DWORD moved = g_defMsKEY[1][4].dwMacroId;
  EXPECT_NE(moved, taken);
  ASSERT_NE(FindBullet(moved), nullptr);
  EXPECT_EQ(U16Str(FindBullet(moved)->szName), u"Bravo");
  EXPECT_EQ(U16Str(FindBullet(taken)->szName), u"Mine");
  ST_KEYCFG written;
  std::memcpy(&written, m_dir.read("keycfg.kyg").data(), sizeof written);
  EXPECT_EQ(written.Keys[1][4].dwMacroId, moved);
}

// A macro and a recoil macro of the file carry the identifiers that keys of
// another profile name while their files did not load: they join the stores
// under fresh identifiers with the file's keys, and the other profile's keys
// still wait for their own macros, its record in pro.dct byte for byte.
TEST_F(KygTest, ARecordCarryingTheIdentifierOfAMacroThatDidNotLoadTakesAFreshOne) {
  MakeProfile();
  Export();
  ST_KEYCFG img;
  std::memcpy(&img, m_dir.read("keys.kyg").data(), sizeof img);
  const DWORD alpha = img.Keys[0][1].dwMacroId, bravo = img.Keys[1][4].dwMacroId;

  FreshInstallation();
  PROFILE* other = NewCurrent(u"Other");
  SetMsKey(other, 2, 3, 7, FUN_TYPE_MACRO, alpha);
  SetMsKey(other, 0, 1, 9, FUN_TYPE_BULLET, bravo);
  NewCurrent(u"Current");
  ASSERT_TRUE(g_ProList.SaveProfiles());
  const std::string otherBytes = m_dir.read("pro.dct").substr(0, PROFILE_SIZE);

  ASSERT_EQ(Import("keys.kyg"), 1);
  EXPECT_EQ(FindMacro(alpha), nullptr);
  EXPECT_EQ(FindBullet(bravo), nullptr);
  const DWORD newAlpha = g_defMsKEY[0][1].dwMacroId, newBravo = g_defMsKEY[1][4].dwMacroId;
  EXPECT_NE(newAlpha, alpha);
  EXPECT_NE(newBravo, bravo);
  ASSERT_NE(FindMacro(newAlpha), nullptr);
  EXPECT_EQ(U16Str(FindMacro(newAlpha)->szName), u"Alpha");
  ASSERT_NE(FindBullet(newBravo), nullptr);
  EXPECT_EQ(U16Str(FindBullet(newBravo)->szName), u"Bravo");
  EXPECT_EQ(m_dir.read("pro.dct").substr(0, PROFILE_SIZE), otherBytes);
  ST_KEYCFG written;
  std::memcpy(&written, m_dir.read("keycfg.kyg").data(), sizeof written);
  EXPECT_EQ(written.Keys[0][1].dwMacroId, newAlpha);
  EXPECT_EQ(written.Keys[1][4].dwMacroId, newBravo);
}

TEST_F(KygTest, ExistingFilesAreNeverOverwritten) {
  MakeProfile();
  Export();
  m_dir.write("Mac/Alpha.mcf", "someone else's");
  ASSERT_EQ(Import("keys.kyg"), 1);
  EXPECT_EQ(m_dir.read("Mac/Alpha.mcf"), "someone else's");
  EXPECT_EQ(MacroFiles(),
            (std::vector<std::string>{"BMac/Bravo.mcb", "Mac/Alpha.mcf", "Mac/Alpha_2.mcf", "Mac/Alpha_3.mcf"}));
}

TEST_F(KygTest, HostileFiles) {
  MakeProfile();
  const std::string good = Export();
  auto withMagic = [&](DWORD magic) {
    std::string b = good;
    std::memcpy(b.data(), &magic, 4);
    return b;
  };
  std::string badSlots = good;
  for (int i = 0; i < 1480; ++i) badSlots[4 + size_t(i)] = char(i * 13 + 5);  // slot 0 garbage
  {
    ST_MACRO r;
    DecodeMacroFile(good.data() + 4 + 1480, &r);  // slot 1: a kind nobody knows
    r.BufferID = 7;
    EncodeMacroFile(&r, badSlots.data() + 4 + 1480);
    DecodeMacroFile(good.data() + 4 + 2 * 1480, &r);  // slot 2: a name that climbs out
    r.BufferID = 5;
    U16Copy(r.szName, u"../../x");
    EncodeMacroFile(&r, badSlots.data() + 4 + 2 * 1480);
  }
  const struct {
    const char* what;
    std::string bytes;
    std::string message;  // after the file's path
    std::vector<std::string> written;
    std::u16string told = {};  // what an import tells
  } cases[] = {
      {"one byte short", good.substr(0, 27747), " cannot be read (it is 27747 bytes long, not 27748).", {}},
      {"one byte long", good + std::string(1, '\0'), " cannot be read (it is 27749 bytes long, not 27748).", {}},
      {"empty", "", " cannot be read (it is 0 bytes long, not 27748).", {}},
      {"wrong magic", withMagic(0x7163EE02), " (it holds no exported key configuration).", {}},
      {"damaged slots", badSlots, "", {"Mac/.._.._x.mcf"},
       u"These keys lost their macros and now have their default functions: Mode 1, key set 1, key 2; Mode 2, key "
       u"set 1, key 5"},
  };
  SetText("tc_ms7", u"Mode ");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* root : {"Mac", "BMac"}) std::filesystem::remove_all(m_dir.file(root));
    std::filesystem::remove(m_dir.file("keycfg.kyg"));
    std::memcpy(g_defMsKEY[0], g_defMsKEY[1], sizeof g_defMsKEY[0]);  // something to compare with
    KeyInfo before[MS_MODE_COUNT][MS_KEY_COUNT];
    std::memcpy(before, g_defMsKEY, sizeof before);
    m_ui.messages.clear();
    m_dir.write("h.kyg", c.bytes);
    const int r = Import("h.kyg");
    EXPECT_EQ(MacroFiles(), c.written);
    if (c.message.empty()) {
      EXPECT_EQ(r, 1);
      EXPECT_EQ(m_ui.messages, std::vector<std::u16string>{c.told});
      continue;
    }
    EXPECT_EQ(r, 0);
    const char* head = c.message[1] == '(' ? "This is not a valid keycfg: " : "Open keycfg failed: ";
    EXPECT_EQ(m_ui.messages, std::vector<std::u16string>{FromUtf8(head + m_dir.file("h.kyg") + c.message)});
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("keycfg.kyg")));
    EXPECT_EQ(std::memcmp(before, g_defMsKEY, sizeof before), 0);
  }
  m_ui.messages.clear();
  EXPECT_EQ(Import("missing.kyg"), 0);
  EXPECT_EQ(m_ui.messages, std::vector<std::u16string>{FromUtf8("Open keycfg failed: " + m_dir.file("missing.kyg") +
                                                                " cannot be read (no such file or folder).")});
}

TEST_F(KygTest, NeedsACurrentProfile) {
  m_dir.write("k.kyg", std::string(27748, '\0'));
  m_ui.openPath = m_dir.file("k.kyg");
  EXPECT_EQ(ImportKeyCfg(m_ui, &m_mouse), 0);
  EXPECT_EQ(m_ui.opens, 0);
  m_ui.savePath = m_dir.file("out.kyg");
  EXPECT_EQ(ExportKeyCfg(m_ui), 0);
  EXPECT_FALSE(std::filesystem::exists(m_dir.file("out.kyg")));
}

// A slot written with another key is skipped and logged; empty slots are not.
TEST_F(KygTest, SlotOfAnotherKeyIsLogged) {
  MakeProfile();
  const std::string file = Export();
  ST_KEYCFG img;
  std::memcpy(&img, file.data(), sizeof img);
  const uint32_t other[4] = {5, 6, 7, 8};
  ST_MACRO m = Slot(img, 1);
  std::memcpy(img.Macro[1], &m, KEYCFG_MACRO_SIZE);
  TeaEncipher(img.Macro[1], KEYCFG_MACRO_SIZE, other);
  const std::vector<KYG_RECORD> slots = DecodeKeyCfgSlots(img);
  ASSERT_FALSE(slots.empty());
  for (const KYG_RECORD& r : slots) EXPECT_NE(r.slot, 1);
  EXPECT_TRUE(Logged("ImportKeyCfg: slot 1 does not decode, skipped"));
  EXPECT_FALSE(Logged("slot 14 does not decode")) << "an empty slot is not reported";
}

namespace {

// The keys of mouse key tables that name a macro or recoil macro their
// store does not hold, as "mode/key".
std::vector<std::string> TableKeysNamingMissingRecords(const KeyInfo (&keys)[MS_MODE_COUNT][MS_KEY_COUNT]) {
  std::vector<std::string> out;
  for (int m = 0; m < MS_MODE_COUNT; ++m)
    for (int k = 0; k < MS_KEY_COUNT; ++k) {
      const DWORD type = FuncType(keys[m][k]);
      if ((type == FUN_TYPE_MACRO || type == FUN_TYPE_BULLET) && !StoreHasRecord(type, keys[m][k].dwMacroId))
        out.push_back(std::to_string(m) + "/" + std::to_string(k));
    }
  return out;
}

}  // namespace

// An import that would take a store past its 2,000 records is refused with
// that store's limit message and changes nothing; one that fills it exactly
// is imported.
TEST_F(KygTest, ImportPastTheStoreLimitIsRefused) {
  MakeProfile();
  Export();  // two macro slots (Alpha on two keys) and one recoil macro
  for (const StoreLimitCase& c : kStoreLimitCases) {
    SCOPED_TRACE(testing::Message() << (c.bullets ? "recoil macros " : "macros ") << c.before << " " << c.language);
    FreshInstallation();
    UseTexts(c.language);
    std::filesystem::remove(m_dir.file("keycfg.kyg"));
    NewCurrent(u"Target");
    FillStore(c.bullets, c.before);
    KeyInfo before[MS_MODE_COUNT][MS_KEY_COUNT];
    std::memcpy(before, g_defMsKEY, sizeof before);
    m_ui.messages.clear();
    const int r = Import("keys.kyg");
    if (c.message.empty()) {
      EXPECT_EQ(r, 1);
      EXPECT_EQ(m_ui.messages, std::vector<std::u16string>{});
      EXPECT_EQ(c.bullets ? GetBulletCount() : GetMacroCount(), 2000);
      continue;
    }
    EXPECT_EQ(r, 0);
    EXPECT_EQ(m_ui.messages, std::vector<std::u16string>{c.message});
    EXPECT_EQ(c.bullets ? GetBulletCount() : GetMacroCount(), c.before);
    EXPECT_EQ(MacroFiles(), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("keycfg.kyg")));
    EXPECT_EQ(std::memcmp(before, g_defMsKEY, sizeof before), 0);
  }
}

// Macros that cannot be written (Mac and BMac are files here): the key tables are
// imported, the user is told which macros are missing and which keys lost
// them, and no key of the defaults, of keycfg.kyg or of the profile names
// them, then or after a restart; those keys keep the default they had.
TEST_F(KygTest, MacrosThatCannotBeWrittenAreNamedAndNoKeyNamesThem) {
  UseTexts("English");
  SetText("tc_ms7", u"Mode ");
  MakeProfile();
  Export();
  FreshInstallation();
  PROFILE* cur = NewCurrent(u"Target");
  KeyInfo before[MS_MODE_COUNT][MS_KEY_COUNT];
  std::memcpy(before, g_defMsKEY, sizeof before);
  for (const char* root : {"Mac", "BMac"}) m_dir.write(root, "a file where the folder would be");

  ASSERT_EQ(Import("keys.kyg"), 1);
  EXPECT_EQ(m_ui.messages,
            std::vector<std::u16string>{u"These macros could not be saved and were not imported: Alpha, Bravo\n\n"
                                        u"These keys lost their macros and now have their default functions: Mode 1, "
                                        u"key set 1, key 2; Mode 2, key set 1, key 5; Mode 3, key set 1, key 21"});
  EXPECT_EQ(TableKeysNamingMissingRecords(g_defMsKEY), std::vector<std::string>{});
  EXPECT_EQ(KeysNamingMissingRecords(*cur), std::vector<std::string>{});
  for (const auto& [m, k] : {std::pair{0, 1}, {1, 4}, {2, 20}})
    EXPECT_EQ(std::memcmp(&g_defMsKEY[m][k], &before[m][k], sizeof(KeyInfo)), 0) << m << "/" << k;
  EXPECT_EQ(Records(g_MacroList).size(), 0u);

  Restart();
  ReadKeyCfgFile();
  ASSERT_EQ(g_KeyCfg.dwMagic, KEYCFG_MAGIC);
  EXPECT_EQ(TableKeysNamingMissingRecords(g_KeyCfg.Keys), std::vector<std::string>{});
  g_ProList.ForEach([](PROFILE* p) { EXPECT_EQ(KeysNamingMissingRecords(*p), std::vector<std::string>{}); });
}

// The .kyg of another installation gives key 2 of mode 1 the macro Neu,
// which this installation holds under an identifier of its own in
// Mac/Neu.mcf. When the import cannot write its copy (a folder took the
// copy's name as it was written), the key plays the macro on file with the
// same events, told once, in the key tables, keycfg.kyg and the profile,
// then and after a restart; when that file holds other events, or an edit
// of it waits to be written, the key keeps its default and the message names
// it. With room the copy is written and played, as ever.
TEST_F(KygTest, AKeyWhoseMacroCannotBeWrittenPlaysTheSameMacroOnFileOrIsNamed) {
  enum class Neu { AsExported, EditedOnDisk, EditWaiting };
  const struct {
    const char* what;
    bool blocked;
    Neu neu;
    bool keepsNeu;  // the key plays Mac/Neu.mcf's macro; false: the copy (room) or its default (blocked)
  } cases[] = {
      {"blocked, the same macro on file", true, Neu::AsExported, true},
      {"blocked, the file holds other events", true, Neu::EditedOnDisk, false},
      {"blocked, an edit of it waits", true, Neu::EditWaiting, false},
      {"room", false, Neu::AsExported, false},
  };
  constexpr DWORD kHereId = (62u << 14) | 0x31;  // Neu's identifier here (minute 62: none of NewId's)
  // A folder takes the name the copy is written under, once, as it is written.
  struct Block {
    std::string at;
    bool on;
  };
  const auto blockWrite = [](void* user) {
    auto* b = static_cast<Block*>(user);
    if (!b->on) return;
    b->on = false;
    ASSERT_TRUE(std::filesystem::create_directory(b->at)) << b->at;
  };
  KeyInfo defaults[MS_MODE_COUNT][MS_KEY_COUNT];
  std::memcpy(defaults, g_defMsKEY, sizeof defaults);
  const KeyInfo& defaultKey = defaults[0][1];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UseTexts("English");
    SetText("tc_ms7", u"Mode ");
    FreshInstallation();
    std::memcpy(g_defMsKEY, defaults, sizeof defaults);
    m_ui.messages.clear();
    // The other installation.
    PROFILE* there = NewCurrent(u"There");
    const ST_MACRO exported = *Stored(u"Neu");
    SetMsKey(there, 0, 0, 1, FUN_TYPE_MACRO, exported.dwId);
    Export();
    // This one, where Neu has an identifier of its own.
    FreshInstallation();
    NewCurrent(u"Here");
    ST_MACRO here = exported;
    here.dwId = kHereId;
    here.dwFlags = 0;
    if (c.neu == Neu::EditedOnDisk) here.Events[0] = MakeMacroEvent('Z', 1, 30);
    ASSERT_TRUE(save_macro_to_file_mcb(&here, m_dir.file("Mac/Neu.mcf"), 0));
    ASSERT_TRUE(g_ProList.SaveProfiles());
    Restart();
    ASSERT_NE(FindMacro(kHereId), nullptr);
    g_ProList.SetCur(g_ProList.GetAt(0));
    if (c.neu == Neu::EditWaiting) {
      FindMacro(kHereId)->Events[0] = MakeMacroEvent('Z', 1, 30);
      FindMacro(kHereId)->dwFlags |= MACRO_FLAG_EVENTS_CHANGED;
    }
    const std::string neuFile = m_dir.read("Mac/Neu.mcf");

    Block block{m_dir.file("Mac/Neu_2.mcf"), c.blocked};
    SetBeforeMacroWriteHook(blockWrite, &block);
    const int imported = Import("keys.kyg");
    SetBeforeMacroWriteHook(nullptr, nullptr);
    ASSERT_EQ(imported, 1);
    EXPECT_FALSE(block.on) << "the copy was never written";
    if (c.keepsNeu) {
      EXPECT_EQ(m_ui.messages, std::vector<std::u16string>{u"These macros could not be saved; their keys play the "
                                                           u"macro with the same events that is saved already: Neu"});
    } else if (c.blocked) {
      EXPECT_EQ(m_ui.messages,
                std::vector<std::u16string>{u"These macros could not be saved and were not imported: Neu\n\nThese "
                                            u"keys lost their macros and now have their default functions: Mode 1, "
                                            u"key set 1, key 2"});
    } else {
      EXPECT_EQ(m_ui.messages, std::vector<std::u16string>{});
    }
    EXPECT_EQ(m_dir.read("Mac/Neu.mcf"), neuFile);
    const std::vector<std::string> files =
        c.blocked ? std::vector<std::string>{"Mac/Neu.mcf"} : std::vector<std::string>{"Mac/Neu.mcf", "Mac/Neu_2.mcf"};
    EXPECT_EQ(MacroFiles(), files);
    if (c.blocked) std::filesystem::remove(block.at);

    for (const char* when : {"imported", "after a restart"}) {
      SCOPED_TRACE(when);
      const bool restarted = std::string(when) != "imported";
      if (restarted) Restart();
      ReadKeyCfgFile();
      ASSERT_EQ(g_KeyCfg.dwMagic, KEYCFG_MAGIC);
      const PROFILE* cur = g_ProList.GetAt(0);
      ASSERT_NE(cur, nullptr);
      EXPECT_EQ(KeysNamingMissingRecords(*cur), std::vector<std::string>{});
      EXPECT_EQ(TableKeysNamingMissingRecords(g_KeyCfg.Keys), std::vector<std::string>{});
      std::vector<const KeyInfo*> keys{&g_KeyCfg.Keys[0][1], &cur->Ms.Mode[0].Keys[0][1]};
      if (!restarted) keys.push_back(&g_defMsKEY[0][1]);
      for (const KeyInfo* k : keys) {
        EXPECT_EQ(FuncType(*k) == FUN_TYPE_MACRO && k->dwMacroId == kHereId, c.keepsNeu);
        if (!c.blocked) {
          ASSERT_EQ(FuncType(*k), FUN_TYPE_MACRO);
          EXPECT_EQ(MacroHomeOf(MACRO_KIND_MACRO, k->dwMacroId), m_dir.file("Mac/Neu_2.mcf"));
        } else if (!c.keepsNeu) {
          EXPECT_EQ(std::memcmp(k, &defaultKey, sizeof defaultKey), 0);
        }
      }
    }
  }
}

// keycfg.kyg cannot be written (a full disk, a folder in its place): the
// import says its key settings were not imported and that the keys keep what
// they had; the macros it could write stay, and it says so only then.
TEST_F(KygTest, AnImportThatCannotWriteKeycfgSaysTheKeysKeepTheirSettings) {
  UseTexts("English");
  MakeProfile();
  Export();
  struct Case {
    const char* what;
    bool full;         // a full disk: no macro is written either
    bool macrosStay;
  };
  const Case cases[] = {{"a full disk", true, false}, {"a folder where keycfg.kyg goes", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshInstallation();
    PROFILE* cur = NewCurrent(u"Target");
    const PROFILE profileBefore = *cur;
    KeyInfo before[MS_MODE_COUNT][MS_KEY_COUNT];
    std::memcpy(before, g_defMsKEY, sizeof before);
    if (!c.full) std::filesystem::create_directories(KeyCfgPath());
    m_ui.messages.clear();
    {
      std::optional<DiskFull> full;
      if (c.full) full.emplace(0);
      EXPECT_EQ(Import("keys.kyg"), 0);
    }
    ASSERT_EQ(m_ui.messages.size(), 1u);
    const std::string told = ToUtf8(m_ui.messages[0]);
    EXPECT_EQ(told.rfind("The key settings of " + m_dir.file("keys.kyg") + " were not imported, as " + KeyCfgPath() +
                             " cannot be written (",
                         0),
              0u)
        << told;
    EXPECT_NE(told.find("The keys keep the settings they had, in the program and on the device."), std::string::npos)
        << told;
    EXPECT_EQ(told.find("The macros of the file that were written stay in the macro folders.") != std::string::npos,
              c.macrosStay)
        << told;
    EXPECT_EQ(std::memcmp(before, g_defMsKEY, sizeof before), 0) << "the default keys as they were";
    EXPECT_EQ(std::memcmp(&profileBefore, cur, sizeof profileBefore), 0) << "the profile as it was";
    EXPECT_EQ(Records(g_MacroList).empty(), !c.macrosStay);
    if (!c.full) std::filesystem::remove(KeyCfgPath());
  }
}

// More macro keys than the file holds: the file is written as ever (the
// first 15 keys in order get slots, the others keep their identifiers), and
// one message names the keys it left out, by mode and number; an export
// within the limit names only a key whose macro no store holds.
TEST_F(KygTest, AnExportPastFifteenMacroKeysNamesTheKeysItLeftOut) {
  UseTexts("English");
  SetText("tc_ms7", u"Mode ");
  PROFILE* p = NewCurrent(u"Busy");
  const DWORD macro = Stored(u"Everywhere")->dwId, bullet = Stored(u"Recoil", true)->dwId;
  for (int k = 0; k < 15; ++k) SetMsKey(p, 0, 0, k, FUN_TYPE_MACRO, macro);
  SetMsKey(p, 0, 1, 15, FUN_TYPE_MACRO, macro);   // key set 2: not exported
  SetMsKey(p, 1, 0, 2, FUN_TYPE_MACRO, 0x0A0B0C);  // no store holds it
  Export("fifteen.kyg");
  const std::u16string missing =
      u"The macros of these keys are missing, as their files were removed or did not load, and are not in the "
      u"file; imported elsewhere the keys get their default functions: Mode 2, key set 1, key 3";
  EXPECT_EQ(m_ui.messages, std::vector<std::u16string>{missing});
  m_ui.messages.clear();
  // In German the key is named the same way: mode, key set, key.
  UseTexts("German");
  Export("fifteen.kyg");
  ASSERT_EQ(m_ui.messages.size(), 1u);
  EXPECT_TRUE(m_ui.messages[0].ends_with(u": Mode 2, Tastensatz 1, Taste 3")) << ToUtf8(m_ui.messages[0]);
  m_ui.messages.clear();
  UseTexts("English");

  SetMsKey(p, 1, 0, 3, FUN_TYPE_MACRO, macro);
  SetMsKey(p, 2, 0, 20, FUN_TYPE_BULLET, bullet);
  const std::string file = Export("busy.kyg");
  ASSERT_EQ(file.size(), sizeof(ST_KEYCFG));
  auto img = std::make_unique<ST_KEYCFG>();
  std::memcpy(img.get(), file.data(), sizeof *img);
  for (int k = 0; k < 15; ++k) {
    const ST_MACRO r = Slot(*img, k);
    EXPECT_EQ(U16Str(r.szName), u"Everywhere") << k;
    EXPECT_EQ(img->Keys[0][k].dwMacroId, r.dwId) << k;
  }
  EXPECT_EQ(img->Keys[1][3].dwMacroId, macro);
  EXPECT_EQ(img->Keys[2][20].dwMacroId, bullet);
  EXPECT_EQ(m_ui.messages,
            std::vector<std::u16string>{
                missing + u"\n\n"
                u"The file holds the macros of at most 15 keys; the macros of these keys were left out, and imported "
                u"elsewhere the keys get their default functions: Mode 2, key set 1, key 4; Mode 3, key set 1, key 21"});
}

// Keys whose macros did not load (the keys show them as missing): the export
// writes the macros that are there and names, in the language of the text
// file, every key of the exported key sets whose macro or recoil macro the
// file does not hold; a key of another key set is not named.
TEST_F(KygTest, AnExportNamesTheKeysWhoseMacrosDidNotLoad) {
  SetText("tc_ms7", u"Mode ");
  MakeProfile();
  SetMsKey(m_p, 0, 0, 6, FUN_TYPE_MACRO, 0x0A0B0C);
  SetMsKey(m_p, 2, 0, 0, FUN_TYPE_BULLET, 0x0A0B0D);
  SetMsKey(m_p, 1, 3, 2, FUN_TYPE_MACRO, 0x0A0B0E);  // key set 4: not exported
  for (const auto& c : kMissingMacrosTexts) {
    SCOPED_TRACE(c.language);
    UseTexts(c.language);
    m_ui.messages.clear();
    const std::string file = Export();
    const std::string keys = MessageText(u"tc_export_ms_key_set", "", {"Mode 1", "1", "7"}) + "; " +
                             MessageText(u"tc_export_ms_key_set", "", {"Mode 3", "1", "1"});
    EXPECT_EQ(m_ui.messages, std::vector<std::u16string>{c.text + FromUtf8(keys)});
    ASSERT_EQ(file.size(), sizeof(ST_KEYCFG));
    auto img = std::make_unique<ST_KEYCFG>();
    std::memcpy(img.get(), file.data(), sizeof *img);
    EXPECT_EQ(U16Str(Slot(*img, 0).szName), u"Alpha");
    EXPECT_EQ(U16Str(Slot(*img, 1).szName), u"Bravo");
    EXPECT_EQ(U16Str(Slot(*img, 2).szName), u"Alpha");
    EXPECT_EQ(BuildKeyCfgImage(*m_p, std::make_unique<ST_KEYCFG>().get()), 3) << "no slot for a macro that is not there";
    EXPECT_EQ(img->Keys[0][6].dwMacroId, 0x0A0B0Cu);
    EXPECT_EQ(img->Keys[2][0].dwMacroId, 0x0A0B0Du);
  }
}

// Before an import changes anything, the user is told what the current
// profile loses; "no" leaves every file and the memory as they were; "yes"
// rebuilds the profile's mouse from the file, and each thing the question
// names is replaced.
TEST_F(KygTest, AnImportAsksWhatTheProfileLosesAndNoChangesNothing) {
  UseTexts("English");
  MakeProfile();
  Export("keys.kyg");
  FreshInstallation();
  PROFILE* cur = NewCurrent(u"Target");
  const ST_MACRO mine = *Stored(u"Mine");
  ASSERT_TRUE(save_macro_to_file_mcb(&mine, m_dir.file("OrgMac/Mine.mcf"), 0));
  MS_MODE_BLOCK& mode1 = cur->Ms.Mode[1];
  SetMsKey(cur, 1, 3, 7, FUN_TYPE_MACRO, mine.dwId);
  mode1.nKeySet = 3;
  mode1.Dpi[0].dwX = mode1.Dpi[0].dwY = 4321;
  mode1.dwRate = 0x125;
  mode1.SysSet.nSpeed = 19;
  mode1.Led.dwEffect = 2;
  mode1.Led.Entry[2].nLevel1 = 13;
  mode1.dwGun = 1;
  cur->Ms.nMode = 1;
  g_ProList.SaveProfiles();
  m_dir.write("keycfg.kyg", "the configuration before");
  const PROFILE before = *cur;
  KeyInfo defaults[MS_MODE_COUNT][MS_KEY_COUNT];
  std::memcpy(defaults, g_defMsKEY, sizeof defaults);
  const auto macros = Records(g_MacroList), bullets = Records(g_BulletList);
  const std::string pro = m_dir.read("pro.dct");
  const auto files = MacroFiles();

  m_ui.answer = false;
  EXPECT_EQ(Import("keys.kyg"), 0);
  EXPECT_EQ(m_ui.questions,
            std::vector<std::u16string>{
                u"Import? The mouse of the profile \"Target\" is reset to the defaults with the file's keys: in all "
                u"modes it loses its keys of every key set, DPI levels, report rate, pointer settings, lighting and "
                u"game mode option."});
  EXPECT_EQ(m_ui.messages, std::vector<std::u16string>{});
  EXPECT_EQ(std::memcmp(cur, &before, sizeof before), 0);
  EXPECT_EQ(std::memcmp(g_defMsKEY, defaults, sizeof defaults), 0);
  EXPECT_EQ(m_dir.read("pro.dct"), pro);
  EXPECT_EQ(m_dir.read("keycfg.kyg"), "the configuration before");
  EXPECT_EQ(MacroFiles(), files);
  const auto macrosAfter = Records(g_MacroList), bulletsAfter = Records(g_BulletList);
  ASSERT_EQ(macrosAfter.size(), macros.size());
  ASSERT_EQ(bulletsAfter.size(), bullets.size());
  for (size_t i = 0; i < macros.size(); ++i)
    EXPECT_EQ(std::memcmp(&macrosAfter[i], &macros[i], sizeof macros[i]), 0);

  m_ui.answer = true;
  m_ui.questions.clear();
  ASSERT_EQ(Import("keys.kyg"), 1);
  EXPECT_EQ(m_ui.questions.size(), 1u);
  PROFILE rebuilt = before;
  m_mouse.InitProfile(&rebuilt);
  EXPECT_EQ(std::memcmp(&cur->Ms, &rebuilt.Ms, sizeof rebuilt.Ms), 0);
  const MS_MODE_BLOCK &was = before.Ms.Mode[1], &is = cur->Ms.Mode[1];
  EXPECT_EQ(std::memcmp(&is.Keys[3], &g_defMsKEY[1], sizeof g_defMsKEY[1]), 0);
  EXPECT_NE(is.nKeySet, was.nKeySet);
  EXPECT_NE(std::memcmp(&is.Dpi, &was.Dpi, sizeof is.Dpi), 0);
  EXPECT_NE(is.dwRate, was.dwRate);
  EXPECT_NE(std::memcmp(&is.SysSet, &was.SysSet, sizeof is.SysSet), 0);
  EXPECT_NE(std::memcmp(&is.Led, &was.Led, sizeof is.Led), 0);
  EXPECT_NE(is.dwGun, was.dwGun);
  EXPECT_NE(cur->Ms.nMode, before.Ms.nMode);
  EXPECT_NE(m_dir.read("pro.dct"), pro);
}

// keycfg.kyg a link into a folder that was not there at start (not mounted
// yet): when the folder has appeared, holding the user's key configuration,
// an import is refused before anything is written: no question, no macro
// file, no change of the defaults, the profile or the file behind the link.
TEST_F(KygTest, AnImportIsRefusedBeforeAnyWriteWhileKeycfgIsALinkThatWasOutOfReachAtStart) {
  MakeProfile();
  Export();
  FreshInstallation();
  PROFILE* cur = NewCurrent(u"Target");
  TempDir synced;
  ASSERT_EQ(symlink(synced.file("usb/keycfg.kyg").c_str(), m_dir.file("keycfg.kyg").c_str()), 0);
  ReadKeyCfgFile();
  synced.write("usb/keycfg.kyg", "the user's key configuration");
  const PROFILE before = *cur;
  KeyInfo defaults[MS_MODE_COUNT][MS_KEY_COUNT];
  std::memcpy(defaults, g_defMsKEY, sizeof defaults);

  EXPECT_EQ(Import("keys.kyg"), 0);
  ASSERT_EQ(m_ui.messages.size(), 1u);
  EXPECT_NE(ToUtf8(m_ui.messages[0]).find("keycfg.kyg in the folder " + m_dir.dir() +
                                          " was not saved: it is a symbolic link to " +
                                          synced.file("usb/keycfg.kyg") + ", which could not be reached"),
            std::string::npos)
      << ToUtf8(m_ui.messages[0]);
  EXPECT_TRUE(m_ui.questions.empty());
  EXPECT_TRUE(MacroFiles().empty());
  EXPECT_EQ(g_MacroList.GetCount() + g_BulletList.GetCount(), 0u);
  EXPECT_EQ(std::memcmp(cur, &before, sizeof before), 0);
  EXPECT_EQ(std::memcmp(g_defMsKEY, defaults, sizeof defaults), 0);
  EXPECT_EQ(synced.read("usb/keycfg.kyg"), "the user's key configuration");
  EXPECT_TRUE(std::filesystem::is_symlink(m_dir.file("keycfg.kyg")));
  EXPECT_FALSE(std::filesystem::exists(m_dir.file("pro.dct")));
}
