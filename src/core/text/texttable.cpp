#include "core/text/texttable.h"

void LoadUiTexts(const std::string&) {}
std::u16string GetUiText(int) { return {}; }
std::u16string GetUiTextByKey(const char*) { return {}; }
