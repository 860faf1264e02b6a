// The user-interface font: appfont.ttf of the program folder when [OPT]
// FontName names its face, otherwise the system's sans face.
#pragma once
#include <QFont>

#include "base/types.h"

extern QFont g_AppFont;

BOOL LoadAppFont();
BOOL UnloadAppFont();
// The font used when appfont.ttf cannot be used ("MS Shell Dlg" at [OPT] FontSize).
void CreateFallbackFont();
