// [MS] and [PAD] sections of cfg.ini.
#pragma once
int LoadMouseConfig();
int LoadPadConfig();
