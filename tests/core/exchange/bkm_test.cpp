#include "core/exchange/bkm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/keys/keynames.h"
#include "core/store/macrohomes.h"
#include "core/text/filereason.h"
#include "exchange_fixture.h"
#include "support/profilenames.h"

namespace {

DWORD U32At(const std::string& b, size_t off) {
  DWORD v;
  std::memcpy(&v, b.data() + off, 4);
  return v;
}

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

ST_MACRO DecodeSlot(const std::string& file, int i) {
  ST_MACRO r{};
  DecodeMacroFile(file.data() + 56256 + 1480 * i, &r);
  return r;
}

class BkmTest : public ExchangeTest {
 protected:
  // The profile "Game" with a macro on mouse keys in two modes, a recoil
  // macro in key set 3, and a keyboard-only macro; the current profile.
  void MakeGameProfile() {
    m_game = NewCurrent(u"Game");
    m_a = WithUnclockedId(Stored(u"Alpha"), 1);
    m_b = WithUnclockedId(Stored(u"Bravo", true), 2);
    m_c = WithUnclockedId(Stored(u"Charlie"), 3);
    SetMsKey(m_game, 0, 0, 2, FUN_TYPE_MACRO, m_a.dwId);
    SetMsKey(m_game, 2, 4, 20, FUN_TYPE_MACRO, m_a.dwId);  // the same macro again: one slot
    SetMsKey(m_game, 1, 3, 5, FUN_TYPE_BULLET, m_b.dwId);
    SetKbMacro(m_game, 7, m_c.dwId);
    SetKbMacro(m_game, 149, m_a.dwId);
    m_game->Ms.nMode = 2;
    m_game->Ms.Mode[1].nKeySet = 3;
    m_game->Ms.Mode[0].SysSet.nSpeed = 17;
    U16Copy(m_game->szSound, u"/home/someone/sounds/game.wav");
  }
  // Gives a stored record an identifier the clock never makes (minute 63), so
  // that the identifiers an import makes differ from it at any time of day:
  // the clock's identifiers repeat within a second.
  // The record is stored again under it: the stores find a record by the
  // identifier it was stored with.
  static ST_MACRO WithUnclockedId(ST_MACRO* m, DWORD n) {
    ST_MACRO rec = *m;
    const bool bullet = LookUpStored(1, m->dwId) == m;
    bullet ? RemoveBullet(rec.dwId) : RemoveMacro(rec.dwId);
    rec.dwId = (63u << 14) | n;
    bullet ? AddBullet(&rec) : AddMacro(&rec);
    return rec;
  }
  std::string Export(const std::string& name = "Game.bkm") {
    m_ui.savePath = m_dir.file(name);
    EXPECT_EQ(ExportProfileBkm(m_ui), 1);
    return m_dir.read(name);
  }
  DWORD Import(const std::string& file) {
    m_ui.openPath = m_dir.file(file);
    return ImportProfileBkm(m_ui);
  }

  PROFILE* m_game = nullptr;
  ST_MACRO m_a{}, m_b{}, m_c{};
};

}  // namespace

// The bytes of the file: profile at 0 as it lies in memory, then the slots in
// key order, enciphered, with the kind in byte 100 and the change bits clear.
TEST_F(BkmTest, ExportedFileLayout) {
  MakeGameProfile();
  const std::string file = Export();
  EXPECT_EQ(m_ui.offeredName, u"Game.bkm");
  EXPECT_EQ(m_ui.offeredExt, ".bkm");
  ASSERT_EQ(file.size(), 85856u);
  EXPECT_EQ(file.substr(0, PROFILE_SIZE), std::string(reinterpret_cast<const char*>(m_game), PROFILE_SIZE));
  EXPECT_EQ(U32At(file, 4), 0xFCFB7797u);

  const struct {
    const ST_MACRO* rec;
    BYTE kind;
  } expected[] = {{&m_a, 5}, {&m_b, 12}, {&m_c, 5}};
  for (int i = 0; i < 3; ++i) {
    ST_MACRO got = DecodeSlot(file, i);
    EXPECT_EQ(got.BufferID, expected[i].kind) << i;
    EXPECT_EQ(got.dwFlags, 0u) << i;
    got.BufferID = 0;
    got.dwFlags = expected[i].rec->dwFlags;
    EXPECT_EQ(std::memcmp(&got, expected[i].rec, sizeof got), 0) << i;
  }
  // Slot 0 is enciphered, not plain; unused slots are zero.
  EXPECT_NE(U32At(file, 56256), MACRO_MAGIC);
  EXPECT_EQ(file.substr(56256 + 3 * 1480), std::string(17 * 1480, '\0'));
  // The stored records keep their change bits and buffer numbers.
  EXPECT_EQ(FindMacro(m_a.dwId)->dwFlags, MACRO_FLAGS_CHANGED);
  EXPECT_EQ(FindBullet(m_b.dwId)->BufferID, 0);
}

TEST_F(BkmTest, AtMostTwentySlotsInKeyOrder) {
  PROFILE* p = NewCurrent(u"Many");
  std::vector<DWORD> ids;
  for (int i = 0; i < 25; ++i) ids.push_back(Stored(FromUtf8("M" + std::to_string(i)).c_str())->dwId);
  for (int i = 0; i < 21; ++i) SetMsKey(p, 1, 0, i, FUN_TYPE_MACRO, ids[size_t(i)]);
  for (int i = 21; i < 25; ++i) SetMsKey(p, 0, 4, i - 21, FUN_TYPE_MACRO, ids[size_t(i)]);  // mode 0 comes first
  SetMsKey(p, 2, 0, 0, FUN_TYPE_MACRO, 0xABCDEF);  // not in the store: no slot
  ST_BKM img;
  EXPECT_EQ(BuildBkmImage(*p, &img), 20);
  for (int s = 0; s < 20; ++s) {
    ST_MACRO r;
    DecodeMacroFile(img.Slot[s], &r);
    EXPECT_EQ(r.dwId, s < 4 ? ids[size_t(21 + s)] : ids[size_t(s - 4)]) << s;
  }
}

TEST_F(BkmTest, DefaultFileNameIsOneShortComponent) {
  PROFILE p{};
  const struct {
    const char16_t* name;
    const char16_t* offered;
  } cases[] = {{u"Game", u"Game.bkm"},
               {u"A very long name 19", u"A very long nam.bkm"},
               {u"../up", u".._up.bkm"},
               {u"", u"profile.bkm"},
               // A cut that ends between two words, or a name of blanks and
               // its own trailing blank: no name ends in a space.
               {u"Gr\u00F6\u00DFen\u00E4nderung DPI", u"Gr\u00F6\u00DFen\u00E4nderung.bkm"},
               {u"Slow aim  \u00A0    xyz", u"Slow aim.bkm"},
               {u"Aim ", u"Aim.bkm"},
               {u"   ", u"profile.bkm"}};
  for (const auto& c : cases) {
    U16Copy(p.szName, c.name);
    EXPECT_EQ(BkmDefaultFileName(p), c.offered);
  }
}

TEST_F(BkmTest, ExportNeedsAProfileAndReportsAFailedWrite) {
  m_ui.savePath = m_dir.file("x.bkm");
  EXPECT_EQ(ExportProfileBkm(m_ui), 0);  // no current profile: no dialog
  EXPECT_TRUE(m_ui.offeredExt.empty());

  MakeGameProfile();
  m_ui.savePath.clear();  // cancelled
  EXPECT_EQ(ExportProfileBkm(m_ui), 0);

  m_dir.write("old.bkm", "previous");
  m_ui.savePath = m_dir.file("old.bkm");
  {
    DiskFull full(4096);
    EXPECT_EQ(ExportProfileBkm(m_ui), 0);
  }
  EXPECT_EQ(m_ui.messages, std::vector<std::u16string>{FromUtf8(
                               "Export profile failed: " + m_dir.file("old.bkm") +
                               " cannot be written (the file would pass the largest size allowed here).")});
  EXPECT_EQ(m_dir.read("old.bkm"), "previous");
}

// In German an export or import that fails says so in German, with the file
// and the reason.
TEST_F(BkmTest, AFailedExportOrImportNamesTheFileAndTheReasonInTheUsersLanguage) {
  UseTexts("German");
  MakeGameProfile();
  m_ui.savePath = m_dir.file("nowhere/Game.bkm");
  EXPECT_EQ(ExportProfileBkm(m_ui), 0);
  m_dir.write("short.bkm", "abc");
  EXPECT_EQ(Import("short.bkm"), 0u);
  EXPECT_EQ(m_ui.messages,
            (std::vector<std::u16string>{
                FromUtf8("Profil exportieren fehlgeschlagen: " + m_dir.file("nowhere/Game.bkm") +
                         " lässt sich nicht schreiben (Datei oder Ordner nicht vorhanden)."),
                FromUtf8("Profil öffnen fehlgeschlagen: " + m_dir.file("short.bkm") +
                         " lässt sich nicht lesen (sie ist 3 Byte lang, nicht 85856).")}));
}

// Exported here and imported on another installation: the same profile with
// new identifiers, named after the file, with the default sound; its macros
// in folders named after the file and in the stores.
TEST_F(BkmTest, RoundTripToAnotherInstallation) {
  MakeGameProfile();
  const PROFILE original = *m_game;
  const std::string file = Export("Shared Game.bkm");
  FreshInstallation();
  NewCurrent(u"Other");

  const DWORD id = Import("Shared Game.bkm");
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(m_ui.messages.empty());
  EXPECT_TRUE(m_ui.questions.empty());
  PROFILE* p = g_ProList.GetCur();
  ASSERT_EQ(p, g_ProList.FindById(id));
  EXPECT_EQ(g_ProList.GetCount(), 2u);
  EXPECT_NE(id, original.dwId);
  EXPECT_EQ(U16Str(p->szName), u"Shared Game");
  EXPECT_EQ(ToUtf8(U16Str(p->szSound)), m_prog.file("DrvSound.wav"));

  const auto macros = Records(g_MacroList), bullets = Records(g_BulletList);
  ASSERT_EQ(macros.size(), 2u);
  ASSERT_EQ(bullets.size(), 1u);
  const ST_MACRO &a = macros[0], &c = macros[1], &b = bullets[0];
  for (const auto& [got, want] : {std::pair{&a, &m_a}, {&b, &m_b}, {&c, &m_c}}) {
    EXPECT_NE(got->dwId, want->dwId);
    ST_MACRO w = *want;
    w.dwId = got->dwId;
    w.dwFlags = 0;
    EXPECT_EQ(std::memcmp(got, &w, sizeof w), 0) << ToUtf8(U16Str(w.szName));
  }
  EXPECT_EQ(FilesBelow("Mac"), (std::vector<std::string>{"Shared Game/Alpha.mcf", "Shared Game/Charlie.mcf"}));
  EXPECT_EQ(FilesBelow("BMac"), std::vector<std::string>{"Shared Game/Bravo.mcb"});
  EXPECT_EQ(FileRecord(m_dir.file("BMac/Shared Game/Bravo.mcb")).dwId, b.dwId);

  // Equal but for the identifiers, the name and the sound.
  PROFILE want = original;
  want.dwId = p->dwId;
  std::memcpy(want.szName, p->szName, sizeof want.szName);
  std::memcpy(want.szSound, p->szSound, sizeof want.szSound);
  want.Ms.Mode[0].Keys[0][2].dwMacroId = a.dwId;
  want.Ms.Mode[2].Keys[4][20].dwMacroId = a.dwId;
  want.Ms.Mode[1].Keys[3][5].dwMacroId = b.dwId;
  want.Kb.Keys[7].dwMacroId = c.dwId;
  want.Kb.Keys[149].dwMacroId = a.dwId;
  EXPECT_EQ(std::memcmp(p, &want, sizeof want), 0);

  // pro.dct and curid.dct hold the new state.
  EXPECT_EQ(m_dir.read("pro.dct").size(), PRO_DCT_SIZE);
  EXPECT_EQ(U32At(m_dir.read("curid.dct"), 0), id);
}

