/*
 * Builds the messages and small checks that profile and key-configuration imports and exports
 * share. Names read from a file become safe path parts and unused paths, and the caller's `taken`
 * list carries paths already given out across calls. Store limits are checked before records are
 * added. Keys that lose their macros go through CKeysLosingMacros, which resets each to its
 * default function and names it once in a sorted message. Most builders join item names with ", "
 * or "; ", pass them as UTF-8 arguments to MessageText and convert the result back to UTF-16.
 */
#include "core/exchange/exchange.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>

#include "base/shownname.h"
#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/keys/defkeys.h"
#include "core/keys/kbmatrix.h"
#include "core/keys/keynames.h"
#include "core/keys/mouserules.h"
#include "core/store/bulletrules.h"
#include "core/store/macrofile.h"
#include "core/store/macrohomes.h"
#include "core/store/macroidentity.h"
#include "core/store/macrorules.h"
#include "core/store/profilelock.h"
#include "core/text/texttable.h"

std::u16string SafeFileComponent(std::u16string_view name, std::u16string_view fallback) {
  // substr clamps to the name's length, so a short name is kept whole and a long one keeps its
  // first MACRO_NAME_CHARS - 1 units.
  std::u16string out(name.substr(0, MACRO_NAME_CHARS - 1));
  for (char16_t& c : out)
    if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\') c = u'_';
  // A component of "." or ".." would name the folder itself or its parent rather than a file, so
  // both become underscores.
  if (out == u".") out = u"_";
  if (out == u"..") out = u"__";
  // The fallback is only cut to the same length; it goes through none of the replacements above.
  if (out.empty()) out = std::u16string(fallback.substr(0, MACRO_NAME_CHARS - 1));
  return out;
}

bool PathExists(const std::string& path) {
  struct stat st{};
  // lstat rather than stat, so a dangling symbolic link still counts as something at the path and
  // is not chosen.
  return lstat(path.c_str(), &st) == 0;
}

std::string UniqueMacroPath(const std::string& folder, const std::u16string& name, const char* ext,
                            std::vector<std::string>& taken) {
  // Tries the numbers 1 to 999 and gives an empty path once they are used up.
  for (int n = 1; n < 1000; ++n) {
    const std::string path = MacroFilePath(folder, NumberedName(name, n), ext);
    // An empty path from MacroFilePath ends the search with an empty result rather than trying
    // further numbers.
    if (path.empty()) return {};
    // Both checks are needed: the disk shows files already written, and `taken` shows paths this
    // import has handed out but not yet written.
    if (PathExists(path) || std::find(taken.begin(), taken.end(), path) != taken.end()) continue;
    // Recording the path keeps a later record with the same name from getting it before its file
    // exists.
    taken.push_back(path);
    return path;
  }
  return {};
}

bool StoresTake(int macros, int bullets, IExchangeUi& ui) {
  // Macros are checked before recoil macros, so when both would overflow only the macro message is
  // shown. If the limit were 100 and 95 macros were stored, 5 more pass and 6 are refused.
  if (macros > 0 && GetMacroCount() + macros > MACRO_STORE_LIMIT) {
    ui.MsgBox(MacroStoreFullText());
    return false;
  }
  if (bullets > 0 && GetBulletCount() + bullets > BULLET_STORE_LIMIT) {
    ui.MsgBox(BulletStoreFullText());
    return false;
  }
  return true;
}

std::u16string UnsavedMacrosMessage(const std::vector<std::u16string>& names) {
  std::vector<std::u16string> once;
  std::u16string list;
  for (const std::u16string& n : names) {
    // Duplicates are compared by their raw names and dropped after their first place, so the list
    // keeps the order in which names first appear.
    if (std::find(once.begin(), once.end(), n) != once.end()) continue;
    list += (once.empty() ? u"" : u", ") + ShownName(n);
    once.push_back(n);
  }
  return FromUtf8(MessageText(u"tc_import_unsaved", "These macros could not be saved and were not imported: %1",
                              {ToUtf8(list)}));
}

