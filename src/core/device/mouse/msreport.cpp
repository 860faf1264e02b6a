/*
 * Each decoder checks the pointer and length before indexing and returns a sentinel instead of
 * reading short data: false, 255, 0 or -1.
 */
#include "core/device/mouse/msreport.h"

bool NotifyReportToWParam(const BYTE* report, size_t length, WPARAM* wParam) {
  if (!report || length != MS_NOTIFY_REPORT_LEN || report[0] != MS_NOTIFY_REPORT_ID) return false;
  if (wParam)
    *wParam = static_cast<WPARAM>(static_cast<DWORD>(report[5]) << 24 | static_cast<DWORD>(report[4]) << 16 |
                                  static_cast<DWORD>(report[2]) << 8 | report[1]);
  return true;
}

int ModeFromAnswer(const BYTE* answer, size_t length) {
  if (!answer || length < 2) return 255;
  const int mode = answer[1];
  return mode >= 1 && mode <= 3 ? mode : 255;
}

int SensorNumberFromGeneral(const BYTE* data, size_t length) {
  if (!data || length < 2) return 0;
  return data[1] & 0x3F;
}

int CurrentLevelFromGeneral(const BYTE* data, size_t length, int levelCount) {
  if (!data || length < 5) return -1;
  if (levelCount > 10) levelCount = 10;
  const int position = data[3] >> 4;
  const unsigned offMask = data[4];
  int level = -1;
  int counted = 0;
  for (int i = 0; i < levelCount; ++i) {
    // The off mask is one byte, so levels 8 and 9 have no bit and always count as on.
    if (i < 8 && (offMask >> i) & 1) continue;
    if (++counted == position) {
      level = i;
      break;
    }
  }
  // Position 0 never matches because counting starts at 1, and neither does a position past the
  // enabled count. Either way the position itself becomes the index. Example: position 1 with mask
  // 0b1 skips level 0 and gives level 1.
  if (level < 0) level = position;
  return level >= 0 && level < levelCount ? level : -1;
}
