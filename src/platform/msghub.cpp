#include "platform/msghub.h"
