// The simulator as the device library with the keyboard configuration of
// the keyboard tests on top of the mouse tests' program folder: a recording
// message box, a queue standing in for the user-interface thread, captured
// log lines and the transcript of every report.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/device/mouse/dev7163.h"  // the mouse fixture uses its globals
#include "support/kbsetup.h"
#include "hidlane/mouse/mouse_fixture.h"

namespace kbdevtest {

using kbtest::Bytes;
using mousetest::CRecordingWindow;
using mousetest::FromHex;
using mousetest::Logged;

class KbSimTest : public mousetest::MouseSimTest {
 protected:
  void SetUp() override {
    MouseSimTest::SetUp();
    kbtest::SetUpKeyboardConfig();
  }

  bool AddDevice(const char* name, const char* family, WORD pid, const char* params = "") {
    return sim.SimAddDevice(name, family, 0x258A, pid, params) == 1;
  }

  std::string QueryOf(const char* device, const std::string& key) {
    char buffer[8192] = {};
    sim.SimDeviceQuery(device, key.c_str(), buffer, sizeof buffer);
    return buffer;
  }
  Bytes QueryBytesOf(const char* device, const std::string& key) {
    const std::string hex = QueryOf(device, key);
    return hex.empty() ? Bytes() : FromHex(hex);
  }

  // The reports sent to one device (set feature, answered), in order.
  std::vector<Bytes> SentTo(const char* device) {
    std::vector<Bytes> out;
    for (const Entry& e : Transcript())
      if (e.info.kind == SIM_SET_FEATURE && e.info.ok && std::string(e.info.device) == device)
        out.push_back(e.bytes);
    return out;
  }
  int CountOf(const char* device, int kind) {
    int n = 0;
    for (const Entry& e : Transcript())
      if (e.info.kind == kind && std::string(e.info.device) == device) ++n;
    return n;
  }
};

}  // namespace kbdevtest
