// The macro editor in the running main window on the demo mouse: opened from
// the macro button, driven with the mouse and the keyboard as the user does
// (menus through the popup library, dialogs answered as they open), and
// checked on the files under "Mac", the store and the simulated mouse.
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/exchange/exchange.h"
#include "core/text/texttable.h"
#include "core/keys/defkeys.h"
#include "core/keys/keynames.h"
#include "core/device/mouse/dev7163.h"
#include "core/store/macro.h"
#include "core/store/macroexchange.h"
#include "core/store/macrofile.h"
#include "core/store/macrorules.h"
#include "core/store/macrowalk.h"
#include "core/store/macrowatch.h"
#include "core/store/macrowrite.h"
#include "core/text/filereason.h"
#include "core/store/profilelock.h"
#include "core/store/store_fixture.h"
#include "ui/common/tempdlg.h"
#include "ui/keys/kbfixture.h"
#include "ui/keys/keyfixture.h"
#include "ui/macros/macrodlg.h"
#include "ui/macros/pickmacrodlg.h"
#include "ui/support/focus.h"
#include "ui/support/listghosts.h"
#include "ui/support/shot.h"
#include "ui/support/treeink.h"
#include "support/childprocess.h"
#include "support/readonlyfolder.h"

namespace keytest {
namespace {

// Writes the file of a macro `name` into the macro folder: A pressed for
// 10 ms, then released, waiting `releaseDelay` ms after it.
void PutTapMacro(const std::string& name, DWORD releaseDelay = 0) {
  ST_MACRO m{};
  ASSERT_TRUE(NewMacroRecord(FromUtf8(name), &m));
  m.Events[0] = MakeMacroEvent(0x41, 1, 10);
  m.Events[1] = MakeMacroEvent(0x41, 0, releaseDelay);
  std::string image(MACRO_RECORD_SIZE, '\0');
  EncodeMacroFile(&m, image.data());
  ASSERT_TRUE(MyWriteFile(GetMacroFolder() + "/" + name + ".mcf", image.data(), image.size()));
}

// Writes the file of a macro `name` as recorded from `keys` letters typed one
// after another (A, B, ...): each pressed and released, `gap` ms after each
// event but the last.
void PutTypedMacro(const std::string& name, DWORD id, int keys, DWORD gap) {
  ST_MACRO m = MakeMacro(FromUtf8(name).c_str(), id);
  for (int k = 0; k < keys; ++k) {
    m.Events[2 * k] = MakeMacroEvent(WORD('A' + k), 1, gap);
    m.Events[2 * k + 1] = MakeMacroEvent(WORD('A' + k), 0, k + 1 < keys ? gap : 0);
  }
  BYTE image[MACRO_RECORD_SIZE];
  EncodeMacroFile(&m, image);
  ASSERT_EQ(MyWriteFile(MacroFilePath(GetMacroFolder(), FromUtf8(name), ".mcf"), image, sizeof image), 1);
}

// Writes the file of a macro `name` made with a keyboard alone: left Shift
// pressed (10 ms after it), `keys` letters typed (A, B, ...; 20 ms after each
// half), Shift released.
void PutShiftedMacro(const std::string& name, DWORD id, int keys) {
  ST_MACRO m = MakeMacro(FromUtf8(name).c_str(), id);
  m.Events[0] = MakeMacroEvent(160, 1, 10);
  for (int k = 0; k < keys; ++k) {
    m.Events[1 + 2 * k] = MakeMacroEvent(WORD('A' + k % 26), 1, 20);
    m.Events[2 + 2 * k] = MakeMacroEvent(WORD('A' + k % 26), 0, 20);
  }
  m.Events[1 + 2 * keys] = MakeMacroEvent(160, 0, 0);
  BYTE image[MACRO_RECORD_SIZE];
  EncodeMacroFile(&m, image);
  ASSERT_EQ(MyWriteFile(MacroFilePath(GetMacroFolder(), FromUtf8(name), ".mcf"), image, sizeof image), 1);
}

// Sends the left Shift key (its native scan code tells it from the right one)
// as the window system does.
void SendLeftShift(QWidget* w, bool up) {
  constexpr quint32 kLeftShiftScan = 50;  // the kernel's key 42 + 8
  QKeyEvent e(up ? QEvent::KeyRelease : QEvent::KeyPress, Qt::Key_Shift, up ? Qt::NoModifier : Qt::ShiftModifier,
              kLeftShiftScan, 0, 0);
  QApplication::sendEvent(w, &e);
}

// "code/state/delay" words of a record's events, up to the end of its list.
std::string EventWords(const ST_MACRO& m) {
  std::string s;
  for (int i = 0; i < MACRO_EVENT_SLOTS && !IsEventListEnd(m.Events[i]); ++i)
    s += (s.empty() ? "" : " ") + std::to_string(m.Events[i].wCode) + "/" + std::to_string(m.Events[i].wState) +
         "/" + std::to_string(m.Events[i].Delay());
  return s;
}

// The words of `letters` letters typed from A: each pressed and released,
// `delay` ms after each half.
std::string TypedWords(int letters, int delay) {
  std::string s;
  for (int i = 0; i < letters; ++i)
    for (int state : {1, 0})
      s += (s.empty() ? "" : " ") + std::to_string('A' + i % 26) + "/" + std::to_string(state) + "/" +
           std::to_string(delay);
  return s;
}

// The macro limits of the demo, where a keyboard stands beside the mouse: 32
// events, delays up to 25,627 ms (the fixture configures the mouse alone).
void KeyboardLimits() {
  gVar.Opt.KbFw = 20;
  SetMacroLimits();
  gVar.Opt.KbFw = 0;
}

// Message dialogs as they open: a queued answer, or OK for anything else. The
// texts of all of them are kept.
class CBoxes : public CMsgDlgWatch {
 public:
  CBoxes() {
    Otherwise([](CMsgDlg* m) { Click(m->OkButton()); });
  }
  void Text(const char* text) {
    Next([text](CMsgDlg* m) {
      m->Edit()->setText(QString::fromUtf8(text));
      Click(m->OkButton());
    });
  }
  // Types the text key by key into the entry, as the user does, then OK.
  void Typed(const char* text) {
    Next([text](CMsgDlg* m) {
      QTest::keyClicks(m->Edit(), text);
      Click(m->OkButton());
    });
  }
  void Cancel() {
    Next([](CMsgDlg* m) { Click(m->CancelButton()); });
  }
  bool Seen(const std::u16string& text) {
    const std::vector<std::u16string>& texts = Texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
};

class MacroEditorTest : public KeyPanelTest {
 protected:
  void TearDown() override {
    m_boxes.reset();
    KeyPanelTest::TearDown();
  }

  // The boxes are watched from the start on: a start that tells of macro
  // files it did not load does so in the program's own box.
  void StartEditorHost(const std::string& extra = "", const std::function<void()>& before = {}) {
    m_boxes = std::make_unique<CBoxes>();
    Start(extra, before);
  }

  // The host started with a macro in each of two folders, Games/Fire and
  // Work/Mail, as the tests of changes on disk begin; the macro folder's
  // path, with its '/'.
  std::string StartWithFireAndMail(const std::string& extra = "") {
    StartEditorHost(extra, [] {
      PutTapMacro("Games/Fire");
      PutTapMacro("Work/Mail");
    });
    return GetMacroFolder() + "/";
  }

  // Opens the editor from the main window's macro button and runs `body` in
  // it once it shows (a box its opening shows is answered first); returns
  // once the editor has been closed with its close button.
  void InEditor(const std::function<void(CMacroDlg*)>& body) {
    bool ran = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* ed = dynamic_cast<CMacroDlg*>(QApplication::activeModalWidget());
      if (ran || !ed || !ed->isVisible()) return;
      ran = true;
      poll.stop();
      Pump();
      body(ed);
      if (ed->isVisible()) Click(ed->CloseButton());
    });
    poll.start(10);
    SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg->Button("macro").GetSafeHwnd()));
    poll.stop();
    EXPECT_TRUE(ran) << "the macro button opened no editor";
    Pump();
  }

  static QPoint RowPoint(CTreeCtrlEx& tree, HTREEITEM item) {
    RECT rc{};
    tree.EnsureVisible(item);
    if (!tree.GetItemRect(item, &rc, TRUE)) return QPoint(5, 5);
    return QPoint(rc.left + 5, (rc.top + rc.bottom) / 2);
  }

  // Waits until the command a pick started has ended: the popup is gone and
  // no dialog of the command is open over the editor.
  static void Settle(QWidget* editor) {
    Pump();
    EXPECT_TRUE(PumpUntil([editor] { return !OnlyPopup("MenuExPopup") && QApplication::activeModalWidget() == editor; },
                          10000))
        << "a dialog stayed open";
    Pump();
  }

  // Clicks the macro `name` of the editor's tree, which shows its events;
  // its item, null when the tree has none of that name.
  static HTREEITEM ShowMacro(CMacroDlg* ed, const char16_t* name) {
    const HTREEITEM item = Find(ed->MacroTree(), name);
    if (!item) return nullptr;
    QTest::mouseClick(ed->MacroTree().viewport(), Qt::LeftButton, {}, RowPoint(ed->MacroTree(), item));
    Settle(ed);
    return item;
  }

  // Picks row `row` of `popup`, and lets the command run.
  static void PickRow(QWidget* editor, int row) {
    ASSERT_TRUE(PumpUntil([] { return OnlyPopup("MenuExPopup") != nullptr; }, 10000)) << "no menu";
    QWidget* popup = OnlyPopup("MenuExPopup");
    QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(popup->width() / 2, row * 22 + 11));
    Settle(editor);
  }

  // Picks row `row` of the popup menu opened by a right click at `at` of the tree.
  void ContextMenu(CTreeCtrlEx& tree, QPoint at, int row) {
    QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, at);
    PickRow(tree.window(), row);
  }
  void ItemMenu(CTreeCtrlEx& tree, HTREEITEM item, int row) { ContextMenu(tree, RowPoint(tree, item), row); }
  // Renames `item` to `answer` through its menu, or deletes it with the
  // button when `answer` is null; returns the last message told (empty: none).
  std::string RenameOrDelete(CMacroDlg* ed, const char* item, const char* answer) {
    CTreeCtrlEx& tree = ed->MacroTree();
    const HTREEITEM h = Find(tree, FromUtf8(item));
    if (!h) return "no item " + std::string(item);
    m_boxes->Clear();
    if (answer) {
      m_boxes->Text(answer);
      ItemMenu(tree, h, 4);  // a macro's: new, new folder, export, import, rename
    } else {
      tree.SelectItem(h);
      Click(ed->DeleteButton());
      Settle(ed);
    }
    return m_boxes->Texts().empty() ? std::string() : ToUtf8(m_boxes->Texts().back());
  }
  // The empty part of the macro tree.
  void EmptyMenu(CMacroDlg* ed, int row) {
    ContextMenu(ed->MacroTree(), QPoint(20, ed->MacroTree().viewport()->height() - 10), row);
  }

  static HTREEITEM Find(CTreeCtrlEx& tree, const std::u16string& text) {
    struct Probe {
      std::u16string text;
      HTREEITEM found = nullptr;
    } probe{text};
    tree.EnumChildren(TVI_ROOT, [](HTREEITEM h, TREE_ITEM_INFO*, const std::u16string& t, void* u) {
      auto* p = static_cast<Probe*>(u);
      if (t != p->text) return 0;
      p->found = h;
      return 1;
    }, &probe, TRUE);
    return probe.found;
  }

  // "name" lines of the tree, two blanks per level, folders ending in '/'.
  static std::string Dump(CTreeCtrlEx& tree, HTREEITEM parent = TVI_ROOT, int level = 0) {
    std::string out;
    for (HTREEITEM h = tree.GetChildItem(parent); h; h = tree.GetNextSiblingItem(h)) {
      const bool folder = tree.GetItemInfo(h)->nKind == TREE_KIND_FOLDER;
      out += std::string(level * 2, ' ') + ToUtf8(tree.GetItemText(h)) + (folder ? "/" : "") + "\n";
      if (folder) out += Dump(tree, h, level + 1);
    }
    return out;
  }

  ST_MACRO ReadFile(const std::string& rel) {
    ST_MACRO m{};
    EXPECT_TRUE(ReadMacroFile(GetMacroFolder() + "/" + rel, &m)) << rel;
    return m;
  }
  static bool Exists(const std::string& rel) { return access((GetMacroFolder() + "/" + rel).c_str(), F_OK) == 0; }

  // Types a key into the editor: press, a pause, release. The recorder keeps
  // the time between the two as a delay: time itself is under test, and the
  // tests take the recorded delays as lower bounds.
  static void Stroke(QWidget* w, Qt::Key key, int holdMs) {
    QTest::keyPress(w, key);
    QTest::qWait(holdMs);
    QTest::keyRelease(w, key);
  }

  // Makes a macro with the new button and returns its identifier.
  DWORD NewMacroNamed(CMacroDlg* ed, const char* name) {
    m_boxes->Text(name);
    Click(ed->NewButton());
    Settle(ed);
    const HTREEITEM item = Find(ed->MacroTree(), FromUtf8(name));
    EXPECT_NE(item, nullptr) << name;
    return item ? ed->MacroTree().GetItemInfo(item)->dwData : 0;
  }

  // Picks the macro for mouse key 6 through the macro picker, then applies.
  void PutOnKeySixAndApply(DWORD id) {
    watch.Next<CPickMacroDlg>([id](CPickMacroDlg* d) {
      ASSERT_NE(d->Tree().SelectByData(id), nullptr);
      Click(d->OkButton());
    });
    PickFromMenu(6, MakeFuncCode(FUN_TYPE_MACRO, 0));
    ASSERT_EQ(Shown()[6].dwMacroId, id);
    Apply();
  }

  // Mouse key 6 reached the mouse with the macro's events: the buffer its
  // code names holds the record as the encoder makes it.
  void ExpectKeySixPlays(const ST_MACRO& rec) {
    ExpectOnMouse(6);
    const int position = g_defMsKEY[0][6].dwMatrixInx - 1;
    const int buffer = static_cast<int>((MatrixCode(panel->ShownMode(), position) >> 8) & 0xFF);
    char out[4096] = {};
    sim.SimDeviceQuery("mouse", ("macro " + std::to_string(buffer)).c_str(), out, sizeof out);
    const testhex::Bytes sent = testhex::FromHex(out);
    BYTE want[1024] = {};
    CDev7163 encoder;
    const int n = encoder.StMacro_To_HdMacro(&rec, want);
    ASSERT_GT(n, 0);
    ASSERT_GE(sent.size(), size_t(n));
    EXPECT_EQ(testhex::Bytes(sent.begin(), sent.begin() + n), testhex::Bytes(want, want + n));
  }

  std::unique_ptr<CBoxes> m_boxes;
};

TEST_F(MacroEditorTest, AMacroIsCreatedRecordedEditedRenamedAndDeletedWithItsFile) {
  StartEditorHost();
  DWORD id = 0;
  InEditor([&](CMacroDlg* ed) {
    // New macro from the menu of the tree's empty part.
    m_boxes->Text("Fire");
    EmptyMenu(ed, 0);
    const HTREEITEM item = Find(ed->MacroTree(), u"Fire");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(Exists("Fire.mcf"));
    id = ed->MacroTree().GetItemInfo(item)->dwData;
    ASSERT_NE(FindMacro(id), nullptr);
    EXPECT_EQ(ReadFile("Fire.mcf").dwId, id);

    // Record A (held, with repeats dropped) and B, with the pauses between
    // them: the recorder keeps each pause as a delay, so time itself is under
    // test here, and the delays are checked as lower bounds.
    Click(ed->RecordButton());
    ASSERT_TRUE(ed->IsRecording());
    QTest::keyPress(ed, Qt::Key_A);
    QTest::qWait(60);
    QTest::keyPress(ed, Qt::Key_A, Qt::NoModifier, -1);  // the same half again: not recorded
    QTest::qWait(60);
    QTest::keyRelease(ed, Qt::Key_A);
    QTest::qWait(150);
    Stroke(ed, Qt::Key_B, 40);
    QTest::qWait(30);
    Stroke(ed, Qt::Key_Escape, 20);  // recorded too, and does not close the editor
    testsupport::KeepShot(ed, "macro-recording");
    EXPECT_TRUE(ed->isVisible());
    Click(ed->RecordButton());
    ASSERT_FALSE(ed->IsRecording());
    const MACRO_ROWS& rows = ed->Rows();
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[0].nType, MACRO_ROW_PRESSED);
    EXPECT_EQ(rows[0].dwValue, 0x41u);
    EXPECT_EQ(rows[1].nType, MACRO_ROW_DELAY);
    EXPECT_GE(rows[1].dwValue, 100u);
    EXPECT_EQ(rows[2].nType, MACRO_ROW_RELEASED);
    EXPECT_GE(rows[3].dwValue, 140u);
    EXPECT_EQ(rows[4].dwValue, 0x42u);
    EXPECT_EQ(rows[8].dwValue, 27u);
    ST_MACRO file = ReadFile("Fire.mcf");
    EXPECT_EQ(file.Events[0].wCode, 0x41);
    EXPECT_EQ(file.Events[0].wState, 1);
    EXPECT_EQ(file.Events[0].Delay(), rows[1].dwValue);
    EXPECT_EQ(file.Events[3].wCode, 0x42);
    EXPECT_EQ(MacroEventCount(&file), 6);
    testsupport::KeepShot(ed, "macro-events");

    // Delete the Esc rows with the Delete key on the event list, edit a delay
    // with a double click.
    CTreeCtrlEx& list = ed->EventList();
    HTREEITEM last = list.GetRootItem();
    for (HTREEITEM h = last; h; h = list.GetNextSiblingItem(h)) last = h;
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowPoint(list, last));
    for (int i = 0; i < 3; ++i) {  // each deletion selects the row before
      QTest::keyClick(&list, Qt::Key_Delete);
      Settle(ed);
    }
    EXPECT_EQ(ed->Rows().size(), 8u) << "Esc down, its delay and Esc up are gone";
    m_boxes->Text("0");
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, RowPoint(list, list.GetNextSiblingItem(list.GetRootItem())));
    Settle(ed);
    EXPECT_EQ(ed->Rows()[1].dwValue, 1u) << "an edited delay is raised to the minimum";
    file = ReadFile("Fire.mcf");
    EXPECT_EQ(file.Events[0].Delay(), 1u);
    EXPECT_EQ(MacroEventCount(&file), 4);

    // Rename through the item's menu (new, new folder, export, import, rename,
    // ...): the box starts with the name, selected whole, so typing replaces it.
    QString started, selected;
    m_boxes->Next([&](CMsgDlg* m) {
      started = m->Edit()->text();
      selected = m->Edit()->selectedText();
      QTest::keyClicks(m->Edit(), "Shot");
      Click(m->OkButton());
    });
    ItemMenu(ed->MacroTree(), Find(ed->MacroTree(), u"Fire"), 4);
    EXPECT_EQ(started, "Fire");
    EXPECT_EQ(selected, "Fire");
    EXPECT_NE(Find(ed->MacroTree(), u"Shot"), nullptr);
    EXPECT_TRUE(Exists("Shot.mcf"));
    EXPECT_FALSE(Exists("Fire.mcf"));
    EXPECT_EQ(U16Str(FindMacro(id)->szName), u"Shot");
    EXPECT_EQ(U16Str(ReadFile("Shot.mcf").szName), u"Shot");
  });
  EXPECT_EQ(ReadFile("Shot.mcf").dwId, id);

  InEditor([&](CMacroDlg* ed) {
    // The tree after a reopening; a rename to the same name in another case is a clash.
    const HTREEITEM item = Find(ed->MacroTree(), u"Shot");
    ASSERT_NE(item, nullptr);
    m_boxes->Text("shot");
    m_boxes->Clear();
    ItemMenu(ed->MacroTree(), item, 4);
    // Refused by both names, under the error picture.
    EXPECT_EQ(m_boxes->Texts().back(), g_Text.tc_macro_msg8() + u" Not renamed: \"Shot\" to \"shot\".");
    EXPECT_TRUE(m_boxes->Errors().back());
    // Delete: confirmed, the file goes.
    ed->MacroTree().SelectItem(item);
    Click(ed->DeleteButton());
    Settle(ed);
    EXPECT_EQ(Find(ed->MacroTree(), u"Shot"), nullptr);
    EXPECT_FALSE(Exists("Shot.mcf"));
    EXPECT_EQ(FindMacro(id), nullptr);
  });
}

