// The desktop's notification service as the sender of the program's notes,
// on a real dbus-daemon with a notification service of the test's own.
#include "platform/qt/desknotesdbus.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <memory>
#include <optional>

#include "support/waituntil.h"
#include "ui/support/sessionbus.h"

namespace {

using testsupport::WaitUntil;

DeskNote Note(std::u16string summary, std::u16string body = u"1600\nMode 1") {
  return {u"Morvak", std::move(summary), std::move(body), 780};
}

class DeskNotesOnTheBus : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus.Start()) << "dbus-daemon did not start (scripts/deps test installs it)";
    serviceBus = bus.Connect(QStringLiteral("service"));
    ASSERT_TRUE(serviceBus.isConnected());
    notes.emplace(Address());
  }
  std::string Address() const { return bus.Address().toStdString(); }

  testsupport::SessionBus bus;
  QDBusConnection serviceBus{QString()};
  testsupport::NoteService service;
  std::optional<CDBusDeskNotes> notes;
};

TEST_F(DeskNotesOnTheBus, ANoteReachesTheServiceWithItsTextAndTakesThePlaceOfTheOneBefore) {
  ASSERT_TRUE(service.Register(serviceBus));
  notes->Show(Note(u"DPI-2"));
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
  ASSERT_TRUE(WaitUntil([&] { return !notes->Busy(); }, "the service's answer"));

  notes->Show(Note(u"DPI-3", u"3200"));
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
    CDBusDeskNotes sender(Address());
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
  notes->Show(Note(u"DPI-1"));
  notes->Show(Note(u"DPI-2"));
  notes->Show(Note(u"DPI-3"));
  EXPECT_LT(took.elapsed(), CDBusDeskNotes::kCallTimeoutMs) << "the notes waited for the service";
  ASSERT_TRUE(WaitUntil([&] { return service.CapabilityQueries() == 1; }, "the question of capabilities"));
  EXPECT_TRUE(notes->Busy());
  EXPECT_TRUE(service.Notes().empty());
  service.Hold(false);
  ASSERT_TRUE(WaitUntil([&] { return !notes->Busy(); }, "the notes to be taken"));
  ASSERT_EQ(service.Notes().size(), 1u);
  EXPECT_EQ(service.Notes()[0].summary, "DPI-3");
}

// With no service on the bus a note is dropped; a service that comes later
// is asked again and gets the next note, and one that goes and comes back is
// asked again and given a new note, not the place of one it never had.
TEST_F(DeskNotesOnTheBus, WithNoServiceANoteIsDroppedAndTheNextServiceIsAskedAgain) {
  notes->Show(Note(u"DPI-1"));
  notes->Show(Note(u"DPI-2"));
  ASSERT_TRUE(WaitUntil([&] { return !notes->Busy(); }, "the bus's answer"));
  ASSERT_TRUE(service.Register(serviceBus));
  notes->Show(Note(u"DPI-3"));
  ASSERT_TRUE(WaitUntil([&] { return !notes->Busy(); }, "the note to be taken"));
  ASSERT_EQ(service.Notes().size(), 1u) << "a dropped note went later";
  EXPECT_EQ(service.Notes()[0].summary, "DPI-3");
  EXPECT_EQ(service.CapabilityQueries(), 1);

  service.Unregister();
  notes->Show(Note(u"DPI-4"));
  ASSERT_TRUE(WaitUntil([&] { return !notes->Busy(); }, "the bus's answer"));
  ASSERT_TRUE(service.Register(serviceBus));
  notes->Show(Note(u"DPI-5"));
  ASSERT_TRUE(WaitUntil([&] { return !notes->Busy(); }, "the note to be taken"));
  ASSERT_EQ(service.Notes().size(), 2u);
  EXPECT_EQ(service.Notes()[1].summary, "DPI-5");
  EXPECT_EQ(service.Notes()[1].replacesId, 0u);
  EXPECT_EQ(service.CapabilityQueries(), 2);
}

