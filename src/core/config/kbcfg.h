// [KB], [KBKEY], [FN] and [GEST] sections of cfg.ini.
#pragma once
#include <string>

#include "base/types.h"

// Reads [KB] into gVar.Kb and [KBKEY] into g_defKEY; returns 1.
int LoadKeyboardConfig();
// Reads [KBKEY] into g_defKEY, counting the keys in gVar.Kb.KeyNum; returns 1.
int LoadKbKeys(const std::string& file);
// Reads [FN] into the Fn-layer fields of g_defKEY.
void LoadFnKeys();
// Reads [GEST] into g_defGestKEY. A gesture whose code would reach a key
// (FindKeyReachedFromWord), or the word of a gesture before it, is refused
// with a warning and gets no place (-1).
void LoadGestKeys();

void SetKbLedEffectOption(int index, DWORD code, DWORD speed, DWORD brightness, DWORD direction, DWORD colourful,
                          DWORD swatches, const COLORREF* defaultColours);

// First key of g_defKEY other than exceptIndex with this matrix index, -1 none.
int FindKeyWithMatrixIndex(int matrixIndex, int exceptIndex);
// First key of g_defKEY that a code put at this matrix word reaches on the
// keyboard (its own word, or a word the keyboard ties to it), -1 none.
int FindKeyReachedFromWord(int matrixIndex);
// Warns about every pair of keys that share a matrix index.
void CheckKbMatrixIndexes();
// Lowest number 0 to 63 no key uses as its Fn index; -1 when all are used.
int FindFreeMatrixIndex();
