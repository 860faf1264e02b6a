// Key codes and the texts that name keys and key functions.
#pragma once
#include <string>

#include "base/types.h"
#include "core/keys/keyinfo.h"

// HID keyboard usage of a virtual-key code, 0 when the code has none.
BYTE VkToHidUsage(DWORD vk);
// Virtual-key code of a HID keyboard usage, 0 when the usage has none.
BYTE HidUsageToVk(DWORD usage);

// Display name of a virtual-key code (or of the program's mouse codes).
std::u16string GetVkName(DWORD vk);

// "L-Ctrl + L-Alt + A": modifiers with their side, then the key names.
std::u16string FormatKeyCombo(BYTE modifiers, DWORD key1, DWORD key2);
// "Ctrl + Alt + A": the same without sides.
std::u16string FormatKeyComboShort(BYTE modifiers, DWORD key1, DWORD key2);

// The modifier key a type-2 record stands for, or its key; 0 otherwise.
BYTE GetKeyModifierVk(const KeyInfo& key);

// Caption of a key record in the user interface. A macro or recoil-macro key
// whose record the store lacks (its file did not load) reads "Macro - missing"
// (tc_macro_missing), never empty, so that no caller takes it for a record
// without function and resets the key.
std::u16string GetKeyFunctionText(const KeyInfo& key);