// The editor's lists paint every row they no longer have: after an event
// is deleted, after a folder is picked and after the macro is deleted, the
// screen below their last row shows the window under the list's fill and
// nothing of the rows that were there.
TEST_F(MacroEditorTest, TheListsLeaveNoTraceOfRowsTheyNoLongerHave) {
  StartEditorHost("", [] {
    MakeSureFolderExist(GetMacroFolder() + "/Sub/");
    const ST_MACRO m = MakeMacro(u"Long", 0x00A1B2,
                                 {MakeMacroEvent('A', 1, 20), MakeMacroEvent('A', 0, 20), MakeMacroEvent('B', 1, 20),
                                  MakeMacroEvent('B', 0, 20), MakeMacroEvent('C', 1, 20), MakeMacroEvent('C', 0, 20)});
    BYTE image[MACRO_RECORD_SIZE];
    EncodeMacroFile(&m, image);
    ASSERT_EQ(MyWriteFile(MacroFilePath(GetMacroFolder(), u"Long", ".mcf"), image, sizeof image), 1);
  });
  InEditor([&](CMacroDlg* ed) {
    CTreeCtrlEx& tree = ed->MacroTree();
    CTreeCtrlEx& list = ed->EventList();
    const HTREEITEM macro = Find(tree, u"Long"), folder = Find(tree, u"Sub");
    ASSERT_NE(macro, nullptr);
    ASSERT_NE(folder, nullptr);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, RowPoint(tree, macro));
    Settle(ed);
    ASSERT_GE(list.GetCount(), 6u);
    EXPECT_TRUE(testui::ListShowsNoGhosts(list)) << "the lists as first drawn";

    HTREEITEM last = list.GetRootItem();
    for (HTREEITEM h = last; h; h = list.GetNextSiblingItem(h)) last = h;
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowPoint(list, last));
    for (int i = 0; i < 3; ++i) {
      QTest::keyClick(&list, Qt::Key_Delete);
      Settle(ed);
    }
    EXPECT_TRUE(testui::ListShowsNoGhosts(list)) << "after events were deleted";

    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, RowPoint(tree, folder));
    Settle(ed);
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_TRUE(testui::ListShowsNoGhosts(list)) << "after a folder was picked";

    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, RowPoint(tree, Find(tree, u"Long")));
    Settle(ed);
    Click(ed->DeleteButton());  // confirmed
    Settle(ed);
    ASSERT_EQ(Find(tree, u"Long"), nullptr);
    EXPECT_TRUE(testui::ListShowsNoGhosts(tree)) << "after the macro was deleted";
    EXPECT_TRUE(testui::ListShowsNoGhosts(list)) << "its events";
  });
}

TEST_F(MacroEditorTest, AMacroUsedByAnyProfileIsNotDeleted) {
  StartEditorHost();
  DWORD id = 0;
  InEditor([&](CMacroDlg* ed) {
    id = NewMacroNamed(ed, "Used");
  });
  // A key of another profile than the current one uses it.
  PROFILE rec;
  g_ProList.NewProfile(u"Other", &rec);
  PROFILE* other = g_ProList.AddProfile(&rec);
  ASSERT_NE(other, GetCurProfile());
  KeyInfo* keys = GetMouseKeyTable(other, 0, 0);
  keys[4].dwFuncCode = MakeFuncCode(FUN_TYPE_MACRO, 0);
  keys[4].dwMacroId = id;
  InEditor([&](CMacroDlg* ed) {
    ed->MacroTree().SelectItem(Find(ed->MacroTree(), u"Used"));
    m_boxes->Clear();
    Click(ed->DeleteButton());
    Settle(ed);
    // Refused at once, naming the macro, the key that plays it and its
    // profile, under the error picture: the user is not asked first.
    EXPECT_EQ(m_boxes->Texts(),
              std::vector<std::u16string>{g_Text.tc_macro_msg18() + u" Not deleted: \"Used\"; it is played by " +
                                          LeftOutKeysList({{0, 0, 4}}) + u" in the profile \"Other\"."});
    EXPECT_TRUE(m_boxes->Errors().back());
    EXPECT_NE(Find(ed->MacroTree(), u"Used"), nullptr);
  });
  EXPECT_TRUE(Exists("Used.mcf"));
  EXPECT_NE(FindMacro(id), nullptr);
}

TEST_F(MacroEditorTest, ARecordedMacroOnAMouseKeyReachesTheMouseAfterApply) {
  StartEditorHost();
  DWORD id = 0;
  InEditor([&](CMacroDlg* ed) {
    id = NewMacroNamed(ed, "Combo");
    Click(ed->RecordButton());
    Stroke(ed, Qt::Key_Q, 30);
    QTest::qWait(30);  // a pause the recorder keeps as a delay
    Stroke(ed, Qt::Key_W, 30);
    Click(ed->RecordButton());
    ASSERT_EQ(ed->Rows().size(), 7u);
  });
  const ST_MACRO* rec = FindMacro(id);
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(MacroEventCount(rec), 4);

  PutOnKeySixAndApply(id);
  ASSERT_FALSE(HasFatalFailure());
  ExpectKeySixPlays(*rec);
}

// Loop mode 2 empties the loop-count edit, so the macro's stored count is 1
// and the mouse's key code carries count 1 with repeat mode 4.
TEST_F(MacroEditorTest, ALoopModeWithoutCountSendsTheMouseACountOfOne) {
  StartEditorHost();
  DWORD id = 0;
  InEditor([&](CMacroDlg* ed) {
    id = NewMacroNamed(ed, "Loop");
    ASSERT_TRUE(testsupport::FocusForTyping(ed->LoopEdit()));
    ed->LoopEdit()->selectAll();
    QTest::keyClicks(ed->LoopEdit(), "5");
    ASSERT_EQ(FindMacro(id)->LoopCount, 5);
    EXPECT_EQ(ReadFile("Loop.mcf").LoopCount, 5);
    Click(ed->LoopMode2Button());
    EXPECT_TRUE(ed->LoopEdit()->text().isEmpty());
    EXPECT_FALSE(ed->LoopEdit()->isVisible());
  });
  const ST_MACRO* rec = FindMacro(id);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->nRepeatMode, 2);
  EXPECT_EQ(rec->LoopCount, 1);
  EXPECT_EQ(ReadFile("Loop.mcf").LoopCount, 1);

  PutOnKeySixAndApply(id);
  ASSERT_FALSE(HasFatalFailure());
  // count << 24 | repeat 4 << 16 | device buffer << 8 | 0x70 (a macro).
  const int position = g_defMsKEY[0][6].dwMatrixInx - 1;
  const DWORD code = MatrixCode(panel->ShownMode(), position);
  EXPECT_EQ(code & 0xFFFF00FF, 0x01040070u) << std::hex << code;
  EXPECT_NE(code & 0xFF00, 0u) << "a device buffer";
}

// Up and Down typed into the dialog outside the trees move the selection of
// the tree that has the focus to a neighbour; no click follows, so the event
// list keeps the rows it shows.
TEST_F(MacroEditorTest, ArrowKeysOutsideTheTreesMoveTheFocusedTreesSelectionWithoutReloadingTheEvents) {
  StartEditorHost("", [] {
    PutTapMacro("A");
    PutTapMacro("B", 5);
  });
  InEditor([&](CMacroDlg* ed) {
    CTreeCtrlEx& tree = ed->MacroTree();
    const HTREEITEM first = tree.GetRootItem();
    ASSERT_NE(first, nullptr);
    const HTREEITEM second = tree.GetNextSiblingItem(first);
    ASSERT_NE(second, nullptr);
    ed->SelectTreeItem(first);
    const MACRO_ROWS shown = ed->Rows();
    ASSERT_FALSE(shown.empty());
    tree.setFocus();

    QTest::keyPress(ed, Qt::Key_Down);
    EXPECT_EQ(tree.GetSelectedItem(), first) << "a press moves nothing";
    QTest::keyRelease(ed, Qt::Key_Down);
    EXPECT_EQ(tree.GetSelectedItem(), second);
    EXPECT_EQ(ed->Rows(), shown) << "the event list is not reloaded";
    QTest::keyRelease(&ed->SaveButton(), Qt::Key_Down);
    EXPECT_EQ(tree.GetSelectedItem(), second) << "no sibling after the last";
    QTest::keyRelease(ed, Qt::Key_Up);
    QTest::keyRelease(ed, Qt::Key_Up);
    EXPECT_EQ(tree.GetSelectedItem(), first) << "none before the first";

    // The event list with the focus: its row selection moves.
    CTreeCtrlEx& list = ed->EventList();
    const HTREEITEM row0 = list.GetRootItem();
    ASSERT_NE(row0, nullptr);
    list.SelectItem(row0);
    list.setFocus();
    QTest::keyRelease(ed, Qt::Key_Down);
    EXPECT_EQ(list.GetSelectedItem(), list.GetNextSiblingItem(row0));
    EXPECT_EQ(tree.GetSelectedItem(), first);
    // Keys typed into a tree itself are the tree's: they move nothing here.
    QTest::keyRelease(list.viewport(), Qt::Key_Up);
    QTest::keyRelease(&list, Qt::Key_Up);
    EXPECT_EQ(list.GetSelectedItem(), list.GetNextSiblingItem(row0));
  });
}

// A new macro that does not come (its name refused, or the dialog closed)
// leaves the tree with no selection, and with it no event of the macro
// selected before in the event list.
TEST_F(MacroEditorTest, ANewMacroThatDoesNotComeLeavesNoEventOfThePreviousOneShown) {
  StartEditorHost("", [] { PutTapMacro("Fire"); });
  const struct {
    const char* lang;
    bool refused;  // else closed
  } cases[] = {{"English", true}, {"German", true}, {"English", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lang) + (c.refused ? ", name in use" : ", closed"));
    LoadUiTexts(std::string(MORVAK_SOURCE_DIR "/data/Text/") + c.lang + "/text.xml");
    InEditor([&](CMacroDlg* ed) {
      CTreeCtrlEx& tree = ed->MacroTree();
      const HTREEITEM fire = Find(tree, u"Fire");
      ASSERT_NE(fire, nullptr);
      QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, RowPoint(tree, fire));
      Settle(ed);
      const MACRO_ROWS shown = ed->Rows();
      ASSERT_FALSE(shown.empty());
      ASSERT_EQ(ed->EventList().GetCount(), shown.size());
      m_boxes->Clear();
      if (c.refused)
        m_boxes->Text("fire");  // then OK on the refusal
      else
        m_boxes->Cancel();
      Click(ed->NewButton());
      Settle(ed);
      EXPECT_EQ(Dump(tree), "Fire\n") << "nothing new";
      EXPECT_EQ(tree.GetSelectedItem(), nullptr);
      EXPECT_EQ(ed->EventList().GetCount(), 0u);
      EXPECT_TRUE(ed->Rows().empty());
      if (c.refused) {
        // Named, in the language of the texts.
        EXPECT_TRUE(m_boxes->Seen(g_Text.tc_macro_msg8() + u" " +
                                  FromUtf8(MessageText(u"tc_refused_new", nullptr, {"fire"}))));
        EXPECT_EQ(FromUtf8(MessageText(u"tc_refused_new", nullptr, {"fire"})),
                  std::string(c.lang) == "German" ? u"Nicht angelegt: \u00BBfire\u00AB." : u"Not created: \"fire\".");
        testsupport::KeepShot(ed, QString("macro-editor-name-refused-%1-%2")
                                      .arg(QString(c.lang).toLower(), QGuiApplication::platformName()));
      }
      // The macro is shown again when it is clicked.
      QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, RowPoint(tree, fire));
      Settle(ed);
      EXPECT_EQ(ed->Rows(), shown);
    });
  }
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
}

TEST_F(MacroEditorTest, AddMacroPutsARecordAtTheTopOfTheTreeUnlessATopItemHasItsName) {
  StartEditorHost();
  InEditor([&](CMacroDlg* ed) {
    CTreeCtrlEx& tree = ed->MacroTree();
    auto topItem = [&tree](const std::u16string& name) -> HTREEITEM {
      for (HTREEITEM h = tree.GetRootItem(); h; h = tree.GetNextSiblingItem(h))
        if (tree.GetItemText(h) == name) return h;
      return nullptr;
    };
    const int count = GetMacroCount();
    ST_MACRO extra{};
    ASSERT_EQ(NewMacroRecord(u"Extra", &extra), 1);
    extra.Events[0] = MakeMacroEvent(0x41, 1, 0);
    EXPECT_TRUE(ed->Add_Macro(&extra));
    const HTREEITEM item = topItem(u"Extra");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(tree.GetItemInfo(item)->dwData, extra.dwId);
    ASSERT_NE(FindMacro(extra.dwId), nullptr);
    EXPECT_EQ(FindMacro(extra.dwId)->Events[0].wCode, 0x41);
    EXPECT_EQ(GetMacroCount(), count + 1);
    EXPECT_EQ(tree.GetSelectedItem(), nullptr) << "nothing is selected, so no event list goes stale";
    EXPECT_TRUE(ed->Rows().empty());

    ST_MACRO clash{};
    ASSERT_EQ(NewMacroRecord(u"EXTRA", &clash), 1);
    EXPECT_FALSE(ed->Add_Macro(&clash)) << "a top-level item has the name";
    ST_MACRO wrong{};
    ASSERT_EQ(NewMacroRecord(u"Other", &wrong), 1);
    wrong.dwMagic = 1;
    EXPECT_FALSE(ed->Add_Macro(&wrong));
    EXPECT_TRUE(Logged("Add_Macro: FAILED, dwMagicNumber=0x1"));
    EXPECT_EQ(FindMacro(clash.dwId), nullptr);
    EXPECT_EQ(FindMacro(wrong.dwId), nullptr);
    EXPECT_EQ(topItem(u"Other"), nullptr);
    EXPECT_EQ(GetMacroCount(), count + 1);
  });
}

TEST_F(MacroEditorTest, FoldersKeepTheirMacrosOnDiskAndTheTreeComesBackAfterARestart) {
  StartEditorHost();
  std::string before;
  InEditor([&](CMacroDlg* ed) {
    m_boxes->Text("Games");
    EmptyMenu(ed, 1);  // new folder
    const HTREEITEM games = Find(ed->MacroTree(), u"Games");
    ASSERT_NE(games, nullptr);
    EXPECT_FALSE(Exists("Games")) << "a new folder exists only in the tree";
    m_boxes->Text("Reload");
    ItemMenu(ed->MacroTree(), games, 0);  // new macro inside it
    EXPECT_TRUE(Exists("Games/Reload.mcf"));
    m_boxes->Text("Top");
    ed->MacroTree().SelectItem(nullptr);
    Click(ed->NewButton());
    Settle(ed);
    // A name with a refused character.
    m_boxes->Text("a-b");
    Click(ed->NewButton());
    Settle(ed);
    EXPECT_TRUE(m_boxes->Seen(MACRO_MSG_INVALID_NAME));
    // The folder renamed with its icon.
    std::filesystem::copy_file(MORVAK_BINARY_DIR "/bin/skins/open.png", GetMacroFolder() + "/Games/Games.png");
    m_boxes->Text("Shooters");
    ItemMenu(ed->MacroTree(), Find(ed->MacroTree(), u"Games"), 3);  // a folder's: new, new folder, import, rename
    EXPECT_TRUE(Exists("Shooters/Reload.mcf"));
    EXPECT_TRUE(Exists("Shooters/Shooters.png"));
    EXPECT_FALSE(Exists("Games"));
    const HTREEITEM reload = Find(ed->MacroTree(), u"Reload");
    ASSERT_NE(reload, nullptr);
    EXPECT_NE(FindMacro(ed->MacroTree().GetItemInfo(reload)->dwData), nullptr) << "the store keeps the macro";
    before = Dump(ed->MacroTree());
  });
  EXPECT_EQ(before, "Shooters/\n  Reload\nTop\n");

  // Restart the program.
  dlg.reset();
  OpenMainWindow(dlg);
  EXPECT_EQ(GetMacroCount(), 2);
  InEditor([&](CMacroDlg* ed) { EXPECT_EQ(Dump(ed->MacroTree()), before); });
}

// Names typed key by key keep their spaces: a new folder, a new macro and a
// new name for each.
TEST_F(MacroEditorTest, NamesTypedWithASpaceKeepIt) {
  StartEditorHost();
  InEditor([&](CMacroDlg* ed) {
    m_boxes->Typed("Folder A");
    EmptyMenu(ed, 1);  // new folder
    const HTREEITEM folder = Find(ed->MacroTree(), u"Folder A");
    ASSERT_NE(folder, nullptr);
    m_boxes->Typed("Fire A");
    ItemMenu(ed->MacroTree(), folder, 0);  // new macro inside it
    EXPECT_TRUE(Exists("Folder A/Fire A.mcf"));
    m_boxes->Typed("Folder B");
    ItemMenu(ed->MacroTree(), folder, 3);  // a folder's: new, new folder, import, rename
    const HTREEITEM fire = Find(ed->MacroTree(), u"Fire A");
    ASSERT_NE(fire, nullptr);
    m_boxes->Typed("Fire B");
    ItemMenu(ed->MacroTree(), fire, 4);  // a macro's: new, new folder, export, import, rename
    EXPECT_EQ(Dump(ed->MacroTree()), "Folder B/\n  Fire B\n");
    EXPECT_TRUE(Exists("Folder B/Fire B.mcf"));
    EXPECT_EQ(U16Str(ReadFile("Folder B/Fire B.mcf").szName), u"Fire B");
  });
}

// A name of blanks alone makes no macro or folder and renames nothing, as a
// profile name of blanks does not: no blank item, no file "   .mcf", no key
// reading "Macro -". A name with blanks around it is kept as typed.
TEST_F(MacroEditorTest, ANameOfBlanksAloneMakesNoMacroOrFolderAndRenamesNothing) {
  StartEditorHost("", [] { PutTapMacro("Fire"); });
  InEditor([&](CMacroDlg* ed) {
    CTreeCtrlEx& tree = ed->MacroTree();
    m_boxes->Typed("   ");
    Click(ed->NewButton());
    Settle(ed);
    EXPECT_EQ(Dump(tree), "Fire\n") << "a new macro";
    EXPECT_FALSE(Exists("   .mcf"));
    m_boxes->Typed("  ");
    EmptyMenu(ed, 1);  // new folder
    EXPECT_EQ(Dump(tree), "Fire\n") << "a new folder";
    const HTREEITEM fire = Find(tree, u"Fire");
    ASSERT_NE(fire, nullptr);
    const DWORD id = tree.GetItemInfo(fire)->dwData;
    m_boxes->Typed("    ");
    ItemMenu(tree, fire, 4);  // a macro's: new, new folder, export, import, rename
    EXPECT_EQ(Dump(tree), "Fire\n") << "a rename";
    EXPECT_TRUE(Exists("Fire.mcf"));
    EXPECT_EQ(U16Str(FindMacro(id)->szName), u"Fire");

    m_boxes->Typed(" Shot  ");
    Click(ed->NewButton());
    Settle(ed);
    EXPECT_NE(Find(tree, u" Shot  "), nullptr);
    EXPECT_TRUE(Exists(" Shot  .mcf"));
  });
}

