/*
 * Formats a printf-style warning, cut to fit the 1024-byte buffer, and queues it as a box with an
 * information icon.
 */
#include "core/app/warnbox.h"

#include <cstdarg>
#include <cstdio>

#include "base/types.h"
#include "platform/msgbox.h"

void WarningBox(const char* fmt, ...) {
  char text[1024];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  TellWhenDone(text, "Warning", MB_OK | MB_ICONINFORMATION);
}
