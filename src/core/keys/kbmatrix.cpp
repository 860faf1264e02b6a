/*
 * Answers three questions for the 475 keyboard: which matrix words reach one key, which word each
 * gesture's code may take, and which macro buffer each key and gesture gets. Kb475GestureWords
 * builds on the two reach searches, and KbMacroBuffers places gesture macros at those words.
 * KbMacrosWanted runs KbMacroBuffers with a buffer for every record.
 */
#include "core/keys/kbmatrix.h"

#include <algorithm>
#include <iterator>
#include <vector>

bool Kb475WordsReachOneKey(int a, int b) {
  if (a == b) return true;
  const auto tied = [](int w) {
    return std::find(std::begin(KB_ONE_KEY_WORDS), std::end(KB_ONE_KEY_WORDS), w) != std::end(KB_ONE_KEY_WORDS);
  };
  // Words 75, 79 and 80 all reach each other, so (75, 79) is true; any other pair is true only
  // when equal, so (75, 76) is false.
  return tied(a) && tied(b);
}

int Kb475KeyReachedFrom(int place, const KeyInfo* keys, int count) {
  // Records with function 0 are skipped, so an empty key never blocks a place; a null keys pointer
  // gives -1.
  for (int i = 0; keys && i < count; ++i)
    if (keys[i].dwFuncCode != 0 && Kb475WordsReachOneKey(place, keys[i].dwMatrixInx)) return i;
  return -1;
}

int Kb475WordReachedFrom(int place, const int* words, int count) {
  for (int i = 0; words && i < count; ++i)
    if (words[i] >= 0 && Kb475WordsReachOneKey(place, words[i])) return i;
  return -1;
}

std::array<int, KB_GESTURE_KEYS> Kb475GestureWords(const KeyInfo* gestures, const KeyInfo* keys, int keyCount) {
  std::array<int, KB_GESTURE_KEYS> words;
  words.fill(-1);
  for (int i = 0; gestures && i < KB_GESTURE_KEYS; ++i) {
    const KeyInfo& g = gestures[i];
    const int place = g.dwMatrixInx;
    if (g.dwFuncCode == 0 || place < 0 || place >= KB_MATRIX_KEYS) continue;
    if (Kb475KeyReachedFrom(place, keys, keyCount) >= 0) continue;
    // Only gestures before i are searched, so of two gestures at words 75 and 80, the first keeps
    // its word and the second gets -1.
    if (Kb475WordReachedFrom(place, words.data(), i) < 0) words[size_t(i)] = place;
  }
  return words;
}

int KbMacroBufferCount(int maxBytes) {
  // A non-positive size gives ten. For example, 512 bytes gives min(10, 4096/512) = 8 and 300
  // bytes gives min(10, 13) = 10.
  if (maxBytes <= 0) return KB_MAX_MACROS;
  return std::min(KB_MAX_MACROS, int(KB_MACRO_AREA / size_t(maxBytes)));
}

std::array<KB_MACRO_KEY, KB_MACRO_RECORDS> KbMacroBuffers(const KB_PROFILE_BLOCK& kb, const KeyInfo* defKeys,
                                                          const KbMacroKnown& known, int buffers) {
  std::array<KB_MACRO_KEY, KB_MACRO_RECORDS> out{};
  const std::array<int, KB_GESTURE_KEYS> gestureWords = Kb475GestureWords(kb.GestKeys, defKeys, KB_KEY_SLOTS);
  std::vector<DWORD> given;  // macro identifiers, buffer n at n - 1
  for (int k = 0; k < KB_MACRO_RECORDS; ++k) {
    const bool gesture = k >= KB_MATRIX_KEYS;
    const KeyInfo& rec = gesture ? kb.GestKeys[k - KB_MATRIX_KEYS] : kb.Keys[k];
    if (FuncType(rec) != FUN_TYPE_MACRO) continue;
    // A key's place comes from its default record, not from the profile's record; without defKeys
    // a key has no place.
    const int place = gesture ? gestureWords[size_t(k - KB_MATRIX_KEYS)] : defKeys ? defKeys[k].dwMatrixInx : -1;
    if (gesture && place < 0) continue;  // not sent at all
    KB_MACRO_KEY& o = out[size_t(k)];
    const bool placed = place >= 0 && place < KB_MATRIX_KEYS;
    // A missing macro is marked before the range test, so it shows even without a word, and it
    // takes no buffer number.
    if (!known || !known(rec.dwMacroId)) {
      o.buffer = KB_BUFFER_MISSING;
      o.word = placed ? place : -1;
      continue;
    }
    if (!placed) continue;
    // A key with Fn index -1 sends to its place; an index in range sends to the Fn single-key
    // table, so index 3 goes to word 135.
    if (!gesture && rec.nFnInx != -1) {
      if (rec.nFnInx < 0 || rec.nFnInx >= KB_FN_COUNT) continue;
      o.word = KB_FN_SINGLE + rec.nFnInx;
    } else {
      o.word = place;
    }
    // Buffers are numbered by first use, with buffer n held in given[n - 1]. Once `buffers` macros
    // have one, a new macro gets KB_BUFFER_PAST while a repeated one still shares its buffer.
    const auto at = std::find(given.begin(), given.end(), rec.dwMacroId);
    if (at != given.end()) {
      o.buffer = int(at - given.begin()) + 1;
    } else if (int(given.size()) < buffers) {
      given.push_back(rec.dwMacroId);
      o.buffer = int(given.size());
    } else {
      o.buffer = KB_BUFFER_PAST;
    }
  }
  return out;
}

int KbMacrosWanted(const KB_PROFILE_BLOCK& kb, const KeyInfo* defKeys, const KbMacroKnown& known) {
  int wanted = 0;
  // With a buffer for every record none can be past, so the highest buffer number is the count of
  // distinct known, placed macros.
  for (const KB_MACRO_KEY& k : KbMacroBuffers(kb, defKeys, known, KB_MACRO_RECORDS)) wanted = std::max(wanted, k.buffer);
  return wanted;
}
