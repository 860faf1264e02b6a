// The main window on the demo mouse with the popup-menu library loaded, for
// tests of the mouse key panel and its dialogs: picks go through the real
// popup (a click on a key button, then on the row), dialogs are answered by
// watchers as they open, and the simulated mouse's key matrices are read
// back after Apply.
#pragma once
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/messages.h"
#include "core/device/mouse/dev7163.h"
#include "core/keys/mouserules.h"
#include "support/cfgtext.h"
#include "support/hexbytes.h"
#include "ui/controls/menuex.h"
#include "ui/keys/keymsdlg.h"
#include "ui/main/mainrules.h"
#include "ui/main/morvakdlg.h"
#include "ui/main/mwfixture.h"
#include "ui/support/windowwait.h"

namespace keytest {

using namespace mwtest;

// Runs `act` on the next visible top-level widget of type T that opens
// (within the test's pumping); each dialog is acted on once.
class CDialogWatch {
 public:
  template <class T>
  void Next(std::function<void(T*)> act) {
    m_acts.push_back([act](QWidget* w) {
      auto* t = dynamic_cast<T*>(w);
      if (!t) return false;
      act(t);
      return true;
    });
    if (!m_timer.isActive()) {
      QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
      m_timer.start(10);
    }
  }
  bool Done() const { return m_acts.empty(); }
  ~CDialogWatch() { m_timer.stop(); }

 private:
  void Poll() {
    if (m_acts.empty()) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      // Dialogs live on the stack, one after another at one address: they are
      // told apart by their window handles.
      const HWND h = HwndOf(w);
      if (!w->isVisible() || !h || std::find(m_seen.begin(), m_seen.end(), h) != m_seen.end()) continue;
      auto act = m_acts.front();
      if (!act(w)) continue;
      m_seen.push_back(h);
      m_acts.erase(m_acts.begin());
      return;
    }
  }
  QTimer m_timer;
  std::vector<std::function<bool(QWidget*)>> m_acts;
  std::vector<HWND> m_seen;
};

class KeyPanelTest : public MainWndTest {
 protected:
  void SetUp() override {
    MainWndTest::SetUp();
    ASSERT_EQ(symlink(MORVAK_BINARY_DIR "/bin/libmenuex.so", prog.file("libmenuex.so").c_str()), 0);
  }
  void TearDown() override {
    DestroyMenuEx();
    dlg.reset();
    MainWndTest::TearDown();
  }

  // The demo mouse; `before` runs after the configuration is read and before
  // the window is made (files for the stores, settings the demo lacks).
  void Start(const std::string& extra = "", const std::function<void()>& before = {}) {
    std::string cfg = testsupport::WithSectionLines(testsupport::BundledCfgWithOnly("MsFw"), "OPT", extra);
    LoadConfig(testsupport::WithSectionLines(cfg, "SENSOR_1", sensorLines));
    if (before) before();
    ASSERT_NE(LoadMenuExDll(), nullptr);
    OpenMainWindow(dlg);
    for (CDevPanel* p : dlg->PagePanels(DEV_MOUSE))
      if (auto* k = dynamic_cast<CKeyMsDlg*>(p)) panel = k;
    ASSERT_NE(panel, nullptr);
  }

  // The table the panel shows and stores into.
  KeyInfo* Shown() { return GetMouseKeyTable(GetCurProfile(), panel->ShownMode(), panel->ShownSet()); }

  // Shows the profile in mouse mode `mode` (0..2), as the mode buttons do.
  void ShowMode(int mode) {
    GetCurProfile()->Ms.nMode = static_cast<DWORD>(mode);
    panel->LoadFromProfile(nullptr);
  }

