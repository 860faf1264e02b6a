#include "core/config/mscfg.h"

int LoadMouseConfig() { return 1; }
int LoadPadConfig() { return 1; }