// Without a bus, or when the sender goes while its call is on its way,
// nothing waits and nothing is left behind. Each note without a bus is
// dropped, the second too, which finds the sender's thread waiting for work.
TEST_F(DeskNotesOnTheBus, WithoutABusOrGoneWithACallOnItsWayNothingWaits) {
  for (const char* nowhere : {"unix:path=/nonexistent/bus", "no address"}) {
    SCOPED_TRACE(nowhere);
    CDBusDeskNotes sender(nowhere);
    for (const char16_t* dpi : {u"DPI-1", u"DPI-2"}) {
      sender.Show(Note(dpi));
      EXPECT_TRUE(WaitUntil([&] { return !sender.Busy(); }, "the note to be dropped"))
          << "a note waits for a bus that is not there";
    }
  }
  ASSERT_TRUE(service.Register(serviceBus));
  service.Hold(true);
  QElapsedTimer took;
  {
    CDBusDeskNotes gone(Address());
    gone.Show(Note(u"DPI-2"));
    ASSERT_TRUE(WaitUntil([&] { return service.CapabilityQueries() == 1; }, "the question of capabilities"));
    took.start();
  }
  EXPECT_LT(took.elapsed(), CDBusDeskNotes::kCallTimeoutMs) << "the sender waited for the service's answer";
  service.Hold(false);
  notes->Show(Note(u"DPI-3"));
  ASSERT_TRUE(WaitUntil([&] { return !notes->Busy(); }, "the note to be taken"));
  ASSERT_EQ(service.Notes().size(), 1u);
  EXPECT_EQ(service.Notes()[0].summary, "DPI-3");
}

// A bus that does not answer (a socket that takes the connection and says
// nothing; a bus daemon that is frozen) never holds up the thread that hands
// the notes over, nor Qt's own use of D-Bus on it: the note is dropped once
// the bus has not answered in time, and the sender ends at once with a call
// on its way. A frozen bus that goes on again takes the next note.
TEST_F(DeskNotesOnTheBus, ABusThatDoesNotAnswerNeverHoldsUpTheCallerAndItsNoteIsDropped) {
  ASSERT_TRUE(service.Register(serviceBus));
  testsupport::SilentBus silent;
  ASSERT_FALSE(silent.Address().isEmpty());
  const struct {
    const char* name;
    QString address;
    bool frozen;
  } cases[] = {{"silent socket", silent.Address(), false}, {"frozen bus daemon", bus.Address(), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QElapsedTimer took;
    {
      if (c.frozen) bus.Freeze(true);
      CDBusDeskNotes sender(c.address.toStdString());
      took.start();
      sender.Show(Note(u"DPI-1"));
      sender.Show(Note(u"DPI-2"));
      EXPECT_LT(took.elapsed(), CDBusDeskNotes::kCallTimeoutMs) << "handing the notes over waited for the bus";
      testsupport::SessionBus other;
      ASSERT_TRUE(other.Start());
      took.restart();
      EXPECT_TRUE(other.Connect(QStringLiteral("other")).isConnected());
      EXPECT_LT(took.elapsed(), CDBusDeskNotes::kCallTimeoutMs) << "Qt's connection waited for the sender's";
      EXPECT_TRUE(WaitUntil([&] { return !sender.Busy(); }, "the note to be dropped"));
      sender.Show(Note(u"DPI-3"));
      took.restart();
    }
    EXPECT_LT(took.elapsed(), CDBusDeskNotes::kCallTimeoutMs) << "ending the sender waited for the bus";
    if (c.frozen) {
      bus.Freeze(false);
      notes->Show(Note(u"DPI-4"));
      ASSERT_TRUE(WaitUntil([&] {
        return !service.Notes().empty() && service.Notes().back().summary == QLatin1String("DPI-4");
      }, "the note on the bus that went on"));
      EXPECT_EQ(service.Notes().size(), 1u) << "a note dropped on the frozen bus went later";
    }
  }
}

}  // namespace