// With a folder or nothing selected the options stand for no macro: the
// check and the loop radios unchecked, the count box empty and hidden, all
// of them disabled, so nothing can be typed or clicked that would go nowhere;
// the macro keeps its count. Selecting the macro again shows its options.
TEST_F(MacroEditorTest, OptionsStandingForNoMacroAreEmptyAndDisabled) {
  StartEditorHost("", [] {
    PutTapMacro("Tap");
    MakeSureFolderExist(GetMacroFolder() + "/Sub/");
  });
  for (const char* lang : {"English", "German"}) {
    SCOPED_TRACE(lang);
    LoadUiTexts(std::string(MORVAK_SOURCE_DIR "/data/Text/") + lang + "/text.xml");
    InEditor([&](CMacroDlg* ed) {
      CTreeCtrlEx& tree = ed->MacroTree();
      QLineEdit* box = ed->LoopEdit();
      auto cleared = [&](const char* when) {
        for (CPngBtn* b : {&ed->AutoDelayButton(), &ed->LoopCountButton(), &ed->LoopMode2Button()}) {
          EXPECT_FALSE(b->GetChecked()) << when;
          EXPECT_FALSE(b->isEnabled()) << when;
        }
        EXPECT_TRUE(box->text().isEmpty()) << when;
        EXPECT_FALSE(box->isEnabled()) << when;
        EXPECT_FALSE(box->isVisibleTo(ed)) << when;
      };
      cleared("nothing selected yet");
      const HTREEITEM tap = Find(tree, u"Tap"), sub = Find(tree, u"Sub");
      ASSERT_NE(tap, nullptr);
      ASSERT_NE(sub, nullptr);
      const DWORD id = tree.GetItemInfo(tap)->dwData;
      QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, RowPoint(tree, tap));
      Settle(ed);
      ASSERT_TRUE(box->isEnabled());
      ASSERT_TRUE(box->isVisible());
      ASSERT_TRUE(testsupport::FocusForTyping(box));
      box->selectAll();
      QTest::keyClicks(box, "7");
      ASSERT_EQ(FindMacro(id)->LoopCount, 7);

      QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, RowPoint(tree, sub));
      Settle(ed);
      cleared("a folder selected");
      testsupport::KeepShot(ed, QString("macro-editor-folder-selected-%1-%2")
                                    .arg(QString(lang).toLower(), QGuiApplication::platformName()));
      QTest::keyClicks(box, "3");
      Click(ed->LoopMode2Button());
      Click(ed->AutoDelayButton());
      Settle(ed);
      cleared("after typing and clicks");
      EXPECT_EQ(FindMacro(id)->LoopCount, 7);
      EXPECT_EQ(FindMacro(id)->nRepeatMode, 0);
      EXPECT_EQ(ReadFile("Tap.mcf").LoopCount, 7);

      QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(20, tree.viewport()->height() - 10));
      Settle(ed);
      cleared("no item selected");
      QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, RowPoint(tree, tap));
      Settle(ed);
      EXPECT_TRUE(ed->LoopCountButton().GetChecked());
      EXPECT_TRUE(ed->LoopCountButton().isEnabled());
      EXPECT_EQ(box->text(), "7");
      EXPECT_TRUE(box->isEnabled());
      EXPECT_TRUE(ed->AutoDelayButton().isEnabled());
    });
  }
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
}

// A macro at the top of the tree, in no folder, has its first letter clear
// of the list's left frame, in the editor and in the macro picker of a
// mouse key, in either language.
TEST_F(MacroEditorTest, TopLevelMacrosStandClearOfTheListsLeftFrame) {
  StartEditorHost("", [] {
    for (const char* rel : {"Fire.mcf", "Games/Reload.mcf"}) {
      ST_MACRO m{};
      NewMacroRecord(FromUtf8(std::filesystem::path(rel).stem().string()), &m);
      m.Events[0] = MakeMacroEvent(0x31, 1, 10);
      m.Events[1] = MakeMacroEvent(0x31, 0, 0);
      ASSERT_EQ(save_macro_to_file_mcb(&m, GetMacroFolder() + "/" + rel, 0), 1);
    }
  });
  const QString platform = QGuiApplication::platformName();
  for (const char* lang : {"English", "German"}) {
    SCOPED_TRACE(lang);
    LoadUiTexts(std::string(MORVAK_SOURCE_DIR "/data/Text/") + lang + "/text.xml");
    const QString suffix = QString("-%1-%2").arg(QString(lang).toLower(), platform);
    InEditor([&](CMacroDlg* ed) {
      const HTREEITEM fire = Find(ed->MacroTree(), u"Fire");
      ASSERT_NE(fire, nullptr);
      ASSERT_EQ(ed->MacroTree().GetParentItem(fire), nullptr);
      EXPECT_GE(testsupport::TextInkLeft(ed->MacroTree(), fire), testsupport::kListFrameWidth + 2);
      testsupport::KeepShot(ed, "macro-editor-top-level" + suffix);
    });
    bool picked = false;
    watch.Next<CPickMacroDlg>([&](CPickMacroDlg* d) {
      picked = true;
      const HTREEITEM fire = Find(d->Tree(), u"Fire");
      ASSERT_NE(fire, nullptr);
      EXPECT_GE(testsupport::TextInkLeft(d->Tree(), fire), testsupport::kListFrameWidth + 2);
      testsupport::KeepShot(d, "macro-picker-top-level" + suffix);
      Click(d->CloseButton());
    });
    PickFromMenu(6, MakeFuncCode(FUN_TYPE_MACRO, 0));
    EXPECT_TRUE(picked);
  }
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
}

// A folder whose picture cannot take the new name (a file of that name lies
// in the folder) keeps its name on disk and in the tree, and the user learns
// why.
TEST_F(MacroEditorTest, AFolderWhosePictureCannotTakeTheNewNameKeepsItsName) {
  StartEditorHost("", [] {
    ST_MACRO m{};
    NewMacroRecord(u"Reload", &m);
    m.Events[0] = MakeMacroEvent(0x31, 1, 10);
    m.Events[1] = MakeMacroEvent(0x31, 0, 0);
    ASSERT_EQ(save_macro_to_file_mcb(&m, GetMacroFolder() + "/Games/Reload.mcf", 0), 1);
    std::filesystem::copy_file(MORVAK_BINARY_DIR "/bin/skins/open.png", GetMacroFolder() + "/Games/Games.png");
    std::filesystem::copy_file(MORVAK_BINARY_DIR "/bin/skins/open.png", GetMacroFolder() + "/Games/Shooters.png");
  });
  InEditor([&](CMacroDlg* ed) {
    const HTREEITEM games = Find(ed->MacroTree(), u"Games");
    ASSERT_NE(games, nullptr);
    m_boxes->Text("Shooters");
    ItemMenu(ed->MacroTree(), games, 3);  // a folder's: new, new folder, import, rename
    EXPECT_TRUE(m_boxes->Seen(FolderRenameMessage(FolderRenameStep::Icon, EEXIST, GetMacroFolder(), "Games",
                                                  "Shooters")));
    EXPECT_EQ(Dump(ed->MacroTree()), "Games/\n  Reload\n");
  });
  EXPECT_TRUE(Exists("Games/Reload.mcf"));
  EXPECT_TRUE(Exists("Games/Games.png"));
  EXPECT_FALSE(Exists("Shooters"));
}

// Answers the next file or folder dialog that opens with `path`.
void AnswerFileDialog(const std::string& path) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, path] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* d = qobject_cast<QFileDialog*>(w);
      if (!d || !d->isVisible()) continue;
      timer->stop();
      timer->deleteLater();
      const QString p = QString::fromStdString(path);
      if (std::filesystem::is_directory(path)) d->setDirectory(p);
      d->selectFile(p);
      QMetaObject::invokeMethod(d, "accept");
      return;
    }
  });
  timer->start(10);
}

// The file of a macro named "x" that presses and releases 1, with the
// buffer number given; `rec` receives the record.
std::string MacroFileImage(BYTE bufferId = 0, ST_MACRO* rec = nullptr) {
  ST_MACRO m{};
  NewMacroRecord(u"x", &m);
  m.Events[0] = MakeMacroEvent(0x31, 1, 10);
  m.Events[1] = MakeMacroEvent(0x31, 0, 0);
  m.BufferID = bufferId;
  std::string image(MACRO_RECORD_SIZE, '\0');
  EncodeMacroFile(&m, image.data());
  if (rec) *rec = m;
  return image;
}

std::string FileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Macro files that did not load at start-up: one cut short, whose first
// bytes tell the identifier that a key of a profile names; one of another
// macro key, whose identifier cannot be read. While a key names a macro that
// did not load, neither the file nor a folder holding it is deleted or
// renamed: the refusal is that of a used macro, told before anything is
// asked, and every file stays byte for byte. Once no key waits for a macro,
// the file of the other key is deleted as any.
// A folder of the macro folder is a disk's mount point (bindfs), and the
// disk goes away while the program runs: the bare mount point shows, an
// empty folder. Its delete and its rename are refused and say why (the mount
// point gone, the disk could not come back there); a macro made in it
// waits, told so, and is written into the disk once it is back, when an
// editor opens. Nothing is ever put into the bare mount point.
TEST_F(MacroEditorTest, AFolderWhoseDiskIsAwayIsNeitherDeletedNorRenamedAndWhatIsMadeInItWaits) {
  if (access("/dev/fuse", R_OK | W_OK) != 0 || std::system("command -v bindfs >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "bindfs cannot be mounted here";
  TempDir disk;
  std::string games;
  const auto mount = [&] { return std::system(("bindfs --no-allow-other '" + disk.path() + "' '" + games + "'").c_str()) == 0; };
  const auto unmount = [&] { return std::system(("fusermount -u '" + games + "'").c_str()) == 0; };
  bool mounted = false;
  StartEditorHost("", [&] {
    games = GetMacroFolder() + "/Games";
    std::filesystem::create_directories(games);
    ASSERT_TRUE(mounted = mount());
    PutTapMacro("Games/Fire");
    PutTapMacro("Work/Mail");
  });
  ASSERT_TRUE(mounted);
  ASSERT_TRUE(PumpUntil([] { return GetMacroCount() == 2; }, 10000)) << GetMacroCount();
  ASSERT_TRUE(unmount());
  mounted = false;
  ASSERT_TRUE(PumpUntil([] { return !MacroFoldersOutOfReach().empty(); }, 10000)) << "the folder not seen away";
  const std::string away = FileErrorReason(ENOMEDIUM);
  DWORD made = 0;
  InEditor([&](CMacroDlg* ed) {
    const std::string tree = Dump(ed->MacroTree());
    ASSERT_EQ(tree, "Games/\nWork/\n  Mail\n");
    const HTREEITEM item = Find(ed->MacroTree(), u"Games");
    ASSERT_NE(item, nullptr);
    const struct {
      const char* what;
      std::function<void()> act;
      std::u16string told;
    } doors[] = {
        {"its delete", [&] { Click(ed->DeleteButton()); },
         FileFailureMessage(u"tc_remove_dir_failed", "Remove Directory failed: %1 (%2).", games, away)},
        {"its rename",
         [&] {
           m_boxes->Text("Played");
           ItemMenu(ed->MacroTree(), item, 3);  // a folder's: new, new folder, import, rename
         },
         FolderRenameMessage(FolderRenameStep::Folder, ENOMEDIUM, GetMacroFolder(), "Games", "Played")},
    };
    for (const auto& door : doors) {
      SCOPED_TRACE(door.what);
      ed->MacroTree().SelectItem(item);
      m_boxes->Clear();
      door.act();
      Settle(ed);
      ASSERT_FALSE(m_boxes->Texts().empty());
      EXPECT_EQ(m_boxes->Texts().back(), door.told);
      EXPECT_TRUE(m_boxes->Errors().back());
      EXPECT_EQ(Dump(ed->MacroTree()), tree);
      EXPECT_TRUE(std::filesystem::is_directory(games)) << "the mount point went";
    }
    ed->MacroTree().SelectItem(item);
    m_boxes->Clear();
    made = NewMacroNamed(ed, "Fresh");
    ASSERT_FALSE(m_boxes->Texts().empty());
    EXPECT_NE(ToUtf8(m_boxes->Texts().back()).find(games + "/Fresh.mcf (" + away + ")"), std::string::npos)
        << ToUtf8(m_boxes->Texts().back());
  });
  EXPECT_TRUE(std::filesystem::is_empty(games)) << "written into the bare mount point";
  EXPECT_FALSE(std::filesystem::exists(GetMacroFolder() + "/Played"));
  ASSERT_NE(made, 0u);
  ASSERT_NE(FindMacro(made), nullptr) << "what was made left the store";

  ASSERT_TRUE(mounted = mount());
  ASSERT_TRUE(PumpUntil([] { return MacroFoldersOutOfReach().empty() && GetMacroCount() == 3; }, 10000));
  InEditor([&](CMacroDlg*) {});
  EXPECT_TRUE(Exists("Games/Fire.mcf"));
  EXPECT_TRUE(Exists("Games/Fresh.mcf")) << "the waiting macro not written once the disk is back";
  EXPECT_EQ(ReadFile("Games/Fresh.mcf").dwId, made);
  EXPECT_TRUE(unmount());
}

TEST_F(MacroEditorTest, AFileThatDidNotLoadAndThatAKeyNamesIsNeitherDeletedNorRenamed) {
  const DWORD waited = 0x7F1234;  // minute 63: an identifier the clock never makes
  std::string cut, foreign;
  StartEditorHost("", [&] {
    PutTapMacro("Reload");
    std::filesystem::create_directories(GetMacroFolder() + "/Games");
    std::filesystem::rename(GetMacroFolder() + "/Reload.mcf", GetMacroFolder() + "/Games/Reload.mcf");
    ST_MACRO m = MakeMacro(u"Old", waited, {MakeMacroEvent(0x41, 1, 10)});
    std::string image(MACRO_RECORD_SIZE, '\0');
    EncodeMacroFile(&m, image.data());
    cut = image.substr(0, 700);
    ASSERT_TRUE(MyWriteFile(GetMacroFolder() + "/Games/Old.mcf", cut.data(), cut.size()));
    m.dwId = 0x7F1235;
    std::memcpy(image.data(), &m, sizeof m);
    const uint32_t otherKey[4] = {1, 2, 3, 4};
    TeaEncipher(image.data(), image.size(), otherKey);
    foreign = image;
    ASSERT_TRUE(MyWriteFile(GetMacroFolder() + "/Theirs.mcf", foreign.data(), foreign.size()));
  });
  ASSERT_EQ(FindMacro(waited), nullptr);
  KeyInfo& key = GetMouseKeyTable(GetCurProfile(), 1, 2)[5];
  const KeyInfo before = key;
  key.dwFuncCode = MakeFuncCode(FUN_TYPE_MACRO, 0);
  key.dwMacroId = waited;
  const auto unchanged = [&] {
    EXPECT_EQ(FileBytes(GetMacroFolder() + "/Games/Old.mcf"), cut);
    EXPECT_EQ(FileBytes(GetMacroFolder() + "/Theirs.mcf"), foreign);
    EXPECT_TRUE(Exists("Games/Reload.mcf"));
  };
  InEditor([&](CMacroDlg* ed) {
    const std::vector<std::u16string> refused{
        g_Text.tc_macro_msg18() + FromUtf8(" Not deleted: " + GetMacroFolder() +
                                           "/Games holds a macro file that did not load when the program started and "
                                           "that a key plays.")};
    const HTREEITEM games = Find(ed->MacroTree(), u"Games");
    ASSERT_NE(games, nullptr);
    EXPECT_EQ(Dump(ed->MacroTree()), "Games/\n  Reload\n");
    ed->MacroTree().SelectItem(games);
    m_boxes->Clear();
    Click(ed->DeleteButton());
    Settle(ed);
    EXPECT_EQ(m_boxes->Texts(), refused) << "the folder's delete";
    // The rename's refusal says what was refused and names the folder, in
    // either language.
    const std::string folder = GetMacroFolder() + "/Games";
    const struct {
      const char* texts;
      std::string told;
    } renames[] = {
        {"English", "Rename refused: " + folder +
                        " holds a macro file that did not load when the program started and that a key plays; it "
                        "keeps its name, so that the key finds its macro once the file loads."},
        {"German", "Umbenennen abgelehnt: " + folder +
                       " enth\xC3\xA4lt eine Makrodatei, die beim Start des Programms nicht geladen wurde und die eine "
                       "Taste abspielt; es beh\xC3\xA4lt seinen Namen, damit die Taste ihr Makro findet, sobald die "
                       "Datei geladen wird."}};
    for (const auto& r : renames) {
      LoadUiTexts(std::string(MORVAK_SOURCE_DIR "/data/Text/") + r.texts + "/text.xml");
      m_boxes->Clear();
      ItemMenu(ed->MacroTree(), games, 3);  // a folder's: new, new folder, import, rename
      EXPECT_EQ(m_boxes->Texts(), std::vector<std::u16string>{FromUtf8(r.told)}) << "the folder's rename";
    }
    LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
    EXPECT_EQ(Dump(ed->MacroTree()), "Games/\n  Reload\n");
    unchanged();
  });
  // The other key's file is not in the tree; its folder, the top, cannot be
  // deleted from the editor, but the delete of a folder holding it can.
  std::filesystem::create_directories(GetMacroFolder() + "/Away");
  std::filesystem::rename(GetMacroFolder() + "/Theirs.mcf", GetMacroFolder() + "/Away/Theirs.mcf");
  const auto deleteAway = [&](const std::vector<std::u16string>& told) {
    InEditor([&](CMacroDlg* ed) {
      const HTREEITEM away = Find(ed->MacroTree(), u"Away");
      ASSERT_NE(away, nullptr);
      ed->MacroTree().SelectItem(away);
      m_boxes->Clear();
      Click(ed->DeleteButton());
      Settle(ed);
      EXPECT_EQ(m_boxes->Texts(), told);
    });
  };
  deleteAway({g_Text.tc_macro_msg18() +
              FromUtf8(" Not deleted: " + GetMacroFolder() +
                       "/Away holds a macro file that did not load when the program started and that a key plays.")});
  EXPECT_EQ(FileBytes(GetMacroFolder() + "/Away/Theirs.mcf"), foreign);
  key = before;  // no key waits for a macro any more
  deleteAway({u"Delete the folder \"Away\" and everything in it?"});
  EXPECT_FALSE(Exists("Away"));
  EXPECT_EQ(FileBytes(GetMacroFolder() + "/Games/Old.mcf"), cut);
}

TEST_F(MacroEditorTest, MacrosAndFoldersAreImportedAndExported) {
  StartEditorHost();
  TempDir outside;
  ST_MACRO m{};
  const std::string image = MacroFileImage(7, &m);
  outside.write("Pack/One-1.mcf", image);
  outside.write("Pack/Sub/Two.mcf", image);
  outside.write("bad.mcf", image.substr(0, 100));
  ST_MACRO foreign = m;
  foreign.dwMagic = 1;
  std::string wrong(MACRO_RECORD_SIZE, '\0');
  std::memcpy(wrong.data(), &foreign, sizeof foreign);
  outside.write("wrong.mcf", wrong);
  ASSERT_EQ(symlink(outside.file("Pack/One-1.mcf").c_str(), outside.file("link.mcf").c_str()), 0);

  InEditor([&](CMacroDlg* ed) {
    // One file: imported under its title with a new identifier and no device buffer.
    AnswerFileDialog(outside.file("Pack/One-1.mcf"));
    EmptyMenu(ed, 2);  // new, new folder, import macro
    const HTREEITEM one = Find(ed->MacroTree(), u"One-1");
    ASSERT_NE(one, nullptr);
    const ST_MACRO* rec = FindMacro(ed->MacroTree().GetItemInfo(one)->dwData);
    ASSERT_NE(rec, nullptr);
    EXPECT_NE(rec->dwId, m.dwId);
    EXPECT_EQ(rec->BufferID, 0);
    EXPECT_EQ(ReadFile("One-1.mcf").dwId, rec->dwId);
    EXPECT_EQ(ed->Rows().size(), 3u);
    // The same title again, damaged and hostile files.
    for (const char* f : {"Pack/One-1.mcf", "bad.mcf", "wrong.mcf", "link.mcf"}) {
      AnswerFileDialog(outside.file(f));
      EmptyMenu(ed, 2);
    }
    EXPECT_TRUE(
        m_boxes->Seen(g_Text.tc_macro_msg8() + FromUtf8(" Not imported: " + outside.file("Pack/One-1.mcf") + ".")));
    EXPECT_TRUE(m_boxes->Seen(FromUtf8("This is not a valid macro file: " + outside.file("wrong.mcf") +
                                       " (written with another macro key, or damaged).")));
    EXPECT_TRUE(m_boxes->Seen(FromUtf8("Read macro file failed: " + outside.file("bad.mcf") +
                                       " cannot be read (it is 100 bytes long, not 1480).")));
    EXPECT_TRUE(m_boxes->Seen(FromUtf8("Open macro file failed: " + outside.file("link.mcf") +
                                       " cannot be opened (a symbolic link, which is not followed).")))
        << "a symbolic link is not followed";
    EXPECT_EQ(GetMacroCount(), 1);

    // A folder: copied with its sub-folder, every macro with a new identifier.
    AnswerFileDialog(outside.file("Pack"));
    EmptyMenu(ed, 3);  // import folder
    EXPECT_TRUE(Exists("Pack/One-1.mcf"));
    EXPECT_TRUE(Exists("Pack/Sub/Two.mcf"));
    EXPECT_EQ(GetMacroCount(), 3);
    const ST_MACRO two = ReadFile("Pack/Sub/Two.mcf");
    EXPECT_NE(two.dwId, m.dwId);
    EXPECT_NE(FindMacro(two.dwId), nullptr);
    // The macro folder into a folder inside itself is refused.
    ed->MacroTree().SelectItem(nullptr);
    AnswerFileDialog(GetMacroFolder() + "/Pack");
    EmptyMenu(ed, 4);  // export folder
    EXPECT_FALSE(Exists("Pack/Mac"));
    // Export of the folder Pack, twice: the second copies nothing and says so.
    TempDir out;
    for (int i = 0; i < 2; ++i) {
      AnswerFileDialog(out.path());
      ItemMenu(ed->MacroTree(), Find(ed->MacroTree(), u"Pack"), 6);  // ..., rename, delete, import folder, export folder
    }
    EXPECT_EQ(out.read("Pack/Sub/Two.mcf"), FileBytes(GetMacroFolder() + "/Pack/Sub/Two.mcf"));
    EXPECT_EQ(out.read("Pack/One-1.mcf"), FileBytes(GetMacroFolder() + "/Pack/One-1.mcf"));
    bool told = false;
    for (const auto& t : m_boxes->Texts()) told |= ToUtf8(t).find("were not copied") != std::string::npos;
    EXPECT_TRUE(told);
    // Export of one macro: its file as it is.
    AnswerFileDialog(out.file("single.mcf"));
    ItemMenu(ed->MacroTree(), Find(ed->MacroTree(), u"One-1"), 2);
    EXPECT_EQ(out.read("single.mcf"), FileBytes(GetMacroFolder() + "/One-1.mcf"));
  });
}

// A macro whose name holds a right-to-left override shows the override as
// an escape in the editor's tree, in the picker and on the key it is given,
// as the messages show it: nowhere does the name show turned.
TEST_F(MacroEditorTest, ANameThatWouldTurnShowsItsDirectionMarkAsAnEscapeWhereverItIsShown) {
  const std::string name = "abc\u202Efdp.exe";
  StartEditorHost("", [&] { PutTapMacro(name); });
  const std::u16string shown = u"abc\\u202Efdp.exe";
  DWORD id = 0;
  InEditor([&](CMacroDlg* ed) {
    const HTREEITEM item = Find(ed->MacroTree(), FromUtf8(name));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(ed->MacroTree().ShownItemText(item), shown);
    EXPECT_EQ(ed->MacroTree().GetItemText(item), FromUtf8(name)) << "the name itself stays";
    id = ed->MacroTree().GetItemInfo(item)->dwData;
    testsupport::KeepShot(ed, QStringLiteral("turning-name-macro-editor"));
  });
  watch.Next<CPickMacroDlg>([&](CPickMacroDlg* d) {
    ASSERT_NE(d->Tree().SelectByData(id), nullptr);
    const HTREEITEM h = d->Tree().GetSelectedItem();
    EXPECT_EQ(d->Tree().ShownItemText(h), shown);
    testsupport::KeepShot(d, QStringLiteral("turning-name-picker"));
    Click(d->OkButton());
  });
  PickFromMenu(6, MakeFuncCode(FUN_TYPE_MACRO, 0));
  ASSERT_EQ(Shown()[6].dwMacroId, id);
  const std::u16string caption = panel->KeyButton(6).GetText();
  EXPECT_NE(caption.find(shown), std::u16string::npos) << ToUtf8(caption);
  EXPECT_EQ(caption.find(u'\u202E'), std::u16string::npos) << ToUtf8(caption);
}

// A foreign macro file that fills all 171 event slots, one more than a record
// holds, imported alone or in a folder: the macro is stored ending with Shift
// released, and the import names it.
TEST_F(MacroEditorTest, AMacroLongerThanItsRecordIsImportedEndingWithEveryKeyReleasedAndNamed) {
  StartEditorHost();
  TempDir outside;
  ST_MACRO m{};
  NewMacroRecord(u"x", &m);
  PutEvents(&m, ShiftHeldPastTheRecord());
  std::string image(MACRO_RECORD_SIZE, '\0');
  EncodeMacroFile(&m, image.data());
  outside.write("Long.mcf", image);
  outside.write("Pack/Longer.mcf", image);
  const auto told = [](const char* names) {
    return FromUtf8(std::string("These macros hold more events than a macro keeps (170): each keeps its beginning "
                                "and now ends by releasing every key and button it still held there; the rest was "
                                "not imported: ") +
                    names);
  };

  // The device keeps fewer events than the record: that is told too.
  const auto longer = [](const char* names) {
    return FromUtf8(std::string("These macros hold more events than the macro editor keeps for this device (168): "
                                "they were imported whole, and the editor keeps the first 168 events of one once it "
                                "is edited: ") +
                    names);
  };

  InEditor([&](CMacroDlg* ed) {
    AnswerFileDialog(outside.file("Long.mcf"));
    EmptyMenu(ed, 2);  // new, new folder, import macro
    const HTREEITEM item = Find(ed->MacroTree(), u"Long");
    ASSERT_NE(item, nullptr);
    const ST_MACRO* rec = FindMacro(ed->MacroTree().GetItemInfo(item)->dwData);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(SlotsOf(*rec), SlotsOf(ShiftHeldPastTheRecordCut()));
    EXPECT_EQ(SlotsOf(ReadFile("Long.mcf")), SlotsOf(ShiftHeldPastTheRecordCut()));
    EXPECT_TRUE(m_boxes->Seen(told("Long") + u"\n" + longer("Long")));

    AnswerFileDialog(outside.file("Pack"));
    EmptyMenu(ed, 3);  // import folder
    EXPECT_EQ(SlotsOf(ReadFile("Pack/Longer.mcf")), SlotsOf(ShiftHeldPastTheRecordCut()));
    EXPECT_TRUE(m_boxes->Seen(told("Longer") + u"\n" + longer("Pack/Longer")));
  });
  EXPECT_EQ(outside.read("Pack/Longer.mcf"), image) << "the user's own file is never shortened";
}

// A macro file of more events than the macro editor keeps for the device
// (here 32, a mouse with a keyboard), imported alone or in a folder, is
// imported whole, and the import names it and says what the editor will
// keep, in either language.
TEST_F(MacroEditorTest, AMacroLongerThanTheEditorKeepsIsImportedWholeAndNamed) {
  StartEditorHost();
  g_nMacroMaxEvents = 32;
  TempDir outside;
  ST_MACRO m{};
  NewMacroRecord(u"x", &m);
  std::vector<MACRO_EVENT> events;
  for (int i = 0; i < 19; ++i) {
    events.push_back(MakeMacroEvent(WORD('A' + i % 26), 1, 10));
    events.push_back(MakeMacroEvent(WORD('A' + i % 26), 0, 10));
  }
  events.push_back(MakeMacroEvent('Z', 1, 10));  // 39 events
  PutEvents(&m, events);
  std::string image(MACRO_RECORD_SIZE, '\0');
  EncodeMacroFile(&m, image.data());
  outside.write("Long39.mcf", image);
  outside.write("Lang/Long39.mcf", image);
  const struct {
    const char* texts;
    const char* file;
    std::string told;
  } cases[] = {
      {"English", "Long39.mcf",
       "These macros hold more events than the macro editor keeps for this device (32): they were imported whole, "
       "and the editor keeps the first 32 events of one once it is edited: Long39"},
      {"German", "Lang",
       "Diese Makros enthalten mehr Ereignisse, als der Makro-Editor f\xC3\xBCr dieses Ger\xC3\xA4t beh\xC3\xA4lt (32): Sie "
       "wurden vollst\xC3\xA4ndig importiert, und der Editor beh\xC3\xA4lt die ersten 32 Ereignisse eines Makros, sobald "
       "es bearbeitet wird: Lang/Long39"}};
  InEditor([&](CMacroDlg* ed) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.texts);
      LoadUiTexts(std::string(MORVAK_SOURCE_DIR "/data/Text/") + c.texts + "/text.xml");
      ed->MacroTree().SelectItem(nullptr);
      m_boxes->Clear();
      AnswerFileDialog(outside.file(c.file));
      EmptyMenu(ed, std::string(c.file) == "Lang" ? 3 : 2);  // import folder, import macro
      EXPECT_EQ(m_boxes->Texts(), std::vector<std::u16string>{FromUtf8(c.told)});
    }
    const HTREEITEM item = Find(ed->MacroTree(), u"Long39");
    ASSERT_NE(item, nullptr);
    const ST_MACRO* rec = FindMacro(ed->MacroTree().GetItemInfo(item)->dwData);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(EventListLength(rec, MACRO_MAX_EVENTS), 39) << "imported whole";
  });
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
}

