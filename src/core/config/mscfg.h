// [MS] and [PAD] sections of cfg.ini.
#pragma once
#include <string>

#include "base/types.h"

// Reads [MS] into gVar.Ms, with the sensor sections; returns 1.
int LoadMouseConfig();
// Reads [PAD] into gVar.Pad; returns 1.
int LoadPadConfig();

// Sets the switches of mouse lighting entry `index`, and its eight default
// colours when `defaultColours` is given.
void SetLedEffectOption(int index, DWORD speed, DWORD brightness, DWORD direction, DWORD option, DWORD colours,
                        const COLORREF* defaultColours);
// Fills the colour picker's table from [MS] PickColor.
void LoadPickColors(const std::string& file);
