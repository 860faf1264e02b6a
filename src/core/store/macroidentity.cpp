#include "core/store/macroidentity.h"

MacroIdentity DecideMacroFile(const MACRO_KNOWN& known, const MACRO_MET& met, bool takingIn, bool walkEnded) {
  if (known.givenHere != 0 && !known.givenHeld)
    return known.givenByBytes && !walkEnded ? MacroIdentity::Later : MacroIdentity::Given;
  if (!met.idUsable) return MacroIdentity::Copy;
  if (!known.homed) return known.stored ? MacroIdentity::Copy : MacroIdentity::New;
  const bool sameFile = known.dev != 0 && met.dev == known.dev && met.ino == known.ino;
  // Another file where the home is (a sync tool's replace, or a copy moved
  // where the macro's file was): the macro's own once the walk met every
  // file, as the file known may be elsewhere now.
  const bool sameBytes = known.bytes.size != 0 && met.bytes == known.bytes;
  // A chosen home changed in place (at its place, or its file renamed): a
  // file elsewhere holding what the macro took may be the macro.
  const bool chosenChanged = takingIn && known.homeChosen && known.bytes.size != 0 && !sameBytes && !walkEnded;
  if (met.path == known.path && !known.homeVacated) {
    if (chosenChanged) return MacroIdentity::Later;
    return known.dev != 0 && !sameFile && !walkEnded ? MacroIdentity::Later : MacroIdentity::Home;
  }
  if (!takingIn && known.metThisWalk && known.guessed && !known.titleMatched && met.titleMatched)
    return MacroIdentity::TakesOver;
  if (sameFile && !known.homeIsKnownFile) return chosenChanged ? MacroIdentity::Later : MacroIdentity::Moved;
  if (known.homeThere && !known.homeVacated && known.homeCarriesId) {
    if (takingIn && known.homeChosen && sameBytes && !known.homeHoldsBytes)
      return walkEnded ? MacroIdentity::Moved : MacroIdentity::Later;
    return takingIn && sameBytes && known.homeHoldsBytes ? MacroIdentity::Twin : MacroIdentity::Copy;
  }
  // The home was met in this walk and is gone since: this file came later,
  // or is the macro's moved as copy-then-delete while the walk ran.
  if (known.metThisWalk) return walkEnded ? MacroIdentity::Copy : MacroIdentity::Later;
  return walkEnded ? MacroIdentity::Moved : MacroIdentity::Later;
}

const char* MacroIdentityName(MacroIdentity identity) {
  switch (identity) {
    case MacroIdentity::Given: return "given";
    case MacroIdentity::New: return "new";
    case MacroIdentity::Home: return "home";
    case MacroIdentity::Moved: return "moved";
    case MacroIdentity::Copy: return "copy";
    case MacroIdentity::TakesOver: return "takes over";
    case MacroIdentity::Twin: return "twin";
    case MacroIdentity::Later: return "later";
  }
  return "?";
}
