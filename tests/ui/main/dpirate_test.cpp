// The DPI and report-rate panels in the running main window, against the
// simulated mouse: what Apply sends and what the mouse's reports change.
#include <QTest>
#include <QTimer>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>

#include "base/messages.h"
#include "core/config/sensor.h"
#include "core/exchange/bkm.h"
#include "core/device/mouse/dev7163.h"
#include "core/store/profile.h"
#include "core/store/profilelock.h"
#include "core/store/prolist.h"
#include "platform/folders.h"
#include "platform/msgbox.h"
#include "mwfixture.h"
#include "support/cfgtext.h"
#include "support/hexbytes.h"
#include "ui/support/shot.h"
#include "ui/controls/imageprocess.h"
#include "ui/main/morvakdlg.h"
#include "ui/panels/dpidlg.h"
#include "ui/panels/dpigriddlg.h"
#include "ui/panels/ratedlg.h"

using namespace mwtest;

namespace {

class DpiPage : public MainWndTest {
 protected:
  // The demo, with `msLines` and `sensorLines` first in [MS] and [SENSOR_1].
  void Start(const std::string& msLines = "", const std::string& sensorLines = "") {
    std::string cfg = testsupport::WithSectionLines(testsupport::BundledCfgWithOnly("MsFw"), "MS", msLines);
    LoadConfig(testsupport::WithSectionLines(cfg, "SENSOR_1", sensorLines));
    OpenMainWindow(dlg);
    dpi = dynamic_cast<CDpiDlg*>(dlg->SectionPanel(0));
    rate = dynamic_cast<CRateDlg*>(dlg->SectionPanel(3));
  }
  void TearDown() override {
    dlg.reset();
    MainWndTest::TearDown();
  }
  void Click(QWidget& w) { QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(w.width() / 2, w.height() / 2)); }
  void Press(const char* button) {
    SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg->Button(button).GetSafeHwnd()));
  }
  // The simulated mouse's general data of mode m (1-3).
  testhex::Bytes General(int m) {
    char buf[1024] = {};
    sim.SimDeviceQuery("mouse", ("general " + std::to_string(m)).c_str(), buf, sizeof buf);
    return testhex::FromHex(buf);
  }
  std::unique_ptr<CMorvakDlg> dlg;
  CDpiDlg* dpi = nullptr;
  CRateDlg* rate = nullptr;
};

TEST_F(DpiPage, ChangedLevelsAndRateReachTheMouseOnApply) {
  Start();
  ASSERT_NE(dpi, nullptr);
  ASSERT_NE(rate, nullptr);
  PROFILE* p = GetCurProfile();
  ASSERT_NE(p, nullptr);
  const int n = dpi->LevelCount();
  ASSERT_GE(n, 4);
  const ST_DPI* steps = FindSensorDpiTable(get_cur_sensor());
  ASSERT_NE(steps, nullptr);

  // Level 3 off, level 1 edited and set to the sensor's highest step.
  Click(dpi->Check(2));
  Pump();
  EXPECT_EQ(p->Ms.Mode[0].Dpi[2].bOff, 1u);
  Click(*dpi->Cell(1));
  Pump();
  EXPECT_EQ(dpi->EditedLevel(), 1);
  const int top = int(steps->nDpi[steps->nNum - 1]);
  SendMessage(dpi->GetSafeHwnd(), WM_SLIDER_POS, WPARAM(top), LPARAM(IDC_DPI_XBAR));
  EXPECT_EQ(p->Ms.Mode[0].Dpi[1].dwX, DWORD(top));
  EXPECT_EQ(p->Ms.Mode[0].Dpi[1].dwY, DWORD(top)) << "X and Y not separate: Y follows";
  SendMessage(dpi->GetSafeHwnd(), WM_SWATCH_COLOR, WPARAM(0x00123456), 0);
  EXPECT_EQ(p->Ms.Mode[0].Dpi[0].clr, 0x00123456u);

  // The rate drop-down's first item (the configuration's RATE1).
  ASSERT_GT(rate->Combo().GetCount(), 0);
  rate->Combo().SetCurSel(0);
  SendMessage(rate->GetSafeHwnd(), WM_COMMAND, 0, reinterpret_cast<LPARAM>(rate->Combo().GetSafeHwnd()));
  const DWORD word = DWORD(rate->Combo().GetItemValue(0));
  EXPECT_EQ(p->Ms.Mode[0].dwRate, word);

  const testhex::Bytes before = General(1);
  ASSERT_EQ(before.size(), 140u);
  Press("apply");
  ASSERT_TRUE(PumpUntil([&] { return General(1) != before; })) << "Apply sent the changed general data";
  EXPECT_EQ(p->Ms.Mode[0].Dpi[2].bOff, 1u) << "Apply stored the panel's rows again, unchanged";
  EXPECT_EQ(p->Ms.Mode[0].Dpi[1].dwX, DWORD(top));
  EXPECT_EQ(p->Ms.Mode[0].dwRate, word);

  // The DPI part of the general data, byte for byte. Sensor 0x3050 codes its
  // steps 500, 750, 1000, ... 4000 as 1 to 11; the demo's six levels are 500,
  // 1000, 1500, 2000, 3000 and 4000 with their configured colours, levels 6
  // to 9 off. The mouse's current level is level 1 (its first enabled one).
  ASSERT_EQ(word, 0x125u) << "the first item is the default RATE1";
  const testhex::Bytes after = General(1);
  ASSERT_EQ(after.size(), 140u);
  const testhex::Bytes want = testhex::FromHex(
      "64 02 01 15 C4 "                                // marker, sensor, 125 Hz, 1st of 5 enabled, levels 3, 7, 8 off
      "01 0B 05 07 09 0B 00 00 00 00 00 00 00 00 00 00 "  // X codes, no separate Y
      "56 34 12 00 00 FF 00 FF 00 00 FF FF FF 00 FF FF FF FF 00 00 00 00 00 00");  // colours
  EXPECT_EQ(testhex::Bytes(after.begin(), after.begin() + 45), want);
  EXPECT_EQ(testhex::Bytes(after.begin() + 123, after.end()), testhex::Bytes(before.begin() + 123, before.end()))
      << "bytes past the lighting keep the mouse's values";
}

