// The keyboard in the running main window: the demo configuration with the
// keyboard alone against the simulated keyboard, macros written to the macro
// folder before the start, and a watch that acts on the key-function picker
// when it opens.
#pragma once
#include <QApplication>
#include <QTest>

#include "base/messages.h"
#include "core/keys/keynames.h"
#include "core/store/macro.h"
#include "core/store/macrofile.h"
#include "core/store/profilelock.h"
#include "core/store/store_fixture.h"
#include "support/cfgtext.h"
#include "ui/controls/uidraw.h"
#include "ui/keys/keyfunpickdlg.h"
#include "ui/main/morvakdlg.h"
#include "ui/main/mwfixture.h"
#include "ui/pictures/kbcolordlg.h"

namespace mwtest {

// The picker that opens next: `act` runs on it once it is shown.
class PickerWatch {
 public:
  using Act = std::function<void(CKeyFunPickDlg*)>;
  void Next(Act act) {
    m_act = std::move(act);
    m_seen = nullptr;
    if (!m_timer.isActive()) {
      QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
      m_timer.start(10);
    }
  }
  int opened = 0;
  ~PickerWatch() { m_timer.stop(); }

 private:
  void Poll() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* d = dynamic_cast<CKeyFunPickDlg*>(w);
      if (!d || !d->isVisible() || d == m_seen) continue;
      m_seen = d;
      ++opened;
      if (Act a = std::exchange(m_act, nullptr)) a(d);
      return;
    }
  }
  QTimer m_timer;
  Act m_act;
  CKeyFunPickDlg* m_seen = nullptr;
};

inline void Press(QWidget* d, CPngBtn& b) {
  SendMessage(HwndOf(d), WM_COMMAND, MakeWParam(0, BN_CLICKED), reinterpret_cast<LPARAM>(b.GetSafeHwnd()));
}

class KbKeys : public MainWndTest {
 protected:
  // The demo configuration with the keyboard alone, and `kbLines` in [KB].
  void Start(const std::string& kbLines = "", const std::string& optLines = "") {
    LoadConfig(testsupport::WithSectionLines(
        testsupport::WithSectionLines(testsupport::BundledCfgWithOnly("KbFw"), "KB", kbLines), "OPT", optLines));
    ASSERT_EQ(sim.SimAddDevice("keyboard", "kb475", 0x258A, 0x0049, ""), 1);
    for (const ST_MACRO& m : macros) WriteMacro(m);
    for (const auto& [folder, m] : macrosIn) WriteMacro(m, folder);
    OpenMainWindow(dlg);
    pic = dynamic_cast<CKBColorDlg*>(dlg->PagePicture(DEV_KEYBOARD));
    ASSERT_NE(pic, nullptr);
    ASSERT_NE(GetCurProfile(), nullptr);
  }
  void TearDown() override {
    dlg.reset();
    MainWndTest::TearDown();
  }
  // The macro's file in the macro folder, or in its sub-folder `folder`.
  void WriteMacro(const ST_MACRO& m, const std::string& folder = "") {
    const std::string dir = GetMacroFolder() + (folder.empty() ? "" : "/" + folder);
    MakeSureFolderExist(dir + "/");
    BYTE image[MACRO_RECORD_SIZE];
    EncodeMacroFile(&m, image);
    ASSERT_EQ(MyWriteFile(MacroFilePath(dir, U16Str(m.szName), ".mcf"), image, sizeof image), 1);
  }
  // A macro that types A.
  static ST_MACRO Macro(DWORD id, const char16_t* name) {
    return MakeMacro(name, id, {MakeMacroEvent('A', 1, 20), MakeMacroEvent('A', 0, 20)});
  }

  void KeyMode() { SendMessage(dlg->GetSafeHwnd(), WM_KB_PANEL_MODE, 0, 0); }
  // Clicks the key with the code on the picture and lets `act` run on the picker.
  void Pick(DWORD vk, PickerWatch::Act act) {
    const int slot = pic->FindKeyByVk(vk);
    ASSERT_GE(slot, 0);
    PickSlot(slot, std::move(act));
  }
  // The same for the key of a slot of the picture.
  void PickSlot(int slot, PickerWatch::Act act) {
    const RECT& r = pic->Slot(slot).rc;
    bool done = false;
    picker.Next([&, act](CKeyFunPickDlg* d) {
      act(d);
      done = true;
    });
    QTest::mouseClick(pic, Qt::LeftButton, {}, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    ASSERT_TRUE(PumpUntil([&] { return done; }));
    Pump();
  }
  // Gives the key with the code the macro of the macro folder with that identifier, through the picker.
  void PickMacro(DWORD vk, DWORD id) {
    Pick(vk, [id](CKeyFunPickDlg* d) {
      Press(d, d->Tab(2));
      CTreeCtrlEx& tree = d->MacroTree();
      for (HTREEITEM h = tree.GetRootItem(); h; h = tree.GetNextSiblingItem(h))
        if (tree.GetItemInfo(h)->dwData == id) tree.SelectItem(h);
      Press(d, d->OkButton());
    });
  }
  KeyInfo Key(DWORD vk) { return GetKbProfileKey(GetCurProfile(), pic->FindKeyByVk(vk)); }
  // Gives the first keys, in key order, that play at a word of their own the
  // macros `firstId`, `firstId` + 1, ... in the current profile; returns their key slots.
  std::vector<int> GiveKeysMacros(int count, DWORD firstId) {
    std::vector<int> given;
    CProfileLock lock;
    PROFILE* p = GetCurProfile();
    for (int i = 0; i < 132 && int(given.size()) < count; ++i) {
      const KeyInfo& d = g_defKEY[i];
      if (d.dwFuncCode == 0 || d.nFnInx != -1 || d.dwMatrixInx < 0 || d.dwMatrixInx >= 132) continue;
      p->Kb.Keys[i].dwFuncCode = 0x05000000;
      p->Kb.Keys[i].dwMacroId = firstId + DWORD(given.size());
      given.push_back(i);
    }
    return given;
  }
  void Apply() {
    SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg->Button("apply").GetSafeHwnd()));
  }
  // The keyboard's key matrix word of a key.
  std::string Word(DWORD vk) {
    const int index = g_defKEY[pic->FindKeyByVk(vk)].dwMatrixInx;
    char buffer[64] = {};
    sim.SimDeviceQuery("keyboard", ("word " + std::to_string(index)).c_str(), buffer, sizeof buffer);
    return buffer;
  }

  std::vector<ST_MACRO> macros;
  std::vector<std::pair<std::string, ST_MACRO>> macrosIn;  // in a sub-folder of the macro folder
  std::unique_ptr<CMorvakDlg> dlg;
  CKBColorDlg* pic = nullptr;
  PickerWatch picker;
  CMsgDlgWatch watch;
};

}  // namespace mwtest
