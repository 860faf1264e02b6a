/*
 * Holds the table of device families and the lookups that pick and build one from the current
 * configuration. Each row's selection test, firmware code and ids read gVar when called, so
 * SelectedFamily, FullApplyFlags and ConfiguredTransport reflect the configuration at the moment
 * of the call. CreateFamilyDevice joins a row's device factory to its transport factory and
 * configures the transport before returning both to the caller.
 */
#include "core/device/families.h"

#include "core/app/fwcodes.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/device/kb475/dev475.h"
#include "core/device/kb639/dev639.h"
#include "core/device/mouse/dev7163.h"
#include "core/device/pad/devpad.h"

namespace {

// One instance per row lets the table hold plain function pointers that return the base type; each
// call heap-allocates a new object that the caller owns.
template <class T, class Base>
Base* Make() {
  return new T();
}

int NoCode() { return 0; }

// Only vid and pid are set here; the other TRANSPORT_CONFIG fields keep their defaults until
// ConfiguredTransport fills them in.
TRANSPORT_CONFIG MsIds() { return {gVar.Ms.VID, gVar.Ms.PID}; }
TRANSPORT_CONFIG KbIds() { return {gVar.Kb.VID, gVar.Kb.PID}; }
TRANSPORT_CONFIG PadIds() { return {gVar.Pad.VID, gVar.Pad.PID}; }

// Row order matters: SelectedFamily returns the first row of a kind whose test holds, so for
// DEV_KEYSWITCH the 475 row is tested before the 639 row. Both key-switch rows reuse the keyboard
// ids, report firmware code 0 and have no full apply.
const DEVICE_FAMILY kFamilies[] = {
    {"mouse 7163", DEV_MOUSE, [] { return gVar.Opt.MsFw != 0; }, Make<CDev7163, CHidDev>,
     Make<CDrv7163, CHidDrv>, [] { return gVar.Opt.MsFw; }, MsIds, MS_APPLY_FULL, "mouse", ""},
    {"keyboard 475", DEV_KEYBOARD, [] { return gVar.Opt.KbFw == KB_FW_475; }, Make<CDev475, CHidDev>,
     Make<CDrv475, CHidDrv>, [] { return gVar.Opt.KbFw; }, KbIds, KB_APPLY_FULL, "kb475", ""},
    {"pad", DEV_PAD, [] { return gVar.Opt.PadFw == PAD_FW_STD; }, Make<CDevPad, CHidDev>, Make<CDrvPad, CHidDrv>,
     [] { return gVar.Opt.PadFw; }, PadIds, PAD_APPLY_FULL, "pad", ""},
    {"key-switch keyboard 475", DEV_KEYSWITCH, [] { return gVar.Ms.KbIC == KB_IC_475; }, Make<CDev475, CHidDev>,
     Make<CDrv475, CHidDrv>, NoCode, KbIds, 0, "keyswitch", "ic=1141"},
    {"key-switch keyboard 639", DEV_KEYSWITCH, [] { return gVar.Ms.KbIC == KB_IC_639; }, Make<CDev639, CHidDev>,
     Make<CDrv639, CHidDrv>, NoCode, KbIds, 0, "keyswitch", "ic=1593"},
};

}  // namespace

std::span<const DEVICE_FAMILY> DeviceFamilies() { return kFamilies; }

const DEVICE_FAMILY* SelectedFamily(int kind) {
  for (const DEVICE_FAMILY& f : kFamilies)
    if (f.kind == kind && f.selected()) return &f;
  return nullptr;
}

DWORD FullApplyFlags(int kind) {
  const DEVICE_FAMILY* f = SelectedFamily(kind);
  return f ? f->fullApply : 0;
}

TRANSPORT_CONFIG ConfiguredTransport(const DEVICE_FAMILY& family) {
  TRANSPORT_CONFIG config = family.ids();
  config.debugLevel = g_nDebugLevel;
  config.fwCode = family.fwCode();
  // [MS] AutoSw is copied into every family's transport, whatever its kind.
  config.autoSwitch = gVar.Ms.AutoSw != 0;
  return config;
}

CHidDev* CreateFamilyDevice(const DEVICE_FAMILY& family) {
  CHidDev* dev = family.makeDevice();
  // The transport is reachable only through m_pDrv; CHidDev's destructor is defaulted and does not
  // free it, so the caller frees it before the device.
  dev->m_pDrv = family.makeTransport();
  // Configure runs before anything else touches the transport, because LoadDll and FindDev read
  // the ids and debug level from m_config.
  dev->m_pDrv->Configure(ConfiguredTransport(family));
  // fwCode is read again here, as ConfiguredTransport did; both read gVar at call time, so the
  // device and its transport get the same value.
  dev->m_nFwCode = family.fwCode();
  return dev;
}
