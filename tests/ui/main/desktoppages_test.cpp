// The device pages as a user works them on a desktop, with real pointer
// input through the X server (ui/support/desktop.h): the keyboard picture's
// rubber band, the key-function picker over the picture, the sliders and the
// colour panel while they are dragged, and the profile menu of each page. The
// main window runs on the bundled configuration with its mouse, keyboard and
// pad simulated, in each language. Elsewhere the tests are skipped.
#include <QFileDialog>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/messages.h"
#include "core/store/prolist.h"
#include "support/cfgtext.h"
#include "support/recordingmouse.h"
#include "core/config/sensor.h"
#include "ui/controls/colorpaneldlg.h"
#include "ui/controls/menuex.h"
#include "ui/keys/kbfixture.h"
#include "ui/keys/keyfunpickdlg.h"
#include "ui/lighting/ledkb.h"
#include "ui/controls/uidraw.h"
#include "ui/main/mainrules.h"
#include "ui/main/morvakdlg.h"
#include "ui/panels/dpidlg.h"
#include "ui/panels/dpigriddlg.h"
#include "ui/panels/sysdlg.h"
#include "ui/main/mwfixture.h"
#include "ui/pictures/kbcolordlg.h"
#include "ui/support/desktop.h"
#include "ui/support/shot.h"
#include "ui/support/windowwait.h"

namespace mwtest {
namespace {

using testsupport::kLanguages;
using testsupport::Language;

class DesktopPages : public MainWndTest, protected testsupport::DesktopHand {
 protected:
  void SetUp() override {
    if (auto why = WhyNoDesktop()) GTEST_SKIP() << *why;
    ASSERT_TRUE(input.Ready()) << "no X server with XTest to give the input";
    MainWndTest::SetUp();
    ASSERT_EQ(symlink(MORVAK_BINARY_DIR "/bin/libmenuex.so", prog.file("libmenuex.so").c_str()), 0);
  }
  void TearDown() override {
    DestroyMenuEx();
    dlg.reset();
    SetMouseSettingsBackend(nullptr);
    MainWndTest::TearDown();
  }

  // Runs `body` on the shown main window of the configuration `cfg` (the
  // bundled one by default) in each language in turn, each time on new
  // devices, a new desktop and no saved profiles.
  void InEachLanguage(const std::function<void(const Language&)>& body,
                      const std::string& cfg = testsupport::BundledCfg()) {
    for (const Language& lang : kLanguages) {
      SCOPED_TRACE(lang.folder);
      sim.SimReset();
      ASSERT_EQ(sim.SimAddDevice("mouse", "mouse", 0x258A, 0x0028, ""), 1);
      ASSERT_EQ(sim.SimAddDevice("keyboard", "kb475", 0x258A, 0x0049, ""), 1);
      ASSERT_EQ(sim.SimAddDevice("pad", "pad", 0x258A, 0x0061, ""), 1);
      desktop.ClearCalls();
      desktop.m_speed = CRecordingMouseSettings().m_speed;
      for (const auto& entry : std::filesystem::directory_iterator(data.path()))
        std::filesystem::remove_all(entry.path());
      LoadConfig(cfg);
      LoadUiTexts(std::string(MORVAK_SOURCE_DIR "/data/Text/") + lang.folder + "/text.xml");
      ASSERT_NE(LoadMenuExDll(), nullptr);
      OpenMainWindow(dlg);
      if (!dlg->isVisible()) dlg->show();
      ASSERT_TRUE(testsupport::WaitExposed(dlg.get()));
      body(lang);
      DestroyMenuEx();
      dlg.reset();
      Pump();
      g_ProList.RemoveAll();
    }
    LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
  }

  CKBColorDlg* KeyboardPicture() { return dynamic_cast<CKBColorDlg*>(dlg->PagePicture(DEV_KEYBOARD)); }
  CLedKbDlg_475Std* KeyboardLighting() {
    for (CDevPanel* p : dlg->PagePanels(DEV_KEYBOARD))
      if (auto* l = dynamic_cast<CLedKbDlg_475Std*>(p)) return l;
    return nullptr;
  }
  // Where `w`'s top-left pixel is on the screen, the main window shown.
  QPoint OnScreen(QWidget* w, QPoint at = {}) {
    const QPoint main = ShownAt(dlg.get(), QRect(0, 0, 300, 60));
    return main + w->mapTo(dlg.get(), at);
  }
  // A click at `at` on the screen that reaches `w`'s window, as a hand gives it.
  void ClickOn(QWidget* w, QPoint at) {
    ASSERT_TRUE(PressOn(w, at));
    ASSERT_TRUE(ReleaseOn(w));
  }

