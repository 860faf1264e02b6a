// A keyboard lighting test on the program's fresh global state: the [KB]
// values the builders read at their defaults (KbLayout 0, PaomaType 0,
// NeonSpeed 50 40 30 20 15), the builders' random source started at a fixed
// value with a fixed clock, and a buffer for any record.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "core/app/gvar.h"
#include "core/lighting/kbeffect.h"
#include "support/globals.h"

class KbFxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetGlobalState();
    static constexpr BYTE kNeon[5] = {50, 40, 30, 20, 15};
    std::memcpy(gVar.Kb.NeonSpeed, kNeon, sizeof kNeon);
    KbBuilderRandom().SetStart(1);
    KbBuilderRandom().SetClock([] { return int64_t{1700000000}; });
    std::memset(m_buf.bytes, 0xEE, sizeof m_buf.bytes);
  }
  void TearDown() override { testsupport::ResetGlobalState(); }
  KbEffectRecord* rec() { return m_buf.rec(); }
  template <class Layout>
  Layout* as() {
    return KbFxAs<Layout>(rec());
  }
  // The dword at a byte offset of the record.
  DWORD At(size_t offset) const {
    DWORD v;
    std::memcpy(&v, m_buf.bytes + offset, sizeof v);
    return v;
  }

  KbEffectBuffer m_buf;
};
