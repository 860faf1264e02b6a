// The main window's popups on a Wayland compositor (scripts/with-weston, with
// WAYLAND_DEBUG=client): where a popup appears is read from the protocol the
// program speaks, never from the geometry Qt reports, which on Wayland is not
// the screen's. A menu or list must be a popup surface of the window (or menu)
// it opens from, anchored where it opens under X11 relative to that window
// (an editor's context menu: beside the right click, in the editor); a
// message box a top-level surface whose parent is the main window. On any
// other platform these tests are skipped.
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>

#include <atomic>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "core/store/macro.h"
#include "core/store/macrofile.h"
#include "platform/instance.h"
#include "platform/qt/wakeserver.h"
#include "ui/common/msgdlg.h"
#include "ui/controls/combobtn.h"
#include "ui/controls/uidraw.h"
#include "ui/keys/keyfixture.h"
#include "ui/macros/bulletdlg.h"
#include "ui/macros/macrodlg.h"
#include "ui/main/mainrules.h"
#include "ui/panels/ratedlg.h"
#include "ui/support/shot.h"
#include "ui/support/stderrlog.h"
#include "support/tempdir.h"
#include "support/waituntil.h"
#include "ui/support/windowwait.h"

// Places in failure messages as "(x, y)".
static void PrintTo(const QPoint& p, std::ostream* os) { *os << "(" << p.x() << ", " << p.y() << ")"; }

namespace keytest {
namespace {

using ProtocolLog = testsupport::StderrLog;

// What the protocol says of the program's surfaces (the last word on reused
// object numbers wins).
struct Surfaces {
  // A positioner's terms, the last word on each.
  struct Terms {
    QRect anchorRect;
    int anchor = 0, gravity = 0;  // none: the anchor rectangle's centre
    QPoint offset;
    int adjustment = 0;
    int width = 0, height = 0;
    // The popup's top-left corner in its parent where it fits: the anchor
    // point of the anchor rectangle, the popup on the gravity's side of it,
    // moved by the offset.
    QPoint Asked() const {
      auto left = [](int e) { return e == 3 || e == 5 || e == 6; };   // left, top_left, bottom_left
      auto right = [](int e) { return e == 4 || e == 7 || e == 8; };  // right, top_right, bottom_right
      auto top = [](int e) { return e == 1 || e == 5 || e == 7; };    // top, top_left, top_right
      auto bottom = [](int e) { return e == 2 || e == 6 || e == 8; };
      const QRect& r = anchorRect;
      const int ax = left(anchor) ? r.x() : right(anchor) ? r.x() + r.width() : r.x() + r.width() / 2;
      const int ay = top(anchor) ? r.y() : bottom(anchor) ? r.y() + r.height() : r.y() + r.height() / 2;
      const int x = right(gravity) ? ax : left(gravity) ? ax - width : ax - width / 2;
      const int y = bottom(gravity) ? ay : top(gravity) ? ay - height : ay - height / 2;
      return QPoint(x, y) + offset;
    }
  };
  struct Popup {
    int surface = 0, parent = 0;  // xdg_surface numbers
    int width = 0, height = 0;    // asked size
    int anchorX = 0, anchorY = 0;  // asked place relative to the parent
    Terms terms;
    bool configured = false;
    int x = 0, y = 0;  // the compositor's place relative to the parent
  };
  std::map<int, int> surfaceOfToplevel;  // xdg_toplevel -> xdg_surface
  std::map<std::string, int> toplevelByTitle;
  std::vector<std::pair<std::string, int>> titles;  // each title given, in order, with its xdg_toplevel
  std::map<int, int> parentOfToplevel;  // xdg_toplevel -> parent xdg_toplevel (0: none)
  std::map<int, QSize> sizeOfSurface;   // xdg_surface -> its window geometry's size
  std::vector<Popup> popups;

