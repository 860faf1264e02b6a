#include "core/config/sensor.h"

void BuildSensorDpiTables() {}