  // The mouse page's section panel of type T, opened.
  template <class T>
  T* OpenSectionOf() {
    PickDevicePage(*dlg, DEV_MOUSE);
    for (int i = 0; i < SECTION_COUNT; ++i)
      if (auto* t = dynamic_cast<T*>(dlg->SectionPanel(i))) {
        dlg->OpenSection(i);
        Pump();
        return t;
      }
    return nullptr;
  }
  // The simulated mouse's general data of mode 1 (DPI levels and colours).
  std::string MouseGeneral() {
    char buffer[1024] = {};
    sim.SimDeviceQuery("mouse", "general 1", buffer, sizeof buffer);
    return buffer;
  }
  // Where the middle of `w` is on the screen.
  QPoint MiddleOf(QWidget* w) { return OnScreen(w, QPoint(w->width() / 2, w->height() / 2)); }

  std::unique_ptr<CMorvakDlg> dlg;
  CRecordingMouseSettings desktop;
};

// Changes go to the mouse and the desktop at once.
std::string ApplyNowCfg() { return testsupport::WithSectionLines(testsupport::BundledCfg(), "OPT", "ApplyNow=1"); }

// ---- The key-function picker over the keyboard picture ----

// A click on a key in key mode opens the key-function picker beside the
// keyboard picture: the picture stays on the screen, all of it, painted as
// it draws itself, while the picker is open. (Where the program places its
// windows: on Wayland the compositor does.)
TEST_F(DesktopPages, TheKeyboardPictureStaysInSightWhileTheKeyFunctionPickerIsOpen) {
  if (!testsupport::OnX11Platform()) GTEST_SKIP() << "the compositor places windows on Wayland";
  ASSERT_TRUE(RunWindowManager());
  InEachLanguage([&](const Language& lang) {
    PickDevicePage(*dlg, DEV_KEYBOARD);
    CKBColorDlg* pic = KeyboardPicture();
    CLedKbDlg_475Std* led = KeyboardLighting();
    ASSERT_NE(pic, nullptr);
    ASSERT_NE(led, nullptr);
    ClickOn(dlg.get(), OnScreen(&led->KeyModeCheck(), QPoint(3, 3)));
    ASSERT_TRUE(PumpUntil([&] { return pic->m_nMode == 1; })) << "key mode";
    const QPoint picAt = OnScreen(pic);
    const RECT& a = pic->Slot(pic->FindKeyByVk('A')).rc;
    // The picker runs modally from the click: it is looked at from a timer
    // inside its loop, then cancelled.
    bool checked = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      CKeyFunPickDlg* picker = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<CKeyFunPickDlg*>(w); d && d->isVisible()) picker = d;
      if (!picker || checked) return;
      watch.stop();
      checked = true;
      ShownAt(picker, QRect(picker->width() / 2 - 30, picker->height() / 2 - 30, 60, 60));
      const QImage screen = testsupport::SettledScreen();
      const QImage drawn = pic->grab().toImage().convertToFormat(QImage::Format_RGB32);
      int differ = 0;
      for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) differ += screen.pixel(picAt + QPoint(x, y)) != drawn.pixel(x, y);
      EXPECT_EQ(differ, 0) << "of the picture's " << drawn.width() * drawn.height() << " pixels";
      KeepSettledShot(QString("kbpicker-%1-%2").arg(Platform(), lang.tag));
      Press(picker, picker->CancelButton());
    });
    watch.start(10);
    ClickOn(dlg.get(), picAt + QPoint((a.left + a.right) / 2, (a.top + a.bottom) / 2));
    ASSERT_TRUE(PumpUntil([&] { return checked; })) << "no picker opened";
  });
}

// ---- The rubber band on the keyboard picture ----