// A sensor configured with ten levels: the mouse receives eight, and the
// panel offers those eight; the level it marks is the one the mouse is told
// (byte 3: position among the enabled levels, then their count).
TEST_F(DpiPage, ThePanelOffersTheEightLevelsTheMouseReceives) {
  Start("", "DM=10\nDPI=500,750,1000,1250,1500,1750,2000,2500,3000,4000\n"
            "DC=255,0,0,0,0,255,0,255,0,0,255,255,255,0,255,255,255,255,1,2,3,4,5,6,7,8,9,10,11,12\nDEFLEVEL=9");
  ASSERT_NE(dpi, nullptr);
  EXPECT_EQ(dpi->LevelCount(), 8);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(dpi->Cell(i)->isHidden(), i >= 8) << "row " << i + 1;
  EXPECT_EQ(pSensorCfg.get()->DEFLEVEL, -1) << "level 10 is no default the mouse could be told";
  dpi->SelectLevel(9);
  EXPECT_NE(dpi->CurLevel(), 9);

  struct Case {
    int stage;  // the DPI stage the mouse reports (1 = its first enabled level)
    int marked;
    BYTE byte3;
  } cases[] = {{1, 0, 0x18}, {8, 7, 0x88}, {3, 2, 0x38}};
  for (const Case& c : cases) {
    const uint8_t report[8] = {7, 1, BYTE(c.stage), 0, 0, 0, 0, 0};
    ASSERT_EQ(sim.SimRaiseInputReport("mouse", 3, report, sizeof report), 1);
    ASSERT_TRUE(PumpUntil([&] { return dpi->CurLevel() == c.marked; })) << "stage " << c.stage;
    sim.SimClearTranscript();
    Press("apply");
    ASSERT_TRUE(PumpUntil([&] { return General(1).size() == 140 && General(1)[3] == c.byte3; }))
        << "stage " << c.stage << ": sent " << int(General(1)[3]);
    EXPECT_EQ(General(1)[4], 0x00) << "the eight levels enabled";
  }
}

// What the rate panel offers in a mode is what the mouse gets there: on gun
// firmware (the demo's) the game mode (mode 2) is sent 250 reports a second
// unless [MS] ShowUsbRateForPUBG lists its rates. Byte 2's low nibble: 1 =
// 125, 2 = 250, 3 = 500, 4 = 1,000.
class RatePage : public DpiPage {
 protected:
  void Check(const char* msLines, int mode, const std::vector<DWORD>& offered, DWORD pick, BYTE code) {
    Start(msLines);
    ASSERT_NE(rate, nullptr);
    dlg->SwitchMode(mode, 1);
    Pump();
    std::vector<DWORD> items;
    for (int i = 0; i < rate->Combo().GetCount(); ++i) items.push_back(DWORD(rate->Combo().GetItemValue(i)));
    EXPECT_EQ(items, offered);
    EXPECT_EQ(rate->ShownRate(), DWORD(rate->Combo().GetUserData()));
    ASSERT_TRUE(rate->Combo().SelectByValue(int(pick)));
    SendMessage(rate->GetSafeHwnd(), WM_COMMAND, 0, reinterpret_cast<LPARAM>(rate->Combo().GetSafeHwnd()));
    EXPECT_EQ(rate->ShownRate(), pick);
    Press("apply");
    ASSERT_TRUE(PumpUntil([&] {
      const testhex::Bytes g = General(mode + 1);
      return g.size() == 140 && (g[2] & 0x0F) == code;
    })) << "sent " << int(General(mode + 1)[2] & 0x0F);
  }
};

