/*
 * Fills a global table of interface strings from an XML text file and serves them by slot number
 * or by key. Slot keys come from two macro lists: single keys, and numbered series whose first
 * `loaded` members get the key prefix plus 1, 2, and so on. The key-to-slot and slot-to-key maps
 * are built once, on first use. LoadUiTexts reads the file into g_TextXml and copies each key's
 * text from its `config` sections into g_Text. GetUiText and the other slot lookups only see what
 * LoadUiTexts stored.
 */
#include "core/text/texttable.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "base/strutil.h"

TEXT_TABLE g_Text;
// Every GetXmlText call moves this one document's position.
CMarkupDoc g_TextXml;

namespace {

// The slot that gets "Hz" when the file has no text for it.
constexpr int kHzSlot = 41;

struct SingleKey {
  const char* key;
  int slot;
};

constexpr SingleKey kSingles[] = {
#define MORVAK_TEXT_SINGLE_ENTRY(name, slot) {#name, slot},
    MORVAK_TEXT_SINGLES(MORVAK_TEXT_SINGLE_ENTRY)
#undef MORVAK_TEXT_SINGLE_ENTRY
};

struct Series {
  const char* prefix;
  int first;
  int slots;
  int loaded;
};

// Only the first `loaded` slots of a series get keys; `slots` bounds SeriesText.
constexpr Series kSeries[] = {
#define MORVAK_TEXT_SERIES_ENTRY(name, first, slots, loaded) {#name, first, slots, loaded},
    MORVAK_TEXT_SERIES(MORVAK_TEXT_SERIES_ENTRY)
#undef MORVAK_TEXT_SERIES_ENTRY
};

// Key of every slot that is ever loaded; empty for the others.
const std::vector<std::string>& SlotKeys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> k(TEXT_SLOT_COUNT);
    for (const auto& s : kSingles) k[size_t(s.slot)] = s.key;
    for (const auto& s : kSeries)
      for (int i = 1; i <= s.loaded; ++i) k[size_t(s.first + i - 1)] = s.prefix + std::to_string(i);
    return k;
  }();
  return keys;
}

const std::unordered_map<std::string, int>& KeySlots() {
  static const std::unordered_map<std::string, int> slots = [] {
    std::unordered_map<std::string, int> m;
    const auto& keys = SlotKeys();
    for (int i = 0; i < TEXT_SLOT_COUNT; ++i)
      if (!keys[size_t(i)].empty()) m.emplace(keys[size_t(i)], i);
    return m;
  }();
  return slots;
}

const std::u16string& Empty() {
  static const std::u16string empty;
  return empty;
}

}  // namespace

const std::u16string& TEXT_TABLE::operator[](int slot) const {
  if (slot < 0 || slot >= TEXT_SLOT_COUNT) return Empty();
  return m_slots[size_t(slot)];
}

std::u16string& TEXT_TABLE::Slot(int slot) {
  static std::u16string scratch;
  // Writes to a slot outside the table go to a shared scratch string that is cleared on each such
  // call, so they are lost.
  if (slot < 0 || slot >= TEXT_SLOT_COUNT) {
    scratch.clear();
    return scratch;
  }
  return m_slots[size_t(slot)];
}

const std::u16string& TEXT_TABLE::ByKey(std::string_view key) const { return (*this)[SlotOfKey(key)]; }

int TEXT_TABLE::SlotOfKey(std::string_view key) {
  const auto& slots = KeySlots();
  auto it = slots.find(std::string(key));
  // An unknown key gives -1, which operator[] turns into the empty string.
  return it == slots.end() ? -1 : it->second;
}

std::string TEXT_TABLE::KeyOfSlot(int slot) {
  if (slot < 0 || slot >= TEXT_SLOT_COUNT) return {};
  return SlotKeys()[size_t(slot)];
}

const std::u16string& TEXT_TABLE::SeriesText(int first, int slots, int n) const {
  // n counts from 1; a value outside 1 to `slots` gives the empty string.
  if (n < 1 || n > slots) return Empty();
  return m_slots[size_t(first + n - 1)];
}

bool OpenTextXml(const std::string& path) { return g_TextXml.LoadFile(path); }

std::u16string GetXmlText(const char16_t* section, const char16_t* key) {
  g_TextXml.ResetPosition();
  // The first `section` child of the root; when it lacks the key, a further
  // `section` element nested inside it, and so on.
  while (g_TextXml.FindChildElement(section)) {
    // Entering makes the next search look among the section's children.
    g_TextXml.EnterElement();
    if (g_TextXml.FindChildElement(key)) return g_TextXml.GetChildText();
  }
  // An empty result stands both for a missing key and for a key with empty text.
  return {};
}

void LoadUiTexts(const std::string& path) {
  // Loading goes on even when the file cannot be read; each slot then takes whatever GetXmlText
  // finds.
  OpenTextXml(path);
  for (const auto& s : kSingles) {
    g_Text.Slot(s.slot) = GetXmlText(u"config", FromUtf8(s.key).c_str());
    if (s.slot == kHzSlot && g_Text[kHzSlot].empty()) g_Text.Slot(kHzSlot) = u"Hz";
  }
  for (const auto& s : kSeries) {
    for (int i = 1; i <= s.loaded; ++i) {
      std::string key = StrFormat("%s%d", s.prefix, i);
      // Series keys are cut to 29 characters before the lookup.
      if (key.size() > 29) key.resize(29);
      g_Text.Slot(s.first + i - 1) = GetXmlText(u"config", FromUtf8(key).c_str());
    }
  }
}

std::string MessageText(const char16_t* key, const char* english, std::initializer_list<std::string> args) {
  return MessageText(key, english, std::vector<std::string>(args));
}

std::string MessageText(const char16_t* key, const char* english, const std::vector<std::string>& args) {
  std::string text = ToUtf8(GetXmlText(u"config", key));
  // The English text is used when the file gives nothing; a null one gives an empty result.
  if (text.empty()) text = english ? english : "";
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // The character after '%' minus '1' is the argument index, so "%2" selects args[1]; a trailing
    // '%' gets args.size(), which fails the test and is copied as is.
    const size_t n = i + 1 < text.size() ? size_t(text[i + 1] - '1') : args.size();
    // Only %1 to %9 with a matching argument are replaced; otherwise the '%' is copied and the
    // next character is handled on its own.
    if (text[i] == '%' && n < 9 && n < args.size()) {
      out += args[n];
      // Skips the digit that was just replaced.
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::u16string GetUiText(int slot) { return g_Text[slot]; }

// A null key gives an empty string without a lookup.
std::u16string GetUiTextByKey(const char* key) { return key ? g_Text.ByKey(key) : std::u16string(); }
