/*
 * Tests the options dialog CDrvcfgDlg: its language and skin drop-downs, the profile's sound path
 * with its browse button and play check, and what OK and close write. DrvcfgTest builds a program
 * folder holding the English and German text files copied from the source tree, two-entry language
 * and skin lists, and a current profile whose sound is /old/sound.wav. Each test runs the dialog
 * modally through Run and acts on it from a timer once it shows. The tests then read the results
 * back from lang.ini in a temporary app-data folder and from the current profile. The last tests
 * check that Qt's own file dialogs, the overwrite question, and the names of the program's file
 * types follow the chosen language.
 */
#include "ui/main/drvcfgdlg.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "base/messages.h"
#include "core/config/langskin.h"
#include "core/store/prolist.h"
#include "dlgfixture.h"
#include "platform/ini.h"
#include "support/tempdir.h"
#include "support/waituntil.h"
#include "ui/common/exchangeui.h"
#include "ui/common/filedialogdir.h"
#include "ui/controls/skin.h"
#include "ui/main/qtlang.h"
#include "ui/main/sound.h"
#include "ui/support/shot.h"
#include "ui/support/windowwait.h"

using namespace dlgtest;

namespace {

class DrvcfgTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // OK writes lang.ini here, and the tests join file names straight onto this path to find it or
    // check that it is absent.
    g_szAppDataDir = data.dir();
    // The texts of both languages in the program folder.
    const std::string prog = skin.Dir() + "../";
    for (const char* lang : {"English", "German"}) {
      std::filesystem::create_directories(prog + "Text/" + lang);
      std::filesystem::copy_file(std::string(MORVAK_SOURCE_DIR "/data/Text/") + lang + "/text.xml",
                                 prog + "Text/" + lang + "/text.xml");
    }
    // Index 0 is English and index 1 is German, whose folder is German and shown name Deutsch; the
    // tests pick by these indexes.
    U16Copy(gVar.Lang.List[0].name, u"English");
    U16Copy(gVar.Lang.List[0].folder, u"English");
    U16Copy(gVar.Lang.List[1].name, u"Deutsch");
    U16Copy(gVar.Lang.List[1].folder, u"German");
    gVar.Lang.LangNum = 2;
    // Both skins use the same folder, so switching to skin 1 still finds the plain images that
    // DialogTest wrote.
    U16Copy(gVar.Skins.List[0].name, u"Dark");
    U16Copy(gVar.Skins.List[0].folder, u"skins");
    U16Copy(gVar.Skins.List[1].name, u"Dark too");
    U16Copy(gVar.Skins.List[1].folder, u"skins");
    gVar.Skins.SkinsNum = 2;
    gVar.Opt.PlaySound = 0;
    LoadUiTexts(prog + "Text/English/text.xml");
    // This creates an existing file for the sound path, holding only the bytes RIFF.
    sound = data.write("chime.wav", "RIFF");
    // This adds the current profile whose szSound Sound() reads back, to see whether OK stored a
    // new path.
    PROFILE tmp{};
    tmp.dwMagic = PROFILE_MAGIC;
    tmp.dwId = 0x777;
    U16Copy(tmp.szSound, u"/old/sound.wav");
    g_ProList.SetCur(g_ProList.AddProfile(&tmp));
  }
  void TearDown() override {
    // This stops any loop started by the play check so that it does not outlive the test.
    StopSound();
    DialogTest::TearDown();
  }
  // Run arms the watch before DoModal and keeps it until DoModal returns; `act` must end the
  // dialog, with close, OK or Esc, or DoModal never returns.
  int Run(std::function<void(CDrvcfgDlg*)> act) {
    CDrvcfgDlg dlg;
    auto watch = OnModal([&](QWidget*) { act(&dlg); });
    return dlg.DoModal();
  }
  // A pick in a drop-down's list, as the popup menu delivers it.
  static void Pick(CComboBtn& combo, int value) {
    // The pick is posted as WM_MENU_PICK with the item's value in wparam, and Pump delivers it so
    // that the choice has acted before the next check.
    PostMessage(combo.GetSafeHwnd(), WM_MENU_PICK, static_cast<WPARAM>(value), 0);
    Pump();
  }
  std::string LangIni() { return data.read("lang.ini"); }
  std::u16string Sound() { return U16Str(GetCurProfile()->szSound); }

  TempDir data;
  std::string sound;
};

}  // namespace