  static Surfaces Read(const std::string& log) {
    Surfaces s;
    static const std::regex kToplevel(R"(xdg_surface@(\d+)\.get_toplevel\(new id xdg_toplevel@(\d+)\))");
    static const std::regex kTitle(R"re(-> xdg_toplevel@(\d+)\.set_title\("(.*)"\))re");
    static const std::regex kParent(R"(-> xdg_toplevel@(\d+)\.set_parent\((?:xdg_toplevel@(\d+)|nil)\))");
    static const std::regex kAnchorRect(
        R"(-> xdg_positioner@(\d+)\.set_anchor_rect\((-?\d+), (-?\d+), (\d+), (\d+)\))");
    static const std::regex kSize(R"(-> xdg_positioner@(\d+)\.set_size\((\d+), (\d+)\))");
    static const std::regex kAnchor(R"(-> xdg_positioner@(\d+)\.set_anchor\((\d+)\))");
    static const std::regex kGravity(R"(-> xdg_positioner@(\d+)\.set_gravity\((\d+)\))");
    static const std::regex kOffset(R"(-> xdg_positioner@(\d+)\.set_offset\((-?\d+), (-?\d+)\))");
    static const std::regex kAdjust(R"(-> xdg_positioner@(\d+)\.set_constraint_adjustment\((\d+)\))");
    static const std::regex kNewPositioner(R"(create_positioner\(new id xdg_positioner@(\d+)\))");
    static const std::regex kPopup(
        R"(-> xdg_surface@(\d+)\.get_popup\(new id xdg_popup@(\d+), xdg_surface@(\d+), xdg_positioner@(\d+)\))");
    static const std::regex kConfigure(R"(xdg_popup@(\d+)\.configure\((-?\d+), (-?\d+), (\d+), (\d+)\))");
    static const std::regex kGeometry(R"(-> xdg_surface@(\d+)\.set_window_geometry\(-?\d+, -?\d+, (\d+), (\d+)\))");
    std::map<int, Terms> terms;        // xdg_positioner -> its terms
    std::map<int, size_t> popupIndex;  // xdg_popup -> popups
    std::istringstream in(log);
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
      auto n = [&](int i) { return std::stoi(m[i].str()); };
      if (std::regex_search(line, m, kToplevel)) {
        s.surfaceOfToplevel[n(2)] = n(1);
      } else if (std::regex_search(line, m, kTitle)) {
        s.toplevelByTitle[m[2].str()] = n(1);
        s.titles.emplace_back(m[2].str(), n(1));
      } else if (std::regex_search(line, m, kParent)) {
        s.parentOfToplevel[n(1)] = m[2].matched ? n(2) : 0;
      } else if (std::regex_search(line, m, kNewPositioner)) {
        terms[n(1)] = Terms{};
      } else if (std::regex_search(line, m, kAnchorRect)) {
        terms[n(1)].anchorRect = QRect(n(2), n(3), n(4), n(5));
      } else if (std::regex_search(line, m, kSize)) {
        terms[n(1)].width = n(2);
        terms[n(1)].height = n(3);
      } else if (std::regex_search(line, m, kAnchor)) {
        terms[n(1)].anchor = n(2);
      } else if (std::regex_search(line, m, kGravity)) {
        terms[n(1)].gravity = n(2);
      } else if (std::regex_search(line, m, kOffset)) {
        terms[n(1)].offset = QPoint(n(2), n(3));
      } else if (std::regex_search(line, m, kAdjust)) {
        terms[n(1)].adjustment = n(2);
      } else if (std::regex_search(line, m, kPopup)) {
        Popup p;
        p.surface = n(1);
        p.parent = n(3);
        p.terms = terms[n(4)];
        const QPoint asked = p.terms.Asked();
        p.anchorX = asked.x();
        p.anchorY = asked.y();
        p.width = p.terms.width;
        p.height = p.terms.height;
        popupIndex[n(2)] = s.popups.size();
        s.popups.push_back(p);
      } else if (std::regex_search(line, m, kConfigure)) {
        auto it = popupIndex.find(n(1));
        if (it == popupIndex.end()) continue;
        Popup& p = s.popups[it->second];
        p.configured = true;
        p.x = n(2);
        p.y = n(3);
      } else if (std::regex_search(line, m, kGeometry)) {
        s.sizeOfSurface[n(1)] = QSize(n(2), n(3));
      }
    }
    return s;
  }

  // The xdg_surface of a top-level window of `size` other than `except`; 0
  // for none.
  int ToplevelOfSize(QSize size, int except) const {
    for (const auto& [toplevel, surface] : surfaceOfToplevel) {
      auto g = sizeOfSurface.find(surface);
      if (surface != except && g != sizeOfSurface.end() && g->second == size) return surface;
    }
    return 0;
  }

