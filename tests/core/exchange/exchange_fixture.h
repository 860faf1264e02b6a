// An installation in a temporary folder for export and import tests: stores,
// a profile list with a mouse's defaults, recognisable default keys, the texts
// the messages use, and a user who answers from a script.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/exchange/exchange.h"
#include "core/keys/defkeys.h"
#include "core/store/macrofile.h"
#include "core/text/texttable.h"
#include "core/store/prolist.h"
#include "core/store/store_fixture.h"

class ScriptedUi : public IExchangeUi {
 public:
  std::string ChooseSaveFile(const std::u16string& defaultName, const char* ext) override {
    offeredName = defaultName;
    offeredExt = ext;
    return savePath;
  }
  std::string ChooseOpenFile(const char* ext) override {
    offeredExt = ext;
    ++opens;
    return openPath;
  }
  void MsgBox(const std::u16string& text) override { messages.push_back(text); }
  // A message of a failure is a message too; `errors` tells which were.
  void ErrorBox(const std::u16string& text) override {
    messages.push_back(text);
    errors.push_back(text);
  }
  bool AskYesNo(const std::u16string& text) override {
    questions.push_back(text);
    return answer;
  }

  std::string savePath, openPath;
  bool answer = true;
  int opens = 0;
  std::u16string offeredName;
  std::string offeredExt;
  std::vector<std::u16string> messages, questions, errors;
};

class MouseDefaults : public IProfileDefaults {
 public:
  void InitProfile(PROFILE* p) override { InitMsProfile(p); }
};

// The store-limit cases both imports share: their test files add two macros
// and one recoil macro to stores holding `before` records; an empty message
// means the import is taken (and fills the store to 2,000). The message in
// the language of the loaded text file.
struct StoreLimitCase {
  bool bullets;
  int before;
  std::u16string message;
  const char* language = "English";
};
inline const StoreLimitCase kStoreLimitCases[] = {
    {false, 1998, u""},
    {false, 1999, u"The number of macro is up to the maximum"},
    {true, 1999, u""},
    {true, 2000, u"The number of bullet is up to the maximum"},
    {false, 1999, u"Die Höchstzahl an Makros ist erreicht.", "German"},
    {true, 2000, u"Die Höchstzahl an Rückstoß-Makros ist erreicht.", "German"}};

class ExchangeTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    g_szModuleDir = m_prog.dir();
    g_ProList.m_pMsDev = &m_mouse;
    // Defaults that no test key uses: mouse key k of mode m is a mouse
    // button, keyboard slot s a plain key.
    for (int m = 0; m < MS_MODE_COUNT; ++m)
      for (int k = 0; k < MS_KEY_COUNT; ++k) {
        KeyInfo& d = g_defMsKEY[m][k];
        d = KeyInfo{};
        d.dwFuncCode = MakeFuncCode(FUN_TYPE_MOUSE, FUN_MS_LEFT + DWORD(k % 9));
        d.dwMatrixInx = k + 1;
        d.rcRow = {45, 10 * k, 224, 10 * k + 25};
      }
    for (int s = 0; s < KB_KEY_SLOTS; ++s) {
      KeyInfo& d = g_defKEY[s];
      d = KeyInfo{};
      d.dwFuncCode = MakeFuncCode(FUN_TYPE_KEY, FUN_KEY_VALUE);
      d.byVk = BYTE('A' + s % 26);
      d.dwMatrixInx = s;
    }
    SetText("tc_msg20", u"Name exists");
    SetText("tc_macro_msg8", u"Already there:");
    SetText("tc_macro_msg35", u"Replace?");
    gVar.Opt.MacroDir = 1;  // the macro folders' sub-folders are read at start-up
  }
  static void SetText(const char* key, const std::u16string& text) { g_Text.Slot(TEXT_TABLE::SlotOfKey(key)) = text; }

  // A new current profile with the mouse's defaults.
  PROFILE* NewCurrent(const char16_t* name) {
    PROFILE tmp;
    g_ProList.NewProfile(name, &tmp);
    PROFILE* p = g_ProList.AddProfile(&tmp);
    g_ProList.SetCur(p);
    return p;
  }
  // A stored macro (or recoil macro) with a few events.
  ST_MACRO* Stored(const char16_t* name, bool bullet = false) {
    ST_MACRO m;
    NewMacroRecord(name, &m);
    m.Events[0] = MakeMacroEvent('Q', 1, 30);
    m.Events[1] = MakeMacroEvent('Q', 0, 40);
    m.nRepeatMode = 2;
    m.dwFlags = MACRO_FLAGS_CHANGED;  // an edit not yet written: never exported
    return bullet ? AddBullet(&m) : AddMacro(&m);
  }
  static void SetMsKey(PROFILE* p, int mode, int set, int key, DWORD type, DWORD id) {
    KeyInfo& k = p->Ms.Mode[mode].Keys[set][key];
    k.dwFuncCode = MakeFuncCode(type, 0);
    k.dwMacroId = id;
  }
  static void SetKbMacro(PROFILE* p, int slot, DWORD id) {
    KeyInfo k = g_defKEY[slot];
    k.dwFuncCode = MakeFuncCode(FUN_TYPE_MACRO, 0);
    k.dwMacroId = id;
    p->Kb.Keys[slot] = k;
  }
  // Another installation: empty stores, no profiles, no macro files.
  void FreshInstallation() {
    FreeMacroList();
    FreeBulletList();
    InitMacroList();
    InitBulletList();
    g_ProList.RemoveAll();
    for (const char* d : {"Mac", "BMac", "OrgMac"}) std::filesystem::remove_all(m_dir.file(d));
  }
  static std::vector<ST_MACRO> Records(CMyList& list) {
    std::vector<ST_MACRO> v;
    ForEachMacro(list, [&](ST_MACRO* r) { v.push_back(*r); });
    return v;
  }
  // The record in a macro file.
  static ST_MACRO FileRecord(const std::string& path) {
    ST_MACRO r{};
    EXPECT_TRUE(ReadMacroFile(path, &r)) << path;
    return r;
  }
  // Every regular file below a folder, relative to it.
  std::vector<std::string> FilesBelow(const std::string& sub) const {
    std::vector<std::string> out;
    const std::filesystem::path root = m_dir.file(sub);
    if (!std::filesystem::exists(root)) return out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
      if (e.is_regular_file()) out.push_back(std::filesystem::relative(e.path(), root).string());
    std::sort(out.begin(), out.end());
    return out;
  }

  // The program started again: the stores hold what the macro folders hold
  // and the profile list what pro.dct holds, loaded as at start-up.
  void Restart() {
    FreeMacroList();
    FreeBulletList();
    InitMacroList();
    InitBulletList();
    g_ProList.RemoveAll();
    LoadOrgMacros();
    EXPECT_GT(g_ProList.LoadProfiles(), 0);
  }
  // The keys of a profile that name a macro or recoil macro their store does
  // not hold: "mode/set/key" for the mouse, "kb/slot" for the keyboard.
  static std::vector<std::string> KeysNamingMissingRecords(const PROFILE& p) {
    std::vector<std::string> out;
    for (int m = 0; m < MS_MODE_COUNT; ++m)
      for (int s = 0; s < MS_KEYSET_COUNT; ++s)
        for (int k = 0; k < MS_KEY_COUNT; ++k) {
          const KeyInfo& key = p.Ms.Mode[m].Keys[s][k];
          const DWORD type = FuncType(key);
          if ((type == FUN_TYPE_MACRO || type == FUN_TYPE_BULLET) && !StoreHasRecord(type, key.dwMacroId))
            out.push_back(std::to_string(m) + "/" + std::to_string(s) + "/" + std::to_string(k));
        }
    for (int s = 0; s < KB_KEY_SLOTS; ++s)
      if (FuncType(p.Kb.Keys[s]) == FUN_TYPE_MACRO && !StoreHasRecord(FUN_TYPE_MACRO, p.Kb.Keys[s].dwMacroId))
        out.push_back("kb/" + std::to_string(s));
    return out;
  }
  // The bundled texts of a language, for the messages read by key.
  static void UseTexts(const char* language) {
    ASSERT_TRUE(OpenTextXml(std::string(MORVAK_SOURCE_DIR) + "/data/Text/" + language + "/text.xml"));
  }
  // Fills a store with records of fresh identifiers up to `count`.
  static void FillStore(bool bullets, int count) {
    for (int i = bullets ? GetBulletCount() : GetMacroCount(); i < count; ++i) {
      // Minute 62: an identifier the clock never makes.
      ST_MACRO m = MakeMacro(u"filler", (DWORD(bullets) << 20) | (62u << 14) | DWORD(i));
      if (bullets)
        AddBullet(&m);
      else
        AddMacro(&m);
    }
  }

  // The start of the message of an export that names the keys whose macros
  // are missing, in each bundled language.
  struct LanguageText {
    const char* language;
    const char16_t* text;
  };
  static constexpr LanguageText kMissingMacrosTexts[] = {
      {"English",
       u"The macros of these keys are missing, as their files were removed or did not load, and are not in the "
       u"file; imported elsewhere the keys get their default functions: "},
      {"German",
       u"Die Makros dieser Tasten fehlen, weil ihre Dateien entfernt oder nicht geladen wurden, und sind nicht in "
       u"der Datei; anderswo importiert erhalten die Tasten ihre Standardfunktionen: "},
  };

  TempDir m_prog;  // the program folder
  MouseDefaults m_mouse;
  ScriptedUi m_ui;
};
