// The recoil-macro editor in the running program: opened from the main
// window's button on the demo mouse, driven as the user drives it (clicks in
// its lists, its buttons, its menus' commands, the dialogs it opens), with
// the .mcb files of the user data folder checked after each step.
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/exchange/exchange.h"
#include "core/store/bulletrules.h"
#include "core/store/bulletsteps.h"
#include "core/store/valuebox.h"
#include "core/store/macro.h"
#include "core/store/macroexchange.h"
#include "core/store/macrofile.h"
#include "core/store/store_fixture.h"
#include "core/text/texttable.h"
#include "platform/msghub.h"
#include "ui/common/endsave.h"
#include "ui/common/querydlg.h"
#include "ui/keys/chijidlg.h"
#include "ui/keys/keyfixture.h"
#include "ui/macros/bulletdlg.h"
#include "ui/macros/macrotreeview.h"
#include "ui/macros/newbulletdlg.h"
#include "ui/support/filedialogs.h"
#include "ui/support/focus.h"
#include "ui/support/shot.h"
#include "ui/support/treeink.h"

namespace keytest {
namespace {

constexpr DWORD kSprayId = 0x00C3D4;

// Replaces the text of an edit as the user types it.
void TypeInto(QLineEdit* e, const char* text) {
  e->setFocus();
  e->selectAll();
  QTest::keyClick(e, Qt::Key_Backspace);
  QTest::keyClicks(e, text);
}

ST_MACRO ReadFile(const std::string& path) {
  ST_MACRO m{};
  EXPECT_TRUE(ReadMacroFile(path, &m)) << path;
  return m;
}

bool SameEvents(const ST_MACRO& a, const ST_MACRO& b) { return std::memcmp(a.Events, b.Events, sizeof a.Events) == 0; }

// "Spray" in BMac before the start: three shots of 20 ms, 30 ms, 3 down.
void PutSpray(bool locked = false) {
  ST_MACRO b{};
  NewBulletRecord(u"Spray", &b, 3, 20, 30, 240, 0x0300, 0);
  b.dwId = kSprayId;
  ASSERT_EQ(save_macro_to_file_mcb(&b, GetBulletDir() + "/Spray.mcb", locked ? 1 : 0), 1);
}

class BulletEditorTest : public KeyPanelTest {
 protected:
  // Opens the editor with the main window's button, runs `act` in it once it
  // shows and closes it (unless `act` did).
  void InEditor(const std::function<void(CBulletDlg*)>& act) {
    bool ran = false;
    QTimer shows;
    OnNextModal<CBulletDlg>([&](CBulletDlg* ed) {
      act(ed);
      ran = true;
      if (ed->isVisible()) Click(ed->CloseButton());
    }, shows);
    Click(dlg->Button("bullet"));
    EXPECT_TRUE(ran) << "the editor did not open";
  }