DWORD SameMacroOnFile(const ST_MACRO& rec, bool bullet) {
  const int kind = bullet ? MACRO_KIND_BULLET : MACRO_KIND_MACRO;
  // The lock is held until the function returns, so the scan and the home checks below see one
  // state of the lists.
  CProfileLock lock;
  std::vector<DWORD> same;
  ForEachMacro(bullet ? g_BulletList : g_MacroList, [&](const ST_MACRO* m) {
    // Records flagged MACRO_FLAGS_CHANGED are skipped, because their file does not yet hold what
    // the list holds.
    if (!(m->dwFlags & MACRO_FLAGS_CHANGED) && SameMacro(*m, rec)) same.push_back(m->dwId);
  });
  for (const DWORD id : same) {
    const std::string home = MacroHomeOf(kind, id);
    // A candidate counts only when its home path is known and the file there maps back to the same
    // id; the first such candidate in list order wins.
    if (!home.empty() && MacroOfFile(kind, home) == id) return id;
  }
  return 0;
}

void CKeysLosingMacros::Lose(KeyInfo& key, const LEFT_OUT_KEY& at) {
  if (at.mode == LEFT_OUT_KB_GESTURE) {
    // A gesture keeps its place on the keyboard.
    const int32_t place = key.dwMatrixInx;
    // An out-of-range gesture number gives a default-constructed KeyInfo rather than reading past
    // g_defGestKEY.
    key = at.key >= 0 && at.key < GEST_KEY_COUNT ? g_defGestKEY[at.key] : KeyInfo{};
    key.dwMatrixInx = place;
  } else if (at.mode >= 0) {
    // A mode of 0 or more is a mouse key; both the mode and the key are range-checked before
    // indexing g_defMsKEY.
    key = at.mode < MS_MODE_COUNT && at.key >= 0 && at.key < MS_KEY_COUNT ? g_defMsKEY[at.mode][at.key] : KeyInfo{};
  } else {
    // Any other negative mode is treated as a keyboard slot of layer 0.
    key = at.key >= 0 && at.key < KB_KEY_SLOTS ? g_defKEY[at.key] : KeyInfo{};
  }
  // Keys are matched on mode, set and key together, so a key lost a second time keeps its first
  // place and only updates the function it has now.
  const auto same = std::find_if(m_keys.begin(), m_keys.end(), [&](const LOST& l) {
    return l.at.mode == at.mode && l.at.set == at.set && l.at.key == at.key;
  });
  if (same != m_keys.end())
    same->now = key;
  else
    m_keys.push_back({at, key});
}

std::u16string CKeysLosingMacros::Message() const {
  if (m_keys.empty()) return {};
  // Sorts a copy because Message is const and m_keys keeps insertion order.
  std::vector<LOST> keys = m_keys;
  const auto rank = [](const LOST& k) {
    // Group 0 holds mouse keys, 1 keyboard keys and 2 gestures. A mouse key at mode 1, set 0, key
    // 3 ranks {0,1,0,3} and comes before a keyboard key at slot 5, which ranks {1,0,set,5}.
    const int group = k.at.mode >= 0 ? 0 : k.at.mode == -1 ? 1 : 2;
    return std::array<int, 4>{group, std::max(k.at.mode, 0), k.at.set, k.at.key};
  };
  // stable_sort keeps the insertion order of keys whose ranks are equal.
  std::stable_sort(keys.begin(), keys.end(), [&](const LOST& a, const LOST& b) { return rank(a) < rank(b); });
  std::u16string list;
  for (const LOST& k : keys) {
    // A keyboard key is named by its default function already.
    const std::u16string now = k.at.mode == -1 ? std::u16string() : GetKeyFunctionText(k.now);
    // Each key is named on its own through LeftOutKeysList, and the items are joined with "; ".
    list += (list.empty() ? u"" : u"; ") + LeftOutKeysList({k.at}) + (now.empty() ? u"" : u": " + now);
  }
  return FromUtf8(MessageText(u"tc_import_keys_reset",
                              "These keys lost their macros and now have their default functions: %1",
                              {ToUtf8(list)}));
}

std::u16string SameMacrosKeptMessage(const std::vector<KEPT_MACRO>& macros) {
  std::u16string list;
  for (const KEPT_MACRO& m : macros) {
    std::u16string item = ShownName(m.imported);
    // The arrow and the played name appear only when the two names differ.
    if (m.played != m.imported) item += u" → " + ShownName(m.played);
    list += (list.empty() ? u"" : u", ") + item;
  }
  return FromUtf8(MessageText(u"tc_import_same_kept",
                              "These macros could not be saved; their keys play the macro with the same events that "
                              "is saved already: %1",
                              {ToUtf8(list)}));
}