TEST_F(RatePage, TheGameModeWithoutRatesOfItsOwnOffersThe250HzItIsSent) {
  Check("ShowUsbRateForPUBG=0", 1, {0x250}, 0x250, 2);
}

TEST_F(RatePage, TheGameModeOffersItsOwnRates) { Check("ShowUsbRateForPUBG=1000,500", 1, {0x1000, 0x500}, 0x500, 3); }

TEST_F(RatePage, TheFirstModeOffersTheSensorsRates) {
  Check("ShowUsbRateForPUBG=0", 0, {0x125, 0x250, 0x500, 0x1000}, 0x1000, 4);
}

TEST_F(DpiPage, TheContentEndsFifteenPixelsBelowTheXYCheckUnderTheLastLevel) {
  Start();
  ASSERT_NE(dpi, nullptr);
  const int n = dpi->LevelCount();
  ASSERT_GE(n, 1);
  // The last row's cell is 42 high; the X/Y check ends 19 below it.
  int bottom = -1;
  dpi->GetContentBottom(&bottom);
  EXPECT_EQ(bottom, dpi->m_rcCell[n - 1].bottom + 19 + 15);
  dpi->GetContentBottom(nullptr);
}

TEST_F(DpiPage, ACellShowsEveryDigitOfItsValue) {
  Start();
  ASSERT_NE(dpi, nullptr);
  CDpiGridDlg* cell = dpi->Cell(1);
  ASSERT_NE(cell, nullptr);
  // Values that differ only in their last digit look different: nothing is
  // cut off with an ellipsis.
  for (const auto& [a, b] : {std::pair{1000, 1009}, std::pair{12000, 12009}}) {
    cell->SetX(a);
    const QImage first = cell->grab().toImage();
    cell->SetX(b);
    const QImage second = cell->grab().toImage();
    EXPECT_NE(first, second) << a << " and " << b;
  }
}

// A switched-off level looks switched off: its cell and its colour are
// drawn dimmed, and look as before once it is on again.
TEST_F(DpiPage, ASwitchedOffLevelLooksSwitchedOff) {
  Start();
  ASSERT_NE(dpi, nullptr);
  const int last = dpi->LevelCount() - 1;  // neither the current nor the edited level
  CDpiGridDlg* cell = dpi->Cell(last);
  CColorBtnDlg* swatch = dpi->Swatch(last);
  ASSERT_NE(cell, nullptr);
  ASSERT_NE(swatch, nullptr);
  ASSERT_FALSE(cell->IsCurrent());
  ASSERT_FALSE(cell->IsEdited());
  auto middle = [swatch] { return swatch->grab().toImage().pixel(swatch->width() / 2, swatch->height() / 2) & 0xFFFFFF; };
  const QImage on = cell->grab().toImage();
  const QRgb colour = middle();
  ASSERT_EQ(colour, SwapRedBlue(swatch->GetColor()));
  Click(dpi->Check(last));
  Pump();
  ASSERT_EQ(GetCurProfile()->Ms.Mode[0].Dpi[last].bOff, 1u);
  EXPECT_NE(cell->grab().toImage(), on);
  EXPECT_NE(middle(), colour);
  Click(dpi->Check(last));
  Pump();
  EXPECT_EQ(cell->grab().toImage(), on);
  EXPECT_EQ(middle(), colour);
}

TEST_F(DpiPage, TheMousesReportsMoveTheCurrentMarkAndTheRateAndApplySendsThemBack) {
  Start();
  ASSERT_NE(dpi, nullptr);
  // Mode 1, stage 3, rate code 4 (1000 Hz).
  const uint8_t report[8] = {7, 1, 3, 0, 0, 4, 0, 0};
  ASSERT_EQ(sim.SimRaiseInputReport("mouse", 3, report, sizeof report), 1);
  ASSERT_TRUE(PumpUntil([&] { return dpi->CurLevel() == 2; }));
  EXPECT_TRUE(dpi->Cell(2)->IsCurrent());
  EXPECT_FALSE(dpi->Cell(0)->IsCurrent());
  EXPECT_EQ(g_nCurDpiLevel[0].load(), 2);
  EXPECT_EQ(GetCurProfile()->Ms.Mode[0].dwRate, 0x1000u);
  EXPECT_EQ(rate->ShownRate(), 0x1000u);
  EXPECT_EQ(DWORD(rate->Combo().GetUserData()), 0x1000u);

  // Apply sends back the level and rate the mouse reported: the third of six
  // enabled levels and 1000 Hz.
  const testhex::Bytes before = General(1);
  Press("apply");
  ASSERT_TRUE(PumpUntil([&] { return General(1) != before; }));
  const testhex::Bytes after = General(1);
  ASSERT_EQ(after.size(), 140u);
  EXPECT_EQ(after[2] & 0x0F, 4);
  EXPECT_EQ(after[3], 0x36);
  EXPECT_EQ(after[4], 0xC0);
}

