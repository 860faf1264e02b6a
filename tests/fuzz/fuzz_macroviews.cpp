// Feeds arbitrary records to the editors' views of a macro and of a recoil
// macro (rows, steps, their texts, and back to events) and to the mouse's
// encoders of both. An imported or damaged file hands them any event list.
// The encoders write into a heap buffer of exactly the bytes a block
// carries, so the sanitizers catch a write past it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/app/gvar.h"
#include "core/app/log.h"
#include "quietlog.h"
#include "core/device/mouse/dev7163.h"
#include "core/store/bulletsteps.h"
#include "core/store/macro.h"
#include "core/store/macrorules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::QuietLog();
  // Two bytes choose the device families (and so the limits), the rest is
  // the record, zero-filled to its size.
  static const int kMsFw[] = {0, 18, 274, 530};
  static const int kKbFw[] = {0, 475, 639};
  const int msFw = size > 0 ? kMsFw[data[0] % 4] : 0;
  const int kbFw = size > 1 ? kKbFw[data[1] % 3] : 0;
  const MACRO_LIMITS limits = MacroLimitsFor(msFw, kbFw);
  const size_t skip = size < 2 ? size : 2;
  ST_MACRO rec{};
  std::memcpy(&rec, data + skip, std::min(size - skip, sizeof rec));

  // The macro editor: rows, cleaned, written back, read again.
  MACRO_ROWS rows = MacroToRows(rec, limits);
  const int maxEvents = MacroEventMaximum(limits);
  if (RowEventCount(rows) > maxEvents) abort();
  ST_MACRO written = rec;
  const int events = RowsToMacro(rows, &written, limits);
  // A key without a code that has a delay is written as an event of code 0:
  // the editor reads on past it, the event count stops there.
  if (events < 0 || events > maxEvents || MacroEventCount(&written) > events) abort();
  if (RowEventCount(MacroToRows(written, limits)) > maxEvents) abort();
  (void)RowsHaveRoom(rows, 1, limits);

  // The recoil-macro editor: steps, their lines, written back.
  std::vector<BULLET_STEP> steps = BulletToSteps(&rec);
  for (const BULLET_STEP& s : steps) {
    if (s.nKind < 0 || s.nKind >= BSTEP_KIND_COUNT) abort();
    if (FormatStepText(s, rec.dwKey).size() > 99) abort();
    (void)StepValueView(s);
  }
  (void)CountStepUnits(steps);
  ST_MACRO bullet = rec;
  const int written2 = StepsToBullet(steps, &bullet, MACRO_MAX_EVENTS);
  if (written2 < 0 || written2 > MACRO_MAX_EVENTS) abort();

  // The mouse's encoders of a macro and of a recoil macro.
  CDev7163 dev;
  std::vector<BYTE> block(MS_MACRO_DATA);
  for (const ST_MACRO* m : {&rec, &written, &bullet}) {
    int n = dev.StMacro_To_HdMacro(m, block.data());
    if (n < 2 || size_t(n) > MS_MACRO_DATA) abort();
    n = dev.StMacro_To_HdMacro_Bullet(m, block.data());
    if (n < 2 || size_t(n) > MS_MACRO_DATA) abort();
  }
  return 0;
}