// The dialog opens on gVar's language index and PlaySound and on the profile's sound, and it takes
// the background picture's size.
TEST_F(DrvcfgTest, StartsFromTheChoicesAndTheProfile) {
  gVar.Lang.LangIndex = 1;
  gVar.Opt.PlaySound = 1;
  EXPECT_EQ(Run([](CDrvcfgDlg* d) {
              EXPECT_EQ(d->size(), LoadProgramSkinImage("pickfundlg.png").size());
              EXPECT_EQ(msghub::GetTitle(d->GetSafeHwnd()), u"MorvakMsgTopWindow");
              EXPECT_EQ(d->LangDropDown().GetCount(), 2);
              EXPECT_EQ(d->LangDropDown().GetUserData(), 1);
              EXPECT_EQ(d->SkinDropDown().GetUserData(), 0);
              EXPECT_EQ(d->LangDropDown().pos(), QPoint(40, 161));
              EXPECT_EQ(d->SkinDropDown().pos(), QPoint(40, 236));
              EXPECT_EQ(d->LangDropDown().m_nPopupWidth, 184);
              EXPECT_EQ(d->SoundEdit()->geometry(), QRect(40, 70, 350, 20));
              EXPECT_EQ(Text(d->SoundEdit()), "/old/sound.wav");
              EXPECT_TRUE(d->PlayCheck().GetChecked());
              EXPECT_EQ(d->PlayCheck().pos(), QPoint(40, 100));
              EXPECT_EQ(d->BrowseButton().pos(), QPoint(400, 70));
              // With Cancel hidden, the close button and Esc are the ways out, and both return
              // IDCANCEL.
              EXPECT_FALSE(d->CancelButton().isVisible());
              // Enter does nothing; Esc closes as the close button does.
              QTest::keyClick(d->SoundEdit(), Qt::Key_Return);
              EXPECT_TRUE(d->isVisible());
              QTest::keyClick(d->SoundEdit(), Qt::Key_Escape);
            }),
            IDCANCEL);
}

TEST_F(DrvcfgTest, NoListsNoDropDowns) {
  // With empty lists, both drop-downs stay hidden.
  gVar.Lang.LangNum = 0;
  gVar.Skins.SkinsNum = 0;
  EXPECT_EQ(Run([](CDrvcfgDlg* d) {
              EXPECT_FALSE(d->LangDropDown().isVisible());
              EXPECT_FALSE(d->SkinDropDown().isVisible());
              Click(d->CloseButton());
            }),
            IDCANCEL);
}

// A language acts at once; closing keeps it for this run but writes nothing.
TEST_F(DrvcfgTest, LanguageActsAtOnceAndCloseWritesNothing) {
  EXPECT_EQ(Run([](CDrvcfgDlg* d) {
              // Picking index 1 loads the German texts at once, before any OK, so message 27 and
              // the apply caption already read German.
              Pick(d->LangDropDown(), 1);
              EXPECT_EQ(g_Text.tc_msg(27), u"Sprache");
              EXPECT_EQ(g_Text.tc_apply(), u"Anwenden");
              Pick(d->SkinDropDown(), 1);
              Click(d->CloseButton());
            }),
            IDCANCEL);
  // After close, the picks stay in gVar for this run, but neither lang.ini nor the profile's sound
  // is written.
  EXPECT_EQ(gVar.Lang.LangIndex, 1);
  EXPECT_EQ(gVar.Skins.SkinsIndex, 1);
  EXPECT_FALSE(std::filesystem::exists(g_szAppDataDir + "lang.ini"));
  EXPECT_EQ(Sound(), u"/old/sound.wav");
}

