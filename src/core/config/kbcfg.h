// [KB], [KBKEY], [FN] and [GEST] sections of cfg.ini.
#pragma once
int LoadKeyboardConfig();