  // A left click on an item of a list (null: on free space under the rows).
  static void ClickItem(CTreeCtrlEx& list, HTREEITEM item) {
    QPoint at(10, list.viewport()->height() - 4);
    RECT rc{};
    if (item && list.GetItemRect(item, &rc, FALSE)) at = QPoint((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    Pump();
  }
  static HTREEITEM StepItem(CBulletDlg* ed, int index) {
    HTREEITEM h = ed->StepList().GetRootItem();
    for (int i = 0; h && i < index; ++i) h = ed->StepList().GetNextSiblingItem(h);
    return h;
  }
  static void Pick(CBulletDlg* ed, DWORD id) { SendMessage(ed->GetSafeHwnd(), WM_MENU_PICK, id, 0); }
  // Selects Spray and adds a step group, a change that (AutoSaveMacro off)
  // waits for a flush; returns the stored record.
  static const ST_MACRO* AddUnflushedStepGroup(CBulletDlg* ed) {
    ClickItem(ed->MacroTree(), ed->MacroTree().GetRootItem());
    Click(ed->AddStepButton());
    const ST_MACRO* rec = FindBullet(kSprayId);
    EXPECT_NE(rec->dwFlags & MACRO_FLAG_EVENTS_CHANGED, 0u);
    return rec;
  }

  // Answers the next message dialog: a text entry gets `text`, every kind OK.
  void AnswerNextBox(const char* text = nullptr) {
    msgs.Next([text](CMsgDlg* d) {
      if (text && d->Edit()) d->Edit()->setText(QString::fromUtf8(text));
      Click(d->OkButton());
    });
  }

  std::string BMac(const std::string& name) const { return GetBulletDir() + "/" + name; }

  CMsgDlgWatch msgs;
};

// In German a new recoil macro is offered a German name, which it keeps,
// and its file too.
TEST_F(BulletEditorTest, ANewRecoilMacroIsOfferedANameInTheUsersLanguage) {
  Start();
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/German/text.xml");
  InEditor([&](CBulletDlg* ed) {
    QString offered;
    watch.Next<CNewBulletDlg>([&](CNewBulletDlg* d) {
      offered = d->Edit(0)->text();
      Click(d->OkButton());
    });
    Click(ed->NewButton());
    EXPECT_EQ(offered, QStringLiteral("R\u00FCcksto\u00DF"));
    const HTREEITEM leaf = ed->MacroTree().GetSelectedItem();
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(ed->MacroTree().GetItemText(leaf), u"R\u00FCcksto\u00DF");
    EXPECT_TRUE(std::filesystem::exists(BMac("R\xC3\xBC" "cksto\xC3\x9F.mcb")));
  });
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
}

// The recoil folder's sub-folder renamed on disk while the editor is open:
// the tree shows it under its new name, still open, with the recoil macro
// selected in it still selected; a recoil macro's file moved out of it shows
// where it went, still selected.
TEST_F(BulletEditorTest, TheOpenTreeFollowsAFolderRenamedAndAFileMovedOnDisk) {
  Start("", [] {
    std::filesystem::create_directories(GetBulletDir() + "/Guns");
    ST_MACRO b{};
    NewBulletRecord(u"Spray", &b, 3, 20, 30, 240, 0x0300, 0);
    b.dwId = kSprayId;
    ASSERT_EQ(save_macro_to_file_mcb(&b, GetBulletDir() + "/Guns/Spray.mcb", 0), 1);
  });
  InEditor([&](CBulletDlg* ed) {
    CTreeCtrlEx& tree = ed->MacroTree();
    const auto shows = [&] {
      std::string out;
      for (HTREEITEM h = tree.GetRootItem(); h; h = tree.GetNextSiblingItem(h)) {
        out += ToUtf8(tree.GetItemText(h)) + (tree.GetItemInfo(h)->nKind == TREE_KIND_FOLDER ? "/" : "") + " ";
        for (HTREEITEM c = tree.GetChildItem(h); c; c = tree.GetNextSiblingItem(c))
          out += "  " + ToUtf8(tree.GetItemText(c)) + " ";
      }
      return out;
    };
    ASSERT_EQ(shows(), "Guns/   Spray ");
    ASSERT_NE(tree.SelectByData(kSprayId), nullptr);
    tree.Expand(tree.GetRootItem(), TVE_EXPAND);
    std::filesystem::rename(BMac("Guns"), BMac("Rifles"));
    EXPECT_TRUE(PumpUntil([&] { return shows() == "Rifles/   Spray "; }, 0, "the renamed folder")) << shows();
    EXPECT_TRUE(tree.GetItemInfo(tree.GetRootItem())->bExpanded);
    ASSERT_NE(tree.GetSelectedItem(), nullptr);
    EXPECT_EQ(LeafRecordId(tree.GetItemInfo(tree.GetSelectedItem())), kSprayId);
    std::filesystem::rename(BMac("Rifles/Spray.mcb"), BMac("Spray.mcb"));
    EXPECT_TRUE(PumpUntil([&] { return shows() == "Rifles/ Spray "; }, 0, "the file moved out")) << shows();
    ASSERT_NE(tree.GetSelectedItem(), nullptr);
    EXPECT_EQ(LeafRecordId(tree.GetItemInfo(tree.GetSelectedItem())), kSprayId);
  });
}

TEST_F(BulletEditorTest, RecoilMacroIsCreatedEditedAndRenamedWithItsFileFollowing) {
  Start();
  InEditor([&](CBulletDlg* ed) {
    // The dialog's defaults, three shots instead of five.
    watch.Next<CNewBulletDlg>([](CNewBulletDlg* d) {
      EXPECT_EQ(d->Edit(0)->text(), "Bullet");
      EXPECT_EQ(d->Edit(1)->text(), "5");
      TypeInto(d->Edit(0), "Spray");
      TypeInto(d->Edit(1), "3");
      Click(d->OkButton());
    });
    Click(ed->NewButton());
    ASSERT_EQ(ed->MacroTree().GetCount(), 1u);
    const HTREEITEM leaf = ed->MacroTree().GetSelectedItem();
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(ed->MacroTree().GetItemText(leaf), u"Spray");
    const ST_MACRO* rec = FindBullet(ed->MacroTree().GetItemInfo(leaf)->dwData);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(ed->ShownSteps().size(), 12u) << "click, 10 ms, move, 20 ms for each shot";
    EXPECT_EQ(ed->ShownSteps()[2], (BULLET_STEP{BSTEP_MOVE, MoveValue(0, 10)}));
    ASSERT_TRUE(std::filesystem::exists(BMac("Spray.mcb"))) << "written at once";

    ClickItem(ed->MacroTree(), nullptr);
    EXPECT_TRUE(SameEvents(ReadFile(BMac("Spray.mcb")), *rec));
    EXPECT_EQ(rec->dwFlags & MACRO_FLAGS_CHANGED, 0u);

    // The value box edits the selected step and the record at once.
    ClickItem(ed->MacroTree(), leaf);
    ClickItem(ed->StepList(), StepItem(ed, 3));
    ASSERT_TRUE(ed->ValueEdit(0)->isVisible());
    EXPECT_EQ(ed->ValueEdit(0)->text(), "20");
    TypeInto(ed->ValueEdit(0), "35");
    EXPECT_EQ(rec->Events[1].Delay(), 35u);
    EXPECT_EQ(ReadFile(BMac("Spray.mcb")).Events[1].Delay(), 35u) << "written at once";
    ClickItem(ed->StepList(), StepItem(ed, 2));  // a move: X and Y
    TypeInto(ed->ValueEdit(1), "-128");
    EXPECT_EQ(ed->ValueEdit(1)->text(), "-127") << "past the range: its end";
    TypeInto(ed->ValueEdit(1), "-12");
    EXPECT_EQ(rec->Events[1].wState, MoveValue(0, -12));

    // A step group after the selection, a step deleted, a move inserted.
    ClickItem(ed->StepList(), StepItem(ed, 3));
    Click(ed->AddStepButton());
    EXPECT_EQ(ed->ShownSteps().size(), 16u);
    EXPECT_EQ(MacroEventCount(rec), 8);
    ClickItem(ed->StepList(), StepItem(ed, 0));
    Click(ed->DeleteStepButton());
    EXPECT_EQ(ed->ShownSteps()[0], (BULLET_STEP{BSTEP_DELAY, 10}));
    EXPECT_EQ(MacroEventCount(rec), 7) << "the delay at the top has no event";
    watch.Next<CQueryDlg>([](CQueryDlg* q) {
      TypeInto(q->Edit(0), "-5");
      TypeInto(q->Edit(1), "7");
      Click(q->OkButton());
    });
    Pick(ed, BMENU_INSERT + (251u << 16));
    EXPECT_EQ(ed->ShownSteps()[0], (BULLET_STEP{BSTEP_MOVE, MoveValue(-5, 7)}));
    EXPECT_EQ(rec->Events[0].wCode, MACRO_CODE_MOVE);
    EXPECT_EQ(rec->Events[0].Delay(), 10u);

    // The step editor's box holds the delay's range, shown in its label: a
    // delay past it is set to the limit as it is typed.
    ClickItem(ed->StepList(), StepItem(ed, 1));
    const int longest = DelayMaximum(g_nMacroMaxDelay);
    watch.Next<CQueryDlg>([longest](CQueryDlg* q) {
      EXPECT_EQ(q->m_strLabel[0], g_Text.tc_bullet(2) + FromUtf8("  (0 ~ " + std::to_string(longest) + ")"));
      TypeInto(q->Edit(0), "70000");
      EXPECT_EQ(q->Edit(0)->text(), QString::number(longest));
      Click(q->OkButton());
    });
    SendMessage(ed->GetSafeHwnd(), WM_LIST_ITEM_DBLCLK, IDC_BMAC_STEPS,
                reinterpret_cast<LPARAM>(StepItem(ed, 1)));
    Pump();
    EXPECT_EQ(ed->ShownSteps()[1], (BULLET_STEP{BSTEP_DELAY, DWORD(longest)}));

    // Repeat mode and count.
    Click(ed->LoopMode2Button());
    EXPECT_EQ(rec->nRepeatMode, 2);
    EXPECT_FALSE(ed->LoopEdit()->isVisible());
    Click(ed->LoopCountButton());
    EXPECT_EQ(rec->nRepeatMode, 0);
    EXPECT_EQ(ed->LoopEdit()->text(), "1");
    TypeInto(ed->LoopEdit(), "0");
    EXPECT_EQ(ed->LoopEdit()->text(), "1");
    TypeInto(ed->LoopEdit(), "999999");
    EXPECT_EQ(ed->LoopEdit()->text(), QString::number(g_nMacroMaxLoop));
    EXPECT_EQ(rec->LoopCount, g_nMacroMaxLoop);

    // A new name moves the file; the record is written there.
    ClickItem(ed->MacroTree(), leaf);
    AnswerNextBox("Burst");
    Pick(ed, BMENU_RENAME);
    EXPECT_EQ(ed->MacroTree().GetItemText(leaf), u"Burst");
    EXPECT_FALSE(std::filesystem::exists(BMac("Spray.mcb")));
    EXPECT_EQ(U16Str(ReadFile(BMac("Burst.mcb")).szName), u"Burst");

    // Its own name again is a duplicate; a name with '-' is refused.
    AnswerNextBox("burst");
    AnswerNextBox();
    Pick(ed, BMENU_RENAME);
    EXPECT_EQ(msgs.Texts().back(), g_Text.tc_macro_msg8() + u" Not renamed: \"Burst\" to \"burst\".");
    AnswerNextBox("a-b");
    AnswerNextBox();
    Pick(ed, BMENU_RENAME);
    EXPECT_EQ(msgs.Texts().back(), u"Invalid name.");
    EXPECT_EQ(ed->MacroTree().GetItemText(leaf), u"Burst");
  });
  // Closing wrote everything: the file holds what the store holds.
  const ST_MACRO* rec = nullptr;
  ForEachMacro(g_BulletList, [&](ST_MACRO* m) { rec = m; });
  ASSERT_NE(rec, nullptr);
  const ST_MACRO file = ReadFile(BMac("Burst.mcb"));
  EXPECT_TRUE(SameEvents(file, *rec));
  EXPECT_EQ(file.LoopCount, rec->LoopCount);
  EXPECT_EQ(rec->dwFlags & MACRO_FLAGS_CHANGED, 0u);
}

TEST_F(BulletEditorTest, DeleteIsRefusedWhileAProfileUsesTheRecoilMacro) {
  Start("", [] { PutSpray(); });
  // A key of the current profile's second mode holds it.
  KeyInfo* keys = GetKeyTable(GetCurProfile(), 1, 0);
  keys[2].dwFuncCode = MS_CODE_BULLET;
  keys[2].dwMacroId = kSprayId;
  // A box the test does not expect, a question before the refusal or a second
  // box after it, is closed as the user closes it (a question so answered
  // deletes nothing), so that it fails the test below instead of holding it.
  msgs.Otherwise([](CMsgDlg* d) { Click(d->CloseButton()); });
  InEditor([&](CBulletDlg* ed) {
    ClickItem(ed->MacroTree(), ed->MacroTree().GetRootItem());
    Click(ed->DeleteButton());
    EXPECT_EQ(msgs.Texts(), std::vector<std::u16string>{g_Text.tc_macro_msg18() +
                                                        u" Not deleted: \"Spray\"; it is played by " +
                                                        LeftOutKeysList({{1, 0, 2}}) + u" in the profile \"" +
                                                        U16Str(GetCurProfile()->szName) + u"\"."})
        << "the refusal, naming the recoil macro, its key and its profile, asked nothing before";
    EXPECT_TRUE(std::filesystem::exists(BMac("Spray.mcb")));
    EXPECT_NE(FindBullet(kSprayId), nullptr);

    keys[2] = g_defMsKEY[1][2];
    ClickItem(ed->MacroTree(), ed->MacroTree().GetRootItem());
    AnswerNextBox();
    Click(ed->DeleteButton());
    EXPECT_FALSE(std::filesystem::exists(BMac("Spray.mcb")));
    EXPECT_EQ(FindBullet(kSprayId), nullptr);
    EXPECT_EQ(ed->MacroTree().GetCount(), 0u);
  });
}

// A recoil-macro file cut short at start-up, whose first bytes tell the
// identifier a recoil-macro key names: its folder is neither deleted nor
// renamed, refused as a used recoil macro is before anything is asked, and
// the file stays byte for byte.
TEST_F(BulletEditorTest, AFolderHoldingAFileThatDidNotLoadAndThatAKeyNamesIsKept) {
  std::string cut;
  // The start tells of the file that did not load in the program's own box.
  msgs.Otherwise([](CMsgDlg* d) { Click(d->CloseButton()); });
  Start("", [&] {
    ST_MACRO b{};
    NewBulletRecord(u"Spray", &b, 3, 20, 30, 240, 0x0300, 0);
    b.dwId = kSprayId;
    std::string image(MACRO_RECORD_SIZE, '\0');
    EncodeMacroFile(&b, image.data());
    cut = image.substr(0, 1000);
    ASSERT_EQ(MyWriteFile(BMac("Guns/Spray.mcb"), cut.data(), cut.size()), 1);
  });
  ASSERT_EQ(FindBullet(kSprayId), nullptr);
  KeyInfo* keys = GetKeyTable(GetCurProfile(), 2, 1);
  keys[3].dwFuncCode = MS_CODE_BULLET;
  keys[3].dwMacroId = kSprayId;
  msgs.Clear();
  InEditor([&](CBulletDlg* ed) {
    const HTREEITEM folder = ed->MacroTree().GetRootItem();
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(ed->MacroTree().GetItemText(folder), u"Guns");
    ClickItem(ed->MacroTree(), folder);
    Click(ed->DeleteButton());
    EXPECT_EQ(msgs.Texts(), std::vector<std::u16string>{g_Text.tc_macro_msg18() +
                                                        FromUtf8(" Not deleted: " + BMac("Guns") +
                                                                 " holds a macro file that did not load when the "
                                                                 "program started and that a key plays.")})
        << "the delete";
    msgs.Clear();
    ClickItem(ed->MacroTree(), folder);
    Pick(ed, BMENU_RENAME);
    EXPECT_EQ(msgs.Texts(), std::vector<std::u16string>{FromUtf8(
                                "Rename refused: " + BMac("Guns") +
                                " holds a macro file that did not load when the program started and that a key plays; "
                                "it keeps its name, so that the key finds its macro once the file loads.")})
        << "the rename";
    EXPECT_EQ(ed->MacroTree().GetItemText(folder), u"Guns");
  });
  std::ifstream f(BMac("Guns/Spray.mcb"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), cut);
}

// The value box shows the step selected after a step group is added, and a
// deleted recoil macro leaves neither steps nor repeat settings behind.
TEST_F(BulletEditorTest, TheValueBoxFollowsTheSelectionAfterAddingAndADeleteLeavesNoSettingsShown) {
  Start("", [] { PutSpray(); });
  InEditor([&](CBulletDlg* ed) {
    ClickItem(ed->MacroTree(), ed->MacroTree().GetRootItem());
    ASSERT_TRUE(ed->LoopCountButton().GetChecked());
    ASSERT_TRUE(ed->LoopEdit()->isVisibleTo(ed));
    ClickItem(ed->StepList(), StepItem(ed, 2));  // a move: X and Y
    ASSERT_EQ(ed->ValueCaption(0), u"X");
    ASSERT_TRUE(ed->ValueEdit(1)->isVisibleTo(ed));

    // The group ends with a delay, which is selected (joined with the delay
    // that followed the move).
    Click(ed->AddStepButton());
    const HTREEITEM sel = ed->StepList().GetSelectedItem();
    ASSERT_NE(sel, nullptr);
    const TREE_ITEM_INFO* info = ed->StepList().GetItemInfo(sel);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->dwData2, static_cast<DWORD>(BSTEP_DELAY));
    EXPECT_EQ(ed->ValueCaption(0), u"") << "no X label of the move before";
    EXPECT_EQ(ed->ValueCaption(1), g_Text.tc_bullet(2));
    EXPECT_TRUE(ed->ValueEdit(0)->isVisibleTo(ed));
    EXPECT_EQ(ed->ValueEdit(0)->text(), QString::number(info->dwData));
    EXPECT_FALSE(ed->ValueEdit(1)->isVisibleTo(ed));

    AnswerNextBox();  // the confirmation
    Click(ed->DeleteButton());
    ASSERT_EQ(ed->MacroTree().GetCount(), 0u);
    EXPECT_TRUE(ed->ShownSteps().empty());
    EXPECT_FALSE(ed->LoopCountButton().GetChecked());
    EXPECT_FALSE(ed->LoopMode2Button().GetChecked());
    EXPECT_FALSE(ed->LoopEdit()->isVisibleTo(ed));
    EXPECT_FALSE(ed->ValueEdit(0)->isVisibleTo(ed));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ed->ValueCaption(i), u"") << i;
  });
}

// The screenshots of a test run are told apart by language and platform.
QString ShotSuffix(const char* lang) {
  return QString("-%1-%2").arg(QString(lang).toLower(), QGuiApplication::platformName());
}

void LoadTexts(const char* lang) { LoadUiTexts(std::string(MORVAK_SOURCE_DIR "/data/Text/") + lang + "/text.xml"); }

// The value box shows the selected step: after a move between two delays is
// deleted, the two delays are one, selected, and the box holds their sum.
TEST_F(BulletEditorTest, TheValueBoxShowsTheJoinedDelayAfterTheMoveBetweenTwoDelaysIsDeleted) {
  Start("", [] { PutSpray(); });
  for (const char* lang : {"English", "German"}) {
    SCOPED_TRACE(lang);
    LoadTexts(lang);
    InEditor([&](CBulletDlg* ed) {
      ClickItem(ed->MacroTree(), ed->MacroTree().GetRootItem());
      const std::vector<BULLET_STEP> steps = ed->ShownSteps();
      int move = -1;
      for (int i = 1; move < 0 && i + 1 < static_cast<int>(steps.size()); ++i)
        if (steps[i].nKind == BSTEP_MOVE && steps[i - 1].nKind == BSTEP_DELAY && steps[i + 1].nKind == BSTEP_DELAY)
          move = i;
      ASSERT_GE(move, 1) << "Spray has a move between two delays";
      const DWORD joined = steps[move - 1].dwValue + steps[move + 1].dwValue;
      ASSERT_NE(steps[move + 1].dwValue, joined);

      ClickItem(ed->StepList(), StepItem(ed, move));
      Click(ed->DeleteStepButton());
      ASSERT_EQ(ed->ShownSteps().size(), steps.size() - 2);
      EXPECT_EQ(ed->ShownSteps()[move - 1], (BULLET_STEP{BSTEP_DELAY, joined}));
      EXPECT_EQ(ed->StepList().GetSelectedItem(), StepItem(ed, move - 1)) << "the joined delay is selected";
      ASSERT_TRUE(ed->ValueEdit(0)->isVisibleTo(ed));
      EXPECT_EQ(ed->ValueEdit(0)->text(), QString::number(joined));
      EXPECT_FALSE(ed->ValueEdit(1)->isVisibleTo(ed));
      EXPECT_EQ(ed->ValueCaption(1), g_Text.tc_bullet(2));
      testsupport::KeepShot(ed, "recoil-editor-joined-delay" + ShotSuffix(lang));
    });
  }
  LoadTexts("English");
}

// A new recoil macro that does not come (its name refused, or the dialog
// closed) leaves the tree with no selection, and with it no steps, no value
// box and no repeat settings of the recoil macro selected before.
TEST_F(BulletEditorTest, ANewRecoilMacroThatDoesNotComeLeavesNothingOfThePreviousOneShown) {
  Start("", [] { PutSpray(); });
  const struct {
    const char* lang;
    bool refused;  // else closed
  } cases[] = {{"English", true}, {"German", true}, {"English", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lang) + (c.refused ? ", name in use" : ", closed"));
    LoadTexts(c.lang);
    msgs.Clear();
    InEditor([&](CBulletDlg* ed) {
      ClickItem(ed->MacroTree(), ed->MacroTree().GetRootItem());
      ClickItem(ed->StepList(), StepItem(ed, 1));
      ASSERT_TRUE(ed->ValueEdit(0)->isVisibleTo(ed));
      ASSERT_TRUE(ed->LoopEdit()->isVisibleTo(ed));
      watch.Next<CNewBulletDlg>([&c](CNewBulletDlg* d) {
        if (!c.refused) return Click(d->CloseButton());
        TypeInto(d->Edit(0), "spray");
        Click(d->OkButton());
      });
      if (c.refused) AnswerNextBox();
      Click(ed->NewButton());
      EXPECT_EQ(ed->MacroTree().GetCount(), 1u) << "nothing new";
      EXPECT_EQ(ed->MacroTree().GetSelectedItem(), nullptr);
      EXPECT_EQ(ed->StepList().GetCount(), 0u);
      EXPECT_FALSE(ed->ValueEdit(0)->isVisibleTo(ed));
      EXPECT_FALSE(ed->ValueEdit(1)->isVisibleTo(ed));
      for (int i = 0; i < 4; ++i) EXPECT_EQ(ed->ValueCaption(i), u"") << i;
      EXPECT_FALSE(ed->LoopEdit()->isVisibleTo(ed));
      EXPECT_FALSE(ed->LoopCountButton().GetChecked());
      if (c.refused) {
        const std::u16string refused = FromUtf8(MessageText(u"tc_refused_new", nullptr, {"spray"}));
        EXPECT_EQ(msgs.Texts(), std::vector<std::u16string>{g_Text.tc_macro_msg8() + u" " + refused});
        testsupport::KeepShot(ed, "recoil-editor-name-refused" + ShotSuffix(c.lang));
      }
      // The recoil macro is shown again when it is clicked.
      ClickItem(ed->MacroTree(), ed->MacroTree().GetRootItem());
      EXPECT_EQ(ed->ShownSteps(), BulletToSteps(FindBullet(kSprayId)));
    });
  }
  LoadTexts("English");
}

// A right click on the tree's free space takes the selection, and with it
// the steps and the value box of the recoil macro selected before.
TEST_F(BulletEditorTest, ARightClickOnFreeTreeSpaceLeavesNoStepOrValueShown) {
  Start("", [] { PutSpray(); });
  InEditor([&](CBulletDlg* ed) {
    ClickItem(ed->MacroTree(), ed->MacroTree().GetRootItem());
    ClickItem(ed->StepList(), StepItem(ed, 1));
    ASSERT_TRUE(ed->ValueEdit(0)->isVisibleTo(ed));
    QTest::mouseClick(ed->MacroTree().viewport(), Qt::RightButton, {},
                      QPoint(10, ed->MacroTree().viewport()->height() - 4));
    Pump();
    EXPECT_EQ(ed->MacroTree().GetSelectedItem(), nullptr);
    EXPECT_EQ(ed->StepList().GetCount(), 0u);
    EXPECT_FALSE(ed->ValueEdit(0)->isVisibleTo(ed));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ed->ValueCaption(i), u"") << i;
    DestroyMenuEx();
  });
}