// OK stores the choices in lang.ini, where the next start reads them.
TEST_F(DrvcfgTest, OkWritesLangIniThatTheNextStartReads) {
  // The existing lang.ini has a comment and an unknown key. The expected text at 433 keeps both,
  // replaces LangIndex in place, appends SkinsIndex and PlaySound, and keeps the LF line ends.
  data.write("lang.ini", "; the user's choices\n[OPT]\nLangIndex=0\nOther=keep\n");
  EXPECT_EQ(Run([&](CDrvcfgDlg* d) {
              Pick(d->LangDropDown(), 1);
              Pick(d->SkinDropDown(), 1);
              TypeInto(d->SoundEdit(), QString::fromStdString(sound));
              // PlaySound starts at 0, so one click ticks the box and OK writes PlaySound=1.
              Click(d->PlayCheck());
              Click(d->OkButton());
            }),
            IDOK);
  EXPECT_EQ(LangIni(), "; the user's choices\n[OPT]\nLangIndex=1\nOther=keep\nSkinsIndex=1\nPlaySound=1\n");
  EXPECT_EQ(ToUtf8(Sound()), sound);
  EXPECT_EQ(gVar.Opt.PlaySound, 1);

  // The next start.
  gVar.Lang.LangIndex = gVar.Skins.SkinsIndex = gVar.Opt.PlaySound = 0;
  // The cache is cleared so that the next start reads lang.ini from disk rather than from what OK
  // just wrote through it; cfg.ini gives the same two lists.
  ini::ClearCache();
  const std::string cfg = g_szModuleDir + "cfg.ini";
  std::ofstream(cfg) << "[OPT]\nHideDrvOpt=0\nLang1=English,English\nLang2=Deutsch,German\nSkins1=Dark,skins\n"
                        "Skins2=Dark too,skins\n";
  LoadSkinAndLangList();
  EXPECT_EQ(gVar.Lang.LangIndex, 1);
  EXPECT_EQ(gVar.Skins.SkinsIndex, 1);
  EXPECT_EQ(gVar.Opt.PlaySound, 1);
}

TEST_F(DrvcfgTest, PlaySoundIsWrittenOnlyWhenItChanged) {
  // With a valid sound already stored and nothing touched, OK writes only the two indexes, because
  // the play box is unchanged.
  U16Copy(GetCurProfile()->szSound, FromUtf8(sound));
  EXPECT_EQ(Run([](CDrvcfgDlg* d) { Click(d->OkButton()); }), IDOK);
  EXPECT_EQ(LangIni(), "[OPT]\r\nLangIndex=0\r\nSkinsIndex=0\r\n");  // a new file gets CRLF lines
  EXPECT_EQ(ToUtf8(Sound()), sound);
}

TEST_F(DrvcfgTest, SoundPathRules) {
  // An empty path keeps the profile's sound.
  EXPECT_EQ(Run([](CDrvcfgDlg* d) {
              // An emptied edit is no new path, so the profile keeps its sound.
              TypeInto(d->SoundEdit(), "");
              Click(d->OkButton());
            }),
            IDOK);
  EXPECT_EQ(Sound(), u"/old/sound.wav");

  // A path that is no file: the message, the dialog stays, nothing is written.
  std::filesystem::remove(g_szAppDataDir + "lang.ini");
  std::u16string shown;
  std::unique_ptr<QTimer> answer;
  EXPECT_EQ(Run([&](CDrvcfgDlg* d) {
              TypeInto(d->SoundEdit(), "/no/such/file.wav");
              // The answer is armed before the click and excludes the dialog itself. The message
              // box is answered inside the click, so `shown` is filled when the click returns.
              answer = AnswerMessage(&shown, d);
              Click(d->OkButton());
              EXPECT_EQ(shown, u"Invalid File Path: /no/such/file.wav (no such file or folder).");
              EXPECT_TRUE(d->isVisible());
              EXPECT_FALSE(std::filesystem::exists(g_szAppDataDir + "lang.ini"));
              Click(d->CloseButton());
            }),
            IDCANCEL);
  EXPECT_EQ(Sound(), u"/old/sound.wav");
}