// A band dragged by hand over the letter row Q to backslash, from the number
// row's bottom edge to the home row's top edge: it selects the keys it
// covers, none of the rows or the key beside it that it touches, and the
// custom group lights exactly those keys (beside the group's own).
TEST_F(DesktopPages, ABandDraggedOverTheLetterRowSelectsThoseKeysAndNoneItOnlyTouches) {
  InEachLanguage(
      [&](const Language& lang) {
        PickDevicePage(*dlg, DEV_KEYBOARD);
        CKBColorDlg* pic = KeyboardPicture();
        CLedKbDlg_475Std* led = KeyboardLighting();
        ASSERT_NE(pic, nullptr);
        ASSERT_NE(led, nullptr);
        ASSERT_TRUE(led->EffectList().SelectByValue(gVar.Kb.EffectNum));  // the per-key entry
        Press(led, led->EffectList());
        ASSERT_TRUE(led->GroupList().SelectByValue(1));
        Press(led, led->GroupList());
        ASSERT_TRUE(PumpUntil([&] { return pic->m_bAllowSelect != 0; })) << "the custom group allows the band";
        PostMessage(led->GetSafeHwnd(), WM_SWATCH_COLOR, 0, KB_SWATCH_FILL);  // every other key off
        const COLORREF colour = RGB(0x20, 0x40, 0xC0);
        PostMessage(led->GetSafeHwnd(), WM_SWATCH_COLOR, colour, KB_SWATCH_PAINT);
        Pump();

        const RECT& q = pic->Slot(pic->FindKeyByVk('Q')).rc;
        const RECT& backslash = pic->Slot(pic->FindKeyByVk(0xDC)).rc;
        const RECT& one = pic->Slot(pic->FindKeyByVk('1')).rc;
        const RECT& a = pic->Slot(pic->FindKeyByVk('A')).rc;
        ASSERT_EQ(one.bottom + 1, q.top);
        ASSERT_EQ(q.bottom + 1, a.top);
        const QPoint picAt = OnScreen(pic);
        const QPoint from = picAt + QPoint(q.left, one.bottom), to = picAt + QPoint(backslash.right, a.top);
        const int bands = seen.Releases(dlg.get());
        ASSERT_TRUE(PressOn(dlg.get(), from));
        GlideTo(from, to);
        ASSERT_TRUE(ReleaseOn(dlg.get()));
        ASSERT_GT(seen.Releases(dlg.get()), bands);
        std::vector<int> want;
        for (DWORD vk : {DWORD{'Q'}, DWORD{'W'}, DWORD{'E'}, DWORD{'R'}, DWORD{'T'}, DWORD{'Y'}, DWORD{'U'}, DWORD{'I'},
                         DWORD{'O'}, DWORD{'P'}, DWORD{0xDB}, DWORD{0xDD}, DWORD{0xDC}})
          want.push_back(pic->FindKeyByVk(vk));
        std::sort(want.begin(), want.end());
        std::vector<int> got;
        for (WORD slot : pic->m_SelKeys)
          if (slot != 0xFFFF) got.push_back(slot);
        EXPECT_EQ(got, want);
        std::vector<int> lit = want;
        for (BYTE vk : gVar.Kb.GaoshouKey[1])
          if (vk != 0) lit.push_back(pic->FindKeyByVk(vk));
        EXPECT_TRUE(PumpUntil([&] { return pic->GetKeyColor(want.back()) == colour; })) << "the band's keys are lit";
        for (int slot = 0; slot < gVar.Kb.KeyNum; ++slot) {
          SCOPED_TRACE(slot);
          EXPECT_EQ(pic->GetKeyColor(slot), std::count(lit.begin(), lit.end(), slot) ? colour : 0u);
        }
        KeepSettledShot(QString("kbband-%1-%2").arg(Platform(), lang.tag));
      },
      testsupport::WithSectionLines(testsupport::BundledCfg(), "KB", "CustomGp=1,2"));
}

// ---- Values follow the hand ----