TEST_F(DpiPage, PressingTheMousesOwnButtonsMovesTheMarkAndTheRate) {
  Start();
  ASSERT_NE(dpi, nullptr);
  ASSERT_NE(rate, nullptr);
  // The simulated mouse starts on the first of its enabled levels at 500 Hz;
  // its DPI button moves it to the second, its rate button to 1000 Hz.
  ASSERT_EQ(sim.SimDeviceCommand("mouse", "press dpi"), 1);
  ASSERT_TRUE(PumpUntil([&] { return dpi->CurLevel() == 1; }));
  EXPECT_TRUE(dpi->Cell(1)->IsCurrent());
  EXPECT_FALSE(dpi->Cell(0)->IsCurrent());
  ASSERT_EQ(sim.SimDeviceCommand("mouse", "press rate"), 1);
  ASSERT_TRUE(PumpUntil([&] { return rate->ShownRate() == 0x1000u; }));
  EXPECT_EQ(GetCurProfile()->Ms.Mode[0].dwRate, 0x1000u);
  EXPECT_EQ(dpi->CurLevel(), 1) << "the rate report repeats the DPI stage";
}

TEST_F(DpiPage, AMouseBackWithAnotherSensorShowsThatSensorsLevels) {
  Start();
  ASSERT_NE(dpi, nullptr);
  PROFILE* p = GetCurProfile();
  ASSERT_NE(p, nullptr);
  // An edit made for the first sensor (0x3050): level 2 at 4000.
  Click(*dpi->Cell(1));
  Pump();
  SendMessage(dpi->GetSafeHwnd(), WM_SLIDER_POS, WPARAM(4000), LPARAM(IDC_DPI_XBAR));
  ASSERT_EQ(p->Ms.Mode[0].Dpi[1].dwX, 4000u);

  // The mouse comes back reporting the demo's second sensor (0x3389, levels
  // 400 to 12000).
  sim.SimUnplug("mouse");
  ASSERT_TRUE(PumpUntil([&] { return Logged("Device MS OUT"); }));
  ASSERT_EQ(sim.SimDeviceCommand("mouse", "sensor 15"), 1);
  sim.SimPlug("mouse");
  ASSERT_TRUE(PumpUntil([&] { return p->Ms.nSensor == 0x3389u; }, 3000));
  ASSERT_TRUE(PumpUntil([&] { return dpi->Cell(5)->GetX() == 12000; }, 3000));
  const int want[6] = {400, 800, 1600, 3200, 6400, 12000};
  ASSERT_EQ(dpi->LevelCount(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(dpi->Cell(i)->GetX(), want[i]) << i;
    EXPECT_EQ(p->Ms.Mode[0].Dpi[i].dwX, DWORD(want[i])) << i;
  }
  // Storing the rows again keeps the new sensor's table.
  dpi->SaveToProfile(nullptr);
  EXPECT_EQ(p->Ms.Mode[0].Dpi[1].dwX, 800u);
}

// Every sensor of the built-in table, with the levels of its default set (6
// without one) and with the eight levels the panel shows at most, at the
// default row spacing, under Reset and Apply where the demo puts them and
// where they stand without ptResetBtn: whichever section is open, every
// section button and the open panel stay inside the window, above Reset and
// Apply, and clear of each other.
TEST_F(DpiPage, EverySectionStaysClearOfResetAndApplyForEverySensor) {
  struct Case {
    DWORD sensor;
    int levels;
    const char* resetAt;
  };
  std::vector<Case> cases;
  BuildSensorDpiTables();
  for (const ST_DPI& t : stDPI) {
    const DWORD* set = GetSensorDefaultDpiSet(t.nSensor);
    int own = 0;
    while (set && own < 10 && set[own] != 0) ++own;
    cases.push_back({t.nSensor, own ? own : 6, "795,630"});
    cases.push_back({t.nSensor, 8, "795,630"});
    cases.push_back({t.nSensor, 8, "795,600"});
  }
  ASSERT_EQ(cases.size(), 3u * SENSOR_TABLE_COUNT);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sensor 0x" << std::hex << c.sensor << std::dec << ", " << c.levels
                                    << " levels, Reset at " << c.resetAt);
    const ST_DPI* table = FindSensorDpiTable(c.sensor);
    ASSERT_NE(table, nullptr);
    ASSERT_GE(table->nNum, DWORD(c.levels));
    std::string values;
    for (int i = 0; i < c.levels; ++i) values += (i ? "," : "") + std::to_string(table->nDpi[i]);
    std::string cfg = testsupport::WithIniValue(testsupport::BundledCfgWithOnly("MsFw"), "ptResetBtn", c.resetAt);
    cfg = testsupport::WithSectionLines(cfg, "MS", "Sensor=" + std::to_string(c.sensor));
    cfg = testsupport::WithSectionLines(
        cfg, "SENSOR_1", "Sensor=" + std::to_string(c.sensor) + "\nDM=" + std::to_string(c.levels) + "\nDPI=" + values);
    LoadConfig(cfg);
    ASSERT_NE(pSensorCfg.get(), nullptr);
    ASSERT_EQ(pSensorCfg.get()->Sensor, c.sensor);
    // The mouse reports that sensor by its number.
    int number = 1;
    while (number < 32 && GetSenosr(number) != c.sensor) ++number;
    ASSERT_EQ(sim.SimDeviceCommand("mouse", ("sensor " + std::to_string(number)).c_str()), 1);
    CMsgDlgWatch messages;
    messages.Otherwise([](CMsgDlg* d) { d->OkButton().click(); });
    OpenMainWindow(dlg);
    dpi = dynamic_cast<CDpiDlg*>(dlg->SectionPanel(0));
    ASSERT_NE(dpi, nullptr);
    ASSERT_EQ(dpi->LevelCount(), std::min(c.levels, 8));
    const QRect window = dlg->rect();
    const QRect reset = dlg->Button("reset").geometry(), apply = dlg->Button("apply").geometry();
    for (int open = 0; open < 4; ++open) {
      SCOPED_TRACE(testing::Message() << "section " << open << " open");
      Press(("section" + std::to_string(open)).c_str());
      ASSERT_EQ(dlg->OpenSectionIndex(), open);
      std::vector<std::pair<std::string, QRect>> places;
      for (int i = 0; i < 4; ++i) {
        CPngBtn& b = dlg->Button(("section" + std::to_string(i)).c_str());
        if (b.isVisibleTo(dlg.get())) places.push_back({"section button " + std::to_string(i), b.geometry()});
      }
      ASSERT_EQ(places.size(), 4u);
      places.push_back({"open panel", dlg->SectionPanel(open)->geometry()});
      for (const auto& [name, r] : places) {
        EXPECT_TRUE(window.contains(r)) << name << " leaves the window";
        EXPECT_LT(r.bottom(), reset.top()) << name << " reaches down to Reset";
        EXPECT_LT(r.bottom(), apply.top()) << name << " reaches down to Apply";
      }
      places.push_back({"Reset", reset});
      places.push_back({"Apply", apply});
      for (size_t a = 0; a < places.size(); ++a)
        for (size_t b = a + 1; b < places.size(); ++b)
          EXPECT_FALSE(places[a].second.intersects(places[b].second))
              << places[a].first << " overlaps " << places[b].first;
    }
    EXPECT_TRUE(messages.Texts().empty()) << "a message showed";
    dlg.reset();
  }
}


