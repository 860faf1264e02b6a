// A user data folder in a temporary directory, empty stores and profile list,
// recorded message boxes and captured log and debugger lines.
#pragma once
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/config/sensor.h"
#include "core/keys/defkeys.h"
#include "core/store/macro.h"
#include "core/store/macrofile.h"
#include "core/store/macrohomes.h"
#include "core/store/macrowatch.h"
#include "platform/folders.h"
#include "core/store/prolist.h"
#include "support/globals.h"
#include "support/recordingbox.h"
#include "support/tempdir.h"

inline std::mutex g_capLock;
inline std::vector<std::string> g_captured;
inline void CaptureLine(const char* line) {
  std::lock_guard<std::mutex> g(g_capLock);
  g_captured.emplace_back(line);
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetGlobalState();
    g_szAppDataDir = m_dir.dir();
    SetMessageBoxImpl(&m_box);
    g_captured.clear();
    SetDebugSink(CaptureLine);
    g_nDebugLevel = 1;  // log lines reach the sink
  }
  void TearDown() override { testsupport::ResetGlobalState(); }

  // True when a captured log or debugger line contains the text.
  static bool Logged(const std::string& text) {
    std::lock_guard<std::mutex> g(g_capLock);
    for (const auto& l : g_captured)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  TempDir m_dir;
  CRecordingMessageBox m_box;
};

// The stores ready and the macro folders walked with their sub-folders, as
// the program starts.
class MacroFoldersTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    InitMacroList();
    InitBulletList();
    gVar.Opt.MacroDir = 1;  // sub-folders are walked
  }
  // A place below the macro folder ("" for the folder itself).
  std::string Mac(const std::string& rel = "") const { return m_dir.dir() + "Mac" + (rel.empty() ? "" : "/" + rel); }
};

// While it lives, writing a file beyond `bytes` fails as on a full disk
// (works for root too, unlike a read-only folder).
class DiskFull {
 public:
  explicit DiskFull(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_old);
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit r = m_old;
    r.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &r);
  }
  ~DiskFull() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
  }

 private:
  rlimit m_old{};
  void (*m_oldHandler)(int) = nullptr;
};

// A macro record with a name, an identifier and a few events.
inline ST_MACRO MakeMacro(const char16_t* name, DWORD id, std::initializer_list<MACRO_EVENT> events = {}) {
  ST_MACRO m{};
  m.dwMagic = MACRO_MAGIC;
  m.dwId = id;
  m.dwKey = 1;
  m.LoopCount = 1;
  U16Copy(m.szName, name);
  int i = 0;
  for (const auto& e : events) m.Events[i++] = e;
  return m;
}

// The events of a foreign macro one longer than a record holds (171, every
// slot): Shift pressed, 84 strokes of A, A pressed, Shift released in the
// last slot; each event 10 ms.
inline std::vector<MACRO_EVENT> ShiftHeldPastTheRecord() {
  std::vector<MACRO_EVENT> v{MakeMacroEvent(160, 1, 10)};
  for (int i = 0; i < 84; ++i) {
    v.push_back(MakeMacroEvent('A', 1, 10));
    v.push_back(MakeMacroEvent('A', 0, 10));
  }
  v.push_back(MakeMacroEvent('A', 1, 10));
  v.push_back(MakeMacroEvent(160, 0, 10));
  return v;
}
inline void PutEvents(ST_MACRO* m, const std::vector<MACRO_EVENT>& events) {
  std::fill(std::begin(m->Events), std::end(m->Events), MakeMacroEvent(0, 0, 0));
  std::copy(events.begin(), events.end(), m->Events);
}
// What a macro of ShiftHeldPastTheRecord keeps: the 169 events before the
// last press of A (A is up there), then Shift released, then the end.
inline std::vector<MACRO_EVENT> ShiftHeldPastTheRecordCut() {
  std::vector<MACRO_EVENT> v = ShiftHeldPastTheRecord();
  v.resize(169);
  v.push_back(MakeMacroEvent(160, 0, 0));
  v.push_back(MakeMacroEvent(0, 0, 0));
  return v;
}
// The record's events as 8-byte values, for comparing lists.
inline std::vector<std::tuple<WORD, WORD, DWORD>> SlotsOf(const ST_MACRO& m) {
  std::vector<std::tuple<WORD, WORD, DWORD>> v;
  for (const MACRO_EVENT& e : m.Events) v.emplace_back(e.wCode, e.wState, e.Delay());
  return v;
}
inline std::vector<std::tuple<WORD, WORD, DWORD>> SlotsOf(const std::vector<MACRO_EVENT>& events) {
  ST_MACRO m{};
  PutEvents(&m, events);
  return SlotsOf(m);
}

// The macro folders followed as the program follows them while it runs.
class MacroFollowedTest : public MacroFoldersTest {
 protected:
  void TearDown() override {
    StopMacroFolderWatch();
    MacroFoldersTest::TearDown();
  }
  // The file `rel` below Mac holding `events` under the stored name `stored`.
  void Put(const std::string& rel, const char16_t* stored, DWORD id, const std::vector<MACRO_EVENT>& events) {
    ST_MACRO m = MakeMacro(stored, id);
    PutEvents(&m, events);
    std::filesystem::create_directories(std::filesystem::path(Mac(rel)).parent_path());
    ASSERT_EQ(save_macro_to_file_mcb(&m, Mac(rel), 0), 1);
  }
  // A start of the program: the stores and what the last run knew emptied,
  // the folders loaded (with the homes the last run kept), and followed
  // from then on.
  void StartProgram() {
    StopMacroFolderWatch();
    FreeMacroList();
    FreeBulletList();
    ForgetMacroHomes();
    folders::ForgetKnownFiles();  // a start knows no file
    LoadOrgMacros();
    ASSERT_TRUE(StartMacroFolderWatch());
  }
};