// The keyboard's gestures play macros as its keys do: an export carries the
// macro of each gesture, an import on another installation gives the gesture
// the macro's new identifier, and a gesture whose macro did not load is
// named in the export's message and gets its default function at the import,
// keeping its place.
TEST_F(BkmTest, AGesturePlayingAMacroKeepsItOnAnotherInstallation) {
  MakeGameProfile();
  const ST_MACRO delta = WithUnclockedId(Stored(u"Delta"), 4);
  m_game->Kb.GestKeys[1].dwFuncCode = MakeFuncCode(FUN_TYPE_MACRO, 0);
  m_game->Kb.GestKeys[1].dwMacroId = delta.dwId;
  m_game->Kb.GestKeys[1].dwMatrixInx = 40;
  m_game->Kb.GestKeys[4].dwFuncCode = MakeFuncCode(FUN_TYPE_MACRO, 0);
  m_game->Kb.GestKeys[4].dwMacroId = 0x0A0B0C;  // no store holds it
  m_game->Kb.GestKeys[4].dwMatrixInx = 41;
  g_defGestKEY[4] = KeyInfo{};
  g_defGestKEY[4].dwFuncCode = MakeFuncCode(FUN_TYPE_KEY, FUN_KEY_VALUE);
  g_defGestKEY[4].byVk = 'G';
  g_defGestKEY[4].dwMatrixInx = 90;
  Export();
  EXPECT_EQ(m_ui.messages,
            std::vector<std::u16string>{
                u"The macros of these keys are missing, as their files were removed or did not load, and are not in "
                u"the file; imported elsewhere the keys get their default functions: gesture 5"});
  FreshInstallation();
  NewCurrent(u"Other");
  m_ui.messages.clear();

  ASSERT_NE(Import("Game.bkm"), 0u);
  const PROFILE* p = g_ProList.GetCur();
  const ST_MACRO* imported = FindMacro(p->Kb.GestKeys[1].dwMacroId);
  ASSERT_NE(imported, nullptr);
  EXPECT_EQ(MacroName(imported), u"Delta");
  EXPECT_EQ(p->Kb.GestKeys[1].dwMatrixInx, 40);
  EXPECT_EQ(p->Kb.GestKeys[4].dwFuncCode, g_defGestKEY[4].dwFuncCode);
  EXPECT_EQ(p->Kb.GestKeys[4].byVk, 'G');
  EXPECT_EQ(p->Kb.GestKeys[4].dwMatrixInx, 41);
  EXPECT_EQ(KeysNamingMissingRecords(*p), std::vector<std::string>{});
}

// A file whose type-3 mouse of family 1 holds Wave at speed 0 in every mode
// (a level no slider has, as an older Reset stored the modes not on screen)
// is imported holding Wave at speed 1 in every mode, as the lighting panel
// shows it and the mouse is sent it; the rest of the lighting is as the
// file has it.
TEST_F(BkmTest, AnImportedMouseLightingIsStoredAsItsPanelShowsItInEveryMode) {
  gVar.Opt.MsFw = 0x113;
  MakeGameProfile();
  for (MS_MODE_BLOCK& m : m_game->Ms.Mode) {
    ASSERT_EQ(m.Led.dwEffect, 0u);
    ASSERT_EQ(m.Led.Entry[0].nLevel1, 0u) << "the defaults of family 1";
  }
  m_game->Ms.Mode[1].Led.Entry[0].nLevel2 = 9;  // past the brightness bar too
  const PROFILE original = *m_game;
  Export("Wave.bkm");
  FreshInstallation();
  NewCurrent(u"Other");

  const DWORD id = Import("Wave.bkm");
  ASSERT_NE(id, 0u);
  const PROFILE* p = g_ProList.FindById(id);
  ASSERT_NE(p, nullptr);
  for (int m = 0; m < MS_MODE_COUNT; ++m) {
    SCOPED_TRACE(m);
    const MS_LED_BLOCK& led = p->Ms.Mode[m].Led;
    EXPECT_EQ(led.dwEffect, 0u);
    EXPECT_EQ(led.Entry[0].nLevel1, 1u);
    EXPECT_EQ(led.Entry[0].nLevel2, m == 1 ? 1u : 3u);
    EXPECT_EQ(std::memcmp(&led.Entry[1], &original.Ms.Mode[m].Led.Entry[1], sizeof(MS_LED_ENTRY) * 13), 0)
        << "the entries not shown are as the file has them";
  }
}

// Another program's export may hold keyboard and pad lighting their panels
// cannot show; the import stores it as they show it, every entry of both,
// selected or not. Colours stay as the file has them.
TEST_F(BkmTest, AnImportedKeyboardAndPadLightingIsStoredAsTheirPanelsShowIt) {
  gVar.Opt.KbFw = 20;
  gVar.Opt.PadFw = 40;
  gVar.Kb.SpeedNum = 4;
  gVar.Kb.BriNum = 4;
  gVar.Kb.EffectNum = 13;
  gVar.Kb.GaoshouGroupNum = 5;
  MakeGameProfile();
  KbLedBlock& kb = m_game->Kb.Led;
  kb.nSelected = 0;
  kb.Entry[0] = {2, 3, 1, 0, {1, 2, 3, 4, 5, 6, 7}, 0, 9, 0};   // slot 9, colourful off
  kb.Entry[2] = {7, 9, 0, 0, {}, 0, 7, 0};                     // levels past the bars, all-colours code
  kb.Entry[5] = {0, 0, 2, 1, {}, 0, 12, 0};                    // colourful on
  kb.Entry[12] = {5, 1, 2, 0, {}, 0, 6, 0};
  kb.Entry[15] = {9, 9, 9, 9, {}, 0, 9, 0};                    // past EffectNum: not the panel's
  kb.nCurGameGroup = 7;                                        // past the five groups
  PadLedBlock& pad = m_game->Pad.Led;
  pad.nSelected = 3;
  pad.Entry[3] = {7, 0x30, 1, 1, {1, 2, 3, 4, 5, 6, 7}, 0xFFFF, {0x11, 0x22}};
  pad.Entry[9] = {0, 0x100, 6, 0, {}, 0, {}};
  pad.Entry[0] = {2, 0x50, 6, 0, {}, 0x7F, {}};  // as the panel shows it
  const PROFILE original = *m_game;
  Export("Lit.bkm");
  FreshInstallation();
  NewCurrent(u"Other");

  const DWORD id = Import("Lit.bkm");
  ASSERT_NE(id, 0u);
  const PROFILE* p = g_ProList.FindById(id);
  ASSERT_NE(p, nullptr);
  const struct {
    int entry;
    DWORD speed, bright, direction, colourful, slot;
  } kbCases[] = {{0, 2, 3, 1, 0, 0}, {2, 1, 1, 2, 0, 0}, {5, 1, 1, 2, 1, 0}, {12, 1, 1, 2, 0, 6}, {15, 9, 9, 9, 9, 9}};
  for (const auto& c : kbCases) {
    SCOPED_TRACE(testing::Message() << "keyboard entry " << c.entry);
    const KB_LED_ENTRY& e = p->Kb.Led.Entry[c.entry];
    EXPECT_EQ(e.nSpeed, c.speed);
    EXPECT_EQ(e.nBright, c.bright);
    EXPECT_EQ(e.nDirection, c.direction);
    EXPECT_EQ(e.bColorful, c.colourful);
    EXPECT_EQ(e.nColorIndex, c.slot);
    EXPECT_EQ(std::memcmp(e.clr, original.Kb.Led.Entry[c.entry].clr, sizeof e.clr), 0);
  }
  EXPECT_EQ(p->Kb.Led.nSelected, 0u);
  EXPECT_EQ(p->Kb.Led.nCurGameGroup, 0);
  const struct {
    int entry;
    DWORD speed, bright, direction;
  } padCases[] = {{3, 1, 0x100, 5}, {9, 1, 0x100, 6}, {0, 2, 0x50, 6}};
  for (const auto& c : padCases) {
    SCOPED_TRACE(testing::Message() << "pad entry " << c.entry);
    const PAD_LED_ENTRY& e = p->Pad.Led.Entry[c.entry];
    const PAD_LED_ENTRY& o = original.Pad.Led.Entry[c.entry];
    EXPECT_EQ(e.nSpeed, c.speed);
    EXPECT_EQ(e.nBright, c.bright);
    EXPECT_EQ(e.nDirection, c.direction);
    EXPECT_EQ(e.nOption, o.nOption);
    EXPECT_EQ(e.dwColorMask, o.dwColorMask);
    EXPECT_EQ(std::memcmp(e.clr, o.clr, sizeof e.clr), 0);
    EXPECT_EQ(std::memcmp(e.dwReserved, o.dwReserved, sizeof e.dwReserved), 0);
  }
  EXPECT_EQ(p->Pad.Led.nSelected, 3u);
}

