// Default key tables of the keyboard and the mouse, and the macro limits of
// the configured devices.
#pragma once
#include "base/types.h"
#include "core/keys/keyinfo.h"

constexpr int GEST_KEY_COUNT = 10;

// The keyboard's default keys, one per key slot of the keyboard picture.
extern KeyInfo g_defKEY[KB_KEY_SLOTS];
// The mouse's default keys of each mode (5,544 bytes, as in keycfg.kyg).
extern KeyInfo g_defMsKEY[MS_MODE_COUNT][MS_KEY_COUNT];
// The default gesture keys ([GEST]).
extern KeyInfo g_defGestKEY[GEST_KEY_COUNT];

// Macro limits, set once by LoadDefaultKeys from the configured devices.
extern int g_nMacroMinDelay;
extern int g_nMacroMaxBytes;
extern int g_nMaxKbMacros;
extern int g_nMacroMaxLoop;
extern int g_nMacroMaxDelay;
extern int g_nMacroMaxEvents;

// Start-up: reads keycfg.kyg and builds the mouse table when a mouse is
// configured, reads [FN] and [GEST] for a keyboard, sets the macro limits.
int LoadDefaultKeys();
// Rebuilds g_defMsKEY for the current sensor configuration.
void BuildDefMsKeyTable();
void SetMacroLimits();
// Zeroes g_defKEY with every matrix index -1.
void ClearDefKeyTable();
// Matrix index of a virtual-key code in the keyboard's default key table, -1 none.
int VkToMatrixIndex(DWORD vk);
// The g_defKEY slot of a virtual-key code's matrix index, -1 none.
int VkToDefKeySlot(DWORD vk);
