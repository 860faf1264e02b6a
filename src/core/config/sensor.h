// Built-in sensor table and the configured sensor sections.
#pragma once
void BuildSensorDpiTables();