// Names typed key by key keep their spaces: a new recoil macro's name in its
// own dialog, whose buttons take no Space.
TEST_F(BulletEditorTest, ANewRecoilMacroNameTypedWithASpaceKeepsIt) {
  Start();
  InEditor([&](CBulletDlg* ed) {
    watch.Next<CNewBulletDlg>([](CNewBulletDlg* d) {
      TypeInto(d->Edit(0), "Folder A");
      EXPECT_EQ(d->Edit(0)->text(), "Folder A");
      for (CPngBtn* b : {&d->SingleFireCheck(), &d->OkButton(), &d->CloseButton()}) QTest::keyClick(b, Qt::Key_Space);
      Pump();
      EXPECT_TRUE(d->isVisible()) << "Space pressed a button";
      EXPECT_FALSE(d->SingleFireCheck().GetChecked());
      Click(d->OkButton());
    });
    Click(ed->NewButton());
    const HTREEITEM leaf = ed->MacroTree().GetSelectedItem();
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(ed->MacroTree().GetItemText(leaf), u"Folder A");
    ClickItem(ed->MacroTree(), nullptr);  // written at the flush
    EXPECT_EQ(U16Str(ReadFile(BMac("Folder A.mcb")).szName), u"Folder A");
  });
}

// A name of blanks alone makes no recoil macro and renames none, as a
// profile name of blanks does not: no blank item, no file of blanks.
TEST_F(BulletEditorTest, ANameOfBlanksAloneMakesNoRecoilMacroAndRenamesNone) {
  Start("", [] { PutSpray(); });
  InEditor([&](CBulletDlg* ed) {
    watch.Next<CNewBulletDlg>([](CNewBulletDlg* d) {
      TypeInto(d->Edit(0), "   ");
      Click(d->OkButton());
    });
    Click(ed->NewButton());
    Pump();
    EXPECT_EQ(ed->MacroTree().GetCount(), 1u) << "no new item";
    EXPECT_FALSE(std::filesystem::exists(BMac("   .mcb")));

    ClickItem(ed->MacroTree(), ed->MacroTree().GetRootItem());
    AnswerNextBox("  ");
    Pick(ed, BMENU_RENAME);
    Pump();
    EXPECT_EQ(ed->MacroTree().GetItemText(ed->MacroTree().GetRootItem()), u"Spray");
    EXPECT_TRUE(std::filesystem::exists(BMac("Spray.mcb")));
    EXPECT_EQ(U16Str(FindBullet(kSprayId)->szName), u"Spray");
  });
}

