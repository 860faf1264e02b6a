// The rule of which macro a macro file is, alone: what the program knows of
// the macro whose identifier a file carries, and the file, give one decision.
#include "core/store/macroidentity.h"

#include <gtest/gtest.h>

namespace {

// The identifier that Elsewhere() puts on the met file. The rows that make it unusable either set
// m.idUsable to false or also zero m.id; they do not choose a different value.
constexpr DWORD kId = 0x345678;
// The content mark that the stored home holds and that Elsewhere() carries by default, so a plain
// Elsewhere() row is a file whose bytes match the home's.
const folders::ContentMark kBytes{1480, 0x1111};
// Differs from kBytes only in its second value. The rows use it as content that matches nothing
// the program knows of the macro.
const folders::ContentMark kOther{1480, 0x2222};

// A stored macro whose home is Mac/Zeta.mcf (inode 7), there and holding what
// the program knows of it.
MACRO_KNOWN Stored() {
  // Fields that Stored() does not set keep MACRO_KNOWN's own defaults, so the rows flip
  // homeChosen, homeVacated, givenHere, givenHeld, metThisWalk, guessed or titleMatched one at a
  // time against that baseline.
  MACRO_KNOWN k;
  k.stored = true;
  k.homed = true;
  k.path = "/d/Mac/Zeta.mcf";
  k.dev = 1;
  k.ino = 7;
  k.bytes = kBytes;
  // All four home facts start true. Rows that model a missing or changed home clear one or more of
  // them, and the gone variant clears all four together.
  k.homeThere = k.homeIsKnownFile = k.homeCarriesId = k.homeHoldsBytes = true;
  return k;
}

// A file elsewhere (inode 9) carrying the identifier and the home's bytes.
MACRO_MET Elsewhere() {
  // Shares dev 1 with the home and differs from it only in path and inode. Rows copy the home's
  // path, its inode, or both, to tell a file at the home's place apart from the home's own file.
  MACRO_MET m;
  m.path = "/d/Mac/Sub/Zeta.mcf";
  m.dev = 1;
  m.ino = 9;
  m.id = kId;
  m.bytes = kBytes;
  return m;
}

// One row of the table: the knowledge, the met file, the call's mode and the identity the decision
// must give.
struct Case {
  const char* what;
  MACRO_KNOWN known;
  MACRO_MET met;
  // Passed as DecideMacroFile's third argument. Every row named for a start passes false here.
  bool takingIn;
  // Compared by name, so a row fails on a different decision, not on a different enum value.
  MacroIdentity expected;
  bool walkEnded = false;  // settled once every file was met
};

// Takes its argument by value, applies the change to that copy and returns it. The shared baseline
// from Stored() is therefore never altered, and each row states only how it differs.
template <typename F>
MACRO_KNOWN With(MACRO_KNOWN k, F change) {
  change(k);
  return k;
}
// Same pattern for the met file, so rows derive from Elsewhere() without touching it.
template <typename F>
MACRO_MET With(MACRO_MET m, F change) {
  change(m);
  return m;
}

TEST(MacroIdentity, EachCaseGivesItsDecision) {
  // The home no longer exists as the program knew it: not there, not the known file, not carrying
  // the identifier, not holding the bytes.
  const MACRO_KNOWN gone = With(Stored(), [](MACRO_KNOWN& k) {
    k.homeThere = k.homeIsKnownFile = k.homeCarriesId = k.homeHoldsBytes = false;
  });
  // A start: the last run's home, not yet stored.
  const MACRO_KNOWN lastRun = With(Stored(), [](MACRO_KNOWN& k) { k.stored = false; });
  // Taken as the macro among files alike this run.
  const MACRO_KNOWN chosen = With(Stored(), [](MACRO_KNOWN& k) { k.homeChosen = true; });
  // Several situations appear twice, once in the walk and once with walkEnded true. For example,
  // gone with a plain Elsewhere() gives Later while the walk runs, because a later file might
  // still be the home. The same inputs give Moved once every file has been met.
  const Case cases[] = {
      {"an identifier no macro has", MACRO_KNOWN{}, Elsewhere(), true, MacroIdentity::New},
      {"an identifier of 0", MACRO_KNOWN{}, With(Elsewhere(), [](MACRO_MET& m) { m.id = 0, m.idUsable = false; }),
       false, MacroIdentity::Copy},
      {"the other store's identifier", Stored(), With(Elsewhere(), [](MACRO_MET& m) { m.idUsable = false; }), true,
       MacroIdentity::Copy},
      {"a stored macro never written", With(MACRO_KNOWN{}, [](MACRO_KNOWN& k) { k.stored = true; }), Elsewhere(),
       true, MacroIdentity::Copy},
      {"the home itself", Stored(), With(Elsewhere(), [](MACRO_MET& m) { m.path = "/d/Mac/Zeta.mcf", m.ino = 7; }),
       true, MacroIdentity::Home},
      {"the home itself at a start", lastRun,
       With(Elsewhere(), [](MACRO_MET& m) { m.path = "/d/Mac/Zeta.mcf", m.ino = 7; }), false, MacroIdentity::Home},
      {"another file at the home (replaced, or a copy moved there), in the walk", Stored(),
       With(Elsewhere(), [](MACRO_MET& m) { m.path = "/d/Mac/Zeta.mcf"; }), true, MacroIdentity::Later},
      {"another file at the home, settled: no other file was the home moved", Stored(),
       With(Elsewhere(), [](MACRO_MET& m) { m.path = "/d/Mac/Zeta.mcf"; }), true, MacroIdentity::Home, true},
      {"another file at the home at a start, in the walk", lastRun,
       With(Elsewhere(), [](MACRO_MET& m) { m.path = "/d/Mac/Zeta.mcf"; }), false, MacroIdentity::Later},
      {"a held copy known by its file, moved into the home, in the walk",
       With(Stored(), [](MACRO_KNOWN& k) { k.homeVacated = true, k.givenHere = 0x99, k.givenHeld = true; }),
       With(Elsewhere(), [](MACRO_MET& m) { m.path = "/d/Mac/Zeta.mcf"; }), true, MacroIdentity::Later},
      {"a held copy moved into the home, settled: no other file was the macro moved",
       With(Stored(), [](MACRO_KNOWN& k) { k.homeVacated = true, k.givenHere = 0x99, k.givenHeld = true; }),
       With(Elsewhere(), [](MACRO_MET& m) { m.path = "/d/Mac/Zeta.mcf"; }), true, MacroIdentity::Moved, true},
      {"a copy that could not be written, moved into the home",
       With(Stored(), [](MACRO_KNOWN& k) { k.homeVacated = true, k.givenHere = 0x99; }),
       With(Elsewhere(), [](MACRO_MET& m) { m.path = "/d/Mac/Zeta.mcf"; }), true, MacroIdentity::Given},
      {"the home's bytes elsewhere while a copy stands in the home, settled",
       With(gone, [](MACRO_KNOWN& k) { k.homeVacated = true; }), Elsewhere(), true, MacroIdentity::Moved, true},
      {"the home itself, its file not known", With(Stored(), [](MACRO_KNOWN& k) { k.dev = 0, k.ino = 0; }),
       With(Elsewhere(), [](MACRO_MET& m) { m.path = "/d/Mac/Zeta.mcf"; }), true, MacroIdentity::Home},
      {"the home renamed", gone, With(Elsewhere(), [](MACRO_MET& m) { m.ino = 7, m.bytes = kOther; }), true,
       MacroIdentity::Moved},
      {"the home renamed, a new file at its place", With(Stored(), [](MACRO_KNOWN& k) { k.homeIsKnownFile = false; }),
       With(Elsewhere(), [](MACRO_MET& m) { m.ino = 7; }), true, MacroIdentity::Moved},
      {"a second name of the home (a hard link): held as a byte copy is", Stored(),
       With(Elsewhere(), [](MACRO_MET& m) { m.ino = 7; }), true, MacroIdentity::Twin},
      {"a second name of the home at a start", lastRun, With(Elsewhere(), [](MACRO_MET& m) { m.ino = 7; }), false,
       MacroIdentity::Copy},
      {"a byte copy while the home is there", Stored(), Elsewhere(), true, MacroIdentity::Twin},
      {"a byte copy while the home is there, at a start", lastRun, Elsewhere(), false, MacroIdentity::Copy},
      {"a byte copy of bytes the home no longer holds",
       With(Stored(), [](MACRO_KNOWN& k) { k.homeHoldsBytes = false; }), Elsewhere(), true, MacroIdentity::Copy},
      {"a changed copy while the home is there", Stored(), With(Elsewhere(), [](MACRO_MET& m) { m.bytes = kOther; }),
       true, MacroIdentity::Copy},
      {"a copy while the home is there, its bytes unknown",
       With(Stored(), [](MACRO_KNOWN& k) { k.bytes = {}; }), Elsewhere(), true, MacroIdentity::Copy},
      {"the home's bytes while the home is gone (copy then delete), in the walk", gone, Elsewhere(), true,
       MacroIdentity::Later},
      {"the home's bytes while the home is gone, settled", gone, Elsewhere(), true, MacroIdentity::Moved, true},
      {"the home's bytes, the home gone while closed, settled", With(lastRun, [](MACRO_KNOWN& k) {
         // The last run's home, not yet stored, with all four home facts cleared: the home
         // vanished between runs. Settled, the file holding its bytes is taken as the macro moved.
         k.homeThere = k.homeIsKnownFile = k.homeCarriesId = k.homeHoldsBytes = false;
       }),
       Elsewhere(), false, MacroIdentity::Moved, true},
      {"the home's bytes, the home holding another macro now, settled",
       With(Stored(), [](MACRO_KNOWN& k) { k.homeCarriesId = false, k.homeIsKnownFile = false; }), Elsewhere(), true,
       MacroIdentity::Moved, true},
      {"other bytes while the home is gone, in the walk", gone,
       With(Elsewhere(), [](MACRO_MET& m) { m.bytes = kOther; }), true, MacroIdentity::Later},
      {"other bytes while the home is gone, settled: the one file left", gone,
       With(Elsewhere(), [](MACRO_MET& m) { m.bytes = kOther; }), true, MacroIdentity::Moved, true},
      {"other bytes after the home was met and went, in the walk (it may be the home moved meanwhile)",
       With(gone, [](MACRO_KNOWN& k) { k.metThisWalk = true; }), With(Elsewhere(), [](MACRO_MET& m) {
         // With metThisWalk set, the home was seen during this walk before it went. Unlike the
         // earlier gone rows with other bytes, this one settles to Copy rather than Moved.
         m.bytes = kOther;
       }),
       true, MacroIdentity::Later},
      {"other bytes after the home was met and went, settled",
       With(gone, [](MACRO_KNOWN& k) { k.metThisWalk = true; }), With(Elsewhere(), [](MACRO_MET& m) {
         m.bytes = kOther;
       }),
       true, MacroIdentity::Copy, true},
      {"a start without knowledge: the second file has the stored name",
       With(Stored(), [](MACRO_KNOWN& k) { k.metThisWalk = k.guessed = true, k.titleMatched = false; }), Elsewhere(),
       false, MacroIdentity::TakesOver},
      {"a start without knowledge: both have the stored name",
       With(Stored(), [](MACRO_KNOWN& k) { k.metThisWalk = k.guessed = true; }), Elsewhere(), false,
       MacroIdentity::Copy},
      {"a start that knew the home: the stored name does not decide",
       With(Stored(), [](MACRO_KNOWN& k) { k.metThisWalk = true, k.titleMatched = false; }), Elsewhere(), false,
       MacroIdentity::Copy},
      {"taking in, the stored name does not decide",
       With(Stored(), [](MACRO_KNOWN& k) { k.metThisWalk = k.guessed = true, k.titleMatched = false; }),
       With(Elsewhere(), [](MACRO_MET& m) { m.bytes = kOther; }), true, MacroIdentity::Copy},
      {"a home chosen among files alike, changed in place, in the walk", chosen,
       With(Elsewhere(), [](MACRO_MET& m) { m.path = "/d/Mac/Zeta.mcf", m.ino = 7, m.bytes = kOther; }), true,
       MacroIdentity::Later},
      {"a home chosen among files alike, changed in place, settled: no file holds what it held", chosen,
       With(Elsewhere(), [](MACRO_MET& m) { m.path = "/d/Mac/Zeta.mcf", m.ino = 7, m.bytes = kOther; }), true,
       MacroIdentity::Home, true},
      {"a home chosen among files alike, changed in place, at a start", chosen,
       With(Elsewhere(), [](MACRO_MET& m) { m.path = "/d/Mac/Zeta.mcf", m.ino = 7, m.bytes = kOther; }), false,
       MacroIdentity::Home},
      {"a chosen home renamed and changed, in the walk", With(gone, [](MACRO_KNOWN& k) { k.homeChosen = true; }),
       With(Elsewhere(), [](MACRO_MET& m) { m.ino = 7, m.bytes = kOther; }), true, MacroIdentity::Later},
      {"a chosen home renamed and changed, settled", With(gone, [](MACRO_KNOWN& k) { k.homeChosen = true; }),
       With(Elsewhere(), [](MACRO_MET& m) { m.ino = 7, m.bytes = kOther; }), true, MacroIdentity::Moved, true},
      {"a file holding what a chosen home held before it changed, in the walk",
       With(chosen, [](MACRO_KNOWN& k) { k.homeHoldsBytes = false; }), Elsewhere(), true, MacroIdentity::Later},
      {"a file holding what a chosen home held before it changed, settled",
       With(chosen, [](MACRO_KNOWN& k) { k.homeHoldsBytes = false; }), Elsewhere(), true, MacroIdentity::Moved,
       true},
      {"a copy given an identifier it could not hold", With(Stored(), [](MACRO_KNOWN& k) { k.givenHere = 0x99; }),
       Elsewhere(), false, MacroIdentity::Given},
      {"a twin held before, still one",
       With(Stored(), [](MACRO_KNOWN& k) { k.givenHere = 0x99, k.givenHeld = true; }), Elsewhere(), true,
       MacroIdentity::Twin},
      {"a twin held before, changed since",
       With(Stored(), [](MACRO_KNOWN& k) { k.givenHere = 0x99, k.givenHeld = true; }),
       With(Elsewhere(), [](MACRO_MET& m) { m.bytes = kOther; }), true, MacroIdentity::Copy},
      {"a twin held before, its original gone",
       With(gone, [](MACRO_KNOWN& k) { k.givenHere = 0x99, k.givenHeld = true; }), Elsewhere(), true,
       MacroIdentity::Moved, true},
      {"a twin held in the last run, its original there", With(lastRun, [](MACRO_KNOWN& k) {
         k.givenHere = 0x99, k.givenHeld = true;
       }),
       Elsewhere(), false, MacroIdentity::Copy},
  };
  // Each case is a single independent call, so the rows share no state and their order in the
  // table does not matter.
  for (const Case& c : cases) {
    // Both sides are turned into names, and one side is wrapped in std::string so EXPECT_EQ
    // compares text rather than two char pointers. Streaming c.what labels a failure with the
    // row's description, and the loop continues through every remaining case.
    EXPECT_EQ(MacroIdentityName(DecideMacroFile(c.known, c.met, c.takingIn, c.walkEnded)),
              std::string(MacroIdentityName(c.expected)))
        << c.what;
  }
}

}  // namespace