// An export of one macro that cannot be written tells so in the user's
// language (here German), with both files and the reason.
TEST_F(MacroEditorTest, AMacroExportThatFailsNamesTheFilesAndTheReasonInTheUsersLanguage) {
  StartEditorHost("", [] {
    const std::string image = MacroFileImage();
    ASSERT_TRUE(MyWriteFile(GetMacroFolder() + "/One.mcf", image.data(), image.size()));
  });
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/German/text.xml");
  TempDir out;
  InEditor([&](CMacroDlg* ed) {
    const HTREEITEM one = Find(ed->MacroTree(), u"One");
    ASSERT_NE(one, nullptr);
    AnswerFileDialog(out.file("single.mcf"));
    {
      DiskFull full(100);
      ItemMenu(ed->MacroTree(), one, 2);  // new, new folder, export
    }
    EXPECT_TRUE(m_boxes->Seen(FromUtf8("Export fehlgeschlagen: " + GetMacroFolder() + "/One.mcf lässt sich nicht nach " +
                                       out.file("single.mcf") +
                                       " kopieren (die Datei würde die hier erlaubte Höchstgröße überschreiten).")))
        << (m_boxes->Texts().empty() ? std::string("no message") : ToUtf8(m_boxes->Texts().back()));
    EXPECT_FALSE(std::filesystem::exists(out.file("single.mcf")));
  });
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
}

// In the user's language (here German) a delete that fails names the file
// and the reason, and a folder whose path would pass what a path holds names
// the folder by its place in the tree and why.
TEST_F(MacroEditorTest, ADeleteOrANewFolderThatFailsNamesTheItemAndTheReasonInTheUsersLanguage) {
  StartEditorHost("", [] {
    const std::string image = MacroFileImage();
    ASSERT_TRUE(MyWriteFile(GetMacroFolder() + "/One.mcf", image.data(), image.size()));
  });
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/German/text.xml");
  InEditor([&](CMacroDlg* ed) {
    const HTREEITEM one = Find(ed->MacroTree(), u"One");
    ASSERT_NE(one, nullptr);
    // The file became a folder meanwhile: it cannot be deleted as a file.
    const std::string file = GetMacroFolder() + "/One.mcf";
    std::filesystem::remove(file);
    std::filesystem::create_directories(file + "/inside");
    ed->MacroTree().SelectItem(one);
    Click(ed->DeleteButton());
    Settle(ed);
    EXPECT_TRUE(m_boxes->Seen(FromUtf8("Datei löschen fehlgeschlagen: " + file + " (es ist ein Ordner).")))
        << (m_boxes->Texts().empty() ? std::string("no message") : ToUtf8(m_boxes->Texts().back()));
    EXPECT_TRUE(std::filesystem::is_directory(file + "/inside")) << "a folder is not removed as a file";

    // Folders of the longest names inside each other, until the path of the
    // next one's parent passes 259 characters.
    const std::string name(MACRO_NAME_CHARS - 1, 'W');
    std::string place;
    HTREEITEM parent = nullptr;
    std::vector<std::u16string> told;  // what the boxes said besides asking for the name
    for (int level = 0; level < 8 && told.empty(); ++level) {
      m_boxes->Clear();
      m_boxes->Text(name.c_str());
      if (parent)
        ItemMenu(ed->MacroTree(), parent, 1);  // a folder's: new, new folder, ...
      else
        EmptyMenu(ed, 1);
      Settle(ed);
      for (const std::u16string& t : m_boxes->Texts())
        if (t != g_Text.tc_macro_msg13()) told.push_back(t);
      if (!told.empty()) break;
      parent = ed->MacroTree().GetSelectedItem();
      ASSERT_NE(parent, nullptr);
      place += (place.empty() ? "" : "/") + name;
    }
    ASSERT_GT(GetMacroFolder().size() + place.size(), 259u - name.size());
    EXPECT_EQ(told,
              std::vector<std::u16string>{FromUtf8("Dateipfad nicht ermittelt: " + place +
                                                   " (sein Pfad wäre zu lang oder zu tief, oder ein Name darin kann "
                                                   "kein Dateiname sein).")});
  });
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
}

// A macro file copied in may carry an identifier wider than the 24 bits the
// program gives (0x01123456), beside a macro whose identifier is its low bits
// (0x123456). Every door takes the identifier whole: the editor shows and
// records the wide one's own events, the macro picker puts it on the key and
// the mouse plays it, the delete check and the delete touch it alone; the
// other macro's file stays byte for byte.
TEST_F(MacroEditorTest, AWideIdentifierIsNeverTakenForTheMacroOfItsLowBits) {
  constexpr DWORD kAlpha = 0x123456, kWide = 0x01123456;
  std::string alpha;
  StartEditorHost("", [&] {
    PutTypedMacro("Alpha", kAlpha, 2, 20);
    PutShiftedMacro("Wide", kWide, 1);
    alpha = FileBytes(GetMacroFolder() + "/Alpha.mcf");
  });
  ASSERT_NE(FindMacro(kAlpha), nullptr);
  ASSERT_NE(FindMacro(kWide), nullptr);
  const ST_MACRO alphaRecord = *FindMacro(kAlpha);
  InEditor([&](CMacroDlg* ed) {
    const HTREEITEM wide = Find(ed->MacroTree(), u"Wide");
    ASSERT_NE(wide, nullptr);
    QTest::mouseClick(ed->MacroTree().viewport(), Qt::LeftButton, {}, RowPoint(ed->MacroTree(), wide));
    Settle(ed);
    ASSERT_FALSE(ed->Rows().empty());
    EXPECT_EQ(ed->Rows().front().dwValue, 160u) << "the wide macro's own events begin with left Shift";
    Click(ed->RecordButton());
    ASSERT_TRUE(ed->IsRecording());
    Stroke(ed, Qt::Key_Q, 30);
    Click(ed->RecordButton());
    ASSERT_FALSE(ed->IsRecording());
  });
  EXPECT_EQ(FileBytes(GetMacroFolder() + "/Alpha.mcf"), alpha);
  EXPECT_EQ(std::memcmp(FindMacro(kAlpha), &alphaRecord, sizeof alphaRecord), 0);
  const ST_MACRO recorded = ReadFile("Wide.mcf");
  EXPECT_EQ(recorded.dwId, kWide);
  EXPECT_EQ(recorded.Events[0].wCode, 'Q');

  PutOnKeySixAndApply(kWide);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(panel->KeyButton(6).GetText(), u"Macro - Wide");
  ExpectKeySixPlays(*FindMacro(kWide));

  // With Alpha on the key instead, Wide is no macro a key uses: it is
  // deleted, and Alpha stays in the store and on disk.
  Shown()[6].dwMacroId = kAlpha;
  InEditor([&](CMacroDlg* ed) {
    ed->MacroTree().SelectItem(Find(ed->MacroTree(), u"Wide"));
    m_boxes->Clear();
    Click(ed->DeleteButton());
    Settle(ed);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::u16string>{u"Delete the macro \"Wide\"?"}) << "asked, not refused";
    EXPECT_EQ(Find(ed->MacroTree(), u"Wide"), nullptr);
    EXPECT_NE(Find(ed->MacroTree(), u"Alpha"), nullptr);
  });
  EXPECT_FALSE(Exists("Wide.mcf"));
  EXPECT_EQ(FindMacro(kWide), nullptr);
  ASSERT_NE(FindMacro(kAlpha), nullptr);
  EXPECT_EQ(std::memcmp(FindMacro(kAlpha), &alphaRecord, sizeof alphaRecord), 0);
  EXPECT_EQ(FileBytes(GetMacroFolder() + "/Alpha.mcf"), alpha);
}

// A delete that fails (the macro's folder is read-only) is told in the
// user's language and changes nothing: the macro stays in the tree and the
// store, the editor opened again shows its events and records into it, and
// the picker offers it; its file stays byte for byte. A folder whose delete
// fails inside keeps what is still there and loses only what went; a rename
// that fails changes nothing either.
TEST_F(MacroEditorTest, ADeleteOrRenameThatFailsChangesNothing) {
  constexpr DWORD kShot = 0x0A0B0C, kAim = 0x0A0B0D, kKept = 0x0A0B0E;
  StartEditorHost("", [&] {
    PutTypedMacro("Shot", kShot, 2, 20);
    PutTypedMacro("Aim", kAim, 1, 20);
    PutTypedMacro("Kept", kKept, 3, 20);
    std::filesystem::create_directories(GetMacroFolder() + "/Games");
    std::filesystem::create_directories(GetMacroFolder() + "/Pack/Inner");
    std::filesystem::rename(GetMacroFolder() + "/Shot.mcf", GetMacroFolder() + "/Games/Shot.mcf");
    std::filesystem::rename(GetMacroFolder() + "/Aim.mcf", GetMacroFolder() + "/Pack/Aim.mcf");
    std::filesystem::rename(GetMacroFolder() + "/Kept.mcf", GetMacroFolder() + "/Pack/Inner/Kept.mcf");
  });
  const std::string games = GetMacroFolder() + "/Games", pack = GetMacroFolder() + "/Pack";
  const std::string shot = FileBytes(games + "/Shot.mcf"), kept = FileBytes(pack + "/Inner/Kept.mcf");
  testsupport::ReadOnlyFolder lockGames(games), lockInner(pack + "/Inner");
  if (!lockGames.Ok() || !lockInner.Ok()) GTEST_SKIP() << "no folder can be made read-only here";
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/German/text.xml");
  InEditor([&](CMacroDlg* ed) {
    CTreeCtrlEx& tree = ed->MacroTree();
    const struct {
      const char* item;
      const char* answer;  // the new name of a rename; null: a delete
      std::string told;
    } cases[] = {
        {"Shot", nullptr, "Datei löschen fehlgeschlagen: " + games + "/Shot.mcf (keine Berechtigung)."},
        {"Shot", "Hit", "Umbenennen fehlgeschlagen: " + games + "/Shot.mcf lässt sich nicht in " + games +
                            "/Hit.mcf umbenennen (keine Berechtigung)."},
        {"Pack", nullptr, "Ordner löschen fehlgeschlagen: " + pack + " (keine Berechtigung)."},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.item) + (c.answer ? " renamed" : " deleted"));
      EXPECT_EQ(RenameOrDelete(ed, c.item, c.answer), c.told);
    }
    // Aim, deleted before Inner, went with its file; Inner and Kept stay.
    EXPECT_EQ(Dump(tree), "Games/\n  Shot\nPack/\n  Inner/\n    Kept\n");
  });
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
  EXPECT_EQ(FindMacro(kAim), nullptr);
  EXPECT_FALSE(Exists("Pack/Aim.mcf"));
  ASSERT_NE(FindMacro(kShot), nullptr);
  ASSERT_NE(FindMacro(kKept), nullptr);
  EXPECT_EQ(U16Str(FindMacro(kShot)->szName), u"Shot");
  EXPECT_EQ(FileBytes(games + "/Shot.mcf"), shot);
  EXPECT_EQ(FileBytes(pack + "/Inner/Kept.mcf"), kept);
  lockGames.Undo();
  lockInner.Undo();
  InEditor([&](CMacroDlg* ed) {
    const HTREEITEM item = Find(ed->MacroTree(), u"Shot");
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(ed->MacroTree().viewport(), Qt::LeftButton, {}, RowPoint(ed->MacroTree(), item));
    Settle(ed);
    ASSERT_FALSE(ed->Rows().empty());
    EXPECT_EQ(ed->Rows().front().dwValue, DWORD('A'));
    m_boxes->Clear();
    Click(ed->RecordButton());
    EXPECT_TRUE(ed->IsRecording());
    EXPECT_TRUE(m_boxes->Texts().empty()) << "no \"select a macro first\"";
    Click(ed->RecordButton());
  });
  PutOnKeySixAndApply(kShot);
}

