// Feeds arbitrary bytes to the key-switch keyboard's monitor as one input
// report (the first bytes), with switch keys and the current profile's mouse
// mode from the bytes after it. A report may select only the set of the first
// switch place holding its key code.
#include <cstdint>
#include <cstdlib>

#include "core/app/gvar.h"
#include "core/app/log.h"
#include "quietlog.h"
#include "core/device/kbmonitor.h"
#include "core/store/prolist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::QuietLog();
  // The report is as long as the read said, at most the 3 bytes the monitor
  // reads into; the switch keys and the mode follow it.
  const int length = size > 0 ? data[0] % 5 : 0;
  const uint8_t* report = size > 1 ? data + 1 : nullptr;
  const size_t rest = size > 1 ? size - 1 : 0;
  const int got = int(rest < size_t(length) ? rest : size_t(length));
  auto at = [&](size_t i) -> BYTE { return 1 + 3 + i < size ? data[1 + 3 + i] : 0; };
  for (int i = 0; i < 3; ++i) gVar.Ms.KeySwVk[i] = at(size_t(i));

  static PROFILE rec;
  rec = PROFILE{};
  rec.dwMagic = PROFILE_MAGIC;
  rec.dwId = 1;
  rec.Ms.nMode = at(3) % 4;
  rec.Ms.Mode[1].nKeySet = at(4) % 6;
  const DWORD before = rec.Ms.Mode[1].nKeySet;
  g_ProList.RemoveAll();
  g_ProList.SetCur(g_ProList.AddProfile(&rec));

  BYTE key = 0, marker = 0;
  if (report && SwitchReportFields(report, got, &key, &marker)) {
    if (got < 3 || report[0] != 2 || key != report[1] || marker != report[2]) abort();
    const int index = SwitchKeyIndex(key, marker, gVar.Ms.KeySwVk);
    // Only the first switch place with the reported code is chosen, a zero
    // code included.
    int first = -1;
    for (int i = 2; i >= 0; --i)
      if (gVar.Ms.KeySwVk[i] == key) first = i;
    if (index < -1 || index > 2 || (index >= 0 && index != first)) abort();
    OnKbMonitorReport(nullptr, key, marker);
    const DWORD after = GetCurProfile()->Ms.Mode[1].nKeySet;
    if (after != before && (index < 0 || after != DWORD(index))) abort();
  }
  g_ProList.RemoveAll();
  return 0;
}