// A sound path that names no file is told with the path and why, in the
// user's language; the dialog stays.
TEST_F(DrvcfgTest, ASoundPathThatIsNoFileIsToldWithTheReasonInTheUsersLanguage) {
  // Only the UI texts are switched to German here; the expected messages come from them.
  const std::string prog = skin.Dir() + "../";
  LoadUiTexts(prog + "Text/German/text.xml");
  const struct {
    std::string path;
    std::u16string told;
  } cases[] = {
      {"/no/such/file.wav", u"Ungültiger Dateipfad: /no/such/file.wav (Datei oder Ordner nicht vorhanden)."},
      {prog + "Text", FromUtf8("Ungültiger Dateipfad: " + prog + "Text (es ist ein Ordner).")},
  };
  for (const auto& c : cases) {
    std::u16string shown;
    std::unique_ptr<QTimer> answer;
    // `answer` is declared inside the loop, so each case's timer ends with its iteration.
    EXPECT_EQ(Run([&](CDrvcfgDlg* d) {
                TypeInto(d->SoundEdit(), QString::fromStdString(c.path));
                answer = AnswerMessage(&shown, d);
                Click(d->OkButton());
                EXPECT_EQ(shown, c.told);
                EXPECT_TRUE(d->isVisible());
                Click(d->CloseButton());
              }),
              IDCANCEL);
  }
}

TEST_F(DrvcfgTest, BrowseTicksAndPlayLoops) {
  CDrvcfgDlg::s_chooseSound = [&](QWidget*) { return FromUtf8(sound); };
  EXPECT_EQ(Run([&](CDrvcfgDlg* d) {
              Click(d->BrowseButton());
              EXPECT_EQ(Text(d->SoundEdit()).toStdString(), sound);
              EXPECT_TRUE(d->PlayCheck().GetChecked());
              EXPECT_TRUE(PlayingSound().empty());  // choosing only ticks the box
              Click(d->PlayCheck());                // off: stops
              EXPECT_TRUE(PlayingSound().empty());
              Click(d->PlayCheck());                // on: loops the file
              EXPECT_EQ(ToUtf8(PlayingSound()), sound);
              Click(d->PlayCheck());
              EXPECT_TRUE(PlayingSound().empty());
              TypeInto(d->SoundEdit(), "/no/such.wav");
              Click(d->PlayCheck());                // a missing file plays nothing, says nothing
              EXPECT_TRUE(PlayingSound().empty());
              Click(d->CloseButton());
            }),
            IDCANCEL);
  // No system message box was recorded in the whole run, including for the missing file at 523.
  EXPECT_TRUE(qt.m_boxes.Texts().empty());
}

TEST_F(DrvcfgTest, WithoutAProfileOkWritesNothing) {
  // With no current profile, the sound edit starts empty, and OK still returns IDOK but writes no
  // lang.ini, even after a language pick.
  g_ProList.SetCur(nullptr);
  EXPECT_EQ(Run([](CDrvcfgDlg* d) {
              EXPECT_TRUE(Text(d->SoundEdit()).isEmpty());
              Pick(d->LangDropDown(), 1);
              Click(d->OkButton());
            }),
            IDOK);
  EXPECT_FALSE(std::filesystem::exists(g_szAppDataDir + "lang.ini"));
}

