/*
 * System version and DPI calls that do nothing here, and a byte comparison where a null buffer
 * never matches.
 */
#include "core/app/public.h"

#include <cstring>

int GetOsVersion() { return 0; }

void EnableDpiAwareness() {}

BOOL ByteCompare(const void* a, const void* b, size_t length) {
  return a && b && std::memcmp(a, b, length) == 0 ? TRUE : FALSE;
}
