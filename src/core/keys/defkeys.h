// Default key tables.
#pragma once
void LoadDefaultKeys();