// The macro folder is a link whose disk went away (a share reconnecting, a
// USB disk): a rename or delete in the editor of what is in it says that
// its folder cannot be reached now, and changes nothing, in the tree or in
// the files it shows again once the disk is back.
TEST_F(MacroEditorTest, WhileTheMacroFolderCannotBeReachedNothingInItIsRenamedOrDeleted) {
  TempDir disk;
  const std::string there = disk.path() + "/Macros", away = disk.path() + "/away";
  StartEditorHost("", [&] {
    std::filesystem::remove_all(GetMacroFolder());
    std::filesystem::create_directories(there);
    std::filesystem::create_directory_symlink(there, GetMacroFolder());
    PutTapMacro("Alpha");
    PutTapMacro("Games/Fire");
  });
  const std::string mac = GetMacroFolder(), reason = FileErrorReason(ENOMEDIUM);
  InEditor([&](CMacroDlg* ed) {
    CTreeCtrlEx& tree = ed->MacroTree();
    const std::string shown = Dump(tree);
    std::filesystem::rename(there, away);
    ASSERT_TRUE(PumpUntil([] { return !MacroFoldersOutOfReach().empty(); }, 10000)) << "the folder away not seen";
    ASSERT_EQ(Dump(tree), shown);
    const struct {
      const char* item;
      const char* answer;  // the new name of a rename; null: a delete
      std::string told;
    } cases[] = {
        {"Alpha", "Beta", "Rename failed: " + mac + "/Alpha.mcf cannot be renamed to " + mac + "/Beta.mcf (" + reason + ")."},
        {"Alpha", nullptr, "Delete File failed: " + mac + "/Alpha.mcf (" + reason + ")."},
        {"Fire", nullptr, "Delete File failed: " + mac + "/Games/Fire.mcf (" + reason + ")."},
        {"Games", nullptr, "Remove Directory failed: " + mac + "/Games (" + reason + ")."},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.item) + (c.answer ? " renamed" : " deleted"));
      EXPECT_EQ(RenameOrDelete(ed, c.item, c.answer), c.told);
      EXPECT_EQ(Dump(tree), shown);
    }
    std::filesystem::rename(away, there);
    ASSERT_TRUE(PumpUntil([] { return MacroFoldersOutOfReach().empty(); }, 10000)) << "the folder back not seen";
  });
  EXPECT_TRUE(Exists("Alpha.mcf"));
  EXPECT_TRUE(Exists("Games/Fire.mcf"));
  EXPECT_FALSE(Exists("Beta.mcf"));
  InEditor([&](CMacroDlg* ed) { EXPECT_EQ(Dump(ed->MacroTree()), "Alpha\nGames/\n  Fire\n"); });
}

// A second name of a folder's picture that the user made on purpose (a hard
// link, as ln or a tool merging equal files makes) is the user's file: the
// start keeps it, and a rename of the folder through the editor keeps it
// beside the picture's new name.
TEST_F(MacroEditorTest, ASecondNameOfAFolderPictureThatTheUserMadeStays) {
  StartEditorHost("", [] {
    PutTapMacro("Tap");
    std::filesystem::create_directories(GetMacroFolder() + "/Pack");
    std::filesystem::rename(GetMacroFolder() + "/Tap.mcf", GetMacroFolder() + "/Pack/Tap.mcf");
    std::ofstream(GetMacroFolder() + "/Pack/Pack.png", std::ios::binary) << "picture";
    ASSERT_EQ(link((GetMacroFolder() + "/Pack/Pack.png").c_str(), (GetMacroFolder() + "/Pack/Pack (backup).png").c_str()),
              0);
  });
  EXPECT_EQ(FileBytes(GetMacroFolder() + "/Pack/Pack (backup).png"), "picture");
  EXPECT_EQ(FileBytes(GetMacroFolder() + "/Pack/Pack.png"), "picture");
  InEditor([&](CMacroDlg* ed) {
    const HTREEITEM pack = Find(ed->MacroTree(), u"Pack");
    ASSERT_NE(pack, nullptr);
    m_boxes->Text("Kit");
    ItemMenu(ed->MacroTree(), pack, 3);  // a folder's: new, new folder, import, rename
    EXPECT_NE(Find(ed->MacroTree(), u"Kit"), nullptr);
  });
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(GetMacroFolder() + "/Kit"))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Kit.png", "Pack (backup).png", "Tap.mcf"}));
  EXPECT_EQ(FileBytes(GetMacroFolder() + "/Kit/Pack (backup).png"), "picture");
}

// A folder chosen through a symbolic link is imported as the folder it names;
// what inside it cannot be imported is left out and told in one message.
TEST_F(MacroEditorTest, AFolderChosenThroughALinkIsImportedAndWhatIsLeftOutIsTold) {
  StartEditorHost();
  TempDir outside;
  const std::string image = MacroFileImage();
  outside.write("real/Pack/Good.mcf", image);
  outside.write("real/Pack/.x.morvak-tmp.ab.mcf", image);
  outside.write("real/Pack/Short.mcf", image.substr(0, 100));
  ASSERT_EQ(mkfifo(outside.file("real/Pack/Fifo.mcf").c_str(), 0600), 0);
  ASSERT_EQ(symlink(outside.file("real/Pack").c_str(), outside.file("Pick").c_str()), 0);
  InEditor([&](CMacroDlg* ed) {
    AnswerFileDialog(outside.file("Pick"));
    EmptyMenu(ed, 3);  // import folder
    EXPECT_NE(Find(ed->MacroTree(), u"Good"), nullptr);
    EXPECT_EQ(GetMacroCount(), 1);
    EXPECT_TRUE(Exists("Pack/Good.mcf"));
    EXPECT_FALSE(Exists("Pack/.x.morvak-tmp.ab.mcf"));
    EXPECT_FALSE(Exists("Pack/Short.mcf"));
    ASSERT_EQ(m_boxes->Texts().size(), 1u);
    EXPECT_EQ(ToUtf8(m_boxes->Texts()[0]),
              "Not everything in the folder was imported:\n"
              "1 file that did not read as a macro file of 1480 bytes: Pack/Short.mcf\n"
              "1 file or folder with a name an item cannot have (beginning with '.', a folder with '$', holding "
              "'\\' or a control character, or a folder name over 39 characters): Pack/.x.morvak-tmp.ab.mcf\n"
              "1 entry that is neither a file nor a folder: Pack/Fifo.mcf");
    EXPECT_TRUE(m_boxes->Errors()[0]) << "what was left out is told under the warning (error) picture";
  });
}

// A folder import that brings in nothing (no file in it reads as a macro)
// leaves no folder in the tree or on disk, and says so under the warning
// (error) picture with what was left out.
TEST_F(MacroEditorTest, AFolderImportThatBringsInNothingLeavesNoFolder) {
  StartEditorHost();
  TempDir outside;
  outside.write("Pack/Short.mcf", MacroFileImage().substr(0, 100));
  outside.write("Pack/Sub/readme.txt", "notes");
  InEditor([&](CMacroDlg* ed) {
    const std::string before = Dump(ed->MacroTree());
    AnswerFileDialog(outside.file("Pack"));
    EmptyMenu(ed, 3);  // import folder
    EXPECT_EQ(Dump(ed->MacroTree()), before);
    ASSERT_EQ(m_boxes->Texts().size(), 1u);
    EXPECT_EQ(ToUtf8(m_boxes->Texts()[0]),
              "Nothing was imported: Pack holds no macro file that can be imported.\n"
              "Left out:\n"
              "1 file that did not read as a macro file of 1480 bytes: Pack/Short.mcf\n"
              "Files the tree does not use (only macro files and the picture of each folder are imported): "
              "Pack/Sub/readme.txt");
    EXPECT_TRUE(m_boxes->Errors()[0]);
  });
  EXPECT_FALSE(Exists("Pack"));
}

// A file title longer than a name (52 characters) imported alone or in a
// folder: the macro is named by its first 39 characters, and the import says
// so, naming both.
TEST_F(MacroEditorTest, ANameCutAtAnImportIsTold) {
  StartEditorHost();
  TempDir outside;
  const std::string longTitle = "A macro with a name of fifty-two characters in all!!";
  ASSERT_EQ(longTitle.size(), 52u);
  const std::string cut = longTitle.substr(0, 39);
  outside.write("One/" + longTitle + ".mcf", MacroFileImage());
  outside.write("Pack/" + longTitle + ".mcf", MacroFileImage());
  const std::string told =
      "These names were longer than 39 characters and were cut: " + longTitle + " (now " + cut + ")";
  InEditor([&](CMacroDlg* ed) {
    AnswerFileDialog(outside.file("One/" + longTitle + ".mcf"));
    EmptyMenu(ed, 2);  // import macro
    EXPECT_NE(Find(ed->MacroTree(), FromUtf8(cut)), nullptr);
    ASSERT_EQ(m_boxes->Texts().size(), 1u);
    EXPECT_EQ(ToUtf8(m_boxes->Texts()[0]), told);

    AnswerFileDialog(outside.file("Pack"));
    EmptyMenu(ed, 3);  // import folder
    EXPECT_TRUE(Exists("Pack/" + cut + ".mcf"));
    ASSERT_EQ(m_boxes->Texts().size(), 2u);
    EXPECT_EQ(ToUtf8(m_boxes->Texts()[1]), told);
  });
}

TEST_F(MacroEditorTest, WithoutAutoSaveTheSaveButtonWritesTheChanges) {
  StartEditorHost("AutoSaveMacro=0");
  InEditor([&](CMacroDlg* ed) {
    m_boxes->Text("Later");
    Click(ed->NewButton());
    Settle(ed);
    EXPECT_TRUE(ed->SaveButton().isVisible());
    EXPECT_FALSE(Exists("Later.mcf"));
    Click(ed->SaveButton());
    EXPECT_FALSE(ed->SaveButton().isVisible());
    EXPECT_TRUE(Exists("Later.mcf"));
    // The insert button's menu: a delay of 0 ms becomes 1 ms.
    m_boxes->Text("0");
    Click(ed->InsertButton());
    PickRow(ed, 1);
    ASSERT_EQ(ed->Rows().size(), 1u);
    EXPECT_EQ(ed->Rows()[0].dwValue, 1u);
    EXPECT_TRUE(ed->SaveButton().isVisible());
    // The loop count: 300 typed with a mouse configured becomes 255.
    ASSERT_TRUE(testsupport::FocusForTyping(ed->LoopEdit()));
    ed->LoopEdit()->selectAll();
    QTest::keyClicks(ed->LoopEdit(), "300");
    EXPECT_EQ(ed->LoopEdit()->text(), "255");
  });
  // Closing writes the records as stored; what waits in the controls for the
  // save button is not stored.
  EXPECT_EQ(ReadFile("Later.mcf").LoopCount, 1);
}

// The folder changed on disk while the editor is open (a file dropped in by
// the user's file manager): the tree shows the new file, and what lives in
// the tree alone stays, a macro not saved yet (AutoSaveMacro off) selected
// as it was and a folder nothing was written into; the save writes the
// macro afterwards.
TEST_F(MacroEditorTest, AFileDroppedInWhileTheEditorIsOpenShowsAndWhatIsNotSavedYetStays) {
  StartEditorHost("AutoSaveMacro=0");
  InEditor([&](CMacroDlg* ed) {
    CTreeCtrlEx& tree = ed->MacroTree();
    m_boxes->Text("Box");
    EmptyMenu(ed, 1);  // new folder
    ASSERT_NE(Find(tree, u"Box"), nullptr);
    tree.SelectItem(nullptr);
    m_boxes->Text("Later");
    Click(ed->NewButton());
    Settle(ed);
    ASSERT_NE(Find(tree, u"Later"), nullptr);
    ASSERT_FALSE(Exists("Later.mcf"));
    const DWORD later = tree.GetItemInfo(Find(tree, u"Later"))->dwData;

    ST_MACRO dropped{};
    NewMacroRecord(u"Dropped", &dropped);
    BYTE image[MACRO_RECORD_SIZE];
    EncodeMacroFile(&dropped, image);
    std::filesystem::create_directories(GetMacroFolder());
    std::ofstream(GetMacroFolder() + "/Dropped.mcf", std::ios::binary)
        .write(reinterpret_cast<const char*>(image), sizeof image);
    ASSERT_TRUE(PumpUntil([&] { return Find(tree, u"Dropped") != nullptr; }, 0, "the tree shows the dropped file"));
    EXPECT_NE(Find(tree, u"Box"), nullptr);
    ASSERT_NE(Find(tree, u"Later"), nullptr);
    EXPECT_EQ(tree.GetItemInfo(Find(tree, u"Later"))->dwData, later);
    EXPECT_EQ(tree.GetSelectedItem(), Find(tree, u"Later"));
    Click(ed->SaveButton());
    EXPECT_TRUE(Exists("Later.mcf"));
  });
}

// The folders changed on disk while the editor is open (the user's file
// manager, a sync tool): each change shows in the tree as a change of a file
// does, one after another on the same open tree. A renamed folder is the
// same folder under its new name: it stays open, the macro selected in it
// stays selected and a macro not saved yet (AutoSaveMacro off) goes along
// with it, and closing the editor writes that macro into the folder as it
// is now named. A file moved into another folder shows there, a new folder shows,
// a removed one goes, and a folder made in the tree alone stays.
TEST_F(MacroEditorTest, TheOpenTreeFollowsFoldersRenamedMovedMadeAndRemovedOnDisk) {
  namespace fs = std::filesystem;
  const std::string mac = StartWithFireAndMail("AutoSaveMacro=0");
  InEditor([&](CMacroDlg* ed) {
    CTreeCtrlEx& tree = ed->MacroTree();
    ASSERT_EQ(Dump(tree), "Games/\n  Fire\nWork/\n  Mail\n");
    m_boxes->Text("Box");
    EmptyMenu(ed, 1);  // new folder, in the tree alone
    ASSERT_NE(Find(tree, u"Box"), nullptr);
    // A macro not saved yet in Games, then Fire selected and Games open.
    tree.SelectItem(Find(tree, u"Games"));
    m_boxes->Text("Later");
    Click(ed->NewButton());
    Settle(ed);
    ASSERT_FALSE(Exists("Games/Later.mcf"));
    const DWORD fire = tree.GetItemInfo(Find(tree, u"Fire"))->dwData;
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, RowPoint(tree, Find(tree, u"Fire")));
    Settle(ed);
    tree.Expand(Find(tree, u"Games"), TVE_EXPAND);
    ASSERT_EQ(Dump(tree), "Games/\n  Fire\n  Later\nWork/\n  Mail\nBox/\n");

    struct Step {
      const char* what;
      std::function<void()> change;
      const char* shows;
    };
    const Step steps[] = {
        {"a folder renamed", [&] { fs::rename(mac + "Games", mac + "Play"); },
         "Play/\n  Fire\n  Later\nWork/\n  Mail\nBox/\n"},
        {"a file moved into another folder", [&] { fs::rename(mac + "Work/Mail.mcf", mac + "Play/Mail.mcf"); },
         "Play/\n  Fire\n  Mail\n  Later\nWork/\nBox/\n"},
        {"a folder made", [&] { fs::create_directory(mac + "Fresh"); },
         "Fresh/\nPlay/\n  Fire\n  Mail\n  Later\nWork/\nBox/\n"},
        {"a folder removed", [&] { fs::remove(mac + "Work"); },
         "Fresh/\nPlay/\n  Fire\n  Mail\n  Later\nBox/\n"},
    };
    for (const Step& step : steps) {
      step.change();
      EXPECT_TRUE(PumpUntil([&] { return Dump(tree) == step.shows; }, 0, step.what)) << step.what << ":\n" << Dump(tree);
      testsupport::KeepShot(ed, QString("macro-editor-after-") + step.what);
      const HTREEITEM play = Find(tree, u"Play");
      ASSERT_NE(play, nullptr) << step.what;
      EXPECT_TRUE(tree.GetItemInfo(play)->bExpanded) << step.what << ": the renamed folder stays open";
      ASSERT_NE(tree.GetSelectedItem(), nullptr) << step.what;
      EXPECT_EQ(tree.GetItemInfo(tree.GetSelectedItem())->dwData, fire) << step.what << ": Fire stays selected";
    }
  });
  // Closing writes the macro not saved yet where its folder is now.
  EXPECT_TRUE(Exists("Play/Later.mcf"));
  EXPECT_FALSE(fs::exists(mac + "Games"));
}

// The macro the editor shows keeps its selection and its events through every
// rename on disk that keeps its file (here a shell's mv): its file
// renamed, its folder renamed, its file moved out of the folder and back.
// Each time the tree shows it under its name now, in its folder now, still
// selected, and the events list still shows its events. The round is made
// several times, so that the system's notices meet the take-in at many points.
TEST_F(MacroEditorTest, TheShownMacroKeepsItsSelectionAndEventsThroughRenamesOnDisk) {
  const std::string mac = StartWithFireAndMail();
  InEditor([&](CMacroDlg* ed) {
    CTreeCtrlEx& tree = ed->MacroTree();
    CTreeCtrlEx& events = ed->EventList();
    tree.Expand(Find(tree, u"Games"), TVE_EXPAND);
    const HTREEITEM fire = Find(tree, u"Fire");
    ASSERT_NE(fire, nullptr);
    const DWORD id = tree.GetItemInfo(fire)->dwData;
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, RowPoint(tree, fire));
    Settle(ed);
    const auto rows = [&] {
      int n = 0;
      for (HTREEITEM h = events.GetRootItem(); h; h = events.GetNextSiblingItem(h)) ++n;
      return n;
    };
    const int shown = rows();
    ASSERT_GT(shown, 0) << "the macro's events are not shown";
    const struct {
      const char* what;
      const char *from, *to;
      const char16_t *name, *folder;  // where the tree shows it then; no folder: at the top
    } steps[] = {
        {"its file renamed", "Games/Fire.mcf", "Games/Blast.mcf", u"Blast", u"Games"},
        {"its folder renamed", "Games", "Play", u"Blast", u"Play"},
        {"its file moved to the top", "Play/Blast.mcf", "Blast.mcf", u"Blast", nullptr},
        {"its file moved back under its first name", "Blast.mcf", "Play/Fire.mcf", u"Fire", u"Play"},
        {"its folder renamed back", "Play", "Games", u"Fire", u"Games"},
    };
    for (int round = 0; round < 5; ++round) {
      for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << step.what << ", round " << round);
        // As a shell renames it: another program, while the editor runs.
        testsupport::ChildProgram mv;
        mv.args = {"mv", "-T", mac + step.from, mac + step.to};
        const pid_t pid = testsupport::StartChild(mv);
        ASSERT_GT(pid, 0);
        const auto showsIt = [&] {
          const HTREEITEM sel = tree.GetSelectedItem();
          if (!sel || tree.GetItemInfo(sel)->dwData != id || tree.GetItemText(sel) != step.name) return false;
          const HTREEITEM up = tree.GetParentItem(sel);
          return step.folder ? up && tree.GetItemText(up) == step.folder : !up || up == TVI_ROOT;
        };
        ASSERT_TRUE(PumpUntil(showsIt)) << "the macro is not selected where it is now:\n" << Dump(tree);
        EXPECT_EQ(rows(), shown) << "the events list does not show its events";
        ASSERT_EQ(testsupport::WaitExit(pid, testsupport::kWaitDeadline), 0);
      }
    }
  });
}

