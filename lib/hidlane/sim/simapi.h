/* The simulator's own calls, exported by libhidlane_sim.so beside those of
 * hidlane.h, for tests and for the demo.
 *
 * Devices. The simulator starts with the devices of simdevices.ini: the file
 * named by the environment variable MORVAK_SIMDEVICES when it is set and not
 * empty, otherwise simdevices.ini in the folder of the running executable.
 * The list is read on the first call into the library, of any kind. Each
 * section is one device, named by the section:
 *
 *     [mouse]
 *     family = mouse       ; registered family (see simfamily.h)
 *     vid = 0x258A         ; decimal, or hexadecimal after 0x
 *     pid = 0x0028
 *     plugged = 1          ; optional, 1 by default
 *     product = Mouse      ; optional product string, the family name by default
 *     ; every other key is handed to the family
 *
 * A section with an unknown family, a missing or bad vid/pid, or a name
 * already used is skipped with a line on standard error.
 *
 * Devices are named in the calls below by their section name, matched
 * without regard to case. Collections are numbered from 0 in the order the
 * family presents them.
 *
 * Every call may come from any thread.
 */
#ifndef MORVAK_SIMAPI_H
#define MORVAK_SIMAPI_H

#include <stdint.h>

#include "../hidlane.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Removes every device, closes every handle (waiting reads return -1),
 * empties the transcript and forgets the plug callback. The device list is
 * not read again. */
HIDLANE_API void SimReset(void);

/* Replaces the devices with those of an INI file (null: the default file
 * described above). Handles of the old devices stop working; the transcript
 * and the plug callback stay. Returns the number of devices made, -1 when
 * the file cannot be read. */
HIDLANE_API int SimLoadDevices(const char* path);

/* Same, from INI text in memory. */
HIDLANE_API int SimLoadDevicesText(const char* text);

/* Adds one device. `params` holds more keys for the family as "key=value"
 * pairs separated by line feeds or ';' (may be null). Returns 1, or 0 when
 * the device was refused (reason on standard error). */
HIDLANE_API int SimAddDevice(const char* name, const char* family, uint16_t vid, uint16_t pid, const char* params);

/* Number of devices, plugged or not. */
HIDLANE_API int SimDeviceCount(void);

/* Number of open handles, of the named device or (null) of all devices. */
HIDLANE_API int SimOpenHandleCount(const char* device);

/* Plug a device in or out. Unplugging kills every handle opened on it: their
 * calls fail with ENODEV and waiting reads return -1; plugging it in again
 * does not revive them. While unplugged a device cannot be opened. Returns 1
 * when the state changed, 0 when it already was so, -1 for an unknown name. */
HIDLANE_API int SimPlug(const char* device);
HIDLANE_API int SimUnplug(const char* device);

/* Called after every plug (arrived 1) and unplug (arrived 0), on the thread
 * that called SimPlug or SimUnplug, with an interface name such as
 * "\\?\USB#VID_258A&PID_0028#sim_mouse". Null removes it. */
typedef void (*SimPlugCallback)(int arrived, const char* interfaceName, void* context);
HIDLANE_API void SimSetPlugCallback(SimPlugCallback callback, void* context);

/* Refuses the next `count` report exchanges (SetFeature, GetFeature,
 * GetInputReport) of a device (collection -1) or of one of its collections;
 * a refused call fails with EIO. A count of 0 ends a refusal. Returns 1, or
 * 0 for an unknown device or collection. */
HIDLANE_API int SimRefuse(const char* device, int collection, int count);

/* Makes every open of the device fail with the system error `error` (EACCES:
 * a device node this user may not open), as OpenHidDevice reports it and
 * GetOpenFailure names it; 0 lets it open again. The same as the keys
 * "openerror" (the number) and "node" (the path named, "sim:<name>" by
 * default) of simdevices.ini. Returns 1, or 0 for an unknown device. */
HIDLANE_API int SimDenyOpen(const char* device, int error);

/* Delays every report exchange of the device by `ms` milliseconds (0 to
 * 60000). Returns 1, or 0 for an unknown device. */
HIDLANE_API int SimSetLatency(const char* device, int ms);

/* Raises an input report (identifier in byte 0, 1 to the collection's input
 * length bytes) as the device would: every open handle of the collection
 * gets it. Returns the number of handles that got it, -1 when the device or
 * collection is unknown, the device is unplugged, or the length is wrong. */
HIDLANE_API int SimRaiseInputReport(const char* device, int collection, const void* report, int length);

/* The family's test and demo hooks (see simfamily.h). Command returns the
 * family's answer, -1 for an unknown device. Query copies the family's
 * answer, cut and terminated, into `buffer` of `capacity` bytes and returns
 * its full length, -1 for an unknown device. */
HIDLANE_API int SimDeviceCommand(const char* device, const char* command);
HIDLANE_API int SimDeviceQuery(const char* device, const char* key, char* buffer, int capacity);

/* The transcript: every report that passed, in order, the oldest first (at
 * most the last 100,000). Failed and refused attempts are in it too. */
enum {
  SIM_SET_FEATURE = 1, /* program -> device */
  SIM_GET_FEATURE = 2, /* device -> program: the answer, or the request when failed */
  SIM_GET_INPUT = 3,   /* input report asked through the control channel */
  SIM_INPUT_RAISED = 4, /* the device raised an input report (handle null) */
  SIM_INPUT_READ = 5    /* an input report delivered by ReadInputReport */
};

typedef struct SimReportInfo {
  int kind;          /* SIM_... */
  int ok;            /* 1 answered, 0 refused or failed */
  int collection;    /* collection number */
  int length;        /* bytes of the report */
  HidHandle handle;  /* handle it went through; null for a raised report */
  char device[64];   /* device name, cut and terminated */
} SimReportInfo;

HIDLANE_API int SimTranscriptCount(void);

/* Fills `info` (may be null) and copies up to `capacity` bytes of entry
 * `index` into `bytes` (may be null). Returns the report's length, -1 for an
 * index out of range. */
HIDLANE_API int SimTranscriptGet(int index, SimReportInfo* info, void* bytes, int capacity);

HIDLANE_API void SimClearTranscript(void);

#ifdef __cplusplus
}
#endif

#endif /* MORVAK_SIMAPI_H */