  // The xdg_surface of the top-level window titled `title`; 0 for none.
  int SurfaceOf(const QString& title) const {
    auto t = toplevelByTitle.find(title.toStdString());
    if (t == toplevelByTitle.end()) return 0;
    auto sfc = surfaceOfToplevel.find(t->second);
    return sfc == surfaceOfToplevel.end() ? 0 : sfc->second;
  }

  // The last popup of the given size that the compositor placed, among
  // those made after the first `since`.
  const Popup* Placed(QSize size, size_t since = 0) const {
    for (size_t i = popups.size(); i > since; --i) {
      const Popup& p = popups[i - 1];
      if (p.width == size.width() && p.height == size.height() && p.configured) return &p;
    }
    return nullptr;
  }
};

class OnWayland : public KeyPanelTest {
 protected:
  // Every key's menu in both modes with the texts of `language` (below).
  void CheckEveryKeysMenu(const char* language);
  void SetUp() override {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
      GTEST_SKIP() << "runs on a Wayland compositor (scripts/with-weston)";
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("WAYLAND_DEBUG")) << "the protocol is read from WAYLAND_DEBUG's log";
    KeyPanelTest::SetUp();
    log = std::make_unique<ProtocolLog>();
  }
  void TearDown() override {
    if (!log) return;
    KeyPanelTest::TearDown();
    log.reset();
  }

  void StartShown(const std::string& extra = "", const std::function<void()>& before = {}) {
    Start(extra, before);
    if (!dlg->isVisible()) dlg->show();
    ASSERT_TRUE(testsupport::WaitExposed(dlg.get()));
  }

  // Waits until the compositor has placed a popup of `w`'s size (made after
  // the first `since` popups); the protocol's word on it.
  Surfaces::Popup PlacedPopup(const QWidget* w, size_t since = 0) {
    Surfaces::Popup found;
    const bool seen = PumpUntil([&] {
      const Surfaces s = Surfaces::Read(log->Text());
      if (const Surfaces::Popup* p = s.Placed(w->size(), since)) found = *p;
      return found.configured;
    });
    EXPECT_TRUE(seen) << "no popup surface of " << w->width() << "x" << w->height() << " was placed";
    return found;
  }

  int MainSurface() const { return Surfaces::Read(log->Text()).SurfaceOf(dlg->windowTitle()); }