std::u16string LeftOutKeysMessage(const std::vector<LEFT_OUT_KEY>& keys, int limit, const char16_t* textKey,
                                  const char* english) {
  // The limit fills "%1" and the key list fills "%2" of the given text.
  return FromUtf8(MessageText(textKey, english, {std::to_string(limit), ToUtf8(LeftOutKeysList(keys))}));
}

std::u16string LeftOutKeysList(const std::vector<LEFT_OUT_KEY>& keys) {
  std::string list;
  for (const LEFT_OUT_KEY& k : keys) {
    std::string name;
    if (k.mode == LEFT_OUT_KB_GESTURE) {
      // Gesture numbers are shown 1-based: key 0 reads "gesture 1".
      name = MessageText(u"tc_gest_name", "gesture %1", {std::to_string(k.key + 1)});
    } else if (k.mode < 0) {
      std::u16string caption = k.key >= 0 && k.key < KB_KEY_SLOTS ? GetKeyFunctionText(g_defKEY[k.key]) : u"";
      // A keyboard slot out of range, or one whose default function has no caption, is named by
      // its 1-based slot number.
      if (caption.empty()) caption = FromUtf8(std::to_string(k.key + 1));
      name = MessageText(u"tc_export_kb_key", "keyboard key %1", {ToUtf8(caption)});
    } else {
      std::u16string mode = MouseModeButtonText(k.mode);
      // A mode the mode buttons do not name falls back to the text tc_ms(7) followed by the
      // 1-based mode number.
      if (mode.empty()) mode = g_Text.tc_ms(7) + FromUtf8(std::to_string(k.mode + 1));
      name = MessageText(u"tc_export_ms_key_set", "%1, key set %2, key %3",
                         {ToUtf8(mode), std::to_string(k.set + 1), std::to_string(k.key + 1)});
    }
    list += (list.empty() ? "" : "; ") + name;
  }
  return FromUtf8(list);
}

std::u16string KbRecordsList(const std::vector<int>& records) {
  std::vector<LEFT_OUT_KEY> keys;
  std::u16string gestures;
  for (int k : records) {
    // Records below KB_MATRIX_KEYS are keyboard slots; the rest are gestures numbered from
    // KB_MATRIX_KEYS, so KB_MATRIX_KEYS + 1 reads "gesture 2".
    if (k < KB_MATRIX_KEYS) {
      keys.push_back({-1, 0, k});
      continue;
    }
    gestures += (gestures.empty() ? u"" : u"; ") +
                FromUtf8(MessageText(u"tc_gest_name", "gesture %1", {std::to_string(k - KB_MATRIX_KEYS + 1)}));
  }
  // The keyboard keys come first and the gestures after them, whatever order `records` has.
  std::u16string list = LeftOutKeysList(keys);
  if (!gestures.empty()) list += (list.empty() ? u"" : u"; ") + gestures;
  return list;
}

std::u16string RefusalMessage(const std::u16string& why, const REFUSED& what) {
  // The reason and the refused item are joined by a single space.
  return why + u" " + FromUtf8(MessageText(what.key, what.english, what.args));
}

std::string NotSavedFileLines(const std::vector<NOT_SAVED>& notSaved) {
  std::string lines;
  for (const NOT_SAVED& n : notSaved) {
    const size_t slash = n.path.rfind('/');
    // The path is split at its last '/': "a/b/c.bkm" gives the name "c.bkm" and the folder "a/b/",
    // which keeps its slash. A path without a slash gives an empty folder.
    const std::string name = slash == std::string::npos ? n.path : n.path.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? std::string() : n.path.substr(0, slash + 1);
    const std::vector<std::string> args = {VisibleName(name), VisibleName(folder), n.reason};
    // Every line begins with "\n", so the result can be appended directly after a heading. A fate
    // outside the three cases adds no line.
    switch (n.fate) {
      case NotSavedFate::Stays:
        lines += "\n" + MessageText(u"tc_close_not_saved_item", "%1 in the folder %2 (%3) stays as it was", args);
        break;
      case NotSavedFate::NotCreated:
        lines += "\n" + MessageText(u"tc_close_not_made_item",
                                    "%1 in the folder %2 (%3) did not exist yet and was not created", args);
        break;
      case NotSavedFate::LeftAsGone:
        lines += "\n" + MessageText(u"tc_close_not_remade_item", "%1 in the folder %2 (%3) stays as you left it", args);
        break;
    }
  }
  return lines;
}