// With a folder or nothing selected the repeat controls stand for no recoil
// macro: unchecked, the count box empty and hidden, and all of them disabled,
// so a click on them changes nothing anywhere. A recoil macro selected again
// enables them with its own settings.
TEST_F(BulletEditorTest, RepeatControlsStandingForNoRecoilMacroAreEmptyAndDisabled) {
  Start("", [] {
    PutSpray();
    MakeSureFolderExist(GetBulletDir() + "/Group/");
  });
  InEditor([&](CBulletDlg* ed) {
    auto cleared = [ed](const char* when) {
      for (CPngBtn* b : {&ed->LoopCountButton(), &ed->LoopMode2Button()}) {
        EXPECT_FALSE(b->GetChecked()) << when;
        EXPECT_FALSE(b->isEnabled()) << when;
      }
      EXPECT_TRUE(ed->LoopEdit()->text().isEmpty()) << when;
      EXPECT_FALSE(ed->LoopEdit()->isEnabled()) << when;
      EXPECT_FALSE(ed->LoopEdit()->isVisibleTo(ed)) << when;
    };
    cleared("nothing selected yet");
    CTreeCtrlEx& tree = ed->MacroTree();
    HTREEITEM spray = nullptr, folder = nullptr;
    for (HTREEITEM h = tree.GetRootItem(); h; h = tree.GetNextSiblingItem(h))
      (tree.GetItemInfo(h)->nKind == TREE_KIND_FOLDER ? folder : spray) = h;
    ASSERT_NE(spray, nullptr);
    ASSERT_NE(folder, nullptr);
    ClickItem(tree, spray);
    EXPECT_TRUE(ed->LoopCountButton().isEnabled());
    EXPECT_TRUE(ed->LoopEdit()->isEnabled());
    ClickItem(tree, folder);
    cleared("a folder selected");
    Click(ed->LoopCountButton());
    cleared("after a click on the count's radio");
    ClickItem(tree, nullptr);
    cleared("no item selected");
    ClickItem(tree, spray);
    EXPECT_TRUE(ed->LoopCountButton().isEnabled());
    EXPECT_EQ(ed->LoopEdit()->text().toInt(), FindBullet(kSprayId)->LoopCount);
  });
}

