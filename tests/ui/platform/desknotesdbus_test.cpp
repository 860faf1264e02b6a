// The desktop's notification service as the sender of the program's notes,
// on a real dbus-daemon with a notification service of the test's own.
#include "platform/qt/desknotesdbus.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <memory>

#include "support/waituntil.h"
#include "ui/support/sessionbus.h"

namespace {

using testsupport::WaitUntil;

QDBusConnection Program() { return QDBusConnection(QStringLiteral("program")); }

DeskNote Note(std::u16string summary, std::u16string body = u"1600\nMode 1") {
  return {u"Morvak", std::move(summary), std::move(body), 780};
}

class DeskNotesOnTheBus : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus.Start()) << "dbus-daemon did not start (scripts/deps test installs it)";
    ASSERT_TRUE(bus.Connect(QStringLiteral("program")).isConnected());
    serviceBus = bus.Connect(QStringLiteral("service"));
    ASSERT_TRUE(serviceBus.isConnected());
  }

  testsupport::SessionBus bus;
  QDBusConnection serviceBus{QString()};
  testsupport::NoteService service;
  CDBusDeskNotes notes{Program};
};

TEST_F(DeskNotesOnTheBus, ANoteReachesTheServiceWithItsTextAndTakesThePlaceOfTheOneBefore) {
  ASSERT_TRUE(service.Register(serviceBus));
  notes.Show(Note(u"DPI-2"));
  ASSERT_TRUE(WaitUntil([&] { return service.Notes().size() == 1; }, "the note"));
  const testsupport::NoteCall& first = service.Notes()[0];
  EXPECT_EQ(first.app, "Morvak");
  EXPECT_EQ(first.replacesId, 0u);
  EXPECT_EQ(first.icon, "");
  EXPECT_EQ(first.summary, "DPI-2");
  EXPECT_EQ(first.body, "1600\nMode 1");
  EXPECT_TRUE(first.actions.isEmpty());
  EXPECT_EQ(first.hints.value(QStringLiteral("transient")), QVariant(true)) << "kept out of the desktop's history";
  EXPECT_EQ(first.timeoutMs, 780);
  ASSERT_TRUE(WaitUntil([&] { return !notes.Busy(); }, "the service's answer"));

  notes.Show(Note(u"DPI-3", u"3200"));
  ASSERT_TRUE(WaitUntil([&] { return service.Notes().size() == 2; }, "the second note"));
  EXPECT_EQ(service.Notes()[1].replacesId, 1u) << "the second note takes the first one's place";
  EXPECT_EQ(service.Notes()[1].summary, "DPI-3");
  EXPECT_EQ(service.Notes()[1].body, "3200");
  EXPECT_EQ(service.CapabilityQueries(), 1) << "the service is asked what it can do once";
}

// A service that reads markup in a note's body gets the text escaped, so that
// it shows the characters as they are; one that does not gets them plain.
TEST_F(DeskNotesOnTheBus, TheBodyIsEscapedOnlyForAServiceThatReadsMarkup) {
  const struct {
    QStringList capabilities;
    QString body;
  } cases[] = {
      {{QStringLiteral("body")}, QStringLiteral("Modus <1> & \"2\"")},
      {{QStringLiteral("body"), QStringLiteral("body-markup")}, QStringLiteral("Modus &lt;1&gt; &amp; &quot;2&quot;")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.capabilities.join(' ').toStdString());
    testsupport::NoteService markup(c.capabilities);
    ASSERT_TRUE(markup.Register(serviceBus));
    CDBusDeskNotes sender(Program);
    sender.Show(Note(u"<DPI> & 1", u"Modus <1> & \"2\""));
    ASSERT_TRUE(WaitUntil([&] { return markup.Notes().size() == 1; }, "the note"));
    EXPECT_EQ(markup.Notes()[0].body, c.body);
    EXPECT_EQ(markup.Notes()[0].summary, "<DPI> & 1") << "a summary is never markup";
    ASSERT_TRUE(WaitUntil([&] { return !sender.Busy(); }, "the service's answer"));
  }
}

