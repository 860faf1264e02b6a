#include "core/app/log.h"