// A recoil macro at the top of the tree, in no folder, has its first letter
// clear of the list's left frame: in the editor and in the recoil-macro
// page of a game-mode key.
TEST_F(BulletEditorTest, TopLevelRecoilMacrosStandClearOfTheListsLeftFrame) {
  Start("", [] { PutSpray(); });
  for (const char* lang : {"English", "German"}) {
    SCOPED_TRACE(lang);
    LoadTexts(lang);
    InEditor([&](CBulletDlg* ed) {
      const HTREEITEM spray = ed->MacroTree().GetRootItem();
      ASSERT_NE(spray, nullptr);
      EXPECT_GE(testsupport::TextInkLeft(ed->MacroTree(), spray), testsupport::kListFrameWidth + 2);
      testsupport::KeepShot(ed, "recoil-editor-top-level" + ShotSuffix(lang));
    });
    ShowMode(1);
    watch.Next<ChijiDlg>([&](ChijiDlg* d) {
      Click(d->m_btnPage[1]);
      const HTREEITEM spray = d->m_treeBullet.GetRootItem();
      ASSERT_NE(spray, nullptr);
      EXPECT_GE(testsupport::TextInkLeft(d->m_treeBullet, spray), testsupport::kListFrameWidth + 2);
      testsupport::KeepShot(d, "recoil-picker-top-level" + ShotSuffix(lang));
      Click(d->CloseButton());
    });
    PickFromMenu(2, MS_MENU_GUN);
  }
  LoadTexts("English");
}