// The refusal names the profile and the file not imported, under the error
// picture.
TEST_F(BkmTest, AProfileWhoseNameExistsIsRefusedNamingTheProfileAndItsFile) {
  MakeGameProfile();
  Export("gAmE.bkm");
  EXPECT_EQ(Import("gAmE.bkm"), 0u);
  EXPECT_EQ(m_ui.messages, std::vector<std::u16string>{FromUtf8("No profile was imported from " +
                                                                m_dir.file("gAmE.bkm") +
                                                                ": another profile, \"Game\", already has the "
                                                                "name \"gAmE\".")});
  EXPECT_EQ(m_ui.errors, m_ui.messages) << "under the error picture";
  EXPECT_EQ(g_ProList.GetCount(), 1u);
  // The name the profile would get counts: a long title is cut to 19 first.
  NewCurrent(u"ABCDEFGHIJKLMNOPQRS");
  Export("ABCDEFGHIJKLMNOPQRSTUV.bkm");
  m_ui.messages.clear();
  EXPECT_EQ(Import("ABCDEFGHIJKLMNOPQRSTUV.bkm"), 0u);
  EXPECT_EQ(m_ui.messages,
            std::vector<std::u16string>{FromUtf8("No profile was imported from " +
                                                 m_dir.file("ABCDEFGHIJKLMNOPQRSTUV.bkm") +
                                                 ": another profile, \"ABCDEFGHIJKLMNOPQRS\", already has the name "
                                                 "\"ABCDEFGHIJKLMNOPQRS\".")});
}

// An import takes the profile's name from its file's title and refuses it by
// the one rule of a profile's name, in any script, as adding and renaming do.
TEST_F(BkmTest, AnImportIsRefusedByTheRuleOfAProfilesNameInAnyScript) {
  for (const ProfileNameCase& c : kProfileNameCases) {
    SCOPED_TRACE(ToUtf8(c.existing) + " / " + ToUtf8(c.entry));
    g_ProList.RemoveAll();
    NewCurrent(c.existing);
    const std::string file = ToUtf8(c.entry) + ".bkm";
    Export(file);
    m_ui.messages.clear();
    const DWORD added = Import(file);
    EXPECT_EQ(added == 0, c.taken);
    EXPECT_EQ(g_ProList.GetCount(), c.taken ? 1u : 2u);
    EXPECT_EQ(m_ui.messages.empty(), !c.taken);
    std::filesystem::remove(m_dir.file(file));
  }
}

// A macro whose file exists: "yes" replaces a file that holds no stored
// record under a new identifier, "no" writes nothing, adds nothing and gives
// its keys their defaults.
TEST_F(BkmTest, ExistingMacroFileAsksFirst) {
  MakeGameProfile();
  Export("Copy.bkm");
  m_dir.write("Mac/Copy/Alpha.mcf", "keep me");

  m_ui.answer = false;
  const DWORD id = Import("Copy.bkm");
  ASSERT_NE(id, 0u);
  EXPECT_EQ(m_ui.questions, std::vector<std::u16string>{u"Already there:  Alpha,  Replace?"});
  EXPECT_EQ(m_dir.read("Mac/Copy/Alpha.mcf"), "keep me");
  EXPECT_EQ(Records(g_MacroList).size(), 3u);  // Alpha, Charlie and the imported Charlie; no second Alpha
  const PROFILE* p = g_ProList.FindById(id);
  EXPECT_EQ(std::memcmp(&p->Ms.Mode[0].Keys[0][2], &g_defMsKEY[0][2], sizeof(KeyInfo)), 0);
  EXPECT_EQ(std::memcmp(&p->Ms.Mode[2].Keys[4][20], &g_defMsKEY[2][20], sizeof(KeyInfo)), 0);
  const KeyInfo& kb = p->Kb.Keys[149];
  EXPECT_EQ(std::memcmp(&kb, &g_defKEY[149], sizeof kb), 0);
  EXPECT_EQ(FuncType(p->Ms.Mode[1].Keys[3][5]), FUN_TYPE_BULLET);  // the others are imported

  g_ProList.RemoveById(id);
  m_ui.answer = true;
  m_ui.questions.clear();
  const DWORD id2 = Import("Copy.bkm");
  ASSERT_NE(id2, 0u);
  EXPECT_EQ(m_ui.questions.size(), 3u);  // every file exists now
  const ST_MACRO rewritten = FileRecord(m_dir.file("Mac/Copy/Alpha.mcf"));
  EXPECT_EQ(g_ProList.FindById(id2)->Ms.Mode[0].Keys[0][2].dwMacroId, rewritten.dwId);
  EXPECT_NE(rewritten.dwId, m_a.dwId);
}

// A signal while the "Replace?" question is open: the program's end save runs
// inside the question's loop, the question returns without an answer, and the
// import writes nothing after that save (no macro file, no pro.dct, no
// profile).
TEST_F(BkmTest, AQuestionTheProgramsEndClosesStopsTheImportWithoutAnotherWrite) {
  class EndingUi : public ScriptedUi {
   public:
    bool AskYesNo(const std::u16string& text) override {
      questions.push_back(text);
      ended = true;
      g_ProList.SaveProfiles();  // the end save, as the main window runs it
      g_ProList.WriteCurId();
      SaveMacroHomesAtEnd();
      for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file()) atEnd.emplace_back(e.path().string(), ReadAll(e.path().string()));
      std::sort(atEnd.begin(), atEnd.end());
      return false;
    }
    bool Ending() override { return ended; }
    std::string folder;
    bool ended = false;
    std::vector<std::pair<std::string, std::string>> atEnd;
  };
  MakeGameProfile();
  Export("Copy.bkm");
  m_dir.write("Mac/Copy/Alpha.mcf", "keep me");
  EndingUi ui;
  ui.folder = m_dir.path();
  ui.openPath = m_dir.file("Copy.bkm");
  const size_t profiles = g_ProList.GetCount();
  EXPECT_EQ(ImportProfileBkm(ui), 0u);
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(g_ProList.GetCount(), profiles);
  std::vector<std::pair<std::string, std::string>> now;
  for (const auto& e : std::filesystem::recursive_directory_iterator(m_dir.path()))
    if (e.is_regular_file()) now.emplace_back(e.path().string(), ReadAll(e.path().string()));
  std::sort(now.begin(), now.end());
  EXPECT_EQ(now, ui.atEnd) << "nothing written after the end save";
  EXPECT_TRUE(Logged("ImportProfileBkm: the program ends"));
}

// Keys that name a record the file does not carry keep it when this
// installation knows it, and get their defaults otherwise.
TEST_F(BkmTest, KeysNamingUnknownRecordsGetDefaults) {
  MakeGameProfile();
  SetMsKey(m_game, 0, 1, 0, FUN_TYPE_MACRO, 0x0A0B0C);  // nowhere
  ST_BKM img;
  BuildBkmImage(*m_game, &img);
  const DWORD alphaId = m_a.dwId;
  // The file also names Alpha, which exists here; remove it from the file.
  std::memset(img.Slot[0], 0, sizeof img.Slot[0]);
  m_dir.write("NoAlpha.bkm", std::string(reinterpret_cast<const char*>(&img), sizeof img));

  const DWORD id = Import("NoAlpha.bkm");
  ASSERT_NE(id, 0u);
  const PROFILE* p = g_ProList.FindById(id);
  EXPECT_EQ(p->Ms.Mode[0].Keys[0][2].dwMacroId, alphaId);
  EXPECT_EQ(std::memcmp(&p->Ms.Mode[0].Keys[1][0], &g_defMsKEY[0][0], sizeof(KeyInfo)), 0);
}

// Hostile and damaged files: what each one gives and what it leaves.
namespace {

}  // namespace
class BkmHostileTest;
namespace {

struct HostileCase {
  const char* what;
  // Changes the exported image (and may rename the file or prepare the folder).
  std::function<void(std::string& bytes, std::string& fileName, BkmHostileTest* t)> make;
  std::string message;  // empty: imported; "{file}" stands for the file's path
  std::function<void(const PROFILE* imported, BkmHostileTest* t)> check;
  std::u16string told = {};  // what an import tells
};

void PutU32(std::string& b, size_t off, DWORD v) { std::memcpy(b.data() + off, &v, 4); }

}  // namespace

class BkmHostileTest : public BkmTest {
 public:
  void Run(const HostileCase& c) {
    SCOPED_TRACE(c.what);
    for (const auto& e : std::filesystem::directory_iterator(m_dir.path())) std::filesystem::remove_all(e.path());
    MakeGameProfile();
    std::string bytes = Export("Game.bkm");
    std::string name = "Hostile.bkm";
    c.make(bytes, name, this);
    m_dir.write(name, bytes);
    const auto macrosBefore = Records(g_MacroList).size();
    const std::string proBefore = m_dir.read("pro.dct");
    m_ui.messages.clear();
    const DWORD id = Import(name);
    if (!c.message.empty()) {
      EXPECT_EQ(id, 0u);
      std::string message = c.message;
      if (const size_t at = message.find("{file}"); at != std::string::npos)
        message.replace(at, 6, m_dir.file(name));
      EXPECT_EQ(m_ui.messages, std::vector<std::u16string>{FromUtf8(message)});
      EXPECT_EQ(Records(g_MacroList).size(), macrosBefore);
      EXPECT_EQ(m_dir.read("pro.dct"), proBefore);
      EXPECT_TRUE(FilesBelow("Mac").empty());
      EXPECT_TRUE(FilesBelow("BMac").empty());
    } else {
      ASSERT_NE(id, 0u);
      EXPECT_EQ(m_ui.messages, c.told.empty() ? std::vector<std::u16string>{} : std::vector{c.told});
    }
    if (c.check) c.check(id ? g_ProList.FindById(id) : nullptr, this);
  }
  using BkmTest::FilesBelow;
  using BkmTest::m_a;
  using BkmTest::m_dir;
  using BkmTest::m_prog;
};

