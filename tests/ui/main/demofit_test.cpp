// The demo installation against its default skin: the configured places of
// the main window's controls and pictures fit the skin's columns, and every
// language's captions fit the controls that show them.
#include <QFontMetrics>
#include <QPainter>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "base/strutil.h"
#include "core/app/fwcodes.h"
#include "core/app/gvar.h"
#include "core/config/appcfg.h"
#include "core/config/langskin.h"
#include "core/lighting/ledrules.h"
#include "core/lighting/msledrules.h"
#include "core/lighting/padledrules.h"
#include "core/text/texttable.h"
#include "support/globals.h"
#include "support/recordingbox.h"
#include "support/tempdir.h"
#include "ui/controls/appfont.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"
#include "ui/lighting/ledkb.h"
#include "ui/lighting/ledms2light.h"
#include "ui/lighting/ledmsdraw.h"
#include "ui/lighting/ledmssig.h"
#include "ui/lighting/ledmsstd.h"
#include "ui/lighting/ledpad.h"
#include "ui/main/mainrules.h"

namespace {

class DemoFit : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetGlobalState();
    SetMessageBoxImpl(&boxes);
    std::filesystem::copy_file(MORVAK_SOURCE_DIR "/data/cfg.ini", prog.file("cfg.ini"));
    for (const char* name : {"skins", "Text", "appfont.ttf"})
      ASSERT_EQ(symlink((std::string(MORVAK_BINARY_DIR "/bin/") + name).c_str(), prog.file(name).c_str()), 0);
    setenv("MORVAK_DATA_HOME", data.path().c_str(), 1);
    g_szModuleDir = prog.dir();
    ASSERT_TRUE(LoadConfiguration());
    LoadSkinAndLangList();
    ASSERT_TRUE(LoadAppFont());
  }
  void TearDown() override {
    UnloadAppFont();
    unsetenv("MORVAK_DATA_HOME");
    testsupport::ResetGlobalState();
  }

  TempDir prog, data;
  CRecordingMessageBox boxes;
};

// Where the main window places the pad picture `pad`.
RECT PadPictureRect(const QImage& pad) {
  const POINT at = gVar.Pad.ptPadDlg;
  return RECT{at.x, at.y, at.x + pad.width(), at.y + pad.height()};
}

// The left column holds the key panel with its editor buttons, the profile
// group, the device list and the options stack, one under the other; the
// pad picture lies between the left column and the section column; nothing
// leaves the main picture.
TEST_F(DemoFit, ThePlacesFitTheSkin) {
  const QImage main = LoadSkinImage("main_nr.png");
  const QImage pad = LoadSkinImage("pad_nr.png");
  ASSERT_FALSE(main.isNull());
  ASSERT_FALSE(pad.isNull());
  const MAIN_LAYOUT l = CalcMainLayout();

  // Above each label band (25 to 5 above its control) ends what comes before.
  int editorBottom = 0;
  for (int page : {DEV_MOUSE, DEV_KEYBOARD, DEV_PAD})
    editorBottom = std::max<int>(editorBottom, BulletButtonRect(EditorButtonRect(page, l)).bottom);
  EXPECT_LT(editorBottom, l.rcProfileSel.top - 25) << "editor buttons run into the profile group";
  EXPECT_LT(l.rcAdd.bottom, l.rcDevList.top - 25) << "the profile group runs into the device list";
  EXPECT_LE(l.rcDevList.bottom, l.rcOptions.top);
  EXPECT_LE(l.rcCaption.bottom + 5, main.height()) << "the version caption leaves the window";
  EXPECT_LE(l.rcApply.bottom, main.height());

  // All three devices of the demo show without scrolling.
  ASSERT_EQ(gVar.Opt.KbFw, 20);
  ASSERT_EQ(gVar.Opt.PadFw, 40);
  EXPECT_GE(RectHeight(l.rcDevList) - 2, 3 * DEVLIST_ROW_H);

  const RECT padAt = PadPictureRect(pad);
  EXPECT_GT(padAt.left, l.rcKeyArea.right) << "the pad overlaps the left column";
  EXPECT_LT(padAt.right, l.ptSectionOrigin.x - 8) << "the pad overlaps the section column";
  EXPECT_GE(padAt.top, 40);
  EXPECT_LE(padAt.bottom, main.height());
  // The pad's lighting frame lies inside the pad picture.
  EXPECT_LE(gVar.Pad.ptEft2.x + gVar.Pad.EftGridW, pad.width());
  EXPECT_LE(gVar.Pad.ptEft2.y + gVar.Pad.EftGridW, pad.height());
}