  // True once the compositor has answered the last frame callback asked for
  // the surface of xdg_surface `xdg`: Qt's Wayland client can trip over a
  // frame callback that comes for a popup it has already destroyed, so a test
  // that closes a popup at once waits for this first.
  bool FrameDone(int xdg) const {
    const std::string text = log->Text();
    // The last surface given that xdg_surface number (numbers are reused).
    const std::regex role("get_xdg_surface\\(new id xdg_surface@" + std::to_string(xdg) + ", wl_surface@(\\d+)\\)");
    std::string surface;
    size_t made = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), role); it != std::sregex_iterator(); ++it)
      surface = (*it)[1].str(), made = size_t(it->position());
    if (surface.empty()) return false;
    const std::string frame = "-> wl_surface@" + surface + ".frame(new id wl_callback@";
    const size_t at = text.rfind(frame);
    if (at == std::string::npos || at < made) return false;
    const size_t id = at + frame.size();
    const std::string callback = "wl_callback@" + text.substr(id, text.find(')', id) - id) + ".done(";
    return text.find(callback, id) != std::string::npos;
  }
  size_t PopupCount() const { return Surfaces::Read(log->Text()).popups.size(); }

  // The xdg_toplevels of the main window and of a message box, and the box's
  // parent (-1: none given).
  struct BoxSurfaces {
    int main = 0, box = 0, parent = -1;
  };
  // Waits until the protocol gives the parent of `box`'s surface.
  BoxSurfaces WaitForBoxParent(CMsgDlg* box) {
    BoxSurfaces found;
    PumpUntil([&] {
      const Surfaces s = Surfaces::Read(log->Text());
      // The box may carry the program's name as the main window does: the
      // main window's surface is the first of its title, the box's the last.
      found = BoxSurfaces{};
      for (const auto& [title, toplevel] : s.titles) {
        if (!found.main && title == dlg->windowTitle().toStdString()) found.main = toplevel;
        else if (title == box->windowTitle().toStdString()) found.box = toplevel;
      }
      if (!found.main || !found.box) return false;
      auto parent = s.parentOfToplevel.find(found.box);
      found.parent = parent == s.parentOfToplevel.end() ? -1 : parent->second;
      return found.parent > 0;
    });
    return found;
  }

  QWidget* Shown(const char* name) {
    QWidget* w = nullptr;
    PumpUntil([&] { return (w = OnlyPopup(name)) != nullptr; });
    return w;
  }

  // The main window with one macro and one recoil macro in the stores, for
  // the editors.
  void StartWithRecords() {
    StartShown("", [] {
      ST_MACRO m{};
      ASSERT_TRUE(NewMacroRecord(u"Burst", &m));
      m.Events[0] = MakeMacroEvent(0x41, 1, 10);
      m.Events[1] = MakeMacroEvent(0x41, 0, 10);
      std::string image(MACRO_RECORD_SIZE, '\0');
      EncodeMacroFile(&m, image.data());
      ASSERT_TRUE(MyWriteFile(GetMacroFolder() + "/Burst.mcf", image.data(), image.size()));
      ST_MACRO b{};
      NewBulletRecord(u"Spray", &b, 3, 20, 30, 240, 0x0300, 0);
      ASSERT_EQ(save_macro_to_file_mcb(&b, GetBulletDir() + "/Spray.mcb", 0), 1);
    });
  }

  // Where a right click on a row of `list` lands (null: the free space under
  // the rows).
  static QPoint PointOf(CTreeCtrlEx& list, HTREEITEM item) {
    HTREEITEM last = nullptr;
    for (HTREEITEM h = list.GetRootItem(); h; h = list.GetNextSiblingItem(h)) last = h;
    RECT rc{};
    if (item && list.GetItemRect(item, &rc, FALSE)) return QPoint(rc.left + 20, (rc.top + rc.bottom) / 2);
    if (last && list.GetItemRect(last, &rc, FALSE)) return QPoint(20, rc.bottom + 10);
    return QPoint(20, 10);
  }

  // A right click at `at` of `list` opens a context menu that is a popup of
  // the editor, anchored two pixels right of the click, as under X11; Esc
  // closes it and leaves the editor open.
  void ExpectMenuBesideTheClick(QWidget* editor, CTreeCtrlEx& list, QPoint at, const char* what) {
    SCOPED_TRACE(what);
    const int main = MainSurface();
    const size_t before = PopupCount();
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, at);
    QWidget* menu = Shown("MenuExPopup");
    ASSERT_NE(menu, nullptr) << "no context menu";
    const Surfaces::Popup p = PlacedPopup(menu, before);
    const int own = Surfaces::Read(log->Text()).ToplevelOfSize(editor->size(), main);
    ASSERT_NE(own, 0) << "the editor's surface is not in the protocol";
    EXPECT_EQ(p.parent, own) << "the menu is not a popup of the editor";
    const QPoint beside = list.viewport()->mapTo(editor, at) + QPoint(2, 0);
    EXPECT_EQ(QPoint(p.anchorX, p.anchorY), beside);
    EXPECT_EQ(QPoint(p.x, p.y), beside) << "the compositor moved the menu";
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(PumpUntil([] { return OnlyPopup("MenuExPopup") == nullptr; })) << "Esc left the menu open";
    EXPECT_TRUE(editor->isVisible());
  }

  std::unique_ptr<ProtocolLog> log;
};