  static QWidget* OnlyPopup(const char* name) {
    QWidget* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String(name) && w->isVisible()) found = w;
    return found;
  }

  // Presses key button `key` and picks `value` from its popup, in its
  // submenu when the value sits under a head; then runs the pick (and the
  // dialog it opens) until the panel is done with it.
  void PickFromMenu(int key, DWORD value) {
    QTest::mouseClick(&panel->KeyButton(key), Qt::LeftButton);
    QWidget* popup = OnlyPopup("MenuExPopup");
    ASSERT_NE(popup, nullptr) << "no menu for key " << key;
    const std::vector<MsMenuRow> rows = BuildMsKeyMenu(GetMsMenuInputs(GetCurProfile()));
    int target = -1;
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].value == value) target = static_cast<int>(i);
    ASSERT_GE(target, 0) << std::hex << value << " is not in the menu";
    auto rowOf = [&](int index) {  // its place among its siblings
      int n = 0;
      for (int i = 0; i < index; ++i) n += rows[i].parent == rows[index].parent;
      return n;
    };
    auto click = [](QWidget* w, int row) {
      QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, row * 22 + 11));
    };
    if (rows[target].parent == MS_MENU_TOP) {
      click(popup, rowOf(target));
    } else {
      click(popup, rowOf(rows[target].parent));
      QWidget* sub = OnlyPopup("MenuExSubmenu");
      ASSERT_NE(sub, nullptr);
      click(sub, rowOf(target));
    }
    Pump();
    ASSERT_TRUE(PumpUntil([&] { return watch.Done(); }, 5000)) << "a dialog was not answered";
    Pump();
  }

  // The 32-bit code at matrix position `position` (0..19) of mode `mode`
  // (0..2) of the simulated mouse.
  DWORD MatrixCode(int mode, int position) {
    char buffer[1024] = {};
    sim.SimDeviceQuery("mouse", ("matrix " + std::to_string(mode + 1)).c_str(), buffer, sizeof buffer);
    const testhex::Bytes b = testhex::FromHex(buffer);
    if (b.size() < size_t(position * 4 + 4)) return 0;
    return DWORD(b[position * 4]) | DWORD(b[position * 4 + 1]) << 8 | DWORD(b[position * 4 + 2]) << 16 |
           DWORD(b[position * 4 + 3]) << 24;
  }

  // Presses Apply and waits for the worker.
  void Apply() {
    SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg->Button("apply").GetSafeHwnd()));
    Pump();
  }

  // Key k of the shown table reached the mouse: the code the encoder makes
  // of its record stands at the key's matrix position, but for what the apply
  // numbers: the device buffer of a macro or recoil macro (byte 1) and the
  // running number of gun and recoil keys (the low nibble).
  void ExpectOnMouse(int k) {
    const KeyInfo& rec = Shown()[k];
    const int position = g_defMsKEY[0][k].dwMatrixInx - 1;
    ASSERT_GE(position, 0) << "key " << k << " has no matrix position";
    CDev7163 encoder;
    const DWORD code = encoder.keyinfo_to_hardware_code(&rec);
    DWORD mask = 0xFFFFFFFF;
    if (FuncType(rec) == FUN_TYPE_MACRO) mask = 0xFFFF00FF;
    if (FuncType(rec) == FUN_TYPE_BULLET) mask = 0xFFFF00F0;
    if (rec.dwFuncCode == MS_CODE_GUN) mask = 0xFFFFFFF0;
    EXPECT_EQ(MatrixCode(panel->ShownMode(), position) & mask, code & mask) << "key " << k;
  }

  // Opens the dialog of type Dlg with the main window's button `button`,
  // runs `body` in it once it is shown, then closes it.
  template <class Dlg>
  void InDialog(const char* button, const std::function<void(Dlg*)>& body) {
    bool ran = false;
    watch.Next<Dlg>([&](Dlg* d) {
      ran = true;
      if (testsupport::WaitExposed(d)) body(d);
      else ADD_FAILURE() << "the dialog was not shown";
      Click(d->CloseButton());
    });
    Click(dlg->Button(button));
    EXPECT_TRUE(ran) << "the " << button << " button opened no dialog";
  }

  // Lines put first into [SENSOR_1] by Start (keys the demo lacks); none: the demo.
  std::string sensorLines;
  std::unique_ptr<CMorvakDlg> dlg;
  CKeyMsDlg* panel = nullptr;
  CDialogWatch watch;
};

}  // namespace keytest
