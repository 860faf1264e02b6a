// The 475 keyboard's key matrix rules, beside the key tables they read:
// which matrix words the keyboard plays as one key, where a gesture's code
// may sit, and which keys get one of its macro buffers. The device's
// encoder, the configuration load ([GEST]), the profile loads and imports
// and the key and gesture panels ask these, so all of them agree on what the
// keyboard would play.
#pragma once
#include <array>
#include <cstddef>
#include <functional>

#include "base/types.h"
#include "core/keys/keyinfo.h"
#include "core/store/kbblock.h"

constexpr int KB_MATRIX_KEYS = 132;  // matrix words 0-131: keys by matrix index
constexpr int KB_FN_SINGLE = 132;    // words 132-179: Fn single-key table

// Matrix words the keyboard takes as one key in several positions: the key
// matrix copies either of words 75 and 80 to the other, and the apply copies
// word 79 over both (or, when 79 is 0, either of them over 79 and the other).
constexpr int KB_ONE_KEY_WORDS[3] = {79, 75, 80};
// True when a code put at matrix word `a` reaches the key at matrix word `b`
// on the keyboard: the same word, or two words of one key.
bool Kb475WordsReachOneKey(int a, int b);
// The first of `count` key records with a function whose matrix word a code
// put at word `place` reaches on the keyboard; -1 when none.
int Kb475KeyReachedFrom(int place, const KeyInfo* keys, int count);
// The first of the `count` matrix words in `words` (-1: none) that a code put
// at word `place` reaches on the keyboard, as its index; -1 when none. The
// words of other gestures: two gestures there would play as one.
int Kb475WordReachedFrom(int place, const int* words, int count);
// The matrix word each of the KB_GESTURE_KEYS gestures' codes takes on the
// keyboard, -1 for none: a gesture with a function takes its place among the
// key words, unless the keyboard would take its code there as one of `keys`
// (Kb475KeyReachedFrom) or as the code of a gesture before it
// (Kb475WordReachedFrom), which would then play as one.
std::array<int, KB_GESTURE_KEYS> Kb475GestureWords(const KeyInfo* gestures, const KeyInfo* keys, int keyCount);

// ---- Macro buffers ----

constexpr int KB_MAX_MACROS = 10;      // device buffer numbers 1-10
constexpr size_t KB_MACRO_AREA = 4096; // four banks of 1,024 bytes, the buffers one after another
// The buffers the keyboard has for macros of `maxBytes` bytes each: ten, or
// as many as the macro area holds when that is fewer.
int KbMacroBufferCount(int maxBytes);

// The records of a keyboard block that may play a macro: the 132 keys, then
// the gestures (KB_MATRIX_KEYS + gesture).
constexpr int KB_MACRO_RECORDS = KB_MATRIX_KEYS + KB_GESTURE_KEYS;
// What a record gets of the keyboard's macro buffers.
constexpr int KB_BUFFER_NONE = 0;      // it plays no macro from a buffer (another function, or no place)
constexpr int KB_BUFFER_MISSING = -1;  // its macro is not in the store
constexpr int KB_BUFFER_PAST = -2;     // its macro found no buffer left
struct KB_MACRO_KEY {
  int buffer = KB_BUFFER_NONE;  // 1 .. buffers, or one of the above
  int word = -1;                // the matrix word its macro's buffer goes to; -1 none
};
// True when the store holds the macro of that identifier.
using KbMacroKnown = std::function<bool(DWORD id)>;
// Which records of `kb` get which macro buffer, as the keyboard's apply gives
// them out: in record order, one buffer per distinct macro, the same buffer
// for every record that plays it, no more than `buffers`. A key's buffer
// goes to the word of its default record (`defKeys`, KB_KEY_SLOTS records),
// or to its entry of the Fn single-key table when it has an Fn index; a
// gesture's to its word (Kb475GestureWords). A key without a word in range,
// or with an Fn index outside the table, and a gesture without a word get
// none. The key and gesture panels count by it, the apply encodes by it.
std::array<KB_MACRO_KEY, KB_MACRO_RECORDS> KbMacroBuffers(const KB_PROFILE_BLOCK& kb, const KeyInfo* defKeys,
                                                          const KbMacroKnown& known, int buffers);
// The distinct macros of `kb` that would take a buffer with buffers enough.
int KbMacrosWanted(const KB_PROFILE_BLOCK& kb, const KeyInfo* defKeys, const KbMacroKnown& known);
