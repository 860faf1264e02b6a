// lang.ini, and the language and skin lists of cfg.ini.
#pragma once
#include <string>
void LoadSkinAndLangList();
// The folder every skin image comes from, with a trailing '/'.
std::string GetSkinFolder();