// A profile from elsewhere (a .bkm made from the demo's profile with values
// of another mouse) imported through the profile menu: the DPI and rate
// panels show what this mouse can take, Apply sends it (the general data of
// mode 1, bytes 2 to 12: rate, current position and enabled count, the mask
// of levels off, the levels' codes on sensor 0x3050: 500 = 01, 750 = 02,
// 1000 = 03, ... 4000 = 0B) and a new start shows and sends it again; the
// message tells what changed. A value no mouse has refuses the file.
struct ForeignCase {
    const char* what;
    std::function<void(PROFILE&)> foreign;  // on the file's profile
    std::vector<int> x;                     // the six levels the panel shows
    std::vector<bool> on;
    DWORD rate;
    const char* general;  // bytes 2 to 12 Apply sends; null: the file is refused
    std::vector<std::string> told;  // in the message
};
std::ostream& operator<<(std::ostream& o, const ForeignCase& c) { return o << c.what; }

class ForeignProfile : public DpiPage, public ::testing::WithParamInterface<ForeignCase> {
 protected:
  using Case = ForeignCase;
  void Menu(WPARAM command, const std::string& file) {
    QTimer files;
    OnNextFileDialog(file, files);
    SendMessage(dlg->GetSafeHwnd(), WM_MENU_PICK, command, 2);
    Pump();
  }
  static std::string Hex(const testhex::Bytes& b) {
    std::string s;
    char two[4];
    for (uint8_t v : b) {
      std::snprintf(two, sizeof two, "%02X ", v);
      s += two;
    }
    return s;
  }
  testhex::Bytes Sent() {
    const testhex::Bytes g = General(1);
    return g.size() == 140 ? testhex::Bytes(g.begin() + 2, g.begin() + 13) : testhex::Bytes{};
  }
  // What the panels show agrees with the case.
  void ExpectShown(const Case& c, const char* when) {
    SCOPED_TRACE(when);
    ASSERT_EQ(dpi->LevelCount(), 6);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(dpi->Cell(i)->GetX(), c.x[size_t(i)]) << "level " << i + 1;
      EXPECT_EQ(dpi->Cell(i)->GetY(), c.x[size_t(i)]) << "level " << i + 1 << ": one value";
      EXPECT_EQ(dpi->Check(i).GetChecked() != 0, c.on[size_t(i)]) << "level " << i + 1;
    }
    EXPECT_EQ(GetCurProfile()->Ms.Mode[0].bXYSeparate, 0u);
    EXPECT_EQ(rate->ShownRate(), c.rate);
    EXPECT_GE(rate->Combo().GetCurSel(), 0) << "an item shows";
  }
  // Apply sends the case's bytes (the mouse held others before).
  void ExpectSent(const Case& c, const char* when) {
    const testhex::Bytes want = testhex::FromHex(c.general);
    ASSERT_NE(Sent(), want) << when << ": the mouse held other bytes before";
    Press("apply");
    EXPECT_TRUE(PumpUntil([&] { return Sent() == want; })) << when << ": sent " << Hex(Sent());
  }

  void Run(const Case& c) {
    SCOPED_TRACE(c.what);
    Start();
    ASSERT_NE(dpi, nullptr);
    ASSERT_NE(rate, nullptr);
    const unsigned before = g_ProList.GetCount();
    auto img = std::make_unique<ST_BKM>();
    {
      CProfileLock lock;
      BuildBkmImage(*GetCurProfile(), img.get());
    }
    c.foreign(img->Profile);
    const std::string file = data.file("Other mouse.bkm");
    ASSERT_TRUE(folders::WriteFileAtomic(file, img.get(), sizeof *img));

    CMsgDlgWatch msgs;
    msgs.Otherwise([](CMsgDlg* d) {
      testsupport::KeepShot(d, "foreign-profile-told");
      mwtest::Click(d->OkButton());
    });
    Menu(4, file);
    ASSERT_TRUE(PumpUntil([&] { return !msgs.Texts().empty(); })) << "the import told";
    ASSERT_EQ(msgs.Texts().size(), 1u) << "told once";
    const std::string told = ToUtf8(msgs.Texts()[0]);
    for (const std::string& t : c.told) EXPECT_NE(told.find(t), std::string::npos) << t << " in: " << told;
    if (!c.general) {
      EXPECT_EQ(g_ProList.GetCount(), before) << "nothing stored";
      EXPECT_NE(told.find("Not imported"), std::string::npos) << told;
      return;
    }
    ASSERT_EQ(g_ProList.GetCount(), before + 1);
    ASSERT_EQ(U16Str(GetCurProfile()->szName), u"Other mouse");
    EXPECT_EQ(GetCurProfile()->Ms.nSensor, 0x3050u) << "laid out for this mouse";
    ExpectShown(c, "after the import");
    ExpectSent(c, "after the import");

    // A new start with the mouse as it came from the shop.
    dlg->EndProgram(true);
    Pump();
    dlg.reset();
    SuppressBoxes(nullptr);  // a new program shows its boxes
    sim.SimReset();
    ASSERT_EQ(sim.SimAddDevice("mouse", "mouse", 0x258A, 0x0028, ""), 1);
    CMsgDlgWatch again;
    again.Otherwise([](CMsgDlg* d) { mwtest::Click(d->OkButton()); });
    OpenMainWindow(dlg);
    dpi = dynamic_cast<CDpiDlg*>(dlg->SectionPanel(0));
    rate = dynamic_cast<CRateDlg*>(dlg->SectionPanel(3));
    ASSERT_EQ(U16Str(GetCurProfile()->szName), u"Other mouse");
    ExpectShown(c, "after a new start");
    ExpectSent(c, "after a new start");
    EXPECT_EQ(again.Texts(), std::vector<std::u16string>{}) << "nothing more to tell";
  }
};

