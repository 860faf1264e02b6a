// A keyboard lighting test: the [KB] values the builders read set to their
// defaults (KbLayout 0, NeonSpeed 50 40 30 20 15) and restored afterwards,
// the builders' random source seeded, and a buffer for any record.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "core/app/gvar.h"
#include "core/lighting/kbeffect.h"

class KbFxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_saved = gVar.Kb;
    static constexpr BYTE kNeon[5] = {50, 40, 30, 20, 15};
    std::memcpy(gVar.Kb.NeonSpeed, kNeon, sizeof kNeon);
    gVar.Kb.KbLayout = 0;
    gVar.Kb.PaomaType = 0;
    KbBuilderRandom().Seed(1);
    KbBuilderRandom().SetClock([] { return int64_t{1700000000}; });
    std::memset(m_buf.bytes, 0xEE, sizeof m_buf.bytes);
  }
  void TearDown() override {
    gVar.Kb = m_saved;
    KbBuilderRandom().SetClock(nullptr);
  }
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
  ST_KB_VAR m_saved;
};
