// A program folder whose device library is the simulator, a simulated mouse
// in it, a configured sensor, a recording message box, a queue standing in
// for the UI thread, and the log lines the code writes.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/app/gvar.h"
#include "core/app/log.h"
#include "base/strutil.h"
#include "core/config/sensor.h"
#include "core/device/dev.h"
#include "core/keys/defkeys.h"
#include "hidlane/hidlane_api.h"
#include "support/recordingbox.h"
#include "support/queuedispatcher.h"
#include "support/globals.h"
#include "support/hexbytes.h"
#include "support/logcapture.h"
#include "support/tempdir.h"
#include "support/waituntil.h"

namespace mousetest {

using testhex::Bytes;
using testhex::FromHex;
using testlog::CaptureLog;
using testlog::ClearLog;
using testlog::LogLines;
using testlog::Logged;

// A window that keeps every message it receives.
class CRecordingWindow : public IMsgReceiver {
 public:
  struct Msg {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
  };
  explicit CRecordingWindow(std::u16string_view title = u"") { m_hWnd = msghub::Register(this, title); }
  ~CRecordingWindow() override { msghub::Unregister(m_hWnd); }
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    std::lock_guard<std::mutex> lock(m_lock);
    m_msgs.push_back({msg, wParam, lParam});
    if (m_onMessage) m_onMessage(msg, wParam, lParam);
    return 1;
  }
  std::vector<Msg> Messages() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_msgs;
  }
  std::vector<WPARAM> Params(UINT msg) {
    std::vector<WPARAM> out;
    for (const Msg& m : Messages())
      if (m.msg == msg) out.push_back(m.wParam);
    return out;
  }
  HWND Hwnd() const { return m_hWnd; }
  std::function<void(UINT, WPARAM, LPARAM)> m_onMessage;

 private:
  HWND m_hWnd = nullptr;
  std::mutex m_lock;
  std::vector<Msg> m_msgs;
};

constexpr int kCmd = 1, kData = 2, kNotify = 3;  // the mouse family's collections

class MouseSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.Ok()) << sim.error;
    testsupport::ResetGlobalState();
    g_pfnLog = CaptureLog;
    // The program folder holds the simulator under the library's name.
    ASSERT_EQ(symlink(MORVAK_BINARY_DIR "/sim/libhidlane_sim.so", dir.file("libhidlane.so").c_str()), 0);
    g_szModuleDir = dir.dir();
    g_szAppDataDir = dir.dir();
    SetMessageBoxImpl(&boxes);
    msghub::SetDispatcher(&ui);
    sim.SimReset();
    sim.SimClearTranscript();

    gVar.Opt.MsFw = 0x12;
    gVar.Ms.VID = 0x258A;
    gVar.Ms.PID = 0x0028;
    gVar.Ms.RGBIndex[0] = 0;
    gVar.Ms.RGBIndex[1] = 1;
    gVar.Ms.RGBIndex[2] = 2;
    gVar.Ms.ApplyMode = 1;
    gVar.Ms.LedOffVal = 3;
    gVar.Ms.ShowDpiColor = 1;
    ConfigureSensor(0, 0x3050, 6, 3);
    set_cur_sensor(0x3050);
  }

  void TearDown() override {
    sim.SimReset();
    testsupport::ResetGlobalState();
  }

  // What the family table tells the mouse's transport in this configuration.
  static TRANSPORT_CONFIG MouseTransport() { return {0x258A, 0x0028, 0, 0x12}; }

  // A [SENSOR_n] section: `levels` DPI levels of the sensor's first values,
  // `modes` mouse modes.
  void ConfigureSensor(int slot, DWORD sensor, DWORD levels, DWORD modes) {
    ST_SENSOR_CFG& c = gVar.Ms.SensorCfg[slot];
    c = ST_SENSOR_CFG{};
    c.Sensor = sensor;
    c.DM = levels;
    c.DEFLEVEL = 1;
    const ST_DPI* table = FindSensorDpiTable(sensor);
    for (DWORD i = 0; i < levels && table && i < table->nNum; ++i) c.DPI[i] = table->nDpi[i];
    for (DWORD i = 0; i < 10; ++i) c.DC[i] = RGB(10 * i, 20 + i, 30 + i);
    c.MDNUM = modes;
    c.KM = 20;
    c.DR = c.DR_2 = c.DR_3 = 0x500;
  }

  bool AddMouse(const char* params = "", WORD pid = 0x0028, const char* name = "mouse") {
    return sim.SimAddDevice(name, "mouse", 0x258A, pid, params) == 1;
  }

  std::string Query(const std::string& key, const char* device = "mouse") {
    char buffer[4096] = {};
    sim.SimDeviceQuery(device, key.c_str(), buffer, sizeof buffer);
    return buffer;
  }
  Bytes QueryBytes(const std::string& key) {
    const std::string hex = Query(key);
    return hex.empty() ? Bytes() : FromHex(hex);
  }

  struct Entry {
    SimReportInfo info;
    Bytes bytes;
  };
  std::vector<Entry> Transcript() {
    std::vector<Entry> out;
    for (int i = 0, n = sim.SimTranscriptCount(); i < n; ++i) {
      Entry e{};
      const int len = sim.SimTranscriptGet(i, &e.info, nullptr, 0);
      e.bytes.resize(size_t(len));
      sim.SimTranscriptGet(i, nullptr, e.bytes.data(), len);
      out.push_back(e);
    }
    return out;
  }
  // The reports the program sent (set feature), in order.
  std::vector<Bytes> Sent(bool okOnly = true) {
    std::vector<Bytes> out;
    for (const Entry& e : Transcript())
      if (e.info.kind == SIM_SET_FEATURE && (!okOnly || e.info.ok)) out.push_back(e.bytes);
    return out;
  }

  // Runs the UI queue until `done` holds; fails after a deadline of seconds
  // (`ms`, never less than testsupport::kWaitDeadline).
  ::testing::AssertionResult PumpUntil(const std::function<bool()>& done, int ms = 0,
                                       std::string_view what = "the awaited state came") {
    return testsupport::WaitUntil([&] {
      ui.Drain();
      return done();
    }, what, std::max(std::chrono::milliseconds(ms), testsupport::kWaitDeadline));
  }

  SimApi& sim = Sim();
  TempDir dir;
  CRecordingMessageBox boxes;
  CQueueDispatcher ui;
};

}  // namespace mousetest
