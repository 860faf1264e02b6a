#include "core/config/langskin.h"

#include "core/app/gvar.h"

void LoadSkinAndLangList() {}
std::string GetSkinFolder() { return g_szModuleDir + "skins/"; }