TEST_F(BkmHostileTest, Table) {
  const HostileCase cases[] = {
      {"one byte short", [](std::string& b, std::string&, BkmHostileTest*) { b.pop_back(); },
       "Open profile failed: {file} cannot be read (it is 85855 bytes long, not 85856).", {}},
      {"one byte long", [](std::string& b, std::string&, BkmHostileTest*) { b.push_back('\0'); },
       "Open profile failed: {file} cannot be read (it is 85857 bytes long, not 85856).", {}},
      {"empty", [](std::string& b, std::string&, BkmHostileTest*) { b.clear(); },
       "Open profile failed: {file} cannot be read (it is 0 bytes long, not 85856).", {}},
      {"wrong magic", [](std::string& b, std::string&, BkmHostileTest*) { PutU32(b, 4, 0xFCFB7796); },
       "This is not a valid profile: {file} (it holds no exported profile).", {}},
      {"identifier 0", [](std::string& b, std::string&, BkmHostileTest*) { PutU32(b, 8, 0); },
       "This is not a valid profile: {file} (its profile has no identifier).", {}},
      {"a folder, not a file",
       [](std::string&, std::string& name, BkmHostileTest* t) {
         name = "Dir.bkm";
         std::filesystem::create_directories(t->m_dir.file("Dir.bkm"));
       },
       "Open profile failed: {file} cannot be read (not a regular file).", {}},
      {"a 13th profile",
       [](std::string&, std::string&, BkmHostileTest*) {
         for (int i = 1; i < 12; ++i) {
           PROFILE p;
           g_ProList.NewProfile(FromUtf8("P" + std::to_string(i)).c_str(), &p);
           g_ProList.AddProfile(&p);
         }
       },
       "The number of profiles has reached its maximum: at most 12 profiles.",
       [](const PROFILE*, BkmHostileTest*) { EXPECT_EQ(g_ProList.GetCount(), 12u); }},
      {"an undecodable slot",
       [](std::string& b, std::string&, BkmHostileTest* t) {
         for (size_t i = 0; i < 1480; ++i) b[56256 + i] = char(i * 7 + 1);  // slot 0, Alpha
         RemoveMacro(t->m_a.dwId);  // as on another installation
         SetText("tc_ms7", u"Mode ");
       },
       "",
       [](const PROFILE* p, BkmHostileTest* t) {
         EXPECT_EQ(t->FilesBelow("Mac"), std::vector<std::string>{"Hostile/Charlie.mcf"});
         EXPECT_EQ(t->FilesBelow("BMac"), std::vector<std::string>{"Hostile/Bravo.mcb"});
         // The keys that named it, mouse and keyboard, are back to their defaults, and named.
         EXPECT_EQ(std::memcmp(&p->Ms.Mode[0].Keys[0][2], &g_defMsKEY[0][2], sizeof(KeyInfo)), 0);
         const KeyInfo& kb = p->Kb.Keys[149];
         EXPECT_EQ(std::memcmp(&kb, &g_defKEY[149], sizeof kb), 0);
       },
       u"These keys lost their macros and now have their default functions: Mode 1, key set 1, key 3; Mode 3, key "
       u"set 5, key 21; keyboard key T"},
      {"a macro named with ../",
       [](std::string& b, std::string&, BkmHostileTest* t) {
         ST_MACRO r;
         DecodeMacroFile(b.data() + 56256, &r);
         U16Copy(r.szName, u"../../../escaped");
         EncodeMacroFile(&r, b.data() + 56256);
       },
       "",
       [](const PROFILE* p, BkmHostileTest* t) {
         EXPECT_EQ(t->FilesBelow("Mac"),
                   (std::vector<std::string>{"Hostile/.._.._.._escaped.mcf", "Hostile/Charlie.mcf"}));
         EXPECT_FALSE(std::filesystem::exists(t->m_dir.file("escaped.mcf")));
         EXPECT_TRUE(StoreHasRecord(FUN_TYPE_MACRO, p->Ms.Mode[0].Keys[0][2].dwMacroId));
       }},
      {"a file called ...bkm",
       [](std::string&, std::string& name, BkmHostileTest*) { name = "...bkm"; },
       "",
       [](const PROFILE* p, BkmHostileTest* t) {
         EXPECT_EQ(U16Str(p->szName), u"..");
         EXPECT_EQ(t->FilesBelow("Mac"),
                   (std::vector<std::string>{"__/.bkm-title", "__/Alpha.mcf", "__/Charlie.mcf"}));
         EXPECT_EQ(t->m_dir.read("Mac/__/.bkm-title"), "..");
       }},
      {"a foreign sound path and indexes out of range",
       [](std::string& b, std::string&, BkmHostileTest*) {
         PROFILE p;
         std::memcpy(&p, b.data(), sizeof p);
         U16Copy(p.szSound, u"/etc/shadow");
         p.Ms.nMode = 3;
         p.Ms.Mode[1].nKeySet = 5;
         p.Ms.Mode[2].Led.dwEffect = 14;
         p.Ms.Mode[0].Led.dwEffect = 0x000D0003;  // two lights: valid
         p.Kb.nLayer = 0xFFFFFFFF;
         p.Kb.Led.nSelected = 200;
         p.Kb.Led.nCurGameGroup = 15;
         p.Pad.Led.nSelected = 11;
         std::memcpy(b.data(), &p, sizeof p);
       },
       "",
       [](const PROFILE* p, BkmHostileTest* t) {
         EXPECT_EQ(ToUtf8(U16Str(p->szSound)), t->m_prog.file("DrvSound.wav"));
         EXPECT_EQ(p->Ms.nMode, 0u);
         EXPECT_EQ(p->Ms.Mode[1].nKeySet, 0u);
         EXPECT_EQ(p->Ms.Mode[2].Led.dwEffect, 0u);
         EXPECT_EQ(p->Ms.Mode[0].Led.dwEffect, 0x000D0003u);
         EXPECT_EQ(p->Kb.nLayer, 0u);
         EXPECT_EQ(p->Kb.Led.nSelected, 0u);
         EXPECT_EQ(p->Kb.Led.nCurGameGroup, 0);
         EXPECT_EQ(p->Pad.Led.nSelected, 0u);
       }},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    Run(c);
  }
}

TEST_F(BkmTest, CancelledOrMissingFile) {
  MakeGameProfile();
  m_ui.openPath.clear();
  EXPECT_EQ(ImportProfileBkm(m_ui), 0u);
  EXPECT_TRUE(m_ui.messages.empty());
  EXPECT_EQ(Import("nowhere.bkm"), 0u);
  EXPECT_EQ(m_ui.messages, std::vector<std::u16string>{FromUtf8("Open profile failed: " + m_dir.file("nowhere.bkm") +
                                                                " cannot be read (no such file or folder).")});
}

TEST_F(BkmTest, FullListAsksForNoFile) {
  for (int i = 0; i < 12; ++i) NewCurrent(FromUtf8("P" + std::to_string(i)).c_str());
  m_ui.openPath = m_dir.file("x.bkm");
  EXPECT_EQ(ImportProfileBkm(m_ui), 0u);
  EXPECT_EQ(m_ui.opens, 0);
  EXPECT_EQ(m_ui.messages,
            std::vector<std::u16string>{u"The number of profiles has reached its maximum: at most 12 profiles."});
  EXPECT_EQ(m_ui.errors, m_ui.messages) << "under the error picture";
}

// A file named like a folder the start-up walk passes over (".Game.bkm",
// "$Game.bkm") keeps its macros in a folder the walk reads: after a restart
// the profile's keys still run them.
TEST_F(BkmTest, MacrosOfAFileNamedLikeAHiddenFolderAreThereAfterARestart) {
  const struct {
    const char* file;
    const char16_t* profile;
    const char* folder;
  } cases[] = {{".Game.bkm", u".Game", "_Game"}, {"$Game.bkm", u"$Game", "_Game"}, {"....bkm", u"...", "_.."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TearDown();
    SetUp();
    m_ui = ScriptedUi{};
    for (const auto& e : std::filesystem::directory_iterator(m_dir.path())) std::filesystem::remove_all(e.path());
    MakeGameProfile();
    Export(c.file);
    FreshInstallation();
    NewCurrent(u"Other");
    const DWORD id = Import(c.file);
    ASSERT_NE(id, 0u);
    // Each folder keeps the title it was made for, which is not its name.
    const std::string f = c.folder;
    EXPECT_EQ(FilesBelow("Mac"),
              (std::vector<std::string>{f + "/" + BKM_TITLE_MARKER, f + "/Alpha.mcf", f + "/Charlie.mcf"}));
    EXPECT_EQ(FilesBelow("BMac"), (std::vector<std::string>{f + "/" + BKM_TITLE_MARKER, f + "/Bravo.mcb"}));

    Restart();
    const PROFILE* p = g_ProList.FindById(id);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(U16Str(p->szName), c.profile);
    EXPECT_EQ(Records(g_MacroList).size(), 2u);
    EXPECT_EQ(Records(g_BulletList).size(), 1u);
    EXPECT_EQ(KeysNamingMissingRecords(*p), std::vector<std::string>{});
    EXPECT_EQ(FuncType(p->Ms.Mode[0].Keys[0][2]), FUN_TYPE_MACRO);
    EXPECT_EQ(FuncType(p->Ms.Mode[1].Keys[3][5]), FUN_TYPE_BULLET);
    EXPECT_EQ(FuncType(p->Kb.Keys[7]), FUN_TYPE_MACRO);
  }
}

// Two macros of the same name in one file: each gets a file of its own, no
// question is asked about the files the import itself wrote, and after a
// restart each key still runs its own macro.
TEST_F(BkmTest, MacrosOfTheSameNameEachKeepAFileOfTheirOwn) {
  MakeGameProfile();
  ST_MACRO* twin = Stored(u"Alpha");
  twin->Events[0] = MakeMacroEvent('Z', 1, 30);
  twin->Events[1] = MakeMacroEvent('Z', 0, 40);
  const DWORD twinId = WithUnclockedId(twin, 4).dwId;
  SetMsKey(m_game, 1, 0, 7, FUN_TYPE_MACRO, twinId);
  Export("Same.bkm");
  FreshInstallation();
  NewCurrent(u"Other");

  const DWORD id = Import("Same.bkm");
  ASSERT_NE(id, 0u);
  EXPECT_EQ(m_ui.questions, std::vector<std::u16string>{});
  EXPECT_EQ(FilesBelow("Mac"),
            (std::vector<std::string>{"Same/Alpha.mcf", "Same/Alpha_2.mcf", "Same/Charlie.mcf"}));
  // Each record is named after its file, at once and after the restart.
  const auto names = [id] {
    const PROFILE* q = g_ProList.FindById(id);
    if (!q) return std::vector<std::u16string>{};
    return std::vector<std::u16string>{MacroName(FindMacro(q->Ms.Mode[0].Keys[0][2].dwMacroId)),
                                       MacroName(FindMacro(q->Ms.Mode[1].Keys[0][7].dwMacroId))};
  };
  EXPECT_EQ(names(), (std::vector<std::u16string>{u"Alpha", u"Alpha_2"}));

  Restart();
  EXPECT_EQ(names(), (std::vector<std::u16string>{u"Alpha", u"Alpha_2"}));
  const PROFILE* p = g_ProList.FindById(id);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(KeysNamingMissingRecords(*p), std::vector<std::string>{});
  const ST_MACRO* first = FindMacro(p->Ms.Mode[0].Keys[0][2].dwMacroId);
  const ST_MACRO* second = FindMacro(p->Ms.Mode[1].Keys[0][7].dwMacroId);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->Events[0].wCode, 'Q');
  EXPECT_EQ(second->Events[0].wCode, 'Z');
  EXPECT_EQ(p->Ms.Mode[2].Keys[4][20].dwMacroId, first->dwId);
}