// How far the colour at `inside` reaches along its row and its column: the
// stretch of a column's fill around a point, up to the column's frame or a
// line drawn across it.
QRect FillAround(const QImage& skin, QPoint inside) {
  const QRgb fill = skin.pixel(inside);
  auto same = [&](int x, int y) { return skin.valid(x, y) && skin.pixel(x, y) == fill; };
  int l = inside.x(), r = inside.x(), t = inside.y(), b = inside.y();
  while (same(l - 1, inside.y())) --l;
  while (same(r + 1, inside.y())) ++r;
  while (same(inside.x(), t - 1)) --t;
  while (same(inside.x(), b + 1)) ++b;
  return QRect(QPoint(l, t), QPoint(r, b));
}

// The keyboard and pad pages: their lighting panel, at the key area, lies on
// the left column's fill, clear of its frame; the page's picture lies
// between the left and the right column, covering neither frame.
TEST_F(DemoFit, TheKeyboardAndPadPagesFitTheSkin) {
  const QImage main = LoadSkinImage("main_nr.png");
  const QImage pad = LoadSkinImage("pad_nr.png");
  ASSERT_FALSE(main.isNull());
  ASSERT_FALSE(pad.isNull());
  const MAIN_LAYOUT l = CalcMainLayout();
  const RECT& k = l.rcKeyArea;
  const QRect left = FillAround(main, QPoint((k.left + k.right) / 2, (k.top + k.bottom) / 2));
  EXPECT_GT(k.left, left.left()) << "the lighting panel covers the left column's frame";
  EXPECT_LE(k.right, left.right()) << "the lighting panel covers the left column's frame";
  EXPECT_GT(k.top, left.top()) << "the lighting panel covers the left column's top edge";
  EXPECT_LE(k.bottom, left.bottom());

  // Right of the left column's frame, left of the right column's frame.
  const POINT o = l.ptSectionOrigin;
  const QRect right = FillAround(main, QPoint(o.x + 120, o.y + 300));
  ASSERT_GT(right.left(), left.right());
  const struct {
    const char* page;
    RECT picture;
  } pages[] = {
      {"keyboard", gVar.Kb.rcKB},
      {"pad", PadPictureRect(pad)},
  };
  for (const auto& p : pages) {
    SCOPED_TRACE(p.page);
    EXPECT_GT(p.picture.left, left.right() + 1) << "the picture covers the left column's frame";
    EXPECT_LT(p.picture.right, right.left() - 1) << "the picture covers the right column's frame";
    EXPECT_GE(p.picture.top, 40);
    EXPECT_LE(p.picture.bottom, main.height());
  }
}

// The window shows a mode button for each mode of the sensor, and each is a
// mode the mouse keeps: a gun mouse keeps two (the third button would have
// no caption and edit a mode never sent), so its sensors offer two.
TEST_F(DemoFit, EveryModeButtonIsAModeTheMouseKeeps) {
  int sensors = 0;
  for (const ST_SENSOR_CFG& s : gVar.Ms.SensorCfg) {
    if (s.Sensor == 0) continue;
    ++sensors;
    SCOPED_TRACE(s.Sensor);
    EXPECT_EQ(static_cast<int>(s.MDNUM), GetModeCount());
  }
  EXPECT_EQ(sensors, 2);
}