// Key 1's function menu is a popup of the main window under key 1, and its
// submenu a popup of the menu beside its head row, as under X11. Where one
// does not fit on the output, the compositor may flip it: the menu anchored
// to its key, to the key's other side; the submenu anchored to its head row,
// to the row's other side; and it may slide either along the output's edge.
TEST_F(OnWayland, TheKeyMenuAndItsSubmenuArePopupsOfTheirWindowsWhereTheyOpenUnderX11) {
  constexpr int kSlideX = 1, kSlideY = 2, kFlipX = 4, kFlipY = 8;
  StartShown();
  const int main = MainSurface();
  ASSERT_NE(main, 0) << "the main window's surface is not in the protocol";
  CPngBtn& key1 = panel->KeyButton(0);
  QTest::mouseClick(&key1, Qt::LeftButton);
  QWidget* menu = Shown("MenuExPopup");
  ASSERT_NE(menu, nullptr);
  const Surfaces::Popup p = PlacedPopup(menu);
  EXPECT_EQ(p.parent, main) << "the menu is not a popup of the main window";
  const QPoint below = key1.mapTo(dlg.get(), QPoint(0, key1.height()));
  EXPECT_EQ(QPoint(p.anchorX, p.anchorY), below);
  EXPECT_EQ(QPoint(p.x, p.y), below) << "the compositor moved the menu";
  EXPECT_EQ(p.terms.anchorRect, QRect(key1.mapTo(dlg.get(), QPoint(0, 0)), key1.size()));
  EXPECT_EQ(p.terms.adjustment, kFlipY | kSlideX | kSlideY);

  // The first head row's submenu, opened as the pointer reaches the row.
  const std::vector<MsMenuRow> rows = BuildMsKeyMenu(GetMsMenuInputs(GetCurProfile()));
  int head = -1, place = 0;
  for (size_t i = 0; i < rows.size() && head < 0; ++i) {
    if (rows[i].parent != MS_MENU_TOP) continue;
    for (const MsMenuRow& r : rows)
      if (r.parent == int(i)) head = int(i);
    if (head < 0) ++place;
  }
  ASSERT_GE(head, 0) << "the menu has no submenu";
  QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(menu->width() / 2, place * 22 + 11));
  QWidget* sub = Shown("MenuExSubmenu");
  ASSERT_NE(sub, nullptr);
  const Surfaces::Popup s = PlacedPopup(sub);
  EXPECT_EQ(s.parent, p.surface) << "the submenu is not a popup of the menu";
  EXPECT_EQ(QPoint(s.anchorX, s.anchorY), QPoint(menu->width(), place * 22));
  EXPECT_EQ(s.terms.anchorRect, QRect(0, place * 22, menu->width(), 22));
  EXPECT_EQ(s.terms.adjustment, kFlipX | kSlideX | kSlideY);
}

// Every key's function menu, in both modes and both languages, is a popup of
// the main window that the program asks for beside its key, clear of it, and
// that the compositor shows there. One test per language: each reads the
// protocol's log of its own run, which a second language would double.
void OnWayland::CheckEveryKeysMenu(const char* language) {
  SCOPED_TRACE(language);
  StartShown("", [&] { LoadUiTexts(std::string(MORVAK_SOURCE_DIR "/data/Text/") + language + "/text.xml"); });
  const int main = MainSurface();
  ASSERT_NE(main, 0) << "the main window's surface is not in the protocol";
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode == 0 ? "normal mode" : "game mode");
    ShowMode(mode);
    for (int i = 0; i < GetMsKeyCount(); ++i) {
      CPngBtn& button = panel->KeyButton(i);
      if (!button.isVisible()) continue;
      SCOPED_TRACE(testing::Message() << "key " << i + 1);
      const size_t before = PopupCount();
      QTest::mouseClick(&button, Qt::LeftButton);
      QWidget* menu = Shown("MenuExPopup");
      ASSERT_NE(menu, nullptr);
      const Surfaces::Popup p = PlacedPopup(menu, before);
      EXPECT_EQ(p.parent, main) << "the menu is not a popup of the main window";
      const QRect key(button.mapTo(dlg.get(), QPoint(0, 0)), button.size());
      const QRect asked(p.anchorX, p.anchorY, p.width, p.height), shown(p.x, p.y, p.width, p.height);
      EXPECT_FALSE(asked.intersects(key)) << "asked at y " << asked.y() << " over the key at y " << key.y();
      EXPECT_FALSE(shown.intersects(key)) << "shown at y " << shown.y() << " over the key at y " << key.y();
      if ((mode == 1 && i == 7) || (mode == 0 && i == 3))
        testsupport::KeepScreenShot(
            QString("wayland-%1-key%2-%3").arg(language).arg(i + 1).arg(mode == 1 ? "game" : "normal"));
      DestroyMenuEx();
      EXPECT_TRUE(PumpUntil([] { return OnlyPopup("MenuExPopup") == nullptr; }));
    }
  }
  dlg.reset();
  panel = nullptr;
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
}