// Handing notes over never waits for the service: while it has not answered,
// the newest note waits in the place of those before it, and goes once the
// service answers.
TEST_F(DeskNotesOnTheBus, ShowReturnsAtOnceAndOnlyTheNewestNoteWaitsForTheServicesAnswer) {
  ASSERT_TRUE(service.Register(serviceBus));
  service.Hold(true);
  QElapsedTimer took;
  took.start();
  notes.Show(Note(u"DPI-1"));
  notes.Show(Note(u"DPI-2"));
  notes.Show(Note(u"DPI-3"));
  EXPECT_LT(took.elapsed(), CDBusDeskNotes::kCallTimeoutMs) << "the notes waited for the service";
  ASSERT_TRUE(WaitUntil([&] { return service.CapabilityQueries() == 1; }, "the question of capabilities"));
  EXPECT_TRUE(notes.Busy());
  EXPECT_TRUE(service.Notes().empty());
  service.Hold(false);
  ASSERT_TRUE(WaitUntil([&] { return !notes.Busy(); }, "the notes to be taken"));
  ASSERT_EQ(service.Notes().size(), 1u);
  EXPECT_EQ(service.Notes()[0].summary, "DPI-3");
}

// With no service on the bus a note is dropped; a service that comes later
// is asked again and gets the next note, and one that goes and comes back is
// asked again and given a new note, not the place of one it never had.
TEST_F(DeskNotesOnTheBus, WithNoServiceANoteIsDroppedAndTheNextServiceIsAskedAgain) {
  notes.Show(Note(u"DPI-1"));
  notes.Show(Note(u"DPI-2"));
  ASSERT_TRUE(WaitUntil([&] { return !notes.Busy(); }, "the bus's answer"));
  ASSERT_TRUE(service.Register(serviceBus));
  notes.Show(Note(u"DPI-3"));
  ASSERT_TRUE(WaitUntil([&] { return !notes.Busy(); }, "the note to be taken"));
  ASSERT_EQ(service.Notes().size(), 1u) << "a dropped note went later";
  EXPECT_EQ(service.Notes()[0].summary, "DPI-3");
  EXPECT_EQ(service.CapabilityQueries(), 1);

  service.Unregister();
  notes.Show(Note(u"DPI-4"));
  ASSERT_TRUE(WaitUntil([&] { return !notes.Busy(); }, "the bus's answer"));
  ASSERT_TRUE(service.Register(serviceBus));
  notes.Show(Note(u"DPI-5"));
  ASSERT_TRUE(WaitUntil([&] { return !notes.Busy(); }, "the note to be taken"));
  ASSERT_EQ(service.Notes().size(), 2u);
  EXPECT_EQ(service.Notes()[1].summary, "DPI-5");
  EXPECT_EQ(service.Notes()[1].replacesId, 0u);
  EXPECT_EQ(service.CapabilityQueries(), 2);
}

// Without a bus, or when the sender goes while its call is on its way,
// nothing waits and nothing is left behind.
TEST_F(DeskNotesOnTheBus, WithoutABusOrGoneWithACallOnItsWayNothingWaits) {
  {
    const QString dead = QStringLiteral("dead");
    CDBusDeskNotes nowhere([&] { return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), dead); });
    nowhere.Show(Note(u"DPI-1"));
    EXPECT_FALSE(nowhere.Busy()) << "a note waits for a bus that is not there";
    QDBusConnection::disconnectFromBus(dead);
  }
  ASSERT_TRUE(service.Register(serviceBus));
  service.Hold(true);
  {
    CDBusDeskNotes gone(Program);
    gone.Show(Note(u"DPI-2"));
    ASSERT_TRUE(WaitUntil([&] { return service.CapabilityQueries() == 1; }, "the question of capabilities"));
  }
  service.Hold(false);
  // Answers come in order on the one connection: once the next sender's note
  // is answered, the gone one's answer has come and found nobody.
  notes.Show(Note(u"DPI-3"));
  ASSERT_TRUE(WaitUntil([&] { return !notes.Busy(); }, "the note to be taken"));
  ASSERT_EQ(service.Notes().size(), 1u);
  EXPECT_EQ(service.Notes()[0].summary, "DPI-3");
}

}  // namespace