TEST_F(DrvcfgTest, MissingBackgroundCancels) {
  // Without its background the dialog returns IDCANCEL with nothing closing it, so no watch is
  // armed.
  std::filesystem::remove(skin.Dir() + "pickfundlg.png");
  CDrvcfgDlg dlg;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

namespace {

// The texts of `buttons` without their mnemonics, in alphabetical order.
std::string Captions(const QList<QAbstractButton*>& buttons) {
  // The captions are sorted so the platform's button order does not matter; &Save and Cancel give
  // "Cancel, Save".
  QStringList out;
  for (QAbstractButton* b : buttons) out << b->text().remove(QLatin1Char('&'));
  out.sort();
  return out.join(QStringLiteral(", ")).toStdString();
}

std::string LookInText(QWidget* dialog) {
  // This reads the label that Qt's widget-based file dialog names lookInLabel and returns an empty
  // string when there is none, so a dialog without it fails the comparison.
  auto* label = dialog->findChild<QLabel*>(QStringLiteral("lookInLabel"));
  return label ? label->text().toStdString() : std::string();
}

}  // namespace

// Qt's names of the languages of the list, by its folder or its shown name.
TEST(QtLanguage, TheListsLanguagesAreFoundByTheirFolderOrTheirShownName) {
  // The cases cover a match by folder, a match by shown name when the folder is unknown, a
  // lowercase folder with no name, and an unknown pair that gives QLocale::C.
  const struct {
    std::u16string folder, name;
    QLocale::Language language;
  } cases[] = {
      {u"German", u"Deutsch", QLocale::German},   {u"English", u"English", QLocale::English},
      {u"Texts-de", u"Deutsch", QLocale::German}, {u"french", u"", QLocale::French},
      {u"Mine", u"Own words", QLocale::C},
  };
  for (const auto& c : cases)
    EXPECT_EQ(qtlang::LocaleOfLanguage(c.folder, c.name).language(), c.language) << ToUtf8(c.folder);
}

// Qt's own dialogs speak the chosen language: with German chosen as the
// program starts, the program's save dialog and its question before it
// overwrites a file read German; once the options switch to English, English.
TEST_F(DrvcfgTest, QtsOwnDialogsSpeakTheChosenLanguage) {
  // The German captions at 635 come from qtbase_de.qm, so without it the rest of the test cannot
  // hold.
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  ASSERT_TRUE(QFile::exists(folder + QStringLiteral("/qtbase_de.qm")))
      << "Qt's German translation is missing from " << folder.toStdString()
      << " (scripts/deps test installs qt6-translations-l10n)";
  // The destructor switches back to English even when an ASSERT leaves the test early, so later
  // tests start in English.
  struct BackToEnglish {
    ~BackToEnglish() {
      gVar.Lang.LangIndex = 0;
      qtlang::UseChosenLanguage();
    }
  } back;
  // Saving over this existing file is what raises the overwrite question.
  const std::string existing = data.write("Profil.kyg", "keys");
  QWidget owner;
  owner.resize(400, 300);
  owner.show();

  // The save dialog's buttons and look-in label, and the question and answers
  // it offers for the existing file, kept as pictures named `shot`.
  auto lookAtSave = [&](QWidget* parent, const std::string& buttons, const std::string& lookIn, const QString& asks,
                        const std::string& answers, const QString& shot) {
    // The outer watch takes the file dialog shown over `parent`, and the inner `ask` takes the
    // next modal other than that dialog, which is the question.
    auto watch = OnModal(
        [&](QWidget* w) {
          auto* dlg = qobject_cast<QFileDialog*>(w);
          ASSERT_NE(dlg, nullptr) << "no file dialog";
          auto* box = dlg->findChild<QDialogButtonBox*>();
          ASSERT_NE(box, nullptr);
          EXPECT_EQ(Captions(box->buttons()), buttons);
          EXPECT_EQ(LookInText(dlg), lookIn);
          if (testsupport::WaitExposed(dlg)) testsupport::KeepScreenShot(shot + " save dialog");
          QString question;
          std::string replies;
          auto ask = OnModal(
              [&](QWidget* m) {
                auto* msg = qobject_cast<QMessageBox*>(m);
                ASSERT_NE(msg, nullptr) << "no question before overwriting";
                question = msg->text();
                replies = Captions(msg->buttons());
                if (testsupport::WaitExposed(msg)) testsupport::KeepScreenShot(shot + " overwrite question");
                // Answering No leaves the file dialog open, and reject then cancels it, so
                // ChooseSaveFile returns an empty path.
                msg->button(QMessageBox::No)->click();
              },
              dlg);
          // The question is asked within this click, so `question` and `replies` are set when it
          // returns.
          box->button(QDialogButtonBox::Save)->click();
          EXPECT_TRUE(question.startsWith(asks)) << question.toStdString();
          EXPECT_EQ(replies, answers);
          dlg->reject();
        },
        parent);
    EXPECT_EQ(CQtExchangeUi(parent).ChooseSaveFile(FromUtf8(existing), ".kyg"), "");
  };

  // As the program starts with German chosen.
  gVar.Lang.LangIndex = 1;
  ASSERT_TRUE(qtlang::UseChosenLanguage());
  // The captions are sorted: German gives "Ja, Nein", while English sorts to "No, Yes".
  lookAtSave(&owner, "Abbrechen, Speichern", "Suchen in:", "Die Datei Profil.kyg existiert bereits.", "Ja, Nein",
             "German");
  // English picked in the options.
  Run([&](CDrvcfgDlg* d) {
    // Picking English in the options also switches Qt's translation, so the save dialog opened
    // over the options dialog speaks English.
    Pick(d->LangDropDown(), 0);
    lookAtSave(d, "Cancel, Save", "Look in:", "Profil.kyg already exists.", "No, Yes", "English");
    Click(d->CloseButton());
  });
}

// The program's open dialog names the program's own kinds of file in the
// language the user chose, as Qt's own words of the dialog are, never with
// the system's name of an unknown type.
TEST_F(DrvcfgTest, TheFileDialogNamesTheProgramsFileTypesInTheChosenLanguage) {
  struct BackToEnglish {
    ~BackToEnglish() {
      gVar.Lang.LangIndex = 0;
      qtlang::UseChosenLanguage();
      // This also forgets the folders remembered per file type, so the entries made at 677 do not
      // reach later tests.
      filedialogdir::ForgetAll();
    }
  } back;
  const std::string prog = skin.Dir() + "../";
  const struct {
    int language;  // in the language list
    const char* ext;
    const char* type;
  } cases[] = {
      {1, ".bkm", "Profildatei"},  {1, ".kyg", "Tastenbelegungsdatei"},
      {1, ".mcf", "Makrodatei"},   {1, ".mcb", "Rückstoß-Makrodatei"},
      {0, ".bkm", "Profile file"}, {0, ".kyg", "Key settings file"},
      {0, ".mcf", "Macro file"},   {0, ".mcb", "Recoil macro file"},
  };
  QWidget owner;
  owner.resize(400, 300);
  owner.show();
  // Each case switches both Qt's language and the program's texts, then remembers the saved file
  // under its extension, where the open dialog lists it.
  for (const auto& c : cases) {
    const std::string language = c.language == 1 ? "German" : "English";
    SCOPED_TRACE(language + " " + c.ext);
    gVar.Lang.LangIndex = c.language;
    qtlang::UseChosenLanguage();
    LoadUiTexts(prog + "Text/" + language + "/text.xml");
    const std::string file = data.write(std::string("Saved") + c.ext, "x");
    filedialogdir::Remember(c.ext, QString::fromStdString(file));
    QString shown;
    auto watch = OnModal(
        [&](QWidget* w) {
          auto* dlg = qobject_cast<QFileDialog*>(w);
          ASSERT_NE(dlg, nullptr) << "no file dialog";
          auto* model = dlg->findChild<QFileSystemModel*>();
          ASSERT_NE(model, nullptr);
          // The dialog's listing thread names the types.
          const auto type = [&] { return model->index(QString::fromStdString(file), 2).data().toString(); };
          EXPECT_TRUE(testsupport::WaitUntil([&] { return !type().isEmpty(); }, "the file listed with its type"));
          shown = type();
          dlg->setViewMode(QFileDialog::Detail);  // the list with its type column
          // Only the first case keeps a screenshot.
          if (&c == &cases[0] && testsupport::WaitExposed(dlg))
            testsupport::KeepScreenShot(QString::fromStdString(language + " open dialog file types " +
                                                               QGuiApplication::platformName().toStdString()));
          dlg->reject();
        },
        &owner);
    // The rejected dialog yields an empty path; `shown` was set inside the watch before that.
    EXPECT_EQ(CQtExchangeUi(&owner).ChooseOpenFile(c.ext), "");
    EXPECT_EQ(shown.toStdString(), c.type);
  }
}
