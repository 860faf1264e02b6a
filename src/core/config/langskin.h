// lang.ini (the user's language, skin and sound choices), and the language
// and skin lists of cfg.ini.
#pragma once
#include <string>

// Path of lang.ini in the user data folder.
std::string LangIniPath();
// Reads the lists from cfg.ini and the choices from lang.ini into gVar.
void LoadSkinAndLangList();
// The folder every skin image comes from, with a trailing '/'.
std::string GetSkinFolder();