// The pointer speed dragged by hand: while the button is held the number
// beside the bar follows the thumb, and neither the profile nor the desktop
// has the value; at the release the desktop gets it.
TEST_F(DesktopPages, ThePointerSpeedShowsItsValueWhileDraggedAndReachesTheDesktopAtTheRelease) {
  SetMouseSettingsBackend(&desktop);
  InEachLanguage(
      [&](const Language& lang) {
        CSysDlg* sys = OpenSectionOf<CSysDlg>();
        ASSERT_NE(sys, nullptr);
        ASSERT_TRUE(sys->isVisible());
        CPngSliderBar& bar = sys->SpeedBar();
        const int before = GetCurProfile()->Ms.Mode[0].SysSet.nSpeed;
        const int from = bar.Thumb().CurrentPosition();
        const int to = from < 6 ? 9 : 2;
        int scale[11];
        ASSERT_EQ(CPngSlider::average_scale_on_bar(18, SYS_BAR_LENGTH, 11, scale), 11);
        const QPoint grip = MiddleOf(&bar.Thumb());
        desktop.ClearCalls();
        ASSERT_TRUE(PressOn(dlg.get(), grip));
        GlideTo(grip, grip + QPoint(scale[to] - scale[from], 0));
        const std::u16string shown = FromUtf8(std::to_string(kSysSpeedValues[to]));
        EXPECT_TRUE(PumpUntil([&] { return sys->ValueText(0) == shown; })) << "the number follows the thumb";
        testsupport::KeepScreenShot(QString("speed-drag-%1-%2").arg(Platform(), lang.tag));
        EXPECT_EQ(GetCurProfile()->Ms.Mode[0].SysSet.nSpeed, before) << "stored before the release";
        EXPECT_EQ(desktop.SetCalls(), std::vector<std::string>{}) << "the desktop got it before the release";
        ASSERT_TRUE(ReleaseOn(dlg.get()));
        EXPECT_TRUE(PumpUntil([&] { return GetCurProfile()->Ms.Mode[0].SysSet.nSpeed == kSysSpeedValues[to]; }));
        const std::string set = "set speed " + std::to_string(kSysSpeedValues[to]);
        EXPECT_TRUE(PumpUntil([&] {
          const std::vector<std::string> calls = desktop.SetCalls();
          return std::find(calls.begin(), calls.end(), set) != calls.end();
        })) << "the desktop got the speed at the release";
      },
      ApplyNowCfg());
}

// The edited DPI level dragged by hand: while the button is held its cell
// and "Current DPI" follow the thumb on the screen, and neither the profile
// nor the mouse has the value; at the release the mouse gets it.
TEST_F(DesktopPages, TheCurrentDpiShowsItsValueWhileDraggedAndReachesTheMouseAtTheRelease) {
  InEachLanguage(
      [&](const Language& lang) {
        CDpiDlg* dpi = OpenSectionOf<CDpiDlg>();
        ASSERT_NE(dpi, nullptr);
        ASSERT_TRUE(dpi->isVisible());
        ASSERT_EQ(dpi->EditedLevel(), 0);
        const ST_DPI* steps = FindSensorDpiTable(get_cur_sensor());
        ASSERT_NE(steps, nullptr);
        const int n = int(steps->nNum);
        CPngSliderBar& bar = dpi->XBar();
        const int from = bar.Thumb().CurrentPosition() - 1, to = n - 2;  // positions are 1 to n
        ASSERT_NE(from, to);
        std::vector<int> scale(size_t(n) + 1);
        ASSERT_EQ(CPngSlider::average_scale_on_bar(30, bar.height(), n, scale.data()), n);
        const DWORD before = GetCurProfile()->Ms.Mode[0].Dpi[0].dwX;
        const std::string general = MouseGeneral();
        const QRect text = QRectFromRECT(dpi->m_rcCurText);
        const QPoint textAt = OnScreen(dpi, text.topLeft());
        const QImage textBefore = testsupport::ScreenNow().copy(QRect(textAt, text.size()));
        const QPoint grip = MiddleOf(&bar.Thumb());
        ASSERT_TRUE(PressOn(dlg.get(), grip));
        GlideTo(grip, grip + QPoint(0, scale[size_t(to)] - scale[size_t(from)]));
        const int want = int(steps->nDpi[to]);
        EXPECT_TRUE(PumpUntil([&] { return dpi->Cell(0)->GetX() == want; })) << "the cell follows the thumb";
        // "Current DPI" on the screen: what the panel draws now, not what it showed.
        const QImage textNow = dpi->grab(text).toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(PumpUntil([&] {
          return testsupport::ScreenNow().copy(QRect(textAt, text.size())) == textNow;
        })) << "the current DPI on the screen follows the thumb";
        EXPECT_NE(textNow, textBefore);
        testsupport::KeepScreenShot(QString("dpi-drag-%1-%2").arg(Platform(), lang.tag));
        EXPECT_EQ(GetCurProfile()->Ms.Mode[0].Dpi[0].dwX, before) << "stored before the release";
        EXPECT_EQ(MouseGeneral(), general) << "the mouse got it before the release";
        ASSERT_TRUE(ReleaseOn(dlg.get()));
        EXPECT_TRUE(PumpUntil([&] { return GetCurProfile()->Ms.Mode[0].Dpi[0].dwX == DWORD(want); }));
        EXPECT_TRUE(PumpUntil([&] { return MouseGeneral() != general; })) << "the mouse got it at the release";
      },
      ApplyNowCfg());
}