TEST_F(BulletEditorTest, LockedRecoilMacroShowsOnlyItsNoticeAndIsNotChanged) {
  Start("", [] { PutSpray(true); });
  const std::string before = [&] {
    std::ifstream f(BMac("Spray.mcb"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }();
  InEditor([&](CBulletDlg* ed) {
    ClickItem(ed->MacroTree(), ed->MacroTree().GetRootItem());
    ASSERT_EQ(ed->StepList().GetCount(), 1u);
    EXPECT_EQ(ed->StepList().GetItemText(ed->StepList().GetRootItem()), g_Text.tc_macro_msg34());
    EXPECT_TRUE(ed->ShownSteps().empty());
    Click(ed->AddStepButton());
    Click(ed->LoopMode2Button());
    Pick(ed, BMENU_INSERT + (251u << 16));
    EXPECT_EQ(ed->StepList().GetCount(), 1u);
    EXPECT_EQ(FindBullet(kSprayId)->dwFlags & MACRO_FLAGS_CHANGED, 0u);
    EXPECT_EQ(FindBullet(kSprayId)->nRepeatMode, 0);
    EXPECT_EQ(ed->MenuMaskFor(IDC_BMAC_STEPS, nullptr), 0u) << "no step menu";
    EXPECT_EQ(ed->MenuMaskFor(IDC_BMAC_TREE, ed->MacroTree().GetRootItem()), BMENU_MASK_BULLET);
  });
  std::ifstream f(BMac("Spray.mcb"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), before);
}

// Without AutoSaveMacro the changes wait for the flush of a click in the tree.
TEST_F(BulletEditorTest, FailedWriteKeepsTheChangeAndTellsTheUser) {
  Start("AutoSaveMacro=0", [] { PutSpray(); });
  const ST_MACRO before = ReadFile(BMac("Spray.mcb"));
  InEditor([&](CBulletDlg* ed) {
    const ST_MACRO* rec = AddUnflushedStepGroup(ed);
    {
      DiskFull full(0);
      AnswerNextBox();
      ClickItem(ed->MacroTree(), nullptr);
    }
    ASSERT_FALSE(msgs.Texts().empty());
    EXPECT_NE(msgs.Texts().back().find(u"Spray"), std::u16string::npos);
    EXPECT_NE(rec->dwFlags & MACRO_FLAG_EVENTS_CHANGED, 0u) << "the change stays for the next flush";
    EXPECT_TRUE(SameEvents(ReadFile(BMac("Spray.mcb")), before)) << "the old file is kept whole";
  });
  // The closing flush writes it.
  const ST_MACRO after = ReadFile(BMac("Spray.mcb"));
  EXPECT_TRUE(SameEvents(after, *FindBullet(kSprayId)));
  EXPECT_EQ(MacroEventCount(&after), MacroEventCount(&before) + 2);
  EXPECT_EQ(FindBullet(kSprayId)->dwFlags & MACRO_FLAGS_CHANGED, 0u);
}

// An end with nobody there to answer (a signal, the display gone) writes the
// recoil macros the open editor holds changed, as closing it does, with no
// box; the editor stays as it was.
TEST_F(BulletEditorTest, AnEndWithNobodyToAnswerWritesTheOpenEditorsChanges) {
  Start("AutoSaveMacro=0", [] { PutSpray(); });
  InEditor([&](CBulletDlg* ed) {
    const ST_MACRO* rec = AddUnflushedStepGroup(ed);
    ASSERT_FALSE(SameEvents(ReadFile(BMac("Spray.mcb")), *rec));
    const size_t boxes = msgs.Texts().size();
    EXPECT_TRUE(RunEndSaves());
    EXPECT_TRUE(SameEvents(ReadFile(BMac("Spray.mcb")), *rec));
    EXPECT_EQ(rec->dwFlags & MACRO_FLAGS_CHANGED, 0u);
    EXPECT_EQ(msgs.Texts().size(), boxes);
    EXPECT_TRUE(ed->isVisible());
  });
}

using testsupport::AnswerFileDialog;

TEST_F(BulletEditorTest, FlushSelectedWritesTheSelectedRecoilMacroAndAddMacroPutsOneAtTheTop) {
  Start("AutoSaveMacro=0", [] { PutSpray(); });
  InEditor([&](CBulletDlg* ed) {
    const ST_MACRO* rec = AddUnflushedStepGroup(ed);
    ed->FlushSelected();
    EXPECT_EQ(rec->dwFlags & MACRO_FLAGS_CHANGED, 0u);
    EXPECT_EQ(MacroEventCount(rec), 8) << "three shots and the step group's click and move";
    EXPECT_TRUE(SameEvents(ReadFile(BMac("Spray.mcb")), *rec));

    auto topItem = [ed](const std::u16string& name) -> HTREEITEM {
      for (HTREEITEM h = ed->MacroTree().GetRootItem(); h; h = ed->MacroTree().GetNextSiblingItem(h))
        if (ed->MacroTree().GetItemText(h) == name) return h;
      return nullptr;
    };
    const HTREEITEM selected = ed->MacroTree().GetSelectedItem();
    const int count = GetBulletCount();
    ST_MACRO extra{};
    ASSERT_EQ(NewBulletRecord(u"Extra", &extra, 1, 20, 30, 240, 0x0100, 0), 1);
    EXPECT_TRUE(ed->Add_Macro(&extra));
    const HTREEITEM item = topItem(u"Extra");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(ed->MacroTree().GetItemInfo(item)->dwData, extra.dwId);
    EXPECT_NE(FindBullet(extra.dwId), nullptr);
    EXPECT_EQ(GetBulletCount(), count + 1);
    EXPECT_EQ(ed->MacroTree().GetSelectedItem(), selected);

    ST_MACRO clash{};
    ASSERT_EQ(NewBulletRecord(u"SPRAY", &clash, 1, 20, 30, 240, 0x0100, 0), 1);
    EXPECT_FALSE(ed->Add_Macro(&clash)) << "a top-level item has the name";
    ST_MACRO wrong{};
    ASSERT_EQ(NewBulletRecord(u"Other", &wrong, 1, 20, 30, 240, 0x0100, 0), 1);
    wrong.dwMagic = 1;
    EXPECT_FALSE(ed->Add_Macro(&wrong));
    EXPECT_TRUE(Logged("Add_Macro: FAILED, dwMagicNumber=0x1"));
    EXPECT_EQ(FindBullet(clash.dwId), nullptr);
    EXPECT_EQ(FindBullet(wrong.dwId), nullptr);
    EXPECT_EQ(topItem(u"Other"), nullptr);
    EXPECT_EQ(GetBulletCount(), count + 1);
  });
}

TEST_F(BulletEditorTest, ExportedRecoilMacrosImportAgainAsNewOnes) {
  Start("", [] { PutSpray(); });
  TempDir out;
  InEditor([&](CBulletDlg* ed) {
    ClickItem(ed->MacroTree(), ed->MacroTree().GetRootItem());
    AnswerFileDialog(out.file("Copy.mcb"));
    Pick(ed, BMENU_EXPORT);
    AnswerFileDialog(out.file("Sealed.mcb"));
    Pick(ed, BMENU_EXPORT_LOCKED);
    EXPECT_FALSE(IsMacroLocked(FindBullet(kSprayId))) << "the stored record stays open";

    ClickItem(ed->MacroTree(), nullptr);
    AnswerFileDialog(out.file("Copy.mcb"));
    Pick(ed, BMENU_IMPORT);
    const HTREEITEM copy = ed->MacroTree().GetSelectedItem();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ed->MacroTree().GetItemText(copy), u"Copy");
    const DWORD id = ed->MacroTree().GetItemInfo(copy)->dwData;
    EXPECT_NE(id, kSprayId) << "an import gets a new identifier";
    EXPECT_EQ(ReadFile(BMac("Copy.mcb")).dwId, id);
    EXPECT_TRUE(SameEvents(ReadFile(BMac("Copy.mcb")), *FindBullet(kSprayId)));

    ClickItem(ed->MacroTree(), nullptr);
    AnswerFileDialog(out.file("Sealed.mcb"));
    Pick(ed, BMENU_IMPORT);
    EXPECT_EQ(ed->StepList().GetItemText(ed->StepList().GetRootItem()), g_Text.tc_macro_msg34());

    // The same title again is refused before the file is read.
    ClickItem(ed->MacroTree(), nullptr);
    AnswerFileDialog(out.file("Copy.mcb"));
    AnswerNextBox();
    Pick(ed, BMENU_IMPORT);
    EXPECT_EQ(msgs.Texts().back(), g_Text.tc_macro_msg8() + FromUtf8(" Not imported: " + out.file("Copy.mcb") + "."));
    EXPECT_EQ(ed->MacroTree().GetCount(), 3u);
  });
  EXPECT_EQ(GetBulletCount(), 3);
}

TEST_F(BulletEditorTest, FoldersAreExportedAndImportedWithTheirRecoilMacros) {
  Start("", [] { PutSpray(); });
  TempDir out;
  InEditor([&](CBulletDlg* ed) {
    // Export the whole folder, then import the copy as a sub-folder.
    ClickItem(ed->MacroTree(), nullptr);
    AnswerFileDialog(out.path());
    Pick(ed, BMENU_EXPORT_FOLDER);
    ASSERT_TRUE(std::filesystem::exists(out.file("BMac/Spray.mcb")));
    std::filesystem::rename(out.file("BMac"), out.file("Guns"));

    AnswerFileDialog(out.file("Guns"));
    Pick(ed, BMENU_IMPORT_FOLDER);
    const HTREEITEM folder = ed->MacroTree().GetSelectedItem();
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(ed->MacroTree().GetItemText(folder), u"Guns");
    const HTREEITEM leaf = ed->MacroTree().GetChildItem(folder);
    ASSERT_NE(leaf, nullptr);
    const DWORD id = ed->MacroTree().GetItemInfo(leaf)->dwData;
    EXPECT_NE(id, kSprayId);
    EXPECT_EQ(ReadFile(BMac("Guns/Spray.mcb")).dwId, id) << "written back with its new identifier";

    // Into a folder inside the source: refused.
    AnswerFileDialog(GetBulletDir() + "/Guns");
    AnswerNextBox();
    ClickItem(ed->MacroTree(), nullptr);
    Pick(ed, BMENU_EXPORT_FOLDER);
    EXPECT_EQ(msgs.Texts().back(), FolderIntoItselfMessage());
  });
  EXPECT_EQ(GetBulletCount(), 2);
}

// A folder whose picture cannot take the new name (a file of that name lies
// in the folder) keeps its name on disk and in the tree, and the user learns
// why.
TEST_F(BulletEditorTest, AFolderWhosePictureCannotTakeTheNewNameKeepsItsName) {
  Start("", [] {
    ST_MACRO b{};
    NewBulletRecord(u"Spray", &b, 3, 20, 30, 240, 0x0300, 0);
    b.dwId = kSprayId;
    ASSERT_EQ(save_macro_to_file_mcb(&b, GetBulletDir() + "/Guns/Spray.mcb", 0), 1);
    std::filesystem::copy_file(MORVAK_BINARY_DIR "/bin/skins/open.png", GetBulletDir() + "/Guns/Guns.png");
    std::filesystem::copy_file(MORVAK_BINARY_DIR "/bin/skins/open.png", GetBulletDir() + "/Guns/Rifles.png");
  });
  InEditor([&](CBulletDlg* ed) {
    const HTREEITEM folder = ed->MacroTree().GetRootItem();
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(ed->MacroTree().GetItemText(folder), u"Guns");
    ClickItem(ed->MacroTree(), folder);
    AnswerNextBox("Rifles");
    AnswerNextBox();
    Pick(ed, BMENU_RENAME);
    EXPECT_EQ(ed->MacroTree().GetItemText(folder), u"Guns");
    ASSERT_FALSE(msgs.Texts().empty());
    EXPECT_EQ(msgs.Texts().back(), FolderRenameMessage(FolderRenameStep::Icon, EEXIST, GetBulletDir(), "Guns", "Rifles"));
  });
  EXPECT_TRUE(std::filesystem::exists(BMac("Guns/Spray.mcb")));
  EXPECT_TRUE(std::filesystem::exists(BMac("Guns/Guns.png")));
  EXPECT_FALSE(std::filesystem::exists(BMac("Rifles")));
}

// Hostile files are refused with the macro editor's checks and words: a file
// of 1,481 bytes, one of 64 MiB, a symbolic link; a folder import copies what
// reads and tells in one message what it left out.
TEST_F(BulletEditorTest, HostileFilesAreRefusedWithTheMacroEditorsChecksAndWords) {
  Start("", [] { PutSpray(); });
  TempDir out;
  const std::string good = BMac("Spray.mcb");
  std::ifstream in(good, std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(image.size(), size_t(MACRO_RECORD_SIZE));
  out.write("long.mcb", image + "x");
  const std::string huge = out.write("huge.mcb", "");
  ASSERT_EQ(truncate(huge.c_str(), off_t(64) << 20), 0);
  out.write("short.mcb", image.substr(0, 20));
  ASSERT_EQ(symlink(good.c_str(), out.file("link.mcb").c_str()), 0);
  out.write("Pack/Good.mcb", image);
  out.write("Pack/Junk.mcb", std::string(MACRO_RECORD_SIZE, 'j'));
  ASSERT_EQ(symlink("/etc/passwd", out.file("Pack/passwd.mcb").c_str()), 0);
  InEditor([&](CBulletDlg* ed) {
    for (const char* f : {"long.mcb", "huge.mcb", "short.mcb", "link.mcb"}) {
      ClickItem(ed->MacroTree(), nullptr);
      AnswerFileDialog(out.file(f));
      AnswerNextBox();
      Pick(ed, BMENU_IMPORT);
    }
    ASSERT_EQ(msgs.Texts().size(), 4u);
    const std::pair<const char*, const char*> cut[3] = {{"long.mcb", "1481"}, {"huge.mcb", "67108864"},
                                                        {"short.mcb", "20"}};
    for (size_t i = 0; i < 3; ++i)
      EXPECT_EQ(msgs.Texts()[i], FromUtf8("Read macro file failed: " + out.file(cut[i].first) + " cannot be read (it is " +
                                          cut[i].second + " bytes long, not 1480)."));
    EXPECT_EQ(msgs.Texts()[3], FromUtf8("Open macro file failed: " + out.file("link.mcb") +
                                        " cannot be opened (a symbolic link, which is not followed)."));
    EXPECT_EQ(GetBulletCount(), 1);

    ClickItem(ed->MacroTree(), nullptr);
    AnswerFileDialog(out.file("Pack"));
    AnswerNextBox();
    Pick(ed, BMENU_IMPORT_FOLDER);
    ASSERT_EQ(msgs.Texts().size(), 5u);
    EXPECT_EQ(msgs.Texts()[4],
              u"Not everything in the folder was imported:\n"
              u"1 file that did not read as a recoil-macro file of 1480 bytes: Pack/Junk.mcb\n"
              u"1 symbolic link (links inside a folder are not followed): Pack/passwd.mcb");
    EXPECT_EQ(GetBulletCount(), 2);
    EXPECT_TRUE(std::filesystem::exists(BMac("Pack/Good.mcb")));
    EXPECT_FALSE(std::filesystem::exists(BMac("Pack/Junk.mcb")));
    EXPECT_FALSE(std::filesystem::exists(BMac("Pack/passwd.mcb")));
  });
}

// The program as a whole: a recoil macro made in the editor is picked for a
// game-mode key and reaches the simulated mouse with Apply.
TEST_F(BulletEditorTest, NewRecoilMacroOnAGameModeKeyReachesTheMouse) {
  Start();
  DWORD id = 0;
  InEditor([&](CBulletDlg* ed) {
    watch.Next<CNewBulletDlg>([](CNewBulletDlg* d) {
      TypeInto(d->Edit(0), "Spray");
      Click(d->SingleFireCheck());
      Click(d->OkButton());
    });
    Click(ed->NewButton());
    id = ed->MacroTree().GetItemInfo(ed->MacroTree().GetSelectedItem())->dwData;
  });
  ASSERT_NE(id, 0u);
  const ST_MACRO* rec = FindBullet(id);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(MacroEventCount(rec), 6) << "one click, five pulls";
  EXPECT_TRUE(std::filesystem::exists(BMac("Spray.mcb")));

  ShowMode(1);
  watch.Next<ChijiDlg>([id](ChijiDlg* d) {
    Click(d->m_btnPage[1]);
    d->m_treeBullet.SelectByData(id);
    Click(d->m_btnOK);
  });
  PickFromMenu(2, MS_MENU_GUN);
  ASSERT_EQ(Shown()[2].dwFuncCode, MS_CODE_BULLET);
  ASSERT_EQ(Shown()[2].dwMacroId, id);
  Apply();
  ExpectOnMouse(2);
  // One of the blocks the mouse received holds the recoil macro's events.
  CDev7163 encoder;
  BYTE expected[MS_MACRO_DATA] = {};
  const int n = encoder.StMacro_To_HdMacro_Bullet(rec, expected);
  ASSERT_GT(n, 0);
  char list[256] = {};
  sim.SimDeviceQuery("mouse", "macros", list, sizeof list);
  bool found = false;
  std::istringstream numbers(list);
  for (int number; numbers >> number;) {
    char bytes[4096] = {};
    sim.SimDeviceQuery("mouse", ("macro " + std::to_string(number)).c_str(), bytes, sizeof bytes);
    const testhex::Bytes got = testhex::FromHex(bytes);
    found = found || (got.size() >= size_t(n) && std::memcmp(got.data(), expected, size_t(n)) == 0);
  }
  EXPECT_TRUE(found) << "blocks: " << list;
}

// A file whose extension only begins with the recoil-macro extension, an
// editor's backup "Spray.mcb~" or an older copy "Spray.mcbold" beside
// Spray.mcb, is no recoil-macro file: the start loads Spray.mcb alone, a
// change and a delete of its item touch Spray.mcb only, the other files stay
// byte for byte, and a folder import leaves them out and counts them.
TEST_F(BulletEditorTest, OnlyTheExactExtensionMakesARecoilMacroAndItsItemTouchesOnlyItsFile) {
  const std::vector<std::string> others = {"Spray.mcb~", "Spray.mcbold"};
  Start("", [&] {
    PutSpray();
    for (const std::string& f : others) std::filesystem::copy_file(BMac("Spray.mcb"), BMac(f));
  });
  auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  std::vector<std::string> kept;
  for (const std::string& f : others) kept.push_back(bytes(BMac(f)));
  auto othersKept = [&] {
    for (size_t i = 0; i < others.size(); ++i) EXPECT_EQ(bytes(BMac(others[i])), kept[i]) << others[i];
  };
  EXPECT_EQ(GetBulletCount(), 1);
  othersKept();
  TempDir out;
  out.write("Guns/Spray.mcb", kept[0]);
  for (const std::string& f : others) out.write("Guns/" + f, kept[0]);

  InEditor([&](CBulletDlg* ed) {
    CTreeCtrlEx& tree = ed->MacroTree();
    ASSERT_EQ(tree.GetCount(), 1u);
    ClickItem(tree, tree.GetRootItem());
    Click(ed->LoopMode2Button());
    ClickItem(tree, nullptr);  // a click on free space flushes
    EXPECT_EQ(ReadFile(BMac("Spray.mcb")).nRepeatMode, 2);
    othersKept();

    AnswerFileDialog(out.file("Guns"));
    AnswerNextBox();
    Pick(ed, BMENU_IMPORT_FOLDER);
    EXPECT_TRUE(std::filesystem::exists(BMac("Guns/Spray.mcb")));
    for (const std::string& f : others) EXPECT_FALSE(std::filesystem::exists(BMac("Guns/" + f))) << f;
    ASSERT_FALSE(msgs.Texts().empty());
    EXPECT_EQ(msgs.Texts().back(),
              u"Not everything in the folder was imported:\n"
              u"Files the tree does not use (only macro files and the picture of each folder are imported): "
              u"Guns/Spray.mcbold, Guns/Spray.mcb~");
    EXPECT_EQ(GetBulletCount(), 2);

    HTREEITEM spray = nullptr;
    for (HTREEITEM h = tree.GetRootItem(); h; h = tree.GetNextSiblingItem(h))
      if (tree.GetItemInfo(h)->nKind == TREE_KIND_LEAF) spray = h;
    ASSERT_NE(spray, nullptr);
    ClickItem(tree, spray);
    AnswerNextBox();
    Click(ed->DeleteButton());
    EXPECT_FALSE(std::filesystem::exists(BMac("Spray.mcb")));
    EXPECT_EQ(FindBullet(kSprayId), nullptr);
    othersKept();
  });
  EXPECT_EQ(GetBulletCount(), 1);
}

// Each value box takes only what its step's field holds and shows what the
// step holds: X and Y are signed bytes (-127 ~ 127), a hold time 16 bits, a
// delay the mouse's longest. A value past the range is set to its end as it
// is typed, anything but digits (and a leading '-') is refused, and the box
// shows its range.
TEST_F(BulletEditorTest, EachValueBoxTakesOnlyWhatItsFieldHoldsAndShowsWhatTheStepHolds) {
  Start("", [] { PutSpray(); });
  const int longest = DelayMaximum(g_nMacroMaxDelay);
  const QString limit = QString::number(longest);
  InEditor([&](CBulletDlg* ed) {
    ClickItem(ed->MacroTree(), ed->MacroTree().GetRootItem());
    const ST_MACRO* rec = FindBullet(kSprayId);
    ASSERT_NE(rec, nullptr);
    // Steps: 0 click (hold 20 ms), 1 delay 10 ms, 2 move (0, 3), 3 delay 30 ms;
    // in the record event 0 is the click with delay 10, event 1 the move.
    enum Field { Hold, Delay, X, Y };
    auto stored = [rec](Field f) {
      switch (f) {
        case Hold: return int(rec->Events[0].wState);
        case Delay: return int(rec->Events[0].Delay());
        case X: return MoveX(rec->Events[1].wState);
        default: return MoveY(rec->Events[1].wState);
      }
    };
    const struct {
      Field field;
      const char* typed;
      QString shown;
      int value;
    } cases[] = {
        {X, "128", "127", 127},     {X, "200", "127", 127},      {X, "-128", "-127", -127}, {X, "-5", "-5", -5},
        {Y, "-200", "-127", -127},  {Y, "1x2", "12", 12},        {Y, "abc", "", 0},         {Hold, "70000", "65535", 65535},
        {Hold, "abc", "", 0},       {Hold, "250", "250", 250},   {Delay, "99999999", limit, longest},
        {Delay, "12ab", "12", 12},  {Delay, "-3", "3", 3},       {Delay, "", "", 0},
    };
    const int stepOf[] = {0, 1, 2, 2};
    const char* const range[] = {"0 ~ 65535", nullptr, "-127 ~ 127", "-127 ~ 127"};
    for (const auto& c : cases) {
      ClickItem(ed->StepList(), StepItem(ed, stepOf[c.field]));
      QLineEdit* box = ed->ValueEdit(c.field == Y ? 1 : 0);
      ASSERT_TRUE(box->isVisible()) << c.typed;
      TypeInto(box, c.typed);
      EXPECT_EQ(box->text(), c.shown) << c.typed;
      EXPECT_EQ(stored(c.field), c.value) << c.typed;
      EXPECT_EQ(box->toolTip(), range[c.field] ? QString(range[c.field]) : "0 ~ " + limit) << c.typed;
      if (c.shown.isEmpty()) { EXPECT_EQ(box->placeholderText(), "0") << "an empty box shows the 0 it stands for"; }
    }
    // Left empty, the box shows the 0 the step holds.
    ClickItem(ed->StepList(), StepItem(ed, 1));
    ASSERT_TRUE(testsupport::FocusForTyping(ed->ValueEdit(0)));
    TypeInto(ed->ValueEdit(0), "");
    ed->MacroTree().setFocus();
    ASSERT_TRUE(PumpUntil([ed] { return !ed->ValueEdit(0)->hasFocus(); }));
    EXPECT_EQ(ed->ValueEdit(0)->text(), "0");
    EXPECT_EQ(stored(Delay), 0);
    // Pictures to look at: each range beside its box.
    for (int step : {0, 1, 2}) {
      ClickItem(ed->StepList(), StepItem(ed, step));
      testsupport::KeepShot(ed, QString("bullet-value-box-step%1").arg(step));
    }
  });
}

// The repeat-count box and the stored count agree after every keystroke and
// after the box is left: an emptied box stands for 1, shown greyed while it is
// empty and as its text once the box is left.
TEST_F(BulletEditorTest, TheRepeatCountBoxAndTheStoredCountAlwaysAgree) {
  Start("", [] { PutSpray(); });
  InEditor([&](CBulletDlg* ed) {
    ClickItem(ed->MacroTree(), ed->MacroTree().GetRootItem());
    Click(ed->LoopCountButton());
    QLineEdit* box = ed->LoopEdit();
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), "1");
    const ST_MACRO* rec = FindBullet(kSprayId);
    ASSERT_TRUE(testsupport::FocusForTyping(box));
    box->selectAll();
    const int max = g_nMacroMaxLoop;
    const struct {
      Qt::Key key;
      QString shown;
      int stored;
    } steps[] = {{Qt::Key_4, "4", 4},          {Qt::Key_0, "40", 40},        {Qt::Key_Backspace, "4", 4},
                 {Qt::Key_Backspace, "", 1},   {Qt::Key_A, "", 1},           {Qt::Key_0, "1", 1},
                 {Qt::Key_Backspace, "", 1},   {Qt::Key_9, "9", 9},          {Qt::Key_9, "99", 99},
                 {Qt::Key_9, max > 999 ? "999" : QString::number(max), std::min(999, max)},
                 {Qt::Key_Backspace, max > 999 ? "99" : QString::number(max / 10), std::min(99, max / 10)}};
    for (const auto& s : steps) {
      QTest::keyClick(box, s.key);
      EXPECT_EQ(box->text(), s.shown) << "after key " << s.key;
      EXPECT_EQ(rec->LoopCount, s.stored) << "after key " << s.key << ", box " << s.shown.toStdString();
      EXPECT_EQ(ReadFile(BMac("Spray.mcb")).LoopCount, s.stored) << "written at once";
    }
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), "");
    EXPECT_EQ(box->placeholderText(), "1");
    EXPECT_EQ(box->toolTip(), "1 ~ " + QString::number(max));
    ed->MacroTree().setFocus();
    ASSERT_TRUE(PumpUntil([box] { return !box->hasFocus(); }));
    EXPECT_EQ(box->text(), "1") << "left empty, the box shows the count stored";
    EXPECT_EQ(rec->LoopCount, 1);
  });
}