std::u16string ProfilesNotWrittenMessage(const std::vector<NOT_SAVED>& notSaved, NotWrittenAfter after) {
  std::string head;
  switch (after) {
    case NotWrittenAfter::Change:
      head = MessageText(u"tc_not_written", "These files were not written:");
      break;
    case NotWrittenAfter::Apply:
      head = MessageText(u"tc_not_written_sent",
                         "The settings were sent to the device, but these files were not written:");
      break;
    case NotWrittenAfter::ProfileImport:
      head = MessageText(u"tc_not_written_profile", "The profile was imported, but these files were not written:");
      break;
    case NotWrittenAfter::KeysImport:
      head = MessageText(u"tc_not_written_keys",
                         "The key settings were imported, but these files were not written:");
      break;
  }
  // The heading, the file lines, then on its own line the note that the changes are written later.
  return FromUtf8(head + NotSavedFileLines(notSaved) + "\n" +
                  MessageText(u"tc_not_written_kept",
                              "The changes stay in the program and are written at the next save, at the latest "
                              "when the program is closed."));
}

std::u16string ProfileNotAddedMessage(std::u16string_view entry, const PROFILE& holder) {
  return FromUtf8(MessageText(u"tc_profile_not_added",
                              "No profile was added: another profile, \"%1\", already has the name \"%2\".",
                              {ToUtf8(ShownName(U16View(holder.szName, PROFILE_NAME_CHARS))),
                               ToUtf8(ShownName(entry))}));
}

std::u16string ProfileNotImportedMessage(const std::string& path, std::u16string_view entry, const PROFILE& holder) {
  return FromUtf8(MessageText(u"tc_profile_not_imported",
                              "No profile was imported from %1: another profile, \"%2\", already has the name "
                              "\"%3\".",
                              {VisibleName(path), ToUtf8(ShownName(U16View(holder.szName, PROFILE_NAME_CHARS))),
                               ToUtf8(ShownName(entry))}));
}

std::u16string MacroLimitRefusal(const std::u16string& limit, const std::u16string& key) {
  // Without a key there is nothing to name as not changed, so only the limit message is returned.
  if (key.empty()) return limit;
  return RefusalMessage(limit, {u"tc_macro_limit_key", "Not changed: %1.", {ToUtf8(key)}});
}

std::u16string MissingMacrosMessage(const std::u16string& keys) {
  return FromUtf8(MessageText(u"tc_apply_missing_macros",
                              "These keys play a macro that is missing, as its file was removed or did not load, "
                              "and were sent without function: %1",
                              {ToUtf8(keys)}));
}

std::u16string MissingMacrosMessage(const std::vector<LEFT_OUT_KEY>& keys) {
  return FromUtf8(MessageText(u"tc_bkm_missing",
                              "The macros of these keys are missing, as their files were removed or did not load, "
                              "and are not in the file; imported elsewhere the keys get their default functions: %1",
                              {ToUtf8(LeftOutKeysList(keys))}));
}