TEST_F(OnWayland, EveryKeysMenuIsAPopupOfTheMainWindowClearOfItsKeyInEnglish) { CheckEveryKeysMenu("English"); }

TEST_F(OnWayland, EveryKeysMenuIsAPopupOfTheMainWindowClearOfItsKeyInGerman) { CheckEveryKeysMenu("German"); }

// The report-rate drop-down opens its list as a popup of the main window
// under the drop-down, two pixels in, as under X11.
TEST_F(OnWayland, TheReportRateListIsAPopupOfTheMainWindowUnderItsDropDown) {
  StartShown();
  const int main = MainSurface();
  ASSERT_NE(main, 0);
  CRateDlg* rate = nullptr;
  for (CDevPanel* panel : dlg->PagePanels(DEV_MOUSE))
    if (auto* r = dynamic_cast<CRateDlg*>(panel)) rate = r;
  ASSERT_NE(rate, nullptr);
  CComboBtn& combo = rate->Combo();
  QTest::mouseClick(&combo, Qt::LeftButton, {}, QPoint(10, combo.height() / 2));
  QWidget* list = Shown("MenuExPopup");
  ASSERT_NE(list, nullptr);
  const Surfaces::Popup p = PlacedPopup(list);
  EXPECT_EQ(p.parent, main) << "the list is not a popup of the main window";
  const QPoint below = combo.mapTo(dlg.get(), QPoint(2, combo.height()));
  EXPECT_EQ(QPoint(p.anchorX, p.anchorY), below);
  EXPECT_EQ(QPoint(p.x, p.y), below) << "the compositor moved the list";
  // Esc closes it.
  QTest::keyClick(dlg.get(), Qt::Key_Escape);
  EXPECT_EQ(OnlyPopup("MenuExPopup"), nullptr);
}

