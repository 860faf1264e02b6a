#include "core/app/public.h"

#include <cstdarg>
#include <cstring>

#include "core/app/gvar.h"
#include "core/base/strutil.h"
#include "core/config/sensor.h"
#include "core/keys/defkeys.h"
#include "platform/msgbox.h"

namespace {
DWORD MsFw() { return static_cast<DWORD>(gVar.Opt.MsFw); }
}  // namespace

BOOL MsFwHasGun() { return (MsFw() & 0xF0) != 0; }
BOOL MsFwIsSingleByte() { return MsFw() < 256; }
BOOL MsFwFamilyIs2() { return (MsFw() >> 8) == 2; }
BOOL MsFwFamilyIs1or2() { return (MsFw() >> 8) == 1 || MsFwFamilyIs2(); }
BOOL MsFwFamilyIs3() { return (MsFw() >> 8) == 3; }
BOOL MsFwTypeIs1() { return (MsFw() & 0xF) == 1; }
BOOL MsFwTypeIs2() { return (MsFw() & 0xF) == 2; }
BOOL MsFwTypeIs3() { return (MsFw() & 0xF) == 3; }

int GetModeCount() {
  if (MsFwHasGun() || gVar.Ms.PopByte1 == 3) return 2;
  const ST_SENSOR_CFG* cfg = pSensorCfg;
  return cfg ? static_cast<int>(cfg->MDNUM) : 3;
}

int GetOsVersion() { return 0; }

void EnableDpiAwareness() {}

void WarningBox(const char* fmt, ...) {
  char text[1024];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  SysMessageBox(nullptr, text, "Warning", MB_OK | MB_ICONINFORMATION);
}

int VkToMatrixIndex(DWORD vk) {
  if (vk == 0) return -1;
  int found = -1;
  for (const KeyInfo& k : g_defKEY) {
    if (k.dwFuncCode == 0) continue;
    if (k.byModifiers == 0) {
      if (k.byVk == vk) return k.dwMatrixInx;
      continue;
    }
    BYTE bit = 0;
    switch (vk) {
      case 16: case 160: bit = 0x02; break;
      case 17: case 162: bit = 0x01; break;
      case 18: case 164: bit = 0x04; break;
      case 91: bit = 0x08; break;
      case 92: bit = 0x80; break;
      case 161: bit = 0x20; break;
      case 163: bit = 0x10; break;
      case 165: bit = 0x40; break;
      default: break;
    }
    if (bit && (k.byModifiers & bit)) found = k.dwMatrixInx;  // the last match wins
  }
  return found;
}

bool ParseDlgNumber(std::u16string_view text, int radix, DWORD* value) {
  if (!value || text.empty() || radix < 2 || radix > 36) return false;
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool neg = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) neg = text[i++] == u'-';
  if (radix == 16 && i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) i += 2;
  const size_t start = i;
  uint64_t v = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    int d = 99;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (c >= u'a' && c <= u'z') d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'Z') d = c - u'A' + 10;
    if (d >= radix) break;
    v = v * static_cast<uint64_t>(radix) + static_cast<uint64_t>(d);
    if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull;  // saturates as the C library does
  }
  *value = neg ? static_cast<DWORD>(0u - static_cast<DWORD>(v)) : static_cast<DWORD>(v);
  return i > start && i == text.size();
}

BOOL ByteCompare(const void* a, const void* b, size_t length) {
  return a && b && std::memcmp(a, b, length) == 0 ? TRUE : FALSE;
}
