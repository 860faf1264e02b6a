#include "core/keys/defkeys.h"

void LoadDefaultKeys() {}