// A drop-down near the bottom of a tall window (on Wayland the program's
// coordinates of a window's contents are the window's own, so the main
// window's drop-downs, high in it, all have room below) opens its list above
// itself: a popup of its window ending at the drop-down's top, which the
// compositor shows there; the list's rows in both languages.
TEST_F(OnWayland, ADropDownsListOpenedAboveItIsAPopupOfItsWindowEndingAtItsTop) {
  for (const char* language : {"English", "German"}) {
    SCOPED_TRACE(language);
    StartShown("", [&] { LoadUiTexts(std::string(MORVAK_SOURCE_DIR "/data/Text/") + language + "/text.xml"); });
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // Frameless as the program's windows are: the surface is the contents.
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setWindowTitle(QString("Drop-down %1").arg(language));
    window.resize(400, work.height() - 60);
    QImage face(184, 25, QImage::Format_ARGB32);
    face.fill(0xFF303840);
    CComboBtn combo;
    const RECT rc{20, window.height() - 40, 204, window.height() - 15};
    ASSERT_TRUE(combo.Create(&window, rc, 9));
    combo.SetImagesFromRect(&face, &face, &face, nullptr);
    const char* const names[] = {"tc_PL", "tc_stop", "tc_next_media", "tc_pre_media", "tc_vol_up", "tc_vol_dw"};
    for (int i = 0; i < 6; ++i) combo.AddItemStr(g_Text.ByKey(names[i]), i);
    combo.SetCurSel(0);
    window.show();
    ASSERT_TRUE(testsupport::WaitExposed(&window));
    int own = 0;
    ASSERT_TRUE(PumpUntil([&] { return (own = Surfaces::Read(log->Text()).SurfaceOf(window.windowTitle())) != 0; }));
    const size_t before = PopupCount();
    QTest::mouseClick(&combo, Qt::LeftButton, {}, QPoint(10, combo.height() / 2));
    QWidget* list = Shown("MenuExPopup");
    ASSERT_NE(list, nullptr);
    const int h = 6 * COMBO_ROW_HEIGHT;
    EXPECT_EQ(list->height(), h);
    const Surfaces::Popup p = PlacedPopup(list, before);
    EXPECT_EQ(p.parent, own) << "the list is not a popup of its window";
    const QRect inWindow(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    const QPoint above(rc.left + 2, rc.top - h);
    EXPECT_EQ(QPoint(p.anchorX, p.anchorY), above);
    EXPECT_EQ(QPoint(p.x, p.y), above) << "the compositor moved the list";
    EXPECT_FALSE(QRect(p.x, p.y, p.width, p.height).intersects(inWindow)) << "the list covers its drop-down";
    testsupport::KeepScreenShot(QString("wayland-%1-list-above").arg(language));
    ASSERT_TRUE(PumpUntil([&] { return FrameDone(p.surface); }));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(PumpUntil([] { return OnlyPopup("MenuExPopup") == nullptr; }));
    dlg.reset();
    panel = nullptr;
  }
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
}

// A message box over the main window is a top-level surface whose parent is
// the main window's, so the compositor places it over that window.
TEST_F(OnWayland, AMessageBoxIsTransientForTheMainWindow) {
  StartShown();
  BoxSurfaces seen;
  CMsgDlgWatch boxes;
  boxes.Next([&](CMsgDlg* box) {
    seen = WaitForBoxParent(box);
    box->OnOK();
  });
  MsgBox(dlg->GetSafeHwnd(), u"Wayland");
  ASSERT_NE(seen.box, 0) << "no message box surface";
  EXPECT_EQ(seen.parent, seen.main);
}

// The start-up's list of macro files that did not load is the program's own
// box over the main window: a top-level surface whose parent is the main
// window's, never a plain window of its own that the compositor frames with
// minimise and maximise buttons. In English and German.
TEST_F(OnWayland, TheStartUpListOfFilesNotLoadedIsAMessageBoxTransientForTheMainWindow) {
  for (const char* language : {"English", "German"}) {
    SCOPED_TRACE(language);
    const std::string texts = std::string(MORVAK_SOURCE_DIR "/data/Text/") + language + "/text.xml";
    // The protocol of this start alone: the surfaces of the last are gone.
    log.reset();
    log = std::make_unique<ProtocolLog>();
    BoxSurfaces seen;
    CMsgDlgWatch boxes;
    boxes.Next([&](CMsgDlg* box) {
      seen = WaitForBoxParent(box);
      testsupport::KeepScreenShot(QString("wayland-%1-start-up-list").arg(language));
      box->OnOK();
    });
    StartShown("", [&] {
      LoadUiTexts(texts);
      ASSERT_TRUE(MyWriteFile(GetMacroFolder() + "/cut.mcf", "cut", 3));
    });
    ASSERT_EQ(boxes.Texts().size(), 1u) << "no box told of the file";
    EXPECT_NE(boxes.Texts()[0].find(u"Mac/cut.mcf: " + MacroNotLoadedReason(MacroNotLoaded::WrongSize)),
              std::u16string::npos);
    ASSERT_NE(seen.box, 0) << "no message box surface";
    EXPECT_EQ(seen.parent, seen.main) << "the box is not transient for the main window";
    dlg.reset();
    panel = nullptr;
  }
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
}

// The macro editor's menus: of the tree's free space, of a macro, and of an
// event of the macro.
TEST_F(OnWayland, TheMacroEditorsContextMenusArePopupsOfTheEditorBesideTheClick) {
  StartWithRecords();
  InDialog<CMacroDlg>("macro", [&](CMacroDlg* ed) {
    CTreeCtrlEx& tree = ed->MacroTree();
    const HTREEITEM macro = tree.GetRootItem();
    ASSERT_NE(macro, nullptr);
    ExpectMenuBesideTheClick(ed, tree, PointOf(tree, nullptr), "free space of the tree");
    ExpectMenuBesideTheClick(ed, tree, PointOf(tree, macro), "a macro");
    CTreeCtrlEx& events = ed->EventList();
    ASSERT_TRUE(PumpUntil([&] { return events.GetRootItem() != nullptr; })) << "the macro's events are not shown";
    ExpectMenuBesideTheClick(ed, events, PointOf(events, events.GetRootItem()), "an event");
  });
}

// The recoil-macro editor's menus: of the tree's free space, of a recoil
// macro (whose step list then shows), and of a step.
TEST_F(OnWayland, TheRecoilMacroEditorsContextMenusArePopupsOfTheEditorBesideTheClick) {
  StartWithRecords();
  InDialog<CBulletDlg>("bullet", [&](CBulletDlg* ed) {
    CTreeCtrlEx& tree = ed->MacroTree();
    const HTREEITEM spray = tree.GetRootItem();
    ASSERT_NE(spray, nullptr);
    ExpectMenuBesideTheClick(ed, tree, PointOf(tree, nullptr), "free space of the tree");
    ExpectMenuBesideTheClick(ed, tree, PointOf(tree, spray), "a recoil macro");
    CTreeCtrlEx& steps = ed->StepList();
    ASSERT_TRUE(PumpUntil([&] { return steps.GetRootItem() != nullptr; })) << "the steps are not shown";
    ExpectMenuBesideTheClick(ed, steps, PointOf(steps, steps.GetRootItem()), "a step");
  });
}

// The tray keeps its own menu on Wayland and shows it itself: the program opens
// none at the pointer, whose place it is not told. (Headless weston has no
// tray; the icon is made as on a desktop that has one.)
TEST_F(OnWayland, TheTrayIsGivenItsMenuAndTheProgramOpensNoneAtThePointer) {
  CMorvakDlg::SetTrayAvailable(1);
  StartShown("TrayIcon=3");
  ASSERT_TRUE(dlg->HasTrayIcon());
  auto* tray = dlg->findChild<QSystemTrayIcon*>();
  ASSERT_NE(tray, nullptr);
  QMenu* menu = tray->contextMenu();
  ASSERT_NE(menu, nullptr) << "the tray was not given the menu";
  QStringList texts;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) texts << a->text();
  EXPECT_EQ(texts, QStringList({QStr(g_Text.tc_config()), QStr(g_Text.tc_exit())}));
  SendMessage(dlg->GetSafeHwnd(), WM_TRAYICON_NOTIFY, 0, WM_RBUTTONUP);
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the program opened a menu of its own";
}

