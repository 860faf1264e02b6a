#include "core/app/gvar.h"