std::string FileTitle(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // Only the last component is searched for a dot, so dots in folder names are ignored:
  // "dir.v/x.bkm" gives "x", "a.b.c" gives "a.b" and ".hidden" gives "".
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

void RepairImportedProfile(PROFILE* profile) {
  if (!profile) return;
  RepairProfile(profile);
  // The layer is reset after RepairProfile, so an imported profile starts on layer 0 whatever
  // layer its file stored.
  profile->Kb.nLayer = 0;
}

bool StoreHasRecord(DWORD type, DWORD id) {
  // Id 0 is answered as not stored without a lookup. Any type other than FUN_TYPE_BULLET looks in
  // store 0.
  if (id == 0) return false;
  return LookUpStored(type == FUN_TYPE_BULLET ? 1 : 0, id) != nullptr;
}

namespace {

// A mode as the mode buttons name it.
std::string ModeName(int mode) {
  std::u16string name = MouseModeButtonText(mode);
  // The same fallback as LeftOutKeysList, so mode names match across messages.
  if (name.empty()) name = g_Text.tc_ms(7) + FromUtf8(std::to_string(mode + 1));
  return ToUtf8(name);
}

std::string RateName(DWORD word) { return ToUtf8(RateItemName(word, g_Text.ByKey("tc_hz"))); }

// The line of one change; the levels a mode left out are one line, given
// with the first of them (`outLevels`, 1-based, ", " between them).
std::string ChangeLine(const MS_VALUE_CHANGE& c, const std::string& outLevels) {
  const std::string mode = ModeName(c.mode), level = std::to_string(c.level + 1);
  // Levels are shown 1-based. For LevelOut, `to` is the number of levels the mouse has, and
  // `outLevels` supplies the level list.
  const std::string from = std::to_string(c.from), to = std::to_string(c.to);
  switch (c.what) {
    case MsValue::Dpi:
      return MessageText(u"tc_msv_dpi", "%1, DPI level %2: %3 became %4", {mode, level, from, to});
    case MsValue::DpiX:
      return MessageText(u"tc_msv_dpi_x", "%1, DPI level %2, X: %3 became %4", {mode, level, from, to});
    case MsValue::DpiY:
      return MessageText(u"tc_msv_dpi_y", "%1, DPI level %2, Y: %3 became %4", {mode, level, from, to});
    case MsValue::LevelOut:
      return MessageText(u"tc_msv_levels_out", "%1, DPI levels %2: left out, as this mouse has %3 levels",
                         {mode, outLevels, to});
    case MsValue::LevelOn:
      return MessageText(u"tc_msv_level_on", "%1, DPI level %2: switched on, as no level was on", {mode, level});
    case MsValue::XYTogether:
      return MessageText(u"tc_msv_xy", "%1: X and Y apart became one value, as this mouse sets them together",
                         {mode});
    case MsValue::Rate:
      return MessageText(u"tc_msv_rate", "%1, report rate: %2 became %3", {mode, RateName(c.from), RateName(c.to)});
  }
  // A value of `what` outside the handled cases gives an empty line.
  return {};
}

// The lines of `changes`, the levels a mode left out joined into one.
std::string ChangeLines(const std::vector<MS_VALUE_CHANGE>& changes, bool senselessOnly) {
  std::string lines;
  for (size_t i = 0; i < changes.size(); ++i) {
    const MS_VALUE_CHANGE& c = changes[i];
    // Filtering comes first, so with `senselessOnly` the merging below sees only the entries that
    // are kept.
    if (senselessOnly && !c.senseless) continue;
    std::string out;
    if (c.what == MsValue::LevelOut) {
      // A LevelOut that follows a LevelOut of the same mode was already listed by the first of its
      // run, so it adds no line.
      if (i > 0 && changes[i - 1].what == MsValue::LevelOut && changes[i - 1].mode == c.mode) continue;
      // Collects the whole run: LevelOut entries of mode 0 at levels 3 and 4 become one line
      // naming levels "4, 5".
      for (size_t k = i; k < changes.size() && changes[k].what == MsValue::LevelOut && changes[k].mode == c.mode; ++k)
        out += (out.empty() ? "" : ", ") + std::to_string(changes[k].level + 1);
    }
    std::string line;
    // A senseless rate shows its raw value in hex. A senseless DPI shows the range up to the most
    // DPI the current mouse reports.
    if (c.senseless && c.what == MsValue::Rate)
      line = MessageText(u"tc_msv_no_rate", "%1, report rate: 0x%2 is no report rate",
                         {ModeName(c.mode), StrFormat("%x", static_cast<unsigned>(c.from))});
    else if (c.senseless)
      line = MessageText(u"tc_msv_no_dpi", "%1, DPI level %2: %3 is no resolution a mouse has (1 to %4)",
                         {ModeName(c.mode), std::to_string(c.level + 1), std::to_string(c.from),
                          std::to_string(MouseCanNow().mostDpi)});
    else
      line = ChangeLine(c, out);
    lines += "\n" + line;
  }
  return lines;
}

}  // namespace

std::u16string MsValuesChangedMessage(const std::u16string& name, const std::vector<MS_VALUE_CHANGE>& changes) {
  // No changes give an empty string, so the caller can tell there is nothing to show.
  if (changes.empty()) return {};
  return FromUtf8(MessageText(u"tc_msv_changed",
                              "These mouse values of the profile \"%1\" are not what this mouse can take, and "
                              "were changed:",
                              {ToUtf8(ShownName(name))}) +
                  ChangeLines(changes, false));
}

std::u16string MsValuesRefusedMessage(const std::u16string& name, const std::string& path,
                                      const std::vector<MS_VALUE_CHANGE>& changes) {
  const std::u16string why =
      FromUtf8(MessageText(u"tc_msv_refused", "These mouse values of the file have no sensible value here:") +
               ChangeLines(changes, true) + "\n");
  return RefusalMessage(why, {u"tc_refused_profile_import", "Not imported: the profile \"%1\" of %2.",
                              {ToUtf8(ShownName(name)), VisibleName(path)}});
}
