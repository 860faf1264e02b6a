// The user-interface text table, filled from the language's text file.
#pragma once
#include <string>
void LoadUiTexts(const std::string& path);
// Text of a slot; empty for an unknown slot.
std::u16string GetUiText(int slot);
// Text by its key name (tc_title, tc_version, tc_mutex, ...).
std::u16string GetUiTextByKey(const char* key);