// A new recoil macro and each edit reach the file at once, as the macro
// editor's do: an end of the program while the editor is open (SIGTERM,
// SIGHUP, SIGINT close no window and flush nothing) leaves them on disk, and
// the next start loads them.
TEST_F(BulletEditorTest, ANewRecoilMacroAndItsEditsAreInTheirFileWhileTheEditorIsStillOpen) {
  Start();
  InEditor([&](CBulletDlg* ed) {
    watch.Next<CNewBulletDlg>([](CNewBulletDlg* d) {
      TypeInto(d->Edit(0), "Fresh");
      TypeInto(d->Edit(1), "2");
      Click(d->OkButton());
    });
    Click(ed->NewButton());
    const HTREEITEM leaf = ed->MacroTree().GetSelectedItem();
    ASSERT_NE(leaf, nullptr);
    const ST_MACRO* rec = FindBullet(ed->MacroTree().GetItemInfo(leaf)->dwData);
    ASSERT_NE(rec, nullptr);
    ASSERT_TRUE(std::filesystem::exists(BMac("Fresh.mcb"))) << "the new recoil macro";
    auto sameAsFile = [&] {
      const ST_MACRO file = ReadFile(BMac("Fresh.mcb"));
      return file.dwId == rec->dwId && SameEvents(file, *rec) && file.LoopCount == rec->LoopCount &&
             file.nRepeatMode == rec->nRepeatMode;
    };
    EXPECT_TRUE(sameAsFile());
    ClickItem(ed->StepList(), StepItem(ed, 3));
    TypeInto(ed->ValueEdit(0), "45");
    EXPECT_EQ(rec->Events[1].Delay(), 45u);
    EXPECT_TRUE(sameAsFile()) << "a typed value";
    Click(ed->AddStepButton());
    EXPECT_TRUE(sameAsFile()) << "a step group";
    Click(ed->LoopCountButton());
    TypeInto(ed->LoopEdit(), "7");
    EXPECT_EQ(rec->LoopCount, 7);
    EXPECT_TRUE(sameAsFile()) << "the repeat count";
    Click(ed->LoopMode2Button());
    EXPECT_TRUE(sameAsFile()) << "the repeat mode";
    EXPECT_EQ(rec->dwFlags & MACRO_FLAGS_CHANGED, 0u) << "nothing waits for a flush";
  });
}

}  // namespace
}  // namespace keytest
