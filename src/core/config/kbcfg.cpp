#include "core/config/kbcfg.h"

int LoadKeyboardConfig() { return 1; }