// `over` drawn over the opaque `under`.
QColor Over(const QColor& over, const QColor& under) {
  auto mix = [&](int a, int b) { return (a * over.alpha() + b * (255 - over.alpha())) / 255; };
  return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()), mix(over.blue(), under.blue()));
}

// The contrast ratio of two colours by their relative luminance, 1 to 21.
double Contrast(const QColor& a, const QColor& b) {
  auto lum = [](const QColor& c) {
    auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
  };
  const double la = lum(a), lb = lum(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The selected row reads clearly: its text on the fills the lists give that
// row (the device list's and key picker's white veil, the macro trees' item
// colour), and the device icons on the list's dark rows and on the selected
// row alike.
TEST_F(DemoFit, SelectedRowsAndDeviceIconsStandOut) {
  const QImage main = LoadSkinImage("main_nr.png");
  ASSERT_FALSE(main.isNull());
  const RECT dl = CalcMainLayout().rcDevList;
  const QColor skin = main.pixelColor(dl.left + RectWidth(dl) / 2, dl.top + DEVLIST_ROW_H / 2);
  const auto& c = gVar.UiClr;
  const QColor dark = Over(QColorFromRef(c.LstBox_bkg_clr, 200), skin);
  const QColor veil = Over(QColor(255, 255, 255, 150), dark);
  const QColor item = Over(QColorFromRef(c.LstBox_item_clr, 200), dark);
  EXPECT_GE(Contrast(QColorFromRef(c.LstBox_txt_clr_nr), dark), 4.5) << "rows";
  EXPECT_GE(Contrast(QColorFromRef(c.LstBox_txt_clr_dn), veil), 4.5) << "selected row on the white veil";
  EXPECT_GE(Contrast(QColorFromRef(c.LstBox_txt_clr_dn), item), 4.5) << "selected row on the item colour";

  for (const char* name : {"ms.png", "kb.png", "pad.png"}) {
    const QImage icon = LoadSkinImage(name);
    ASSERT_FALSE(icon.isNull()) << name;
    for (const QColor& row : {dark, veil}) {
      QImage on(icon.size(), QImage::Format_RGB32);
      on.fill(row);
      QPainter(&on).drawImage(0, 0, icon);
      int standing = 0;
      for (int y = 0; y < on.height(); ++y)
        for (int x = 0; x < on.width(); ++x)
          if (std::abs(qGray(on.pixel(x, y)) - qGray(row.rgb())) >= 80) ++standing;
      EXPECT_GE(standing, on.width() * on.height() / 20) << name << " on " << row.name().toStdString();
    }
  }
}

// Every language's captions fit the fixed controls that show them, in the
// configured font: no caption is cut or touches its control's edges.
TEST_F(DemoFit, EveryLanguagesCaptionsFitTheirControls) {
  const QFontMetrics fm(g_AppFont);
  constexpr int kEdges = 2;  // a pixel clear of each edge
  const MAIN_LAYOUT l = CalcMainLayout();
  ASSERT_GE(gVar.Lang.LangNum, 2);
  for (int i = 0; i < gVar.Lang.LangNum; ++i) {
    const std::string folder = U8Str(gVar.Lang.List[i].folder);
    SCOPED_TRACE(folder);
    LoadUiTexts(prog.file("Text/" + folder + "/text.xml"));
    auto width = [&](const std::u16string& s) { return fm.horizontalAdvance(QString::fromStdU16String(s)); };
    const struct {
      const char* what;
      std::u16string text;
      int room;
    } captions[] = {
        {"Reset", g_Text.tc_restore(), RectWidth(l.rcReset) - kEdges},
        {"Apply", g_Text.tc_apply(), RectWidth(l.rcApply) - kEdges},
        {"mode button of three", g_Text.tc_ms(7) + u"3", RectWidth(ModeButtonRect(2, 3, l.rcKeyPanel)) - kEdges},
        {"macro editor", g_Text.tc_macro(), RectWidth(l.rcEditorBtn) - kEdges},
        {"recoil macros", g_Text.tc_bullet(4), RectWidth(l.rcEditorBtn) - kEdges},
        {"precision check box", g_Text.ByKey("tc_sys_str2"), 195},
        {"page scrolling check box", g_Text.ByKey("tc_sys_str4"), 195},
    };
    for (const auto& c : captions) {
      ASSERT_FALSE(c.text.empty()) << c.what;
      EXPECT_LE(width(c.text), c.room) << c.what << ": " << QString::fromStdU16String(c.text).toStdString();
    }
  }
}

// One text of a lighting panel and where it shows: a label or a bar's
// caption drawn left aligned from rc.left, or a drop-down's item centred in
// rc (the list's caption rectangle in the panel).
struct LED_TEXT {
  const char* what;
  std::u16string text;
  RECT rc;
  bool item = false;
};

// Every language's labels of the five lighting panels, the captions of
// every level of their bars and every item of their drop-downs fit their
// places in the configured font: each place ends inside the frame of its
// panel (the keyboard and pad panels at the key area, the mouse panels as
// wide as the section header), and a label before the next label of its
// row. An item also keeps all its characters (a drop-down keeps 19); its
// menu rows are wider than its caption.
TEST_F(DemoFit, TheLightingPanelsTextsFitInEveryLanguage) {
  const QFontMetrics fm(g_AppFont);
  const QImage face = LoadSkinImage("combo2_nr.png");
  const int headerW = LoadSkinImage("header_nr.png").width();
  ASSERT_FALSE(face.isNull());
  ASSERT_GT(headerW, 0);
  const int keyArea = RectWidth(CalcMainLayout().rcKeyArea);
  constexpr size_t kItemChars = std::size(COMBO_ITEM{}.szName) - 1;

  CLedPadDlg_Std pad;
  CLedMsDlg_7163Std std;
  CLedMsDlg_7163Sig sig;
  CLedMsDlg_2Light two;
  pad.LayoutControls();
  for (CLedDlg* ms : std::initializer_list<CLedDlg*>{&std, &sig, &two}) {
    ms->m_nHeaderW = headerW;
    ms->LayoutControls();
  }
  const KB_LED_LAYOUT& kb = LayoutLedPanels();

  // Where a list at `rc` shows its item: a narrower rectangle keeps the
  // face's width, a wider one widens the face.
  auto listCaption = [&](const RECT& rc) {
    const int w = std::max<int>(RectWidth(rc), face.width());
    const RECT t = LedListCaptionRect(w, face.height());
    return RECT{rc.left + t.left, rc.top, rc.left + t.right, rc.top + face.height()};
  };
  auto items = [&](std::vector<LED_TEXT>& to, const char* what, const RECT& list, int count,
                   const std::function<std::u16string(int)>& name) {
    const RECT at = listCaption(list);
    for (int i = 0; i < count; ++i) to.push_back({what, name(i), at, true});
  };
  auto levels = [](std::vector<LED_TEXT>& to, const char* what, const RECT& rc, int count,
                   const std::function<std::u16string(int)>& caption) {
    for (int v = 1; v <= count; ++v) to.push_back({what, caption(v), rc});
  };
  auto byKey = [](const std::string& key) { return g_Text.ByKey(key.c_str()); };

  ASSERT_GE(gVar.Lang.LangNum, 2);
  for (int i = 0; i < gVar.Lang.LangNum; ++i) {
    const std::string folder = U8Str(gVar.Lang.List[i].folder);
    SCOPED_TRACE(folder);
    LoadUiTexts(prog.file("Text/" + folder + "/text.xml"));

    std::vector<LED_TEXT> padTexts = {
        {"effect", g_Text.tc_ms(14), pad.m_rcListLabel},
        {"colours", g_Text.tc_adv_str(4), pad.m_rcColourLabel},
        {"speed", g_Text.tc_speed(), pad.m_rcSpeedLabel},
        {"brightness", g_Text.tc_brightness(), pad.m_rcBrightLabel},
        {"direction", g_Text.tc_direct(), pad.m_rcDirLabel},
    };
    levels(padTexts, "speed caption", CLedPadDlg_Std::CaptionRect(pad.m_rcSpeed), 3,
           [](int v) { return LevelCaption(PAD_SPEED_VALUES[v - 1]); });
    levels(padTexts, "brightness caption", CLedPadDlg_Std::CaptionRect(pad.m_rcBright), 4,
           [](int v) { return HexPercentCaption(PAD_BRIGHT_VALUES[v - 1]); });
    items(padTexts, "effect list", pad.m_rcList, PAD_LED_EFFECTS, CLedPadDlg_Std::GetLedEffectName);

    using Kb = CLedKbDlg_475Std;
    std::vector<LED_TEXT> kbTexts = {
        {"key mode", g_Text.tc_kb(1), Kb::RightOf(kb.keyMode)},
        {"lighting mode", g_Text.tc_kb(2), Kb::RightOf(kb.lightMode)},
        {"colour", g_Text.tc_ms(8), Kb::Above(kb.swatch[0])},
        {"multicolour", g_Text.tc_adv_str(1), Kb::RightOf(kb.colourful)},
        {"random colours", g_Text.tc_adv_str(5), Kb::RightOf(kb.colourful)},
        {"speed", g_Text.tc_speed(), Kb::Above(kb.speedBar)},
        {"brightness", g_Text.tc_brightness(), Kb::Above(kb.brightBar)},
        {"direction", g_Text.tc_direct(), Kb::Above(kb.leftDir)},
        {"key group", g_Text.tc_adv_str(6), Kb::Above(kb.groupList)},
        {"key colour", g_Text.tc_adv_str(7), Kb::Above(kb.paintColour)},
        {"other keys", g_Text.tc_adv_str(8), Kb::Above(kb.fillColour)},
    };
    levels(kbTexts, "speed caption", Kb::SpeedCaptionRect(kb.speedBar), gVar.Kb.SpeedNum, LevelCaption);
    levels(kbTexts, "brightness caption", Kb::BrightCaptionRect(kb.brightBar), gVar.Kb.BriNum, LevelCaption);
    items(kbTexts, "effect list", kb.effectList, 17, GetKbLedName);
    items(kbTexts, "group list", kb.groupList, 10, GetGameModeName);

    std::vector<LED_TEXT> stdTexts = {
        {"effect", byKey("tc_ms14"), std.m_rcListLabel},
        {"colours", byKey("tc_adv_str4"), std.m_rcSwatchLabel},
        {"random colours", byKey("tc_adv_str5"), std.m_rcCheckLabel},
        {"speed", byKey("tc_speed"), std.m_rcSpeedLabel},
        {"brightness", byKey("tc_brightness"), std.m_rcBrightLabel},
        {"direction", byKey("tc_direct"), std.m_rcDirLabel},
    };
    levels(stdTexts, "speed caption", CaptionBeside(std.m_rcSpeed, headerW), MS_STD_SPEEDS, LevelCaption);
    levels(stdTexts, "brightness caption", CaptionBeside(std.m_rcBright, headerW), MS_BRIGHT_LEVELS,
           MsBrightCaption);
    for (bool type3 : {false, true})
      for (int reaction : {0, 1})
        items(stdTexts, "effect list", std.m_rcList, MS_STD_EFFECTS,
              [&](int e) { return byKey(MsStdEffectNameKey(e, type3, reaction)); });

    std::vector<LED_TEXT> sigTexts = {
        {"mode", byKey("tc_ms14"), LabelAbove(sig.m_rcList)},
        {"style", byKey("tc_ms2_led7"), LabelAbove(sig.m_rcSub)},
        {"speed", byKey("tc_speed"), LabelAboveBar(sig.m_rcBar)},
        {"brightness", byKey("tc_brightness"), LabelAboveBar(sig.m_rcBar)},
        {"glow time", byKey("tc_ms2_led8"), LabelAboveBar(sig.m_rcLevelA)},
        {"dark time", byKey("tc_ms2_led9"), LabelAboveBar(sig.m_rcLevelB)},
    };
    const RECT sigCaption = CaptionBeside(sig.m_rcBar, headerW);
    levels(sigTexts, "speed caption", sigCaption, 5, [](int v) { return MsSigSpeedCaption(false, v); });
    levels(sigTexts, "second speed caption", sigCaption, 6, [](int v) { return MsSigSpeedCaption(true, v); });
    levels(sigTexts, "brightness caption", sigCaption, MS_BRIGHT_LEVELS, MsBrightCaption);
    levels(sigTexts, "glow caption", CaptionBeside(sig.m_rcLevelA, headerW), MS_SIG_LEVELS, LevelCaption);
    levels(sigTexts, "dark caption", CaptionBeside(sig.m_rcLevelB, headerW), MS_SIG_LEVELS, LevelCaption);
    items(sigTexts, "mode list", sig.m_rcList, 5, [&](int m) { return byKey(MsSigModeNameKey(m)); });
    for (int list = 0; list < 2; ++list) {
      const std::vector<MS_SIG_ITEM> sub = MsSigSubItems(list);
      items(sigTexts, "style list", sig.m_rcSub, static_cast<int>(sub.size()),
            [&](int k) { return byKey(sub[static_cast<size_t>(k)].key); });
    }

    std::vector<LED_TEXT> twoTexts = {
        {"logo", byKey("tc_ms2_led11"), LabelAbove(two.Zone(0).rcList)},
        {"wheel", byKey("tc_ms2_led12"), LabelAbove(two.Zone(1).rcList)},
    };
    for (int z = 0; z < 2; ++z) {
      const RECT& bar = two.Zone(z).rcSpeed;
      twoTexts.push_back({"speed", byKey("tc_speed"), LabelAboveBar(bar)});
      twoTexts.push_back({"brightness", byKey("tc_brightness"), LabelAboveBar(bar)});
      levels(twoTexts, "speed caption", CaptionBeside(bar, headerW), MS_2L_SPEEDS, Ms2LightSpeedCaption);
      levels(twoTexts, "brightness caption", CaptionBeside(bar, headerW), MS_BRIGHT_LEVELS, MsBrightCaption);
      items(twoTexts, "effect list", two.Zone(z).rcList, MS_2L_EFFECTS,
            [&](int e) { return byKey(Ms2LightEffectNameKey(e)); });
    }

    const struct {
      const char* panel;
      int inside;  // the frame's column
      const std::vector<LED_TEXT>& texts;
    } panels[] = {
        {"pad", keyArea - 1, padTexts},          {"keyboard", keyArea - 1, kbTexts},
        {"standard mouse", headerW - 1, stdTexts}, {"per-mode mouse", headerW - 1, sigTexts},
        {"two-zone mouse", headerW - 1, twoTexts},
    };
    for (const auto& panel : panels) {
      SCOPED_TRACE(panel.panel);
      // A label ends a few pixels before the next label of its row.
      auto nextOnRow = [&](const LED_TEXT& t) {
        int next = t.rc.right;
        for (const LED_TEXT& o : panel.texts)
          if (!o.item && o.rc.top == t.rc.top && o.rc.left > t.rc.left) next = std::min<int>(next, o.rc.left - 4);
        return next;
      };
      for (const LED_TEXT& t : panel.texts) {
        const std::string shown = QString::fromStdU16String(t.text).toStdString();
        ASSERT_FALSE(t.text.empty()) << t.what;
        const int width = fm.horizontalAdvance(QString::fromStdU16String(t.text));
        if (t.item) {
          EXPECT_LE(t.text.size(), kItemChars) << t.what << ": " << shown;
          EXPECT_LE(width, RectWidth(t.rc)) << t.what << ": " << shown;
          EXPECT_LE(t.rc.right, panel.inside) << t.what;
        } else {
          EXPECT_LE(width, std::min<int>(nextOnRow(t), panel.inside) - t.rc.left) << t.what << ": " << shown;
        }
      }
    }
  }
}

}  // namespace