// A file whose extension only begins with the macro extension, an editor's
// backup "x.mcf~" or an older copy "x.mcfold" beside x.mcf, is no macro file:
// the start loads x.mcf alone, editing and deleting its item touch x.mcf only,
// the other files stay byte for byte and come back neither after a restart
// nor through a folder import, which counts them with what it left out.
TEST_F(MacroEditorTest, OnlyTheExactExtensionMakesAMacroAndItsItemTouchesOnlyItsFile) {
  const std::vector<std::string> others = {"x.mcf~", "x.mcfold"};
  StartEditorHost("", [&] {
    PutTapMacro("x");
    for (size_t i = 0; i < others.size(); ++i) {
      PutTapMacro("other", DWORD(100 + i));
      std::filesystem::rename(GetMacroFolder() + "/other.mcf", GetMacroFolder() + "/" + others[i]);
    }
  });
  std::vector<std::string> kept;
  for (const std::string& f : others) kept.push_back(FileBytes(GetMacroFolder() + "/" + f));
  auto othersKept = [&] {
    for (size_t i = 0; i < others.size(); ++i)
      EXPECT_EQ(FileBytes(GetMacroFolder() + "/" + others[i]), kept[i]) << others[i];
  };
  EXPECT_EQ(GetMacroCount(), 1);
  TempDir outside;
  outside.write("Pack/x.mcf", MacroFileImage());
  for (const std::string& f : others) outside.write("Pack/" + f, MacroFileImage());

  InEditor([&](CMacroDlg* ed) {
    CTreeCtrlEx& tree = ed->MacroTree();
    EXPECT_EQ(Dump(tree), "x\n");
    const HTREEITEM x = Find(tree, u"x");
    ASSERT_NE(x, nullptr);
    const DWORD id = tree.GetItemInfo(x)->dwData;
    // An edit: the last event deleted, written at once.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, RowPoint(tree, x));
    Settle(ed);
    CTreeCtrlEx& list = ed->EventList();
    HTREEITEM last = list.GetRootItem();
    for (HTREEITEM h = last; h; h = list.GetNextSiblingItem(h)) last = h;
    ASSERT_NE(last, nullptr);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowPoint(list, last));
    QTest::keyClick(&list, Qt::Key_Delete);
    Settle(ed);
    const ST_MACRO file = ReadFile("x.mcf");
    EXPECT_EQ(file.dwId, id);
    EXPECT_EQ(MacroEventCount(&file), MacroEventCount(FindMacro(id)));
    EXPECT_LT(MacroEventCount(&file), 2);
    othersKept();

    // A folder import leaves them out and says so.
    ed->MacroTree().SelectItem(nullptr);
    AnswerFileDialog(outside.file("Pack"));
    EmptyMenu(ed, 3);  // import folder
    EXPECT_EQ(Dump(tree), "x\nPack/\n  x\n");
    EXPECT_TRUE(Exists("Pack/x.mcf"));
    for (const std::string& f : others) EXPECT_FALSE(Exists("Pack/" + f)) << f;
    ASSERT_FALSE(m_boxes->Texts().empty());
    EXPECT_EQ(ToUtf8(m_boxes->Texts().back()),
              "Not everything in the folder was imported:\n"
              "Files the tree does not use (only macro files and the picture of each folder are imported): "
              "Pack/x.mcfold, Pack/x.mcf~");

    // Deleted: its file goes, the others stay.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, RowPoint(tree, Find(tree, u"x")));
    Settle(ed);
    Click(ed->DeleteButton());  // confirmed
    Settle(ed);
    EXPECT_EQ(Dump(tree), "Pack/\n  x\n");
    EXPECT_FALSE(Exists("x.mcf"));
    EXPECT_EQ(FindMacro(id), nullptr);
    othersKept();
  });

  // Restart the program: nothing of them is loaded.
  dlg.reset();
  OpenMainWindow(dlg);
  EXPECT_EQ(GetMacroCount(), 1);
  InEditor([&](CMacroDlg* ed) { EXPECT_EQ(Dump(ed->MacroTree()), "Pack/\n  x\n"); });
  othersKept();
}

// A folder import of hundreds of empty folders, a folder of other files and
// one holding only its picture makes none of them: the tree gets the new
// folder and the folders on the way to a macro file.
TEST_F(MacroEditorTest, AFolderImportMakesNoEmptyFolders) {
  StartEditorHost();
  TempDir outside;
  for (int i = 0; i < 300; ++i) std::filesystem::create_directories(outside.file(StrFormat("Pack/e%03d/inner", i)));
  outside.write("Pack/Notes/readme.txt", "notes");
  std::filesystem::create_directories(outside.file("Pack/Pic"));
  std::filesystem::copy_file(MORVAK_BINARY_DIR "/bin/skins/open.png", outside.file("Pack/Pic/Pic.png"));
  outside.write("Pack/Games/Shooter/Fire.mcf", MacroFileImage());
  std::filesystem::create_directories(outside.file("Pack/Games/empty"));
  InEditor([&](CMacroDlg* ed) {
    AnswerFileDialog(outside.file("Pack"));
    EmptyMenu(ed, 3);  // import folder
    EXPECT_EQ(Dump(ed->MacroTree()), "Pack/\n  Games/\n    Shooter/\n      Fire\n");
    EXPECT_EQ(GetMacroCount(), 1);
    ASSERT_FALSE(m_boxes->Texts().empty());
    EXPECT_EQ(ToUtf8(m_boxes->Texts().back()),
              "Not everything in the folder was imported:\n"
              "Files the tree does not use (only macro files and the picture of each folder are imported): "
              "Pack/Notes/readme.txt, Pack/Pic/Pic.png");
  });
  std::vector<std::string> made;
  for (const auto& e : std::filesystem::recursive_directory_iterator(GetMacroFolder()))
    if (e.is_directory()) made.push_back(e.path().string().substr(GetMacroFolder().size() + 1));
  std::sort(made.begin(), made.end());
  EXPECT_EQ(made, (std::vector<std::string>{"Pack", "Pack/Games", "Pack/Games/Shooter"}));
}

// A delay typed into the entry of the insert menu or of a double click lies
// within the mouse's range, shown in the prompt: a longer one is set to the
// limit as it is typed. Delays that meet in the list merge up to the limit,
// and the rest follows in a row of its own, so the macro keeps its time.
TEST_F(MacroEditorTest, TypedDelaysStayWithinTheDevicesRangeAndMergedOnesKeepTheRestInAFollowingRow) {
  StartEditorHost("", [] { PutTapMacro("Tap"); });
  const int max = g_nMacroMaxDelay;
  ASSERT_GT(max, 0);
  const std::u16string prompt = g_Text.tc_macro_msg12() + FromUtf8("  (1 ~ " + std::to_string(max) + ")");
  const QString limit = QString::number(max);
  InEditor([&](CMacroDlg* ed) {
    const HTREEITEM tap = Find(ed->MacroTree(), u"Tap");
    ASSERT_NE(tap, nullptr);
    QTest::mouseClick(ed->MacroTree().viewport(), Qt::LeftButton, {}, RowPoint(ed->MacroTree(), tap));
    Settle(ed);
    ASSERT_EQ(ed->Rows().size(), 3u);  // A down, 10 ms, A up
    const DWORD id = ed->MacroTree().GetItemInfo(tap)->dwData;
    CTreeCtrlEx& list = ed->EventList();
    auto row = [&list](int i) {
      HTREEITEM h = list.GetRootItem();
      for (; h && i > 0; --i) h = list.GetNextSiblingItem(h);
      return h;
    };
    // Each entry as the user types it: what the box shows before OK (or
    // Cancel), and the prompt with the range.
    auto enter = [this](const char* typed, QString* shown, bool ok = true) {
      m_boxes->Next([typed, shown, ok](CMsgDlg* m) {
        QTest::keyClicks(m->Edit(), typed);
        *shown = m->Edit()->text();
        Click(ok ? m->OkButton() : m->CancelButton());
      });
    };
    const struct {
      const char* typed;
      QString shown;
    } entries[] = {{"250999999", limit}, {"99999999999", limit}, {"0", "1"}, {"25", "25"}, {"7x", "7"}};
    for (const auto& c : entries) {
      QString shown;
      enter(c.typed, &shown, false);
      Click(ed->InsertButton());
      PickRow(ed, 1);
      EXPECT_EQ(shown, c.shown) << c.typed;
      EXPECT_EQ(m_boxes->Texts().back(), prompt) << c.typed;
      EXPECT_EQ(ed->Rows().size(), 3u) << "cancelled";
    }
    // A pause inserted after A up holds what its box showed.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowPoint(list, row(2)));
    Settle(ed);
    QString shown;
    enter("250999999", &shown);
    Click(ed->InsertButton());
    PickRow(ed, 1);
    ASSERT_EQ(ed->Rows().size(), 4u);
    EXPECT_EQ(ed->Rows()[3].dwValue, DWORD(max));
    EXPECT_EQ(ReadFile("Tap.mcf").Events[1].Delay(), DWORD(max));
    // 25 ms more after it: the limit and the rest, which follows A up
    // released once more (a release that changes nothing).
    enter("25", &shown);
    Click(ed->InsertButton());
    PickRow(ed, 1);
    const MACRO_ROWS& rows = ed->Rows();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[3].dwValue, DWORD(max));
    EXPECT_EQ(rows[4], rows[2]);
    EXPECT_EQ(rows[5].dwValue, 25u) << "the macro keeps its time";
    const ST_MACRO file = ReadFile("Tap.mcf");
    EXPECT_EQ(MacroEventCount(&file), 3);
    EXPECT_EQ(file.Events[1].Delay(), DWORD(max));
    EXPECT_EQ(file.Events[2].wCode, 0x41);
    EXPECT_EQ(file.Events[2].wState, 0);
    EXPECT_EQ(file.Events[2].Delay(), 25u);

    // The double click's entry: 30000 is set to the limit as it is typed.
    enter("30000", &shown);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, RowPoint(list, row(1)));
    Settle(ed);
    EXPECT_EQ(shown, QString::number(std::min(30000, max)));
    EXPECT_EQ(m_boxes->Texts().back(), prompt);
    EXPECT_EQ(FindMacro(id)->Events[0].Delay(), DWORD(std::min(30000, max)));
  });
}

// The delay box of a double-clicked delay row opens with the delay it edits,
// selected whole: OK keeps it, typing replaces it. A delay being inserted
// starts from an empty box.
TEST_F(MacroEditorTest, TheDelayBoxOfAnEditedRowOpensWithTheDelayItEdits) {
  StartEditorHost("", [] { PutTapMacro("Tap"); });
  InEditor([&](CMacroDlg* ed) {
    const HTREEITEM tap = ShowMacro(ed, u"Tap");
    ASSERT_NE(tap, nullptr);
    ASSERT_EQ(ed->Rows().size(), 3u);  // A down, 10 ms, A up
    ASSERT_EQ(ed->Rows()[1].dwValue, 10u);
    const DWORD id = ed->MacroTree().GetItemInfo(tap)->dwData;
    CTreeCtrlEx& list = ed->EventList();
    const HTREEITEM delayRow = list.GetNextSiblingItem(list.GetRootItem());
    ASSERT_NE(delayRow, nullptr);
    const struct {
      const char* typed;
      QString shown;
      DWORD kept;
    } edits[] = {{"", "10", 10}, {"25", "25", 25}, {"", "25", 25}};
    for (const auto& e : edits) {
      SCOPED_TRACE(e.typed);
      QString opened, selected, shown;
      m_boxes->Next([&](CMsgDlg* m) {
        opened = m->Edit()->text();
        selected = m->Edit()->selectedText();
        QTest::keyClicks(m->Edit(), e.typed);
        shown = m->Edit()->text();
        Click(m->OkButton());
      });
      const QString before = QString::number(ed->Rows()[1].dwValue);
      QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, RowPoint(list, list.GetNextSiblingItem(list.GetRootItem())));
      Settle(ed);
      EXPECT_EQ(opened, before) << "the box opens with the delay it edits";
      EXPECT_EQ(selected, before) << "selected whole";
      EXPECT_EQ(shown, e.shown);
      ASSERT_EQ(ed->Rows().size(), 3u);
      EXPECT_EQ(ed->Rows()[1].dwValue, e.kept);
      EXPECT_EQ(FindMacro(id)->Events[0].Delay(), e.kept);
    }
    // A new delay: the box starts empty.
    QString opened = "unset";
    m_boxes->Next([&](CMsgDlg* m) {
      opened = m->Edit()->text();
      Click(m->CancelButton());
    });
    Click(ed->InsertButton());
    PickRow(ed, 1);
    EXPECT_EQ(opened, "");
    EXPECT_EQ(ed->Rows().size(), 3u) << "cancelled";
  });
}

// The loop-count box and the stored count agree after every keystroke and
// after the box is left: an emptied box stands for 1, shows it greyed while
// it is empty and as its text once it is left; a count past the maximum is
// set to it.
TEST_F(MacroEditorTest, TheLoopCountBoxAndTheStoredCountAlwaysAgree) {
  StartEditorHost("", [] { PutTapMacro("Tap"); });
  InEditor([&](CMacroDlg* ed) {
    const HTREEITEM tap = Find(ed->MacroTree(), u"Tap");
    ASSERT_NE(tap, nullptr);
    QTest::mouseClick(ed->MacroTree().viewport(), Qt::LeftButton, {}, RowPoint(ed->MacroTree(), tap));
    Settle(ed);
    const DWORD id = ed->MacroTree().GetItemInfo(tap)->dwData;
    QLineEdit* box = ed->LoopEdit();
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), "1");
    ASSERT_EQ(g_nMacroMaxLoop, 255) << "a mouse is configured";
    ASSERT_TRUE(testsupport::FocusForTyping(box));
    box->selectAll();
    const struct {
      Qt::Key key;
      const char* shown;
      int stored;
    } steps[] = {{Qt::Key_4, "4", 4},          {Qt::Key_0, "40", 40},        {Qt::Key_Backspace, "4", 4},
                 {Qt::Key_Backspace, "", 1},   {Qt::Key_A, "", 1},           {Qt::Key_3, "3", 3},
                 {Qt::Key_0, "30", 30},        {Qt::Key_0, "255", 255},      {Qt::Key_Backspace, "25", 25},
                 {Qt::Key_Backspace, "2", 2},  {Qt::Key_Backspace, "", 1}};
    for (const auto& s : steps) {
      QTest::keyClick(box, s.key);
      EXPECT_EQ(box->text(), s.shown) << "after key " << s.key;
      EXPECT_EQ(FindMacro(id)->LoopCount, s.stored) << "after key " << s.key << ", box " << s.shown;
      EXPECT_EQ(ReadFile("Tap.mcf").LoopCount, s.stored) << "after key " << s.key;
    }
    EXPECT_EQ(box->placeholderText(), "1") << "the empty box shows the count it stands for";
    EXPECT_EQ(box->toolTip(), "1 ~ 255");
    ed->MacroTree().setFocus();
    ASSERT_TRUE(PumpUntil([box] { return !box->hasFocus(); }));
    EXPECT_EQ(box->text(), "1") << "left empty, the box shows the count stored";
    EXPECT_EQ(FindMacro(id)->LoopCount, 1);
  });
}

// An end with nobody there to answer (a signal, the display gone) writes
// the macros the open editor holds changed, as closing it does, with nothing
// drawn and no box; the editor stays as it was.
TEST_F(MacroEditorTest, AnEndWithNobodyToAnswerWritesTheOpenEditorsChanges) {
  StartEditorHost("AutoSaveMacro=0");
  InEditor([&](CMacroDlg* ed) {
    m_boxes->Text("Later");
    Click(ed->NewButton());
    Settle(ed);
    ASSERT_FALSE(Exists("Later.mcf"));
    const size_t boxes = m_boxes->Texts().size();
    EXPECT_TRUE(dlg->SaveUnattended());
    EXPECT_TRUE(Exists("Later.mcf"));
    EXPECT_EQ(m_boxes->Texts().size(), boxes);
    EXPECT_TRUE(ed->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), ed);
  });
}

// A delay merged past the longest one is split, and the row that carries
// the rest changes no key on the device: with A held, B (pressed later, up
// there) is released, never A pressed a second time. A split that needs a
// row past the event maximum is refused as an insert into a full list is,
// and nothing is dropped: the 16 letters of a full macro (32 events, A to P)
// keep their last release. The mouse gets the macro as the list shows it.
TEST_F(MacroEditorTest, ASplitDelayChangesNoKeyAndIsRefusedWhenItPassesTheEventMaximum) {
  StartEditorHost("", [] {
    KeyboardLimits();
    PutTypedMacro("Full", 0x00E1F1, 16, 13);
    PutTypedMacro("Room", 0x00E1F2, 15, 13);
  });
  ASSERT_EQ(g_nMacroMaxEvents, 32);
  ASSERT_EQ(g_nMacroMaxDelay, 25627);
  CTreeCtrlEx* list = nullptr;
  auto row = [&list](int i) {
    HTREEITEM h = list->GetRootItem();
    for (; h && i > 0; --i) h = list->GetNextSiblingItem(h);
    return h;
  };
  InEditor([&](CMacroDlg* ed) {
    list = &ed->EventList();
    CTreeCtrlEx& tree = ed->MacroTree();
    for (const char* name : {"Full", "Room"}) {
      SCOPED_TRACE(name);
      const bool full = std::string(name) == "Full";
      QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, RowPoint(tree, Find(tree, FromUtf8(name))));
      Settle(ed);
      const MACRO_ROWS before = ed->Rows();
      ASSERT_EQ(before.size(), full ? 63u : 59u);
      // Insert > Delay 25627 after the first "13 ms".
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowPoint(*list, row(1)));
      Settle(ed);
      m_boxes->Clear();
      m_boxes->Text("25627");
      Click(ed->InsertButton());
      PickRow(ed, 1);
      const ST_MACRO file = ReadFile(std::string(name) + ".mcf");
      if (full) {
        ASSERT_EQ(m_boxes->Texts().size(), 2u);
        EXPECT_EQ(m_boxes->Texts().back(), g_Text.tc_macro_msg36()) << "refused as a full list";
        EXPECT_EQ(ed->Rows(), before) << "nothing inserted";
        EXPECT_EQ(MacroEventCount(&file), 32);
        EXPECT_EQ(file.Events[31].wCode, 'P');
        EXPECT_EQ(file.Events[31].wState, 0) << "P is released at the end";
        continue;
      }
      EXPECT_EQ(m_boxes->Texts().size(), 1u) << "only the delay's entry";
      const MACRO_ROWS& rows = ed->Rows();
      ASSERT_GE(rows.size(), 5u);
      EXPECT_EQ(rows[1], DelayRow(25627));
      EXPECT_EQ(rows[2], KeyRow('B', false)) << "B, up there, released: no key changes";
      EXPECT_EQ(rows[3], DelayRow(13)) << "the rest";
      EXPECT_EQ(rows[4], KeyRow('A', false));
      EXPECT_EQ(MacroEventCount(&file), 31);
      EXPECT_EQ(file.Events[0].Delay(), 25627u);
      EXPECT_EQ(file.Events[1].wCode, 'B');
      EXPECT_EQ(file.Events[1].wState, 0);
      EXPECT_EQ(file.Events[1].Delay(), 13u);
      EXPECT_EQ(file.Events[30].wCode, 'O');
      EXPECT_EQ(file.Events[30].wState, 0);
    }
  });
  PutOnKeySixAndApply(0x00E1F2);
  ASSERT_FALSE(HasFatalFailure());
  const int position = g_defMsKEY[0][6].dwMatrixInx - 1;
  const int buffer = static_cast<int>((MatrixCode(panel->ShownMode(), position) >> 8) & 0xFF);
  char out[4096] = {};
  sim.SimDeviceQuery("mouse", ("macro " + std::to_string(buffer)).c_str(), out, sizeof out);
  const testhex::Bytes sent = testhex::FromHex(out);
  // 31 events of 3 bytes: kind 5 (a key) << 4 | time bits 8-11 | 0x80 for a
  // release, the time's low byte (the mouse holds 12 bits: 4095 ms), the key.
  const testhex::Bytes head = testhex::FromHex("00 1F 5F FF 04 D0 0D 05 D0 0D 04 50 0D 05 D0 0D 05");
  ASSERT_GE(sent.size(), 2 + 31 * 3u);
  EXPECT_EQ(testhex::Bytes(sent.begin(), sent.begin() + head.size()), head);
  EXPECT_EQ(testhex::Bytes(sent.begin() + 2 + 30 * 3, sent.begin() + 2 + 31 * 3), testhex::FromHex("D0 01 12"))
      << "the macro ends with O released";
  int pressesOfA = 0;
  for (size_t at = 2; at + 3 <= 2 + 31 * 3u; at += 3)
    if ((sent[at] & 0xF0) == 0x50 && sent[at + 2] == 0x04) ++pressesOfA;
  EXPECT_EQ(pressesOfA, 1) << "A is pressed once, as recorded";
}

// A macro stored with more events than the devices take (written for a
// keyboard alone) shows the first 32. Its last row, P released, deleted: the
// save keeps A to O and P pressed, releases P as every cut releases what it
// holds, and tells the user how many of the rest were not saved and that P
// is released.
TEST_F(MacroEditorTest, ASaveThatCannotKeepEveryEventSaysHowManyItLeftOut) {
  StartEditorHost("", [] {
    KeyboardLimits();
    PutTypedMacro("Long", 0x00E1F3, 20, 0);
  });
  InEditor([&](CMacroDlg* ed) {
    CTreeCtrlEx& tree = ed->MacroTree();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, RowPoint(tree, Find(tree, u"Long")));
    Settle(ed);
    ASSERT_EQ(ed->Rows().size(), 32u);
    CTreeCtrlEx& list = ed->EventList();
    HTREEITEM last = list.GetRootItem();
    for (HTREEITEM h = last; h; h = list.GetNextSiblingItem(h)) last = h;
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowPoint(list, last));
    m_boxes->Clear();
    QTest::keyClick(&list, Qt::Key_Delete);
    Settle(ed);
    EXPECT_EQ(m_boxes->Texts(),
              std::vector<std::u16string>{FromUtf8(MessageText(u"tc_macro_cut_released", "", {"8", "P"}))});
    EXPECT_NE(m_boxes->Texts().front().find(u" 8 "), std::u16string::npos);
    const ST_MACRO file = ReadFile("Long.mcf");
    EXPECT_EQ(EventWords(file), TypedWords(16, 0));
  });
}