// The colour panel of a DPI level's swatch: while the button is held over
// the rainbow the preview and the fields follow the colour under the hand,
// at the release too; the level's colour and the mouse wait for OK.
TEST_F(DesktopPages, TheColourPanelShowsTheColourUnderTheHandWhileDraggedOverTheRainbow) {
  InEachLanguage(
      [&](const Language& lang) {
        CDpiDlg* dpi = OpenSectionOf<CDpiDlg>();
        ASSERT_NE(dpi, nullptr);
        const COLORREF before = GetCurProfile()->Ms.Mode[0].Dpi[0].clr;
        const std::string general = MouseGeneral();
        bool checked = false, holding = false;
        COLORREF picked = 0;
        QTimer watch;
        OnNextModal<CColorPanelDlg>(
            [&](CColorPanelDlg* panel) {
              checked = true;
              // The swatch opens the panel on its press: the hand lets go
              // first (the main window, blocked, takes no release).
              if (holding) input.Release();
              holding = false;
              const QPoint at = ShownAt(panel, CColorPanelDlg::PaletteRect(0, 0).toRect().united(
                                                   CColorPanelDlg::PaletteRect(1, 2).toRect()));
              const QRectF bow = panel->RainbowRect();
              const QPoint start = at + QPoint(int(bow.left()) + 10, int(bow.center().y()));
              ASSERT_TRUE(PressOn(panel, start));
              // The colour the panel draws where the hand is, and its preview on the screen.
              auto drawnAt = [&](QPoint screenAt) {
                return QColor(panel->grab().toImage().pixel(screenAt - at)).rgb() | 0xFF000000u;
              };
              auto previewShows = [&](QRgb c) {
                const QRect preview = panel->PreviewRect().toRect().adjusted(4, 4, -4, -4);
                const QImage shown = testsupport::ScreenNow().copy(preview.translated(at));
                for (int y = 0; y < shown.height(); ++y)
                  for (int x = 0; x < shown.width(); ++x)
                    if ((shown.pixel(x, y) | 0xFF000000u) != c) return false;
                return true;
              };
              QPoint hand = start;
              for (const int x : {60, 130, 200}) {
                const QPoint next = at + QPoint(int(bow.left()) + x, int(bow.center().y()));
                GlideTo(hand, next);
                hand = next;
                const QRgb under = drawnAt(hand);
                EXPECT_TRUE(PumpUntil([&] { return previewShows(under); })) << "the preview follows the hand to " << x;
                EXPECT_EQ(panel->Edit(0)->text().toInt(), qRed(under));
                EXPECT_EQ(panel->Edit(1)->text().toInt(), qGreen(under));
                EXPECT_EQ(panel->Edit(2)->text().toInt(), qBlue(under));
              }
              testsupport::KeepScreenShot(QString("colour-drag-%1-%2").arg(Platform(), lang.tag));
              EXPECT_EQ(GetCurProfile()->Ms.Mode[0].Dpi[0].clr, before) << "stored while the panel is open";
              EXPECT_EQ(MouseGeneral(), general);
              EXPECT_TRUE(ReleaseOn(panel));
              const QRgb under = drawnAt(hand);
              picked = RGB(qRed(under), qGreen(under), qBlue(under));
              EXPECT_EQ(panel->m_clr, picked);
              Click(panel->OkButton());
            },
            watch);
        holding = true;
        ASSERT_TRUE(PressOn(dlg.get(), MiddleOf(dpi->Swatch(0))));
        if (holding) {
          holding = false;
          ASSERT_TRUE(ReleaseOn(dlg.get()));
        }
        ASSERT_TRUE(PumpUntil([&] { return checked; })) << "no colour panel opened";
        EXPECT_TRUE(PumpUntil([&] { return GetCurProfile()->Ms.Mode[0].Dpi[0].clr == picked; }));
        EXPECT_TRUE(PumpUntil([&] { return MouseGeneral() != general; })) << "the mouse got the colour after OK";
      },
      ApplyNowCfg());
}