// An import that would take a store past its 2,000 records is refused with
// that store's limit message and writes and adds nothing; one that fills it
// exactly is imported.
TEST_F(BkmTest, ImportPastTheStoreLimitIsRefused) {
  for (const StoreLimitCase& c : kStoreLimitCases) {
    SCOPED_TRACE(testing::Message() << (c.bullets ? "recoil macros " : "macros ") << c.before << " " << c.language);
    TearDown();
    SetUp();
    UseTexts(c.language);
    m_ui = ScriptedUi{};
    for (const auto& e : std::filesystem::directory_iterator(m_dir.path())) std::filesystem::remove_all(e.path());
    MakeGameProfile();
    Export("Full.bkm");
    FillStore(c.bullets, c.before);
    const DWORD id = Import("Full.bkm");
    if (c.message.empty()) {
      EXPECT_NE(id, 0u);
      EXPECT_EQ(m_ui.messages, std::vector<std::u16string>{});
      EXPECT_EQ(c.bullets ? GetBulletCount() : GetMacroCount(), 2000);
      continue;
    }
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(m_ui.messages, std::vector<std::u16string>{c.message});
    EXPECT_EQ(c.bullets ? GetBulletCount() : GetMacroCount(), c.before);
    EXPECT_EQ(g_ProList.GetCount(), 1u);
    EXPECT_EQ(FilesBelow("Mac"), std::vector<std::string>{});
    EXPECT_EQ(FilesBelow("BMac"), std::vector<std::string>{});
  }
}

// Macros that cannot be written (their folder is a file here): the profile
// is imported, the user is told which macros are missing and which keys lost
// them, and no key names them, then or after a restart.
TEST_F(BkmTest, MacrosThatCannotBeWrittenAreNamedAndNoKeyNamesThem) {
  UseTexts("English");
  SetText("tc_ms7", u"Mode ");
  MakeGameProfile();
  Export("Game2.bkm");
  FreshInstallation();
  NewCurrent(u"Other");
  m_dir.write("Mac/Game2", "a file where the folder would be");

  const DWORD id = Import("Game2.bkm");
  ASSERT_NE(id, 0u);
  EXPECT_EQ(m_ui.messages,
            std::vector<std::u16string>{u"These macros could not be saved and were not imported: Alpha, Charlie\n\n"
                                        u"These keys lost their macros and now have their default functions: Mode 1, "
                                        u"key set 1, key 3; Mode 3, key set 5, key 21; keyboard key " +
                                        GetKeyFunctionText(g_defKEY[7]) + u"; keyboard key " +
                                        GetKeyFunctionText(g_defKEY[149])});
  EXPECT_EQ(Records(g_MacroList).size(), 0u);
  EXPECT_EQ(Records(g_BulletList).size(), 1u);  // the recoil macros' folder takes its file
  EXPECT_EQ(KeysNamingMissingRecords(*g_ProList.FindById(id)), std::vector<std::string>{});

  Restart();
  const PROFILE* p = g_ProList.FindById(id);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(KeysNamingMissingRecords(*p), std::vector<std::string>{});
  EXPECT_EQ(std::memcmp(&p->Ms.Mode[0].Keys[0][2], &g_defMsKEY[0][2], sizeof(KeyInfo)), 0);
  EXPECT_EQ(FuncType(p->Ms.Mode[1].Keys[3][5]), FUN_TYPE_BULLET);
}

// A file's macro longer than a record holds (all 171 slots) is stored cut,
// ending with Shift released, and named; its recoil macro keeps its clicks.
TEST_F(BkmTest, AMacroLongerThanItsRecordIsStoredEndingWithEveryKeyReleasedAndNamed) {
  UseTexts("English");
  MakeGameProfile();
  PutEvents(FindMacro(m_a.dwId), ShiftHeldPastTheRecord());
  PutEvents(FindBullet(m_b.dwId), ShiftHeldPastTheRecord());
  Export("Long.bkm");
  FreshInstallation();
  NewCurrent(u"Other");

  ASSERT_NE(Import("Long.bkm"), 0u);
  EXPECT_EQ(m_ui.messages,
            std::vector<std::u16string>{
                u"These macros hold more events than a macro keeps (170): each keeps its beginning and now ends by "
                u"releasing every key and button it still held there; the rest was not imported: Alpha"});
  const auto macros = Records(g_MacroList), bullets = Records(g_BulletList);
  ASSERT_EQ(macros.size(), 2u);
  ASSERT_EQ(bullets.size(), 1u);
  EXPECT_EQ(SlotsOf(macros[0]), SlotsOf(ShiftHeldPastTheRecordCut()));
  EXPECT_EQ(SlotsOf(FileRecord(m_dir.file("Mac/Long/Alpha.mcf"))), SlotsOf(ShiftHeldPastTheRecordCut()));
  std::vector<MACRO_EVENT> clicks = ShiftHeldPastTheRecord();
  clicks.back() = MakeMacroEvent(0, 0, 0);
  EXPECT_EQ(SlotsOf(bullets[0]), SlotsOf(clicks));
}

TEST_F(BkmTest, TheMessageNamingUnsavedMacrosHasATextInEveryLanguage) {
  for (const char* language : {"English", "German"}) {
    UseTexts(language);
    EXPECT_FALSE(GetXmlText(u"config", u"tc_import_unsaved").empty()) << language;
    EXPECT_FALSE(GetXmlText(u"config", u"tc_import_macro_cut").empty()) << language;
  }
}

namespace {

// "Shared.bkm" exported from "Game", and another installation where the
// profile "Mine" uses a macro "Alpha" and a recoil macro "Bravo" whose files
// lie in the folders that file's import writes into; started as start-up does.
class BkmReplaceTest : public BkmTest {
 protected:
  void SetUp() override {
    BkmTest::SetUp();
    MakeGameProfile();
    Export("Shared.bkm");
    FreshInstallation();
    PROFILE* mine = NewCurrent(u"Mine");
    ST_MACRO* alpha = Stored(u"Alpha");
    alpha->Events[0] = MakeMacroEvent('Z', 1, 30);
    m_alphaId = WithUnclockedId(alpha, 11).dwId;
    m_bravoId = WithUnclockedId(Stored(u"Bravo", true), 12).dwId;
    ASSERT_TRUE(save_macro_to_file_mcb(FindMacro(m_alphaId), m_dir.file("Mac/Shared/Alpha.mcf"), 0));
    ASSERT_TRUE(save_macro_to_file_mcb(FindBullet(m_bravoId), m_dir.file("BMac/Shared/Bravo.mcb"), 0));
    SetMsKey(mine, 0, 0, 4, FUN_TYPE_MACRO, m_alphaId);
    SetKbMacro(mine, 3, m_alphaId);
    SetMsKey(mine, 1, 2, 6, FUN_TYPE_BULLET, m_bravoId);
    m_mineId = mine->dwId;
    g_ProList.SaveProfiles();
    Restart();
    ASSERT_NE(FindMacro(m_alphaId), nullptr);
  }
  DWORD m_alphaId = 0, m_bravoId = 0, m_mineId = 0;
};

}  // namespace

// "Yes" to replacing a macro file that holds a stored record replaces that
// macro: the imported record takes over its identifier, the store holds it
// once, and every profile naming it, the one there before and the imported
// one, runs the imported macro after a restart. A file whose record the
// store does not hold keeps its identifier too.
TEST_F(BkmReplaceTest, ReplacingAStoredMacroKeepsItForEveryProfileNamingIt) {
  const DWORD alphaId = m_alphaId, bravoId = m_bravoId, mineId = m_mineId;
  // A file whose record no store holds.
  const ST_MACRO loose = MakeMacro(u"Charlie", (63u << 14) | 13);
  ASSERT_TRUE(save_macro_to_file_mcb(&loose, m_dir.file("Mac/Shared/Charlie.mcf"), 0));

  const DWORD id = Import("Shared.bkm");
  ASSERT_NE(id, 0u);
  EXPECT_EQ(m_ui.questions.size(), 3u);
  const auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    const PROFILE* imported = g_ProList.FindById(id);
    const PROFILE* before = g_ProList.FindById(mineId);
    ASSERT_TRUE(imported && before);
    const auto macros = Records(g_MacroList);
    ASSERT_EQ(macros.size(), 2u);  // Alpha once, Charlie
    ASSERT_EQ(Records(g_BulletList).size(), 1u);
    const ST_MACRO* a = FindMacro(alphaId);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Events[0].wCode, 'Q');  // the imported events
    EXPECT_EQ(a->dwFlags, 0u);
    EXPECT_NE(FindBullet(bravoId), nullptr);
    for (const PROFILE* p : {imported, before}) EXPECT_EQ(KeysNamingMissingRecords(*p), std::vector<std::string>{});
    EXPECT_EQ(before->Ms.Mode[0].Keys[0][4].dwMacroId, alphaId);
    EXPECT_EQ(before->Kb.Keys[3].dwMacroId, alphaId);
    EXPECT_EQ(before->Ms.Mode[1].Keys[2][6].dwMacroId, bravoId);
    EXPECT_EQ(imported->Ms.Mode[0].Keys[0][2].dwMacroId, alphaId);
    EXPECT_EQ(imported->Ms.Mode[2].Keys[4][20].dwMacroId, alphaId);
    EXPECT_EQ(imported->Kb.Keys[149].dwMacroId, alphaId);
    EXPECT_EQ(imported->Ms.Mode[1].Keys[3][5].dwMacroId, bravoId);
    EXPECT_EQ(imported->Kb.Keys[7].dwMacroId, loose.dwId);
    EXPECT_EQ(FileRecord(m_dir.file("Mac/Shared/Charlie.mcf")).dwId, loose.dwId);
  };
  check("in the session");
  EXPECT_EQ(FileRecord(m_dir.file("Mac/Shared/Alpha.mcf")).dwId, alphaId);
  Restart();
  check("after a restart");
}