// A macro made with a keyboard alone (60 events: left Shift pressed, 29
// letters typed, Shift released), edited with the bundled mouse and keyboard
// (at most 32 events): the save keeps Shift, A to O and then Shift released,
// 32 events, where the first 32 would leave Shift and P held; the user is told
// what was left out and what the macro now releases, and the list shows it.
// On a keyboard key after Apply the keyboard's macro bank holds exactly that.
TEST_F(MacroEditorTest, ASaveCutToTheEventMaximumEndsWithNoKeyHeldOnTheKeyboardToo) {
  StartEditorHost("KbFw=20", [this] {
    ASSERT_EQ(sim.SimAddDevice("keyboard", "kb475", 0x258A, 0x0049, ""), 1);
    PutShiftedMacro("Shifted", 0x00E1F4, 29);
  });
  ASSERT_EQ(g_nMacroMaxEvents, 32);
  const std::u16string shift = GetVkName(160);
  InEditor([&](CMacroDlg* ed) {
    CTreeCtrlEx& tree = ed->MacroTree();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, RowPoint(tree, Find(tree, u"Shifted")));
    Settle(ed);
    ASSERT_EQ(RowEventCount(ed->Rows()), 32) << "the first 32 events shown";
    ASSERT_EQ(ed->Rows()[1], DelayRow(10));
    // Shift's 10 ms entered again: a change of the events, saved at once.
    CTreeCtrlEx& list = ed->EventList();
    m_boxes->Clear();
    m_boxes->Text("10");
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, RowPoint(list, list.GetNextSiblingItem(list.GetRootItem())));
    Settle(ed);
    ASSERT_EQ(m_boxes->Texts().size(), 2u) << "the delay's entry, then the cut";
    EXPECT_EQ(m_boxes->Texts()[1],
              FromUtf8(MessageText(u"tc_macro_cut_released", "", {"29", ToUtf8(shift)})));
    const ST_MACRO file = ReadFile("Shifted.mcf");
    EXPECT_EQ(EventWords(file), "160/1/10 " + TypedWords(15, 20) + " 160/0/0");
    ASSERT_FALSE(ed->Rows().empty());
    EXPECT_EQ(ed->Rows().back(), KeyRow(160, false)) << "the list shows the release";
    EXPECT_EQ(RowEventCount(ed->Rows()), 32);
    testsupport::KeepShot(ed, "macro saved cut");
  });

  // On key W of the keyboard, picked as the user picks it.
  PickDevicePage(*dlg, DEV_KEYBOARD);
  auto* pic = dynamic_cast<CKBColorDlg*>(dlg->PagePicture(DEV_KEYBOARD));
  ASSERT_NE(pic, nullptr);
  SendMessage(dlg->GetSafeHwnd(), WM_KB_PANEL_MODE, 0, 0);
  const int slot = pic->FindKeyByVk('W');
  ASSERT_GE(slot, 0);
  PickerWatch picker;
  bool picked = false;
  picker.Next([&picked](CKeyFunPickDlg* d) {
    Press(d, d->Tab(2));
    EXPECT_NE(d->MacroTree().SelectByData(0x00E1F4), nullptr);
    Press(d, d->OkButton());
    picked = true;
  });
  const RECT& r = pic->Slot(slot).rc;
  QTest::mouseClick(pic, Qt::LeftButton, {}, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  ASSERT_TRUE(PumpUntil([&] { return picked; }));
  Pump();
  ASSERT_EQ(GetKbProfileKey(GetCurProfile(), slot).dwMacroId, 0x00E1F4u);
  Apply();
  char buffer[4096] = {};
  ASSERT_TRUE(PumpUntil([&] {
    sim.SimDeviceQuery("keyboard", "bank CC", buffer, sizeof buffer);
    return buffer[0] != 0;
  }));
  const testhex::Bytes bank = testhex::FromHex(buffer);
  // Loop count 1; Shift (usage E1) pressed, 10 ms; A (04) to O (12) each
  // pressed and released (0x80), 20 ms after each; Shift released after the
  // shortest time the keyboard takes (3 ms); the end.
  std::string want = "00 01 0A E1";
  for (int usage = 0x04; usage <= 0x12; ++usage) want += StrFormat(" 14 %02X 94 %02X", usage, usage);
  want += " 83 E1 00 00";
  const testhex::Bytes expected = testhex::FromHex(want);
  ASSERT_GE(bank.size(), expected.size());
  EXPECT_EQ(testhex::Bytes(bank.begin(), bank.begin() + long(expected.size())), expected);
}