// ---- The profile menu ----

// The profile menu's key-configuration import changes the mouse's keys
// alone: on the keyboard and pad pages it shows greyed (none of its text in
// the menu's full text colour, as the rows beside it have) and a click on it
// leaves the menu open and opens nothing; on the mouse page it opens the file
// dialog.
TEST_F(DesktopPages, TheKeyConfigurationImportIsShownDisabledOnTheKeyboardAndPadPagesAndOpensOnTheMousePage) {
  InEachLanguage([&](const Language& lang) {
    for (const int page : {DEV_KEYBOARD, DEV_PAD, DEV_MOUSE}) {
      SCOPED_TRACE(page);
      PickDevicePage(*dlg, page);
      int kind = 0;
      dlg->GetSelectedDevice(&kind);
      ASSERT_EQ(kind, page);
      CPngBtn& button = dlg->Button("menu");
      ClickOn(dlg.get(), OnScreen(&button, QPoint(button.width() / 2, button.height() / 2)));
      QWidget* menu = nullptr;
      ASSERT_TRUE(PumpUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->objectName() == QLatin1String("MenuExPopup") && w->isVisible()) menu = w;
        return menu != nullptr;
      })) << "no menu opened";
      const std::vector<MENU_ROW> rows = BuildProfileMenu(2, page);
      const auto import = std::find_if(rows.begin(), rows.end(), [](const MENU_ROW& r) { return r.id == 6; });
      ASSERT_NE(import, rows.end());
      const int row = int(import - rows.begin()), rowHeight = menu->height() / int(rows.size());
      // Found by its last row: the pointer (drawn into the compositor's
      // screenshots) stands over its first.
      const QPoint menuAt = ShownAt(menu, QRect(0, menu->height() - rowHeight, menu->width(), rowHeight));
      // The menu shows (the pages' previews may go on changing the rest).
      const QImage screen = testsupport::ScreenNow();
      // Pixels of the full text colour in a row's band on the screen.
      const QRgb full = QColorFromRef(gVar.UiClr.Menu_txt_clr_nr).rgb();
      auto fullText = [&](int r) {
        int n = 0;
        for (int y = r * rowHeight; y < (r + 1) * rowHeight; ++y)
          for (int x = 0; x < menu->width(); ++x) n += screen.pixel(menuAt + QPoint(x, y)) == full;
        return n;
      };
      const std::string shot =
          QString("promenu-%1-%2-%3").arg(Platform(), lang.tag).arg(page).toStdString();
      testsupport::KeepScreenShot(QString::fromStdString(shot));
      EXPECT_GT(fullText(row - 1), 0) << "the export row beside it is drawn in the text colour";
      bool opened = false;
      QTimer answer;
      OnNextModal<QFileDialog>(
          [&](QFileDialog* fd) {
            opened = true;
            fd->reject();
          },
          answer);
      // A pick closes and deletes the menu: its release is counted only while
      // it stays.
      const int releases = seen.Releases(menu);
      const QPointer<QWidget> stays = menu;
      ASSERT_TRUE(PressOn(menu, menuAt + QPoint(menu->width() / 2, row * rowHeight + rowHeight / 2)));
      input.Release();
      if (page == DEV_MOUSE) {
        EXPECT_GT(fullText(row), 0) << "the import row is drawn in the text colour";
        EXPECT_TRUE(PumpUntil([&] { return opened; })) << "the import opened no file dialog";
        EXPECT_TRUE(PumpUntil([&] { return !stays; })) << "the menu closed";
      } else {
        EXPECT_EQ(fullText(row), 0) << "the import row is drawn greyed";
        ASSERT_TRUE(PumpUntil([&] { return !stays || seen.Releases(stays) > releases; }))
            << "the release reached the menu";
        Pump();
        ASSERT_TRUE(stays && stays->isVisible()) << "a click on the greyed row closed the menu";
        EXPECT_FALSE(opened) << "a file dialog opened";
        DestroyMenuEx();
      }
      answer.stop();
    }
  });
}

}  // namespace
}  // namespace mwtest