// A file manager's duplicate of Alpha, made while the program runs where the
// import writes Alpha, is held under an identifier of its own that is not
// written into it. "Yes" to replacing it replaces the duplicate, never Alpha
// whose identifier it carries: Alpha keeps its file and events for the
// profile naming it, and the imported keys name the duplicate's identifier,
// which its file carries, in the session and after a restart.
TEST_F(BkmReplaceTest, ReplacingAHeldDuplicatesFileReplacesTheDuplicateNotTheMacroItCopies) {
  const DWORD alphaId = m_alphaId, mineId = m_mineId;
  const std::string mineAlpha = m_dir.file("Mac/Mine/Alpha.mcf");
  std::filesystem::create_directories(m_dir.file("Mac/Mine"));
  std::filesystem::rename(m_dir.file("Mac/Shared/Alpha.mcf"), mineAlpha);
  Restart();
  ASSERT_EQ(MacroHomeOf(MACRO_KIND_MACRO, alphaId), mineAlpha);
  std::filesystem::copy_file(mineAlpha, m_dir.file("Mac/Shared/Alpha.mcf"));
  TakeInMacroFolders();
  DWORD held = 0;
  ASSERT_TRUE(MacroAtHome(MACRO_KIND_MACRO, m_dir.file("Mac/Shared/Alpha.mcf"), &held));
  ASSERT_NE(held, alphaId);

  const DWORD id = Import("Shared.bkm");
  ASSERT_NE(id, 0u);
  const auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    const ST_MACRO* alpha = FindMacro(alphaId);
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->Events[0].wCode, 'Z') << "Alpha took the imported events";
    EXPECT_EQ(MacroHomeOf(MACRO_KIND_MACRO, alphaId), mineAlpha);
    EXPECT_EQ(FileRecord(mineAlpha).dwId, alphaId);
    EXPECT_EQ(g_ProList.FindById(mineId)->Ms.Mode[0].Keys[0][4].dwMacroId, alphaId);
    const PROFILE* imported = g_ProList.FindById(id);
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(imported->Ms.Mode[0].Keys[0][2].dwMacroId, held);
    ASSERT_NE(FindMacro(held), nullptr);
    EXPECT_EQ(FindMacro(held)->Events[0].wCode, 'Q');  // the imported events
    EXPECT_EQ(FileRecord(m_dir.file("Mac/Shared/Alpha.mcf")).dwId, held);
  };
  check("in the session");
  Restart();
  check("after a restart");
}

namespace {

// A macro file "Charlie" in the folder the import writes into that did not
// load, and a key of the profile there before ("Mine") that names it.
struct UnloadedFileCase {
  const char* what;
  std::string (*bytes)(const ST_MACRO& rec);
  bool idKept;     // the identifier it carries can be read, and is kept
  bool keptAside;  // it does not read: kept under another name before the write
};

std::string WholeFile(const ST_MACRO& rec) {
  std::string b(MACRO_RECORD_SIZE, '\0');
  EncodeMacroFile(&rec, b.data());
  return b;
}
std::string CutFile(const ST_MACRO& rec) { return WholeFile(rec).substr(0, 700); }
std::string OtherKeyFile(const ST_MACRO& rec) {
  std::string b(MACRO_RECORD_SIZE, '\0');
  std::memcpy(b.data(), &rec, MACRO_RECORD_SIZE);
  const uint32_t key[4] = {1, 2, 3, 4};
  TeaEncipher(b.data(), b.size(), key);
  return b;
}

void PrintTo(const UnloadedFileCase& c, std::ostream* os) { *os << c.what; }

class BkmReplaceUnloadedTest : public BkmReplaceTest, public ::testing::WithParamInterface<UnloadedFileCase> {};

}  // namespace

// "Yes" to replacing a macro file that did not load keeps the identifier the
// file carries, also when only its first bytes read: the key of another
// profile that waits for it runs the imported macro, in the session and after
// a restart, and that profile's record in pro.dct stays byte for byte. A file
// that does not read is kept aside byte for byte first; one whose identifier
// cannot be read gives none to keep, and its key still waits.
TEST_P(BkmReplaceUnloadedTest, ReplacingAMacroFileThatDidNotLoadKeepsTheIdentifierItCarries) {
  const UnloadedFileCase& c = GetParam();
  const ST_MACRO loose = MakeMacro(u"Charlie", (63u << 14) | 13, {MakeMacroEvent('Y', 1, 5)});
  const std::string old = c.bytes(loose);
  m_dir.write("Mac/Shared/Charlie.mcf", old);
  SetMsKey(g_ProList.FindById(m_mineId), 2, 1, 8, FUN_TYPE_MACRO, loose.dwId);
  ASSERT_TRUE(g_ProList.SaveProfiles());
  const std::string mine = m_dir.read("pro.dct").substr(0, PROFILE_SIZE);

  const DWORD id = Import("Shared.bkm");
  ASSERT_NE(id, 0u);
  EXPECT_EQ(m_dir.read("pro.dct").substr(0, PROFILE_SIZE), mine);
  std::vector<std::string> aside;
  for (const std::string& f : FilesBelow("Mac/Shared"))
    if (f.rfind("Charlie.mcf.damaged-", 0) == 0) aside.push_back(f);
  ASSERT_EQ(aside.size(), c.keptAside ? 1u : 0u);
  if (c.keptAside) {
    EXPECT_EQ(m_dir.read("Mac/Shared/" + aside[0]), old);
  }
  const auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    const PROFILE* imported = g_ProList.FindById(id);
    ASSERT_NE(imported, nullptr);
    const DWORD charlie = imported->Kb.Keys[7].dwMacroId;
    EXPECT_EQ(charlie == loose.dwId, c.idKept);
    ASSERT_NE(FindMacro(charlie), nullptr);
    EXPECT_EQ(FindMacro(charlie)->Events[0].wCode, 'Q');  // the imported events
    EXPECT_EQ(FileRecord(m_dir.file("Mac/Shared/Charlie.mcf")).dwId, charlie);
    EXPECT_EQ(KeysNamingMissingRecords(*g_ProList.FindById(m_mineId)),
              c.idKept ? std::vector<std::string>{} : std::vector<std::string>{"2/1/8"});
  };
  check("in the session");
  Restart();
  check("after a restart");
}