// A second start while the main window is minimised shows it again: the
// program is told neither that its window is minimised nor may it raise it,
// so the window is mapped again, which the compositor shows as a new window.
// The launcher's token that came with the request is where Qt takes it to
// ask the compositor for the focus (and, where the compositor offers
// activation, is sent with that request).
TEST_F(OnWayland, ASecondStartShowsTheMinimisedMainWindowAgain) {
  StartShown();
  const std::u16string title = dlg->windowTitle().toStdU16String();
  Click(dlg->Button("min"));
  size_t minimised = std::string::npos;
  ASSERT_TRUE(PumpUntil([&] { return (minimised = log->Text().find(".set_minimized()")) != std::string::npos; }))
      << "the window was not minimised";
  TempDir run;
  CWakeServer server;
  ASSERT_TRUE(server.Listen(run.file("wake.sock")));
  instance::WakeRequest wake;
  wake.msg = WM_TRAYICON_NOTIFY;
  wake.lParam = WM_LBUTTONDBLCLK;
  wake.title = title;
  wake.token = "launcher-token_42";
  std::atomic<uintptr_t> found{0};
  std::atomic<bool> answered{false};
  std::thread second([&] {
    found = instance::SendWakeUp(run.file("wake.sock"), wake, int(testsupport::kWaitDeadline.count()));
    answered = true;
  });
  EXPECT_TRUE(PumpUntil([&] { return answered.load(); }));
  second.join();
  EXPECT_EQ(found.load(), reinterpret_cast<uintptr_t>(dlg->GetSafeHwnd())) << "the window was not found";
  EXPECT_TRUE(PumpUntil([&] {
    const std::string text = log->Text();
    const size_t again = text.find(".get_toplevel(", minimised);
    return again != std::string::npos && text.find("set_title(\"" + dlg->windowTitle().toStdString(), again) !=
                                             std::string::npos;
  })) << "the window was not mapped again";
  EXPECT_TRUE(dlg->isVisible());
  const std::string text = log->Text();
  if (text.find("xdg_activation_v1@") != std::string::npos)
    EXPECT_NE(text.find(".activate(\"launcher-token_42\""), std::string::npos);
  else
    EXPECT_EQ(qgetenv("XDG_ACTIVATION_TOKEN"), "launcher-token_42") << "the token is not where Qt takes it";
  qunsetenv("XDG_ACTIVATION_TOKEN");
}

}  // namespace
}  // namespace keytest