// Keys typed into a recording past the event maximum (32, with the bundled
// mouse and keyboard) stop it there, and the user is told the macro is full;
// the recording ends with no key held. Typed A to T: A to P are kept. With
// left Shift held across them: A to O, then Shift released, which the mouse
// gets after Apply.
TEST_F(MacroEditorTest, ARecordingStopsAtTheEventMaximumSaysTheMacroIsFullAndHoldsNoKey) {
  StartEditorHost("", [] { KeyboardLimits(); });
  const std::u16string full = g_Text.tc_macro_msg36();
  ASSERT_FALSE(full.empty());
  DWORD shifted = 0;
  InEditor([&](CMacroDlg* ed) {
    const struct {
      const char* name;
      bool shift;
      std::string want;  // the recorded events
    } cases[] = {
        {"Letters", false, TypedWords(16, 0)},
        {"Shifted", true, "160/1/0 " + TypedWords(15, 0) + " 160/0/0"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const DWORD id = NewMacroNamed(ed, c.name);
      if (c.shift) shifted = id;
      Click(ed->AutoDelayButton());  // no time between the keys: the bytes do not depend on the clock
      ASSERT_FALSE(ed->AutoDelayButton().GetChecked());
      m_boxes->Clear();
      Click(ed->RecordButton());
      ASSERT_TRUE(ed->IsRecording());
      if (c.shift) SendLeftShift(ed, false);
      for (int i = 0; i < 20; ++i) QTest::keyClick(ed, Qt::Key(Qt::Key_A + i));
      if (c.shift) SendLeftShift(ed, true);
      Settle(ed);
      EXPECT_FALSE(ed->IsRecording()) << "stopped at the maximum";
      EXPECT_EQ(m_boxes->Texts(), std::vector<std::u16string>{full});
      const ST_MACRO file = ReadFile(std::string(c.name) + ".mcf");
      EXPECT_EQ(EventWords(file), c.want);
      EXPECT_EQ(EventWords(*FindMacro(id)), c.want);
      EXPECT_EQ(RowEventCount(ed->Rows()), 32);
    }
  });
  ASSERT_NE(shifted, 0u);
  PutOnKeySixAndApply(shifted);
  ASSERT_FALSE(HasFatalFailure());
  const int position = g_defMsKEY[0][6].dwMatrixInx - 1;
  const int buffer = static_cast<int>((MatrixCode(panel->ShownMode(), position) >> 8) & 0xFF);
  char out[4096] = {};
  sim.SimDeviceQuery("mouse", ("macro " + std::to_string(buffer)).c_str(), out, sizeof out);
  const testhex::Bytes sent = testhex::FromHex(out);
  // 32 events of 3 bytes: kind (6 a modifier, 5 a key) << 4 | 0x80 for a
  // release, the time (0 is sent as 1), the modifier bit (Shift 2) or key.
  std::string want = "00 20 60 01 02";
  for (int usage = 0x04; usage <= 0x12; ++usage) want += StrFormat(" 50 01 %02X D0 01 %02X", usage, usage);
  want += " E0 01 02";
  const testhex::Bytes expected = testhex::FromHex(want);
  ASSERT_GE(sent.size(), expected.size());
  EXPECT_EQ(testhex::Bytes(sent.begin(), sent.begin() + long(expected.size())), expected);
}

// An end with nobody there to answer (SIGTERM, SIGHUP, SIGINT, the display
// gone) keeps what the open editor holds only in its controls: without
// AutoSaveMacro a new macro's recording ("xy") and loop count (9) waiting for
// the save button; with it or without a recording not yet ended. The editor
// stays as it was.
// Every door of the editor that writes a macro file (a new macro, a
// recording, a rename, a file imported as a copy, a folder imported) leaves
// the file its macro's own: the folders' take-in that follows, as the watch
// runs it, renumbers none of them as a copy, and after a start every file
// names the macro it carries and the key given one of them still plays it.
TEST_F(MacroEditorTest, EveryFileTheEditorWritesIsItsMacrosOwnAtTheNextTakeInAndStart) {
  StartEditorHost();
  TempDir outside;
  ST_MACRO m{};
  const std::string image = MacroFileImage(7, &m);
  outside.write("One.mcf", image);
  outside.write("Pack/Sub/Two.mcf", image);
  InEditor([&](CMacroDlg* ed) {
    ASSERT_NE(NewMacroNamed(ed, "Fresh"), 0u);
    ASSERT_NE(NewMacroNamed(ed, "Old"), 0u);
    Click(ed->RecordButton());
    Stroke(ed, Qt::Key_K, 20);
    Click(ed->RecordButton());
    m_boxes->Text("Renamed");
    ItemMenu(ed->MacroTree(), Find(ed->MacroTree(), u"Old"), 4);  // rename
    ed->MacroTree().SelectItem(nullptr);
    AnswerFileDialog(outside.file("One.mcf"));
    EmptyMenu(ed, 2);  // import macro
    ed->MacroTree().SelectItem(nullptr);
    AnswerFileDialog(outside.file("Pack"));
    EmptyMenu(ed, 3);  // import folder
  });
  const std::vector<std::pair<std::string, std::u16string>> files = {
      {"Fresh.mcf", u"Fresh"}, {"Renamed.mcf", u"Renamed"}, {"One.mcf", u"One"}, {"Pack/Sub/Two.mcf", u"Two"}};
  std::vector<DWORD> ids;
  for (const auto& f : files) ids.push_back(ReadFile(f.first).dwId);
  EXPECT_EQ(ReadFile("Renamed.mcf").Events[0].wCode, 'K') << "the recording reached the renamed file";
  PutOnKeySixAndApply(ids[1]);
  auto expectFilesAreTheirMacros = [&](const char* when) {
    EXPECT_EQ(GetMacroCount(), int(files.size())) << when;
    for (size_t i = 0; i < files.size(); ++i) {
      EXPECT_EQ(ReadFile(files[i].first).dwId, ids[i]) << files[i].first << " " << when;
      const ST_MACRO* stored = FindMacro(ids[i]);
      EXPECT_TRUE(stored && MacroName(stored) == files[i].second) << files[i].first << " " << when;
    }
  };
  TakeInMacroFolders();
  expectFilesAreTheirMacros("after the take-in");

  // Restart the program.
  const int mode = panel->ShownMode(), set = panel->ShownSet();
  dlg.reset();
  OpenMainWindow(dlg);
  expectFilesAreTheirMacros("after a start");
  const KeyInfo key = GetMouseKeyTable(GetCurProfile(), mode, set)[6];
  EXPECT_EQ(key.dwMacroId, ids[1]);
  const std::u16string caption = GetKeyFunctionText(key);
  EXPECT_EQ(caption.substr(caption.size() - 10), u" - Renamed") << ToUtf8(caption);
}

class MacroEditorEndTest : public MacroEditorTest {
 protected:
  void KeepsTheWorkNotYetSaved(const char* autoSave) {
    StartEditorHost(autoSave);
    InEditor([&](CMacroDlg* ed) {
      const DWORD id = NewMacroNamed(ed, "Work");
      Click(ed->RecordButton());
      Stroke(ed, Qt::Key_X, 20);
      Stroke(ed, Qt::Key_Y, 20);
      Click(ed->RecordButton());
      ASSERT_TRUE(testsupport::FocusForTyping(ed->LoopEdit()));
      ed->LoopEdit()->selectAll();
      QTest::keyClicks(ed->LoopEdit(), "9");
      auto saved = [&](char key) {
        const ST_MACRO file = ReadFile("Work.mcf");
        EXPECT_EQ(file.dwId, id);
        ASSERT_EQ(MacroEventCount(&file), key == 'X' ? 4 : 2);
        EXPECT_EQ(file.Events[0].wCode, key);
        EXPECT_EQ(file.Events[0].wState, 1);
        EXPECT_EQ(file.Events[1].wCode, key);
        EXPECT_EQ(file.Events[1].wState, 0);
        EXPECT_EQ(file.LoopCount, 9);
      };
      MACRO_ROWS shown = ed->Rows();
      EXPECT_TRUE(dlg->SaveUnattended());
      saved('X');
      EXPECT_EQ(ed->Rows(), shown) << "the editor stays as it was";

      // A recording not ended: the keys so far.
      Click(ed->RecordButton());
      ASSERT_TRUE(ed->IsRecording());
      Stroke(ed, Qt::Key_Z, 20);
      shown = ed->Rows();
      EXPECT_TRUE(dlg->SaveUnattended());
      saved('Z');
      EXPECT_EQ(ed->Rows(), shown);
      EXPECT_TRUE(ed->IsRecording());
      Click(ed->RecordButton());
    });
  }
};

TEST_F(MacroEditorEndTest, WithoutAutoSaveAnEndWithNobodyToAnswerKeepsTheRecordingAndLoopCount) {
  KeepsTheWorkNotYetSaved("AutoSaveMacro=0");
}

TEST_F(MacroEditorEndTest, WithAutoSaveAnEndWithNobodyToAnswerKeepsARecordingNotYetEnded) {
  KeepsTheWorkNotYetSaved("AutoSaveMacro=1");
}

// A new macro recorded while the disk is full: every save of it fails, and
// closing the editor too. It stays in the store and in the editor, marked
// unsaved after its name, and the user is told once, when its first save
// failed, with what becomes of it; the editor shows it again when it opens.
// Once there is room the next write (in the editor, or the program's end)
// writes it and the mark goes; an end that still cannot write it names it
// as a file not made. A start then loads what was written.
class MacroFullDiskTest : public MacroEditorTest {
 protected:
  enum class Room { InTheEditor, AtTheEnd, Never };
  // The letters pressed in the record, in order.
  static std::string Pressed(const ST_MACRO* rec) {
    std::string keys;
    for (int i = 0; i < MacroEventCount(rec); ++i)
      if (rec->Events[i].wState == 1 && rec->Events[i].wCode >= 'A' && rec->Events[i].wCode <= 'Z')
        keys += char(rec->Events[i].wCode);
    return keys;
  }
  // What the tree's row of a macro waiting to be written shows after its name.
  static std::u16string Mark() { return u" " + FromUtf8(MessageText(u"tc_macro_unsaved_mark", nullptr)); }
  // Whether the row of `name` shows the name marked unsaved (false: the bare
  // name); the item's text, its name, never carries the mark.
  static bool Marked(CMacroDlg* ed, const char16_t* name) {
    const HTREEITEM item = Find(ed->MacroTree(), name);
    EXPECT_NE(item, nullptr) << Dump(ed->MacroTree());
    if (!item) return false;
    const std::u16string shown = ed->MacroTree().ShownItemText(item);
    EXPECT_TRUE(shown == name || shown == name + Mark()) << ToUtf8(shown);
    return shown == name + Mark();
  }
  // A new macro "Work" recorded in the editor, `keys` typed; its identifier.
  DWORD RecordWork(CMacroDlg* ed, std::initializer_list<Qt::Key> keys) {
    const DWORD id = NewMacroNamed(ed, "Work");
    Click(ed->RecordButton());
    for (const Qt::Key key : keys) Stroke(ed, key, 20);
    Click(ed->RecordButton());
    Settle(ed);
    return id;
  }
  // The other macro whose file takes the recorded macro's place.
  static constexpr DWORD kOther = 0x5E3F72;
  // "Work" recorded (K typed) while the disk is full, then, while it waits
  // for room, a sync tool puts the other macro's file at Work.mcf and the
  // watch takes it in; the recorded macro's identifier.
  DWORD RecordWorkThenAnotherTakesItsPlace() {
    DWORD id = 0;
    {
      DiskFull full(100);
      InEditor([&](CMacroDlg* ed) { id = RecordWork(ed, {Qt::Key_K}); });
    }
    PutTypedMacro("Work", kOther, 2, 20);
    TakeInMacroFolders();
    return id;
  }
  void RenameOrDeleteWhereAnotherTookThePlace(bool rename) {
    StartEditorHost();
    const DWORD id = RecordWorkThenAnotherTakesItsPlace();
    ASSERT_NE(id, 0u);
    InEditor([&](CMacroDlg* ed) {
      CTreeCtrlEx& tree = ed->MacroTree();
      const TREE_ITEM_INFO* recorded = tree.SelectByData(id);
      ASSERT_NE(recorded, nullptr) << Dump(tree);
      if (rename) {
        m_boxes->Typed("Kept");
        ItemMenu(tree, recorded->hItem, 4);
        EXPECT_FALSE(Marked(ed, u"Kept"));
      } else {
        Click(ed->DeleteButton());  // confirmed
        Settle(ed);
        EXPECT_EQ(tree.SelectByData(id), nullptr) << Dump(tree);
      }
      EXPECT_FALSE(Marked(ed, u"Work"));
    });
    EXPECT_EQ(ReadFile("Work.mcf").dwId, kOther);
    EXPECT_EQ(EventWords(ReadFile("Work.mcf")), TypedWords(2, 20).substr(0, TypedWords(2, 20).size() - 3) + "/0");
    {
      CProfileLock lock;
      EXPECT_NE(FindMacro(kOther), nullptr);
      EXPECT_EQ(FindMacro(id) != nullptr, rename);
    }
    if (rename) {
      const ST_MACRO kept = ReadFile("Kept.mcf");
      EXPECT_EQ(kept.dwId, id);
      EXPECT_EQ(Pressed(&kept), "K");
    }
    m_boxes->Clear();
    dlg->ExitApp();
    EXPECT_TRUE(PumpUntil([&] { return dlg->IsClosed(); }));
    EXPECT_TRUE(m_boxes->Texts().empty()) << ToUtf8(m_boxes->Texts().front());
  }
  void RecordOnAFullDisk(Room room) {
    StartEditorHost();
    DWORD id = 0;
    {
      DiskFull full(100);
      InEditor([&](CMacroDlg* ed) {
        id = RecordWork(ed, {Qt::Key_K, Qt::Key_L, Qt::Key_M});
        EXPECT_TRUE(Marked(ed, u"Work"));
      });
    }
    ASSERT_NE(id, 0u);
    EXPECT_FALSE(Exists("Work.mcf"));
    // Told once, when its first save failed, with what becomes of it; the
    // recording's save and the editor's close fail for the same reason and
    // tell nothing new.
    const std::u16string stays = FromUtf8(MessageText(u"tc_macro_unwritten_again", nullptr));
    int told = 0;
    for (const std::u16string& text : m_boxes->Texts()) {
      if (text.find(u"Work.mcf") == std::u16string::npos) continue;
      ++told;
      EXPECT_NE(text.find(stays), std::u16string::npos) << ToUtf8(text);
    }
    EXPECT_EQ(told, 1);
    {
      CProfileLock lock;
      const ST_MACRO* kept = FindMacro(id);
      ASSERT_NE(kept, nullptr);
      EXPECT_TRUE(kept->dwFlags & MACRO_FLAGS_CHANGED);
      EXPECT_EQ(Pressed(kept), "KLM");
    }
    // The editor shows it again, marked, its events as recorded, and tells
    // nothing new, opening or closing. Room made there, the next write
    // writes it too, and the mark goes.
    m_boxes->Clear();
    {
      auto full = std::make_unique<DiskFull>(100);
      InEditor([&](CMacroDlg* ed) {
        const HTREEITEM item = ShowMacro(ed, u"Work");
        EXPECT_NE(item, nullptr) << Dump(ed->MacroTree());
        if (item) {
          EXPECT_FALSE(ed->Rows().empty()) << "its events are shown";
        }
        EXPECT_TRUE(Marked(ed, u"Work"));
        if (room != Room::InTheEditor) return;
        full.reset();
        NewMacroNamed(ed, "Other");
        EXPECT_TRUE(Exists("Work.mcf"));
        EXPECT_FALSE(Marked(ed, u"Work"));
        EXPECT_FALSE(Marked(ed, u"Other"));
      });
    }
    for (const std::u16string& text : m_boxes->Texts())
      EXPECT_EQ(text.find(u"Work.mcf"), std::u16string::npos) << "told again: " << ToUtf8(text);
    m_boxes->Clear();
    {
      std::unique_ptr<DiskFull> full = room == Room::Never ? std::make_unique<DiskFull>(100) : nullptr;
      dlg->ExitApp();
      EXPECT_TRUE(PumpUntil([&] { return dlg->IsClosed(); }));
    }
    // Without room, the one question of the close names it with the other
    // files not saved, as a file not made, and its OK ends the program
    // without telling it again.
    const std::u16string named = FromUtf8(
        MessageText(u"tc_close_not_made_item", nullptr, {"Work.mcf", GetMacroFolder() + "/", FileErrorReason(EFBIG)}));
    ASSERT_EQ(m_boxes->Texts().size(), room == Room::Never ? 1u : 0u);
    if (room == Room::Never) {
      EXPECT_NE(m_boxes->Texts()[0].find(named), std::u16string::npos) << ToUtf8(m_boxes->Texts()[0]);
    }
    EXPECT_EQ(Exists("Work.mcf"), room != Room::Never);

    // A new start.
    dlg.reset();
    OpenMainWindow(dlg);
    CProfileLock lock;
    const ST_MACRO* loaded = FindMacro(id);
    EXPECT_EQ(loaded != nullptr, room != Room::Never);
    if (loaded) {
      EXPECT_EQ(Pressed(loaded), "KLM");
    }
  }
};

TEST_F(MacroFullDiskTest, AMacroRecordedOnAFullDiskStaysInTheEditorAndTheEndWritesItOnceThereIsRoom) {
  RecordOnAFullDisk(Room::AtTheEnd);
}

TEST_F(MacroFullDiskTest, AMacroRecordedOnAFullDiskThatTheEndCannotWriteEitherIsNamedInTheClosesQuestion) {
  RecordOnAFullDisk(Room::Never);
}

TEST_F(MacroFullDiskTest, AMacroRecordedOnAFullDiskIsMarkedUnsavedUntilAWriteWithRoomWritesItToo) {
  RecordOnAFullDisk(Room::InTheEditor);
}

// A macro recorded on a full disk in a folder made in the editor (in the
// tree only until a write makes it), then the folder renamed: once there is
// room the macro is written under the folder's new name.
TEST_F(MacroFullDiskTest, AMacroWaitingForRoomIsWrittenUnderTheNewNameOfTheFolderItWasMadeIn) {
  StartEditorHost();
  DWORD id = 0;
  InEditor([&](CMacroDlg* ed) {
    auto full = std::make_unique<DiskFull>(100);
    m_boxes->Text("Games");
    EmptyMenu(ed, 1);
    Settle(ed);
    const HTREEITEM games = Find(ed->MacroTree(), u"Games");
    ASSERT_NE(games, nullptr) << Dump(ed->MacroTree());
    ed->MacroTree().SelectItem(games);
    id = RecordWork(ed, {Qt::Key_K});
    m_boxes->Text("Shooters");
    ItemMenu(ed->MacroTree(), Find(ed->MacroTree(), u"Games"), 3);  // a folder's: ..., import, rename
    Settle(ed);
    EXPECT_NE(Find(ed->MacroTree(), u"Shooters"), nullptr) << Dump(ed->MacroTree());
    // Room is made; the next write that succeeds writes the waiting macro too.
    full.reset();
    m_boxes->Clear();
    NewMacroNamed(ed, "Other");
    EXPECT_TRUE(Exists("Shooters/Work.mcf"));
    EXPECT_FALSE(Exists("Games/Work.mcf"));
  });
  ASSERT_NE(id, 0u);
  m_boxes->Clear();
  dlg->ExitApp();
  EXPECT_TRUE(PumpUntil([&] { return dlg->IsClosed(); }));
  EXPECT_TRUE(m_boxes->Texts().empty()) << ToUtf8(m_boxes->Texts().front());
  EXPECT_TRUE(Exists("Shooters/Work.mcf"));
  EXPECT_FALSE(Exists("Games/Work.mcf"));
}

// While the recorded macro waits for room, a sync tool puts another macro's
// file at Work.mcf and the watch takes it in. Once there is room the editor
// opens: it tells once that the place is another macro's, keeps showing the
// recorded macro beside it, marked unsaved, and the close's question names
// it with that reason; the other file is never written over.
TEST_F(MacroFullDiskTest, AMacroWhosePlaceAnotherMacrosFileTookWhileItWaitedStaysInTheEditorAndIsNamedAtTheClose) {
  StartEditorHost();
  const DWORD id = RecordWorkThenAnotherTakesItsPlace();
  ASSERT_NE(id, 0u);
  m_boxes->Clear();
  const std::u16string taken = FromUtf8(MessageText(u"tc_reason_file_taken", nullptr));
  // The opening tells it once, the closing editor not again.
  const auto toldTaken = [&] {
    int told = 0;
    for (const std::u16string& text : m_boxes->Texts())
      if (text.find(u"Work.mcf") != std::u16string::npos && text.find(taken) != std::u16string::npos) ++told;
    return told;
  };
  InEditor([&](CMacroDlg* ed) {
    int shown = 0;
    for (HTREEITEM h = ed->MacroTree().GetRootItem(); h; h = ed->MacroTree().GetNextSiblingItem(h)) {
      if (ed->MacroTree().GetItemText(h) != u"Work") continue;
      ++shown;
      // Only the recorded one is marked.
      const bool waiting = ed->MacroTree().GetItemInfo(h)->dwData == id;
      EXPECT_EQ(ed->MacroTree().ShownItemText(h), waiting ? u"Work" + Mark() : u"Work");
    }
    EXPECT_EQ(shown, 2) << "the recorded macro and the other one: " << Dump(ed->MacroTree());
    EXPECT_TRUE(PumpUntil([&] { return toldTaken() == 1; })) << m_boxes->Texts().size();
  });
  EXPECT_EQ(toldTaken(), 1) << "the closing editor tells it no more";
  {
    CProfileLock lock;
    ASSERT_NE(FindMacro(id), nullptr);
    EXPECT_TRUE(FindMacro(id)->dwFlags & MACRO_FLAGS_CHANGED);
  }
  // The close's question, answered "stay open", then the next close's.
  for (bool stay : {true, false}) {
    m_boxes->Clear();
    if (stay) m_boxes->Cancel();
    dlg->ExitApp();
    if (!stay) EXPECT_TRUE(PumpUntil([&] { return dlg->IsClosed(); }));
    ASSERT_EQ(m_boxes->Texts().size(), 1u) << "the close's question, stay " << stay;
    EXPECT_NE(m_boxes->Texts()[0].find(taken), std::u16string::npos) << ToUtf8(m_boxes->Texts()[0]);
    EXPECT_NE(m_boxes->Texts()[0].find(u"Work.mcf"), std::u16string::npos) << ToUtf8(m_boxes->Texts()[0]);
    EXPECT_EQ(ReadFile("Work.mcf").dwId, kOther);
  }
}

// The recorded macro whose place another macro's file took, renamed in the
// editor: it is written under its new name; deleted: it leaves the editor and
// its store. Either way the other macro's file stays where it is, as it is,
// and nothing is left to name at the close.
TEST_F(MacroFullDiskTest, AMacroWhosePlaceAnotherMacrosFileTookIsWrittenUnderANewNameAndTheOtherFileStays) {
  RenameOrDeleteWhereAnotherTookThePlace(true);
}

TEST_F(MacroFullDiskTest, AMacroWhosePlaceAnotherMacrosFileTookIsDeletedAndTheOtherFileStays) {
  RenameOrDeleteWhereAnotherTookThePlace(false);
}

// A macro whose edit has no place to go: its file removed, or moved out of
// the macro folders, by the user's file manager while the edit waited for
// the save button (AutoSaveMacro off), or made where no path can be built
// (five folders and a name as long as they go). Its save tells why and what
// becomes of it, once; it stays in the editor marked unsaved, also when the
// editor opens again, and its key keeps playing it. Renamed in the editor it
// is written at its new place and keeps its key, through a start; deleted,
// it leaves the editor and nothing is told at the close; left as it is, the
// close's question names it, the end tells its changes lost, and neither the
// end nor the next start makes a file where it was.
enum class NoPlace { Removed, MovedOut, NoPath };
enum class ThenUser { Renames, Deletes, LeavesIt };
struct NoPlaceCase {
  const char* what;
  NoPlace why;
  ThenUser then;
};
void PrintTo(const NoPlaceCase& c, std::ostream* os) { *os << c.what; }

class MacroWithoutAPlaceTest : public MacroFullDiskTest, public testing::WithParamInterface<NoPlaceCase> {
 protected:
  static constexpr DWORD kId = 0x3C51A7;
  std::string m_folder;  // the macro's folder below Mac, '/' at its end ("" for Mac)
  std::u16string m_name;

  // Sub/Work with its file, or five folders whose path leaves no room for a
  // name of 39 characters but does for "Kept".
  void Prepare(NoPlace why) {
    if (why != NoPlace::NoPath) {
      m_folder = "Sub/";
      m_name = u"Work";
      ST_MACRO m = MakeMacro(m_name.c_str(), kId);
      for (int k = 0; k < 2; ++k) {
        m.Events[2 * k] = MakeMacroEvent(WORD('A' + k), 1, 20);
        m.Events[2 * k + 1] = MakeMacroEvent(WORD('A' + k), 0, 20);
      }
      BYTE image[MACRO_RECORD_SIZE];
      EncodeMacroFile(&m, image);
      ASSERT_EQ(MyWriteFile(GetMacroFolder() + "/Sub/Work.mcf", image, sizeof image), 1);
      return;
    }
    m_name = std::u16string(MACRO_NAME_CHARS - 1, u'N');
    const size_t base = GetMacroFolder().size() + 1;
    const size_t each = std::min<size_t>(MACRO_NAME_CHARS - 1, (245 - base) / 5 - 1);
    for (int level = 0; level < 5; ++level) m_folder += std::string(each, char('A' + level)) + "/";
    const size_t dir = base + m_folder.size();
    ASSERT_GT(dir + ToUtf8(m_name).size() + 4, 259u) << "the long name has a path";
    ASSERT_LE(dir + 8, 259u) << "\"Kept\" has no path";
    std::filesystem::create_directories(GetMacroFolder() + "/" + m_folder);
  }
  std::string Place(const std::u16string& name) const { return m_folder + ToUtf8(name) + ".mcf"; }
  // The folders of the macro's place opened in the tree, the last one selected.
  static void OpenFolders(CTreeCtrlEx& tree, const std::string& folders) {
    HTREEITEM parent = TVI_ROOT;
    for (size_t at = 0, slash; (slash = folders.find('/', at)) != std::string::npos; at = slash + 1) {
      const std::u16string name = FromUtf8(folders.substr(at, slash - at));
      HTREEITEM found = nullptr;
      for (HTREEITEM h = parent == TVI_ROOT ? tree.GetRootItem() : tree.GetChildItem(parent); h && !found;
           h = tree.GetNextSiblingItem(h))
        if (tree.GetItemText(h) == name) found = h;
      ASSERT_NE(found, nullptr) << ToUtf8(name) << " in\n" << Dump(tree);
      tree.Expand(found, TVE_EXPAND);
      tree.SelectItem(found);
      parent = found;
    }
  }
  // How many boxes named the macro with `words`.
  int Told(const std::u16string& words) const {
    int told = 0;
    for (const std::u16string& text : m_boxes->Texts())
      if (text.find(m_name) != std::u16string::npos && text.find(words) != std::u16string::npos) ++told;
    return told;
  }
};

TEST_P(MacroWithoutAPlaceTest, ItStaysInTheEditorMarkedAndIsWrittenOnlyUnderANewName) {
  const NoPlaceCase& c = GetParam();
  const bool noPath = c.why == NoPlace::NoPath;
  const bool keyed = !noPath && c.then != ThenUser::Deletes;
  StartEditorHost("AutoSaveMacro=0", [&] { Prepare(c.why); });
  const std::string mac = GetMacroFolder() + "/";
  const std::string away = data.path() + "/Elsewhere/Work.mcf";
  std::filesystem::create_directories(data.path() + "/Elsewhere");
  DWORD id = noPath ? 0 : kId;
  const int mode = panel->ShownMode(), set = panel->ShownSet();
  if (keyed) PutOnKeySixAndApply(id);
  const std::u16string reason =
      FromUtf8(MessageText(noPath ? u"tc_reason_no_path" : u"tc_reason_file_gone", nullptr));
  const std::u16string fate = FromUtf8(MacroUnwrittenFate(noPath ? MacroWrite::NoPath : MacroWrite::Gone));
  std::string edit;
  InEditor([&](CMacroDlg* ed) {
    CTreeCtrlEx& tree = ed->MacroTree();
    OpenFolders(tree, m_folder);
    if (noPath) {
      id = NewMacroNamed(ed, ToUtf8(m_name).c_str());
      ASSERT_NE(id, 0u);
    } else {
      ASSERT_NE(ShowMacro(ed, m_name.c_str()), nullptr) << Dump(tree);
    }
    // An edit waiting for the save button: a delay row more.
    m_boxes->Text("0");
    Click(ed->InsertButton());
    PickRow(ed, 1);
    ASSERT_TRUE(ed->SaveButton().isVisible());
    if (!noPath) {
      const std::string file = mac + Place(m_name);
      if (c.why == NoPlace::Removed)
        ASSERT_EQ(unlink(file.c_str()), 0);
      else
        ASSERT_EQ(rename(file.c_str(), away.c_str()), 0);
      ASSERT_TRUE(PumpUntil([] { return MacroFoldersAre(MACRO_KIND_MACRO, {"Sub"}, {}); }, 0, "the take-in"));
      Pump();
      // The edit stays shown where it was, waiting for its save.
      const HTREEITEM item = Find(tree, m_name);
      ASSERT_NE(item, nullptr) << Dump(tree);
      EXPECT_EQ(tree.GetSelectedItem(), item);
      EXPECT_TRUE(ed->SaveButton().isVisible());
    }
    m_boxes->Clear();
    Click(ed->SaveButton());
    ASSERT_TRUE(PumpUntil([&] { return Told(reason) == 1; })) << "the save tells why";
    EXPECT_EQ(Told(fate), 1) << ToUtf8(m_boxes->Texts().back());
    EXPECT_TRUE(Marked(ed, m_name.c_str()));
    CProfileLock lock;
    ASSERT_NE(FindMacro(id), nullptr);
    EXPECT_TRUE(FindMacro(id)->dwFlags & MACRO_FLAGS_CHANGED);
    edit = EventWords(*FindMacro(id));
  });
  ASSERT_NE(id, 0u);
  EXPECT_FALSE(Exists(Place(m_name)));
  // The key plays the edit kept in the store.
  if (keyed) {
    Apply();
    ExpectKeySixPlays(*FindMacro(id));
  }

  // The editor opens again with it at its place, marked, telling nothing new;
  // then what the user does with it.
  InEditor([&](CMacroDlg* ed) {
    CTreeCtrlEx& tree = ed->MacroTree();
    OpenFolders(tree, m_folder);
    const HTREEITEM item = Find(tree, m_name);
    ASSERT_NE(item, nullptr) << Dump(tree);
    EXPECT_EQ(ToUtf8(tree.GetItemText(tree.GetParentItem(item))) + "/",
              m_folder.substr(m_folder.rfind('/', m_folder.size() - 2) + 1));
    EXPECT_TRUE(Marked(ed, m_name.c_str()));
    switch (c.then) {
      case ThenUser::Renames:
        m_boxes->Typed("Kept");
        ItemMenu(tree, item, 4);
        ASSERT_NE(Find(tree, u"Kept"), nullptr) << Dump(tree);
        EXPECT_FALSE(Marked(ed, u"Kept"));
        break;
      case ThenUser::Deletes:
        ShowMacro(ed, m_name.c_str());
        Click(ed->DeleteButton());  // confirmed
        Settle(ed);
        EXPECT_EQ(Find(tree, m_name), nullptr) << Dump(tree);
        break;
      case ThenUser::LeavesIt:
        break;
    }
  });
  EXPECT_EQ(Told(reason), 1) << "told once";
  if (c.then == ThenUser::Renames) {
    const ST_MACRO file = ReadFile(Place(u"Kept"));
    EXPECT_EQ(file.dwId, id);
    EXPECT_EQ(EventWords(file), edit);
  }

  // The close: a question naming it, answered "stay open", then an end with
  // nobody asked, which tells its changes lost.
  m_boxes->Clear();
  const bool waits = c.then == ThenUser::LeavesIt;
  if (waits) m_boxes->Cancel();
  dlg->ExitApp();
  if (waits) {
    ASSERT_EQ(m_boxes->Texts().size(), 1u);
    EXPECT_NE(m_boxes->Texts()[0].find(reason), std::u16string::npos) << ToUtf8(m_boxes->Texts()[0]);
    EXPECT_NE(m_boxes->Texts()[0].find(m_name + u".mcf"), std::u16string::npos) << ToUtf8(m_boxes->Texts()[0]);
    EXPECT_FALSE(dlg->IsClosed());
    m_boxes->Clear();
    dlg->EndProgram(false);
    ASSERT_EQ(m_boxes->Texts().size(), 1u);
    EXPECT_EQ(m_boxes->Texts()[0],
              FileFailureMessage(u"tc_macro_lost_at_end", nullptr, mac + Place(m_name), ToUtf8(reason)));
  } else {
    EXPECT_TRUE(m_boxes->Texts().empty()) << ToUtf8(m_boxes->Texts().front());
  }
  EXPECT_TRUE(PumpUntil([&] { return dlg->IsClosed(); }));
  EXPECT_FALSE(Exists(Place(m_name))) << "made again where it was";
  if (c.why == NoPlace::MovedOut) {
    ST_MACRO moved{};
    ASSERT_TRUE(ReadMacroFile(away, &moved));
    EXPECT_EQ(EventWords(moved), TypedWords(2, 20)) << "the moved file stays as the user left it";
  }

  // A new start: the renamed macro with its edit and its key, else nothing.
  dlg.reset();
  OpenMainWindow(dlg);
  {
    CProfileLock lock;
    const ST_MACRO* loaded = FindMacro(id);
    EXPECT_EQ(loaded != nullptr, c.then == ThenUser::Renames);
    if (loaded) {
      EXPECT_EQ(EventWords(*loaded), edit);
      EXPECT_EQ(U16Str(loaded->szName), u"Kept");
    }
  }
  if (keyed) {
    EXPECT_EQ(GetMouseKeyTable(GetCurProfile(), mode, set)[6].dwMacroId, id);
  }
  m_boxes->Clear();
  dlg->ExitApp();
  EXPECT_TRUE(PumpUntil([&] { return dlg->IsClosed(); }));
  EXPECT_TRUE(m_boxes->Texts().empty()) << ToUtf8(m_boxes->Texts().front());
  EXPECT_FALSE(Exists(Place(m_name))) << "made again where it was, after a start";
}

INSTANTIATE_TEST_SUITE_P(
    EveryReason, MacroWithoutAPlaceTest,
    testing::Values(NoPlaceCase{"RemovedThenRenamed", NoPlace::Removed, ThenUser::Renames},
                    NoPlaceCase{"RemovedThenLeft", NoPlace::Removed, ThenUser::LeavesIt},
                    NoPlaceCase{"MovedOutThenRenamed", NoPlace::MovedOut, ThenUser::Renames},
                    NoPlaceCase{"MovedOutThenLeft", NoPlace::MovedOut, ThenUser::LeavesIt},
                    NoPlaceCase{"NoPathThenRenamed", NoPlace::NoPath, ThenUser::Renames},
                    NoPlaceCase{"NoPathThenDeleted", NoPlace::NoPath, ThenUser::Deletes},
                    NoPlaceCase{"NoPathThenLeft", NoPlace::NoPath, ThenUser::LeavesIt}),
    [](const testing::TestParamInfo<NoPlaceCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace keytest