// Level i (0-based) of mode 1 in the file.
ST_DPI_LEVEL& Level(PROFILE& p, int i) { return p.Ms.Mode[0].Dpi[i]; }
void SetLevel(PROFILE& p, int i, DWORD v) { Level(p, i).dwX = Level(p, i).dwY = v; }

const std::vector<int> kDemoX = {500, 1000, 1500, 2000, 3000, 4000};
const std::vector<bool> kAllOn(6, true);
constexpr const char* kDemoSent = "03 16 C0 01 03 05 07 09 0B 00 00";

std::vector<ForeignCase> ForeignCases() {
  using Case = ForeignCase;
  return {
      {"level 2 between steps", [](PROFILE& p) { SetLevel(p, 1, 1100); }, kDemoX, kAllOn, 0x500, kDemoSent,
       {"DPI level 2: 1100 became 1000"}},
      {"level 2 over the sensor's highest step", [](PROFILE& p) { SetLevel(p, 1, 4250); },
       {500, 4000, 1500, 2000, 3000, 4000}, kAllOn, 0x500, "03 16 C0 01 0B 05 07 09 0B 00 00",
       {"DPI level 2: 4250 became 4000"}},
      {"level 2 of 0, no value", [](PROFILE& p) { SetLevel(p, 1, 0); }, kDemoX, kAllOn, 0x500, kDemoSent,
       {"DPI level 2: 0 became 1000"}},
      {"level 2 past every sensor", [](PROFILE& p) { SetLevel(p, 1, 99999); }, {}, {}, 0, nullptr,
       {"DPI level 2: 99999 is no resolution a mouse has (1 to 26000)", "Other mouse.bkm"}},
      {"the user's other mouse (sensor 0x3310, steps of 50)",
       [](PROFILE& p) {
         p.Ms.nSensor = 0x3310;
         SetLevel(p, 1, 1100);
       },
       kDemoX, kAllOn, 0x500, kDemoSent, {"DPI level 2: 1100 became 1000"}},
      {"X and Y apart, level 1's Y 1100",
       [](PROFILE& p) {
         p.Ms.Mode[0].bXYSeparate = 1;
         Level(p, 0).dwY = 1100;
       },
       kDemoX, kAllOn, 0x500, kDemoSent, {"X and Y apart became one value, as this mouse sets them together"}},
      {"levels 7 to 10 on",
       [](PROFILE& p) {
         for (int i = 6; i < 10; ++i) Level(p, i) = {750, 750, 0x00FF00, 0};
       },
       kDemoX, kAllOn, 0x500, kDemoSent, {"DPI levels 7, 8, 9, 10: left out, as this mouse has 6 levels"}},
      {"every level off", [](PROFILE& p) { for (ST_DPI_LEVEL& l : p.Ms.Mode[0].Dpi) l.bOff = 1; }, kDemoX,
       {true, false, false, false, false, false}, 0x500, "03 11 FE 01 03 05 07 09 0B 00 00",
       {"DPI level 1: switched on, as no level was on"}},
      {"rate word 0x777", [](PROFILE& p) { p.Ms.Mode[0].dwRate = 0x777; }, kDemoX, kAllOn, 0x1000,
       "04 16 C0 01 03 05 07 09 0B 00 00", {"report rate: 777Hz became 1000Hz"}},
      {"rate word 0x2000", [](PROFILE& p) { p.Ms.Mode[0].dwRate = 0x2000; }, kDemoX, kAllOn, 0x1000,
       "04 16 C0 01 03 05 07 09 0B 00 00", {"report rate: 2000Hz became 1000Hz"}},
      {"rate word 0, none set", [](PROFILE& p) { p.Ms.Mode[0].dwRate = 0; }, kDemoX, kAllOn, 0x500, kDemoSent,
       {"report rate: 0Hz became 500Hz"}},
      {"rate word 0x12A, no rate", [](PROFILE& p) { p.Ms.Mode[0].dwRate = 0x12A; }, {}, {}, 0, nullptr,
       {"report rate: 0x12a is no report rate"}},
      {"a mouse with more levels: eight on (sensor 0x3310)",
       [](PROFILE& p) {
         p.Ms.nSensor = 0x3310;
         const DWORD v[8] = {400, 800, 1200, 1600, 2400, 3200, 4000, 5000};
         for (int i = 0; i < 8; ++i) Level(p, i) = {v[i], v[i], 0x0000FF, 0};
       },
       {500, 750, 1250, 1500, 2500, 3000}, kAllOn, 0x500, "03 16 C0 01 02 04 05 08 09 00 00",
       {"DPI level 1: 400 became 500", "DPI level 2: 800 became 750", "DPI level 6: 3200 became 3000",
        "DPI levels 7, 8: left out, as this mouse has 6 levels"}},
      {"a mouse with fewer levels: four (sensor 0x3310)",
       [](PROFILE& p) {
         p.Ms.nSensor = 0x3310;
         const DWORD v[4] = {400, 800, 1600, 3200};
         for (int i = 0; i < 10; ++i) Level(p, i) = {i < 4 ? v[i] : 0, i < 4 ? v[i] : 0, 0, i < 4 ? 0u : 1u};
       },
       {500, 750, 1500, 3000, 3000, 4000}, {true, true, true, true, false, false}, 0x500,
       "03 14 F0 01 02 05 09 09 0B 00 00", {"DPI level 1: 400 became 500", "DPI level 5: 0 became 3000",
                                             "DPI level 6: 0 became 4000"}},
  };
}