INSTANTIATE_TEST_SUITE_P(
    Files, BkmReplaceUnloadedTest,
    ::testing::Values(UnloadedFileCase{"written after the start", WholeFile, true, false},
                      UnloadedFileCase{"cut short", CutFile, true, true},
                      UnloadedFileCase{"of another macro key", OtherKeyFile, false, true}),
    [](const ::testing::TestParamInfo<UnloadedFileCase>& info) {
      std::string name;
      for (const char* p = info.param.what; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

// A replace whose file cannot be written leaves the stored macro and its file
// as they were, for the profiles naming it; the imported profile's keys that
// named the imported macro get their defaults, named, unless a macro of the
// same events is on file (Bravo): they play that one. The profile is
// imported all the same, and one message names pro.dct (too large for the
// disk) as not written, but not curid.dct, which fits.
TEST_F(BkmReplaceTest, AReplaceThatCannotBeWrittenLeavesTheStoredMacro) {
  UseTexts("English");
  SetText("tc_ms7", u"Mode ");
  const std::string oldFile = m_dir.read("Mac/Shared/Alpha.mcf");
  const NotSavedFate proThere =
      std::filesystem::exists(CProList::ProDctPath()) ? NotSavedFate::Stays : NotSavedFate::NotCreated;
  DWORD id;
  {
    DiskFull full(1000);  // no macro file fits, nor pro.dct
    id = Import("Shared.bkm");
  }
  ASSERT_NE(id, 0u);
  EXPECT_EQ(m_ui.messages,
            (std::vector<std::u16string>{
                ProfilesNotWrittenMessage({{CProList::ProDctPath(), FileErrorReason(EFBIG), proThere}},
                                          NotWrittenAfter::ProfileImport),
                u"These macros could not be saved and were not imported: Alpha, Charlie\n\nThese keys lost their "
                u"macros and now have their default functions: Mode 1, key set 1, key 3; Mode 3, key set 5, key 21; "
                u"keyboard key " +
                    GetKeyFunctionText(g_defKEY[7]) + u"; keyboard key " + GetKeyFunctionText(g_defKEY[149]) +
                    u"\n\nThese macros could not be saved; their keys play the macro with the same events that is "
                    u"saved already: Bravo"}));
  EXPECT_EQ(ToUtf8(m_ui.messages[0]).rfind("The profile was imported, but these files were not written:\npro.dct", 0),
            0u);
  EXPECT_EQ(m_dir.read("Mac/Shared/Alpha.mcf"), oldFile);
  ASSERT_EQ(Records(g_MacroList).size(), 1u);
  EXPECT_EQ(FindMacro(m_alphaId)->Events[0].wCode, 'Z');
  EXPECT_EQ(g_ProList.FindById(m_mineId)->Kb.Keys[3].dwMacroId, m_alphaId);
  const PROFILE* p = g_ProList.FindById(id);
  EXPECT_EQ(std::memcmp(&p->Ms.Mode[0].Keys[0][2], &g_defMsKEY[0][2], sizeof(KeyInfo)), 0);
  EXPECT_EQ(std::memcmp(&p->Kb.Keys[149], &g_defKEY[149], sizeof(KeyInfo)), 0);
  EXPECT_EQ(FuncType(p->Ms.Mode[1].Keys[3][5]), FUN_TYPE_BULLET);
  EXPECT_EQ(p->Ms.Mode[1].Keys[3][5].dwMacroId, m_bravoId);
}

// With [OPT] MacroDir = 0 the start-up walk reads Mac and BMac only, so the
// import writes its macros there: after a restart every key still runs its
// macro. A file there before is replaced only after "yes"; two macros of one
// name in the file each get a file of their own without a question.
TEST_F(BkmTest, WithoutSubFoldersTheMacrosGoWhereTheStartUpWalkReads) {
  MakeGameProfile();
  ST_MACRO* twin = Stored(u"Alpha");
  twin->Events[0] = MakeMacroEvent('Z', 1, 30);
  SetMsKey(m_game, 1, 0, 7, FUN_TYPE_MACRO, WithUnclockedId(twin, 4).dwId);
  Export("Flat.bkm");
  FreshInstallation();
  gVar.Opt.MacroDir = 0;
  NewCurrent(u"Other");
  m_dir.write("Mac/Charlie.mcf", "keep me");
  m_ui.answer = false;

  const DWORD id = Import("Flat.bkm");
  ASSERT_NE(id, 0u);
  EXPECT_EQ(m_ui.questions, std::vector<std::u16string>{u"Already there:  Charlie,  Replace?"});
  EXPECT_EQ(m_dir.read("Mac/Charlie.mcf"), "keep me");
  EXPECT_EQ(FilesBelow("Mac"), (std::vector<std::string>{"Alpha.mcf", "Alpha_2.mcf", "Charlie.mcf"}));
  EXPECT_EQ(FilesBelow("BMac"), std::vector<std::string>{"Bravo.mcb"});

  Restart();
  const PROFILE* p = g_ProList.FindById(id);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(KeysNamingMissingRecords(*p), std::vector<std::string>{});
  EXPECT_EQ(Records(g_MacroList).size(), 2u);
  EXPECT_EQ(Records(g_BulletList).size(), 1u);
  const ST_MACRO* first = FindMacro(p->Ms.Mode[0].Keys[0][2].dwMacroId);
  const ST_MACRO* second = FindMacro(p->Ms.Mode[1].Keys[0][7].dwMacroId);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->Events[0].wCode, 'Q');
  EXPECT_EQ(second->Events[0].wCode, 'Z');
  EXPECT_EQ(FuncType(p->Ms.Mode[1].Keys[3][5]), FUN_TYPE_BULLET);
  EXPECT_EQ(std::memcmp(&p->Kb.Keys[7], &g_defKEY[7], sizeof(KeyInfo)), 0);  // Charlie was not replaced
}

// A profile whose keys name more macros than the file holds: the file is
// written as ever (the first 20 in key order), and one message names the
// keys whose macros it left out, each once, in key order; a key naming a
// macro the file holds is not named, and one no store holds is named apart,
// in the same message.
TEST_F(BkmTest, AnExportPastTwentyMacrosNamesTheKeysItLeftOut) {
  UseTexts("English");
  SetText("tc_ms7", u"Mode ");
  PROFILE* p = NewCurrent(u"Many");
  std::vector<DWORD> ids;
  for (int i = 0; i < 23; ++i)
    ids.push_back(WithUnclockedId(Stored(FromUtf8("M" + std::to_string(i)).c_str(), i == 21), DWORD(20 + i)).dwId);
  for (int k = 0; k < 20; ++k) SetMsKey(p, 0, 0, k, FUN_TYPE_MACRO, ids[size_t(k)]);
  SetMsKey(p, 0, 0, 20, FUN_TYPE_MACRO, ids[0]);  // held by the file
  SetKbMacro(p, 9, ids[3]);                       // held by the file
  SetMsKey(p, 1, 0, 0, FUN_TYPE_MACRO, 0x0A0B0C);  // no store holds it

  EXPECT_EQ(BuildBkmImage(*p, std::make_unique<ST_BKM>().get()), 20);
  Export("Twenty.bkm");
  const std::u16string missing =
      u"The macros of these keys are missing, as their files were removed or did not load, and are not in the "
      u"file; imported elsewhere the keys get their default functions: Mode 2, key set 1, key 1";
  EXPECT_EQ(m_ui.messages, std::vector<std::u16string>{missing});
  m_ui.messages.clear();

  SetMsKey(p, 1, 2, 4, FUN_TYPE_MACRO, ids[20]);
  SetMsKey(p, 2, 3, 1, FUN_TYPE_MACRO, ids[20]);  // the same left-out macro on a second key
  SetMsKey(p, 2, 4, 20, FUN_TYPE_BULLET, ids[21]);
  SetKbMacro(p, 7, ids[22]);
  auto before = std::make_unique<ST_BKM>();
  ASSERT_EQ(BuildBkmImage(*p, before.get()), 20);
  const std::string file = Export("Many.bkm");
  EXPECT_EQ(file, std::string(reinterpret_cast<const char*>(before.get()), sizeof *before));
  for (int s = 0; s < 20; ++s) EXPECT_EQ(DecodeSlot(file, s).dwId, ids[size_t(s)]) << s;
  EXPECT_EQ(m_ui.messages,
            std::vector<std::u16string>{
                missing + u"\n\n"
                u"The file holds at most 20 macros; the macros of these keys were left out, and imported elsewhere "
                u"the keys get their default functions: Mode 2, key set 3, key 5; Mode 3, key set 4, key 2; Mode 3, key set 5, key 21; keyboard key " +
                GetKeyFunctionText(g_defKEY[7])});
  EXPECT_FALSE(GetKeyFunctionText(g_defKEY[7]).empty());
}

TEST_F(BkmTest, TheExportAndImportMessagesHaveATextInEveryLanguage) {
  for (const char* language : {"English", "German"}) {
    UseTexts(language);
    for (const char16_t* key :
         {u"tc_bkm_left_out", u"tc_kyg_left_out", u"tc_export_ms_key_set", u"tc_export_kb_key", u"tc_bkm_export_failed",
          u"tc_kyg_export_failed",
          u"tc_import_link", u"tc_import_too_long", u"tc_kyg_replaces", u"tc_bkm_missing", u"tc_bkm_create_failed",
          u"tc_bkm_open_failed", u"tc_bkm_invalid", u"tc_profiles_full", u"tc_kyg_not_imported",
          u"tc_kyg_open_failed", u"tc_kyg_invalid", u"tc_reason_not_profile", u"tc_reason_profile_id",
          u"tc_reason_not_keycfg", u"tc_reason_no_folder"})
      EXPECT_FALSE(GetXmlText(u"config", key).empty()) << language << " " << ToUtf8(key);
  }
}

// A profile whose keys name macros that did not load (the keys show them as
// missing): the export writes the macros that are there and names, in the
// language of the text file, every key whose macro the file does not hold,
// mouse and keyboard, macro and recoil macro.
TEST_F(BkmTest, AnExportNamesTheKeysWhoseMacrosDidNotLoad) {
  SetText("tc_ms7", u"Mode ");
  MakeGameProfile();
  SetMsKey(m_game, 0, 1, 6, FUN_TYPE_MACRO, 0x0A0B0C);
  SetMsKey(m_game, 2, 0, 0, FUN_TYPE_BULLET, 0x0A0B0D);
  SetKbMacro(m_game, 7, 0x0A0B0E);  // in place of Charlie
  for (const auto& c : kMissingMacrosTexts) {
    SCOPED_TRACE(c.language);
    UseTexts(c.language);
    m_ui.messages.clear();
    const std::string file = Export();
    // The keys as the language names them.
    const std::string keys = MessageText(u"tc_export_ms_key_set", "", {"Mode 1", "2", "7"}) + "; " +
                             MessageText(u"tc_export_ms_key_set", "", {"Mode 3", "1", "1"}) + "; " +
                             MessageText(u"tc_export_kb_key", "", {ToUtf8(GetKeyFunctionText(g_defKEY[7]))});
    EXPECT_EQ(m_ui.messages, std::vector<std::u16string>{c.text + FromUtf8(keys)});
    EXPECT_EQ(DecodeSlot(file, 0).dwId, m_a.dwId);
    EXPECT_EQ(DecodeSlot(file, 1).dwId, m_b.dwId);
    EXPECT_EQ(U32At(file, 56256 + 2 * 1480), 0u) << "no slot for a macro that is not there";
  }
}

namespace {

// Profiles exported under titles that all give the folder name "_Game", each
// with a macro "Alpha" of its own events.
class BkmSameFolderTest : public BkmTest {
 protected:
  void ExportAs(const std::string& title, char event) {
    PROFILE* p = NewCurrent(FromUtf8("P" + title).c_str());
    ST_MACRO* alpha = Stored(u"Alpha");
    alpha->Events[0] = MakeMacroEvent(BYTE(event), 1, 30);
    alpha->Events[1] = MakeMacroEvent(BYTE(event), 0, 40);
    SetMsKey(p, 0, 0, 3, FUN_TYPE_MACRO, alpha->dwId);
    SetKbMacro(p, 5, alpha->dwId);
    Export(title + ".bkm");
  }
  // The event the imported profile of a title runs on its macro key.
  static BYTE EventOf(const std::u16string& profile) {
    const PROFILE* p = nullptr;
    g_ProList.ForEach([&](PROFILE* q) {
      if (U16Str(q->szName) == profile) p = q;
    });
    if (!p) return 0;
    EXPECT_EQ(KeysNamingMissingRecords(*p), std::vector<std::string>{});
    const ST_MACRO* m = FindMacro(p->Ms.Mode[0].Keys[0][3].dwMacroId);
    EXPECT_EQ(p->Kb.Keys[5].dwMacroId, p->Ms.Mode[0].Keys[0][3].dwMacroId);
    return m ? BYTE(m->Events[0].wCode) : 0;
  }
};

}  // namespace

// Files whose titles give the same folder name each get a folder of their
// own without a question, so that no import changes another's macros, then
// or after a restart; a title imported again finds its own folder and is
// asked before its macros are replaced, also after a restart.
TEST_F(BkmSameFolderTest, TitlesGivingOneFolderNameKeepTheirMacrosApart) {
  const struct {
    std::vector<std::string> titles;  // in the order they are imported
    std::vector<std::string> folders;
  } orders[] = {{{".Game", "$Game", "_Game"}, {"_Game", "_Game_2", "_Game_3"}},
                {{"_Game", ".Game"}, {"_Game", "_Game_2"}}};
  const char events[] = {'Q', 'X', 'Z'};
  for (const auto& order : orders) {
    SCOPED_TRACE(order.titles.front());
    TearDown();
    SetUp();
    m_ui = ScriptedUi{};
    for (const auto& e : std::filesystem::directory_iterator(m_dir.path())) std::filesystem::remove_all(e.path());
    for (size_t i = 0; i < order.titles.size(); ++i) ExportAs(order.titles[i], events[i]);
    FreshInstallation();
    NewCurrent(u"Other");
    for (const std::string& t : order.titles) ASSERT_NE(Import(t + ".bkm"), 0u) << t;
    EXPECT_EQ(m_ui.questions, std::vector<std::u16string>{});
    std::vector<std::string> files;
    for (size_t i = 0; i < order.folders.size(); ++i) {
      const std::string& f = order.folders[i];
      if (f != order.titles[i]) files.push_back(f + "/" + BKM_TITLE_MARKER);
      files.push_back(f + "/Alpha.mcf");
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(FilesBelow("Mac"), files);
    EXPECT_EQ(FilesBelow("BMac"), std::vector<std::string>{});

    Restart();
    EXPECT_EQ(Records(g_MacroList).size(), order.titles.size());  // the title files are no macros
    for (size_t i = 0; i < order.titles.size(); ++i) {
      EXPECT_EQ(EventOf(FromUtf8(order.titles[i])), events[i]) << order.titles[i];
      EXPECT_EQ(FileRecord(m_dir.file("Mac/" + order.folders[i] + "/Alpha.mcf")).Events[0].wCode, events[i]);
    }

    // Imported again: each title asks about its own folder's macro, and
    // "yes" replaces it there, leaving the other titles' macros as they are.
    for (size_t i = 0; i < order.titles.size(); ++i) {
      const std::string& t = order.titles[i];
      SCOPED_TRACE(t);
      DWORD first = 0;
      g_ProList.ForEach([&](PROFILE* q) {
        if (U16Str(q->szName) == FromUtf8(t)) first = q->dwId;
      });
      ASSERT_NE(first, 0u);
      g_ProList.RemoveById(first);
      m_ui.questions.clear();
      ASSERT_NE(Import(t + ".bkm"), 0u);
      EXPECT_EQ(m_ui.questions, std::vector<std::u16string>{u"Already there:  Alpha,  Replace?"});
    }
    EXPECT_EQ(FilesBelow("Mac"), files);
    Restart();
    for (size_t i = 0; i < order.titles.size(); ++i) {
      EXPECT_EQ(EventOf(FromUtf8(order.titles[i])), events[i]) << order.titles[i];
      EXPECT_EQ(FileRecord(m_dir.file("Mac/" + order.folders[i] + "/Alpha.mcf")).Events[0].wCode, events[i]);
    }
  }
}

// An import whose macros would go where the start-up walk does not read them
// (a macro folder that is a symbolic link, a path past the walk's 256
// characters) is refused with its reason before anything is written, and no
// profile is added; a path of exactly 256 characters is imported, and its
// keys run their macros after a restart.
TEST_F(BkmTest, AnImportWhoseMacrosTheStartUpWalkWouldNotReadIsRefused) {
  UseTexts("English");
  // A user data folder whose "<folder>Mac/Game/" is `length` characters long.
  const auto dataFolderOf = [this](size_t length) {
    std::string dir = m_dir.file("data");
    const size_t want = length - std::string("/Mac/Game/").size();
    while (dir.size() < want) dir += "/" + std::string(std::min<size_t>(100, want - dir.size() - 1), 'd');
    std::filesystem::create_directories(dir);
    return dir + "/";
  };
  // The user data folder of the test, where <base>/Game is a link to a folder beside it.
  const auto linkedFolder = [this](const std::string& base) {
    std::filesystem::create_directories(m_dir.file("elsewhere"));
    std::filesystem::create_directories(m_dir.file(base));
    std::filesystem::create_directory_symlink(m_dir.file("elsewhere"), m_dir.file(base + "/Game"));
    return m_dir.dir();
  };
  const struct {
    const char* what;
    std::function<std::string()> prepare;  // the user data folder
    bool subFolders;
    std::string message;  // empty: imported
  } cases[] = {
      {"Mac/Game is a symbolic link", [&] { return linkedFolder("Mac"); }, true,
       "The profile was not imported: the folder Mac/Game in the data folder, where its macros would go, is a "
       "symbolic link, and the program reads no macros through a link when it starts."},
      {"BMac/Game is a symbolic link", [&] { return linkedFolder("BMac"); }, true,
       "The profile was not imported: the folder BMac/Game in the data folder, where its macros would go, is a "
       "symbolic link, and the program reads no macros through a link when it starts."},
      {"Mac/Game/ of 257 characters", [&] { return dataFolderOf(257); }, true,
       "The profile was not imported: the path of the data folder is so long that its macro folder Mac/Game would "
       "pass the 256 characters up to which the program reads macro folders when it starts."},
      {"Mac of 257 characters without sub-folders", [&] { return dataFolderOf(257 + 6); }, false,
       "The profile was not imported: the path of the data folder is so long that its macro folder Mac would pass "
       "the 256 characters up to which the program reads macro folders when it starts."},
      {"BMac/Game/ of 256 characters", [&] { return dataFolderOf(255); }, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    UseTexts("English");
    m_ui = ScriptedUi{};
    for (const auto& e : std::filesystem::directory_iterator(m_dir.path())) std::filesystem::remove_all(e.path());
    MakeGameProfile();
    Export("Game.bkm");
    FreshInstallation();
    gVar.Opt.MacroDir = c.subFolders ? 1 : 0;
    g_szAppDataDir = c.prepare();
    NewCurrent(u"Other");
    g_ProList.SaveProfiles();
    const std::string proBefore = ReadAll(g_szAppDataDir + "pro.dct");

    const DWORD id = Import("Game.bkm");
    if (c.message.empty()) {
      EXPECT_EQ(m_ui.messages, std::vector<std::u16string>{});
      ASSERT_NE(id, 0u);
      Restart();
      const PROFILE* p = g_ProList.FindById(id);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(KeysNamingMissingRecords(*p), std::vector<std::string>{});
      EXPECT_EQ(FuncType(p->Ms.Mode[0].Keys[0][2]), FUN_TYPE_MACRO);
      EXPECT_EQ(FuncType(p->Ms.Mode[1].Keys[3][5]), FUN_TYPE_BULLET);
      continue;
    }
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(m_ui.messages, std::vector<std::u16string>{FromUtf8(c.message)});
    EXPECT_EQ(g_ProList.GetCount(), 1u);
    EXPECT_EQ(ReadAll(g_szAppDataDir + "pro.dct"), proBefore);
    EXPECT_EQ(Records(g_MacroList).size(), 0u);
    EXPECT_EQ(Records(g_BulletList).size(), 0u);
    for (const char* d : {"Mac", "BMac", "elsewhere"}) {
      const std::string dir = g_szAppDataDir + d;
      size_t files = 0;
      if (std::filesystem::exists(dir))
        for (const auto& e : std::filesystem::recursive_directory_iterator(
                 dir, std::filesystem::directory_options::follow_directory_symlink))
          files += e.is_regular_file() ? 1 : 0;
      EXPECT_EQ(files, 0u) << d;
    }
  }
}

// The profile "Racing" plays the macro "Neu" (Mac/Neu.mcf) on key 4 of mode 1;
// it was exported and then renamed "Rennen", and Racing.bkm is imported
// again. When the import cannot write its copy of Neu, key 4 plays the macro
// of the same events that a file carries, through the watch and a restart;
// when no file carries such a macro the key gets its default function and
// the one message of the import names it with that function. With room the
// copy is written and played, as ever.
TEST_F(BkmTest, AKeyWhoseMacroCannotBeWrittenPlaysTheSameMacroOnFileOrIsNamed) {
  enum class Neu { AsExported, EditedOnDisk, EditWaiting };
  const struct {
    const char* what;
    bool full;
    Neu neu;
    bool keepsNeu;  // the key plays Mac/Neu.mcf's macro; false: a copy (room) or its default (full)
  } cases[] = {
      {"full disk, the same macro on file", true, Neu::AsExported, true},
      {"full disk, the file holds other events", true, Neu::EditedOnDisk, false},
      {"full disk, an edit of it waits", true, Neu::EditWaiting, false},
      {"room", false, Neu::AsExported, false},
  };
  // Key 4's default: "Back".
  const KeyInfo defaultBefore = g_defMsKEY[0][3];
  struct Restore {
    KeyInfo k;
    ~Restore() { g_defMsKEY[0][3] = k; }
  } restore{defaultBefore};
  g_defMsKEY[0][3] = KeyInfo{};
  g_defMsKEY[0][3].dwFuncCode = MakeFuncCode(FUN_TYPE_MOUSE, 0x15);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UseTexts("English");
    SetText("tc_ms7", u"Mode ");
    SetText("tc_back", u"Back");
    FreshInstallation();
    std::filesystem::remove(m_dir.file("Racing.bkm"));
    m_ui.messages.clear();
    PROFILE* racing = NewCurrent(u"Racing");
    const DWORD neuId = WithUnclockedId(Stored(u"Neu"), 31).dwId;
    ASSERT_TRUE(save_macro_to_file_mcb(FindMacro(neuId), m_dir.file("Mac/Neu.mcf"), 0));
    SetMsKey(racing, 0, 0, 3, FUN_TYPE_MACRO, neuId);
    const DWORD racingId = racing->dwId;
    const auto rename = [racingId] { U16Copy(g_ProList.FindById(racingId)->szName, u"Rennen"); };
    g_ProList.SaveProfiles();
    Restart();
    ASSERT_NE(FindMacro(neuId), nullptr);
    ASSERT_EQ(ExportProfileBkmTo(*g_ProList.FindById(racingId), m_dir.file("Racing.bkm"), m_ui), 1);
    rename();
    if (c.neu == Neu::EditedOnDisk) {
      FindMacro(neuId)->Events[0] = MakeMacroEvent('Z', 1, 30);
      ASSERT_TRUE(save_macro_to_file_mcb(FindMacro(neuId), m_dir.file("Mac/Neu.mcf"), 0));
      Restart();
      rename();
    } else if (c.neu == Neu::EditWaiting) {
      FindMacro(neuId)->Events[0] = MakeMacroEvent('Z', 1, 30);
      FindMacro(neuId)->dwFlags |= MACRO_FLAG_EVENTS_CHANGED;
    }
    const std::string neuFile = m_dir.read("Mac/Neu.mcf");

    DWORD id;
    {
      std::optional<DiskFull> full;
      if (c.full) full.emplace(1000);  // no macro file fits
      id = Import("Racing.bkm");
    }
    ASSERT_NE(id, 0u);
    g_ProList.SaveProfiles();  // the room is back: the list is written
    const KeyInfo key4 = g_ProList.FindById(id)->Ms.Mode[0].Keys[0][3];
    // What the import told of its macros (the full disk's pro.dct is told apart, as an error).
    std::vector<std::u16string> told;
    for (const std::u16string& m : m_ui.messages)
      if (std::find(m_ui.errors.begin(), m_ui.errors.end(), m) == m_ui.errors.end()) told.push_back(m);
    if (c.keepsNeu) {
      EXPECT_EQ(told, std::vector<std::u16string>{u"These macros could not be saved; their keys play the "
                                                           u"macro with the same events that is saved already: Neu"});
    } else if (c.full) {
      EXPECT_EQ(told,
                std::vector<std::u16string>{
                    u"These macros could not be saved and were not imported: Neu\n\nThese keys lost their macros "
                    u"and now have their default functions: Mode 1, key set 1, key 4: Back"});
      EXPECT_EQ(std::memcmp(&key4, &g_defMsKEY[0][3], sizeof key4), 0);
    } else {
      EXPECT_EQ(told, std::vector<std::u16string>{});
      EXPECT_EQ(FilesBelow("Mac"), (std::vector<std::string>{"Neu.mcf", "Racing/Neu.mcf"}));
    }
    EXPECT_EQ(m_dir.read("Mac/Neu.mcf"), neuFile);
    if (c.full) EXPECT_EQ(FilesBelow("Mac"), std::vector<std::string>{"Neu.mcf"});

    for (const char* when : {"imported", "after a restart"}) {
      SCOPED_TRACE(when);
      if (std::string(when) != "imported") Restart();
      const PROFILE* p = g_ProList.FindById(id);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(KeysNamingMissingRecords(*p), std::vector<std::string>{});
      const KeyInfo& k = p->Ms.Mode[0].Keys[0][3];
      EXPECT_EQ(FuncType(k) == FUN_TYPE_MACRO && k.dwMacroId == neuId, c.keepsNeu);
      if (!c.full) {
        ASSERT_EQ(FuncType(k), FUN_TYPE_MACRO);
        EXPECT_EQ(MacroHomeOf(MACRO_KIND_MACRO, k.dwMacroId), m_dir.file("Mac/Racing/Neu.mcf"));
      } else if (!c.keepsNeu) {
        EXPECT_EQ(std::memcmp(&k, &g_defMsKEY[0][3], sizeof k), 0);
      }
    }
  }
}
