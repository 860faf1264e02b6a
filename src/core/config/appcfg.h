// cfg.ini as a whole: [OPT] and the sections of the configured device
// families ([MS], [KB], [PAD] through their readers), into gVar.
#pragma once
#include "base/types.h"

// Builds the sensor tables, then LoadAppConfig.
BOOL LoadConfiguration();
// Starts gVar afresh and reads the configuration into it; returns 1.
int LoadAppConfig();