TEST_P(ForeignProfile, IsWhatThisMouseTakesInThePanelsOnApplyAndAfterANewStart) { Run(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, ForeignProfile, ::testing::ValuesIn(ForeignCases()),
                         [](const ::testing::TestParamInfo<ForeignCase>& info) {
                           std::string name;
                           for (const char* c = info.param.what; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

// A stored rate word no item shows (one the mouse reported, or written where
// the list has no such item) is shown as the nearest rate offered, and the
// mouse gets that one: never a hidden default.
TEST_F(DpiPage, ARateWordNoItemShowsIsShownAndSentAsTheNearestOffered) {
  Start();
  ASSERT_NE(rate, nullptr);
  {
    CProfileLock lock;
    GetCurProfile()->Ms.Mode[0].dwRate = 0x777;
  }
  rate->LoadFromProfile(nullptr);
  EXPECT_EQ(rate->ShownRate(), 0x1000u);
  EXPECT_EQ(DWORD(rate->Combo().GetUserData()), 0x1000u);
  Press("apply");
  EXPECT_TRUE(PumpUntil([&] { return General(1).size() == 140 && (General(1)[2] & 0x0F) == 4; }))
      << "sent " << int(General(1)[2] & 0x0F);
}

// pro.dct replaced while the program was closed (a sync tool brought the one
// another machine's program wrote, for another mouse): at the start every
// profile is made what this mouse takes, the user is told once, and the
// panels show what Apply sends.
TEST_F(DpiPage, AProfileFileFromAnotherMouseIsShownAndSentAsThisMouseTakesItAndToldOnceAtTheStart) {
  Start();
  dlg->EndProgram(true);
  Pump();
  dlg.reset();
  SuppressBoxes(nullptr);  // a new program shows its boxes
  std::string image;
  ASSERT_TRUE(folders::ReadFileAll(AppData("pro.dct"), image, PRO_DCT_SIZE, false));
  ASSERT_EQ(image.size(), PRO_DCT_SIZE);
  int changed = 0;
  for (size_t at = 0; at < PRO_DCT_SIZE; at += sizeof(PROFILE)) {
    PROFILE p;
    std::memcpy(&p, image.data() + at, sizeof p);
    if (!IsProfileInUse(p)) continue;
    p.Ms.nSensor = 0x3310;
    p.Ms.Mode[0].Dpi[1].dwX = p.Ms.Mode[0].Dpi[1].dwY = 1100;
    p.Ms.Mode[0].dwRate = 0x777;
    std::memcpy(image.data() + at, &p, sizeof p);
    ++changed;
  }
  ASSERT_GE(changed, 2);
  ASSERT_TRUE(folders::WriteFileAtomic(AppData("pro.dct"), image.data(), image.size()));

  CMsgDlgWatch msgs;
  msgs.Otherwise([](CMsgDlg* d) {
    testsupport::KeepShot(d, "foreign-prodct-told");
    mwtest::Click(d->OkButton());
  });
  OpenMainWindow(dlg);
  dpi = dynamic_cast<CDpiDlg*>(dlg->SectionPanel(0));
  rate = dynamic_cast<CRateDlg*>(dlg->SectionPanel(3));
  ASSERT_TRUE(PumpUntil([&] { return !msgs.Texts().empty(); })) << "the start told";
  ASSERT_EQ(msgs.Texts().size(), 1u) << "told once for every profile";
  const std::string told = ToUtf8(msgs.Texts()[0]);
  for (const char* t : {"DPI level 2: 1100 became 1000", "report rate: 777Hz became 1000Hz"}) {
    size_t n = 0;
    for (size_t at = told.find(t); at != std::string::npos; at = told.find(t, at + 1)) ++n;
    EXPECT_EQ(n, size_t(changed)) << t << " once a profile in: " << told;
  }
  EXPECT_EQ(dpi->Cell(1)->GetX(), 1000);
  EXPECT_EQ(rate->ShownRate(), 0x1000u);
  EXPECT_EQ(GetCurProfile()->Ms.nSensor, 0x3050u);
  const testhex::Bytes want = testhex::FromHex("04 16 C0 01 03 05 07 09 0B 00 00");
  Press("apply");
  EXPECT_TRUE(PumpUntil([&] {
    const testhex::Bytes g = General(1);
    return g.size() == 140 && testhex::Bytes(g.begin() + 2, g.begin() + 13) == want;
  }));
}

}  // namespace
