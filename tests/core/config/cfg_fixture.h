// A program folder and a user data folder in a temporary directory, with a
// cfg.ini written by the test and every message box recorded.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/config/sensor.h"
#include "core/keys/defkeys.h"
#include "core/keys/keycfg.h"
#include "platform/ini.h"
#include "support/globals.h"
#include "support/recordingbox.h"

class CfgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters and makes the folder; a null return fails SetUp before
    // any global is set.
    char tmpl[] = "/tmp/morvak_cfg_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_dir = tmpl;
    // The data folder is made up front because g_szAppDataDir points into it.
    std::filesystem::create_directories(m_dir + "/data");
    testsupport::ResetGlobalState();
    // Both paths end in a slash, since callers append file names to them directly.
    g_szModuleDir = m_dir + "/";
    g_szAppDataDir = m_dir + "/data/";
    SetMessageBoxImpl(&m_box);
  }
  void TearDown() override {
    testsupport::ResetGlobalState();
    // Removes the temporary tree and everything a test wrote into it.
    std::filesystem::remove_all(m_dir);
  }

  void WriteFile(const std::string& path, const std::string& text) {
    // Binary mode writes the text byte for byte, with no line-end translation.
    std::ofstream(path, std::ios::binary) << text;
    // Any ini content cached from an earlier write is dropped, so the next read sees this file.
    ini::ClearCache();
  }
  void WriteCfg(const std::string& text) { WriteFile(g_szModuleDir + "cfg.ini", text); }
  std::string Cfg() const { return g_szModuleDir + "cfg.ini"; }
  std::vector<std::string> Boxes() { return m_box.Texts(); }
  void ClearBoxes() { m_box.Clear(); }

  std::string m_dir;
  CRecordingMessageBox m_box;
};
