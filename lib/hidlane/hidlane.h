/* The device-access library: the calls that libhidlane.so exports, in both
 * builds (the hidapi build for real devices and the simulator).
 *
 * The program loads the library by absolute path from its own folder and
 * looks each call up by name; the pointer types below type those look-ups.
 *
 * Handles are opaque and never reused: a handle that was closed, or whose
 * device was unplugged, makes every call fail. Calls on one handle are
 * serialised; different handles may be used from different threads. Every
 * failing call sets errno (ENODEV: no device or unplugged; EBADF: unknown
 * handle; EINVAL: bad arguments; EIO: the device refused the report).
 *
 * Reports: byte 0 of every buffer is the report identifier (0 for a device
 * without identifiers) and every length counts it.
 */
#ifndef MORVAK_HIDLANE_H
#define MORVAK_HIDLANE_H

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#if defined(__GNUC__)
#define HIDLANE_API __attribute__((visibility("default")))
#else
#define HIDLANE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef void* HidHandle;

/* Access and flag values the program passes to OpenHidDevice. Both builds
 * accept any value: every handle can read, write and exchange feature
 * reports, and reads always take a timeout. */
#define HIDLANE_GENERIC_READ 0x80000000u
#define HIDLANE_GENERIC_WRITE 0x40000000u
#define HIDLANE_FILE_GENERIC_READ 0x00120089u
#define HIDLANE_FILE_GENERIC_WRITE 0x00120116u
#define HIDLANE_FILE_FLAG_OVERLAPPED 0x40000000u

/* Asked once for every candidate collection, with (usage, input report
 * length, output report length, feature report length); each length counts
 * the identifier byte and is 0 when the collection has no report of that
 * kind. A nonzero return accepts the collection. */
typedef int (*HidCapsCallback)(int usage, int inputLength, int outputLength, int featureLength);

/* Opens the first collection that has the usage page and usage, belongs to
 * a device matching `filter`, and that `callback` accepts (a null callback
 * accepts every collection).
 *
 * filter: "VID_xxxx&PID_xxxx" with hexadecimal digits of either case; the
 * text may carry more around it ("USB#VID_258A&PID_1007#..."). Either part
 * may be missing; a null or empty filter matches every device; a filter that
 * names neither part, or has a malformed one, matches none.
 * reserved1, reserved2: ignored (the program passes 0).
 * verbose: nonzero writes the candidate collections to standard error.
 * access, flags: accepted and ignored (see above).
 * found: when not null, only reports whether a match exists (*found set to
 * 1 or 0); nothing is opened and the result is null.
 *
 * Returns the handle, or null (errno set) when nothing matched or the
 * device could not be opened. */
HIDLANE_API HidHandle OpenHidDevice(uint16_t usagePage, uint16_t usage, const char16_t* filter,
                                    HidCapsCallback callback, int reserved1, int reserved2, int verbose,
                                    uint32_t access, uint32_t flags, int* found);

/* Sends one feature report of `length` bytes. Nonzero on success. */
HIDLANE_API uint8_t SetFeature(HidHandle handle, const void* buffer, uint32_t length);

/* Reads the feature report whose identifier is in byte 0 into `buffer`.
 * Nonzero on success. */
HIDLANE_API uint8_t GetFeature(HidHandle handle, void* buffer, uint32_t length);

/* Reads the input report whose identifier is in byte 0 through the control
 * channel. Nonzero on success. */
HIDLANE_API uint8_t GetInputReport(HidHandle handle, void* buffer, uint32_t length);

/* Copies the product name, terminated, into `buffer` of `length` char16_t
 * (the name is cut to fit). Nonzero on success. */
HIDLANE_API uint8_t GetProductString(HidHandle handle, char16_t* buffer, uint32_t length);

/* Waits up to `timeoutMs` (negative: without limit) for the next input
 * report of the handle's collection and copies it, identifier in byte 0,
 * cut to `length` bytes. Returns the bytes copied, 0 on timeout, -1 on error,
 * when the device is unplugged or when the handle is closed meanwhile. */
HIDLANE_API int ReadInputReport(HidHandle handle, void* buffer, uint32_t length, int timeoutMs);

/* Closes the handle; a read waiting on it returns -1. Null is ignored. */
HIDLANE_API void CloseHidDevice(HidHandle handle);

/* Why the calling thread's last OpenHidDevice found a matching collection
 * but could not open it: returns the system error (EACCES when the user may
 * not open the device node) and copies the node's path, cut and terminated,
 * into `node` of `length` bytes (may be null). Returns 0 when that call
 * opened a collection, found none, or only asked whether one exists. */
HIDLANE_API int GetOpenFailure(char* node, uint32_t length);

typedef HidHandle (*PFN_OpenHidDevice)(uint16_t, uint16_t, const char16_t*, HidCapsCallback, int, int, int,
                                       uint32_t, uint32_t, int*);
typedef uint8_t (*PFN_SetFeature)(HidHandle, const void*, uint32_t);
typedef uint8_t (*PFN_GetFeature)(HidHandle, void*, uint32_t);
typedef uint8_t (*PFN_GetInputReport)(HidHandle, void*, uint32_t);
typedef uint8_t (*PFN_GetProductString)(HidHandle, char16_t*, uint32_t);
typedef int (*PFN_ReadInputReport)(HidHandle, void*, uint32_t, int);
typedef void (*PFN_CloseHidDevice)(HidHandle);
typedef int (*PFN_GetOpenFailure)(char*, uint32_t);

#ifdef __cplusplus
}
#endif

#endif /* MORVAK_HIDLANE_H */
