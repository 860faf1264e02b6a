// Device-access library over hidapi (hidraw backend).
//
// A hidraw node is one USB interface and may carry several top-level
// collections. Each collection is offered to the caller on its own, with the
// report lengths read from the node's report descriptor in sysfs; a handle
// opens the node and remembers its collection, so that reads deliver only
// that collection's input reports, as a per-collection handle would.
#include "hidlane.h"

#include <hidapi/hidapi.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <type_traits>
#include <set>
#include <string>
#include <vector>

#include "handletable.h"
#include "hiddesc.h"
#include "idfilter.h"
#include "openfailure.h"

namespace {

using hidlane::HidCollectionCaps;

struct Device {
  std::mutex mutex;
  hid_device* dev = nullptr;  // null once closed
  bool usesIds = false;
  std::vector<uint8_t> inputIds;
};

hidlane::HandleTable<Device>& Handles() {
  static hidlane::HandleTable<Device> table;
  return table;
}

// hidapi keeps its enumeration and open errors in one global; searches are
// made one at a time.
std::mutex g_openMutex;

bool InitHidapi() {
  static const bool ok = hid_init() == 0;
  return ok;
}

// errno after a failed hidapi call (cleared before it): what the system
// said, or EIO when it said nothing.
void KeepErrno() {
  if (errno == 0) errno = EIO;
}

struct Candidate {
  std::string path;
  uint16_t vid = 0;
  uint16_t pid = 0;
  int index = 0;
  bool usesIds = false;
  HidCollectionCaps caps;
};

// "/dev/hidraw3" -> "hidraw3"; empty for anything that is not a hidraw node.
std::string HidrawName(const char* path) {
  if (!path) return {};
  const char* base = std::strrchr(path, '/');
  base = base ? base + 1 : path;
  if (std::strncmp(base, "hidraw", 6) != 0 || !base[6]) return {};
  for (const char* p = base + 6; *p; ++p)
    if (*p < '0' || *p > '9') return {};
  return base;
}

bool ReadDescriptor(const std::string& node, std::vector<uint8_t>& out) {
  std::ifstream in("/sys/class/hidraw/" + node + "/device/report_descriptor", std::ios::binary);
  if (!in) return false;
  // A report descriptor is at most 4 KiB; read a little more to notice junk.
  out.resize(16384);
  in.read(reinterpret_cast<char*>(out.data()), std::streamsize(out.size()));
  out.resize(size_t(in.gcount()));
  return !out.empty();
}

std::vector<Candidate> Enumerate(uint16_t page, uint16_t usage, const hidlane::IdFilter& filter, int verbose) {
  std::vector<Candidate> result;
  if (!filter.valid || !InitHidapi()) return result;
  hid_device_info* list = hid_enumerate(0, 0);
  std::set<std::string> seen;
  for (hid_device_info* d = list; d; d = d->next) {
    if (!filter.Matches(d->vendor_id, d->product_id)) continue;
    const std::string node = HidrawName(d->path);
    if (node.empty() || !seen.insert(d->path).second) continue;
    std::vector<uint8_t> bytes;
    if (!ReadDescriptor(node, bytes)) {
      if (verbose) std::fprintf(stderr, "hidlane: %s: no report descriptor\n", d->path);
      continue;
    }
    const hidlane::HidDescriptorInfo info = hidlane::ParseReportDescriptor(bytes.data(), bytes.size());
    if (!info.ok) {
      if (verbose) std::fprintf(stderr, "hidlane: %s: report descriptor refused: %s\n", d->path, info.error.c_str());
      continue;
    }
    for (size_t i = 0; i < info.collections.size(); ++i) {
      const HidCollectionCaps& c = info.collections[i];
      if (verbose)
        std::fprintf(stderr, "hidlane: %s %04x:%04x collection %zu page %04x usage %04x input %d output %d feature %d\n",
                     d->path, d->vendor_id, d->product_id, i, c.usagePage, c.usage, c.inputLength, c.outputLength,
                     c.featureLength);
      if (c.usagePage != page || c.usage != usage) continue;
      result.push_back({d->path, d->vendor_id, d->product_id, int(i), info.usesReportIds, c});
    }
  }
  hid_free_enumeration(list);
  return result;
}

std::shared_ptr<Device> Lookup(HidHandle handle) {
  std::shared_ptr<Device> d = Handles().Get(handle);
  if (!d) errno = EBADF;
  return d;
}

bool ValidBuffer(const void* buffer, uint32_t length) {
  if (buffer && length > 0) return true;
  errno = EINVAL;
  return false;
}

// Largest input report the library hands out, identifier byte included.
constexpr size_t kReadBuffer = 8193;

}  // namespace

// One report exchange on an open handle, under its lock; errno tells why it failed.
template <class Buf, class Call>
static uint8_t Exchange(HidHandle handle, Buf* buffer, uint32_t length, Call call) {
  auto d = Lookup(handle);
  if (!d || !ValidBuffer(buffer, length)) return 0;
  std::lock_guard<std::mutex> lock(d->mutex);
  if (!d->dev) return errno = EBADF, 0;
  errno = 0;
  if (call(d->dev, static_cast<std::conditional_t<std::is_const_v<Buf>, const unsigned char*, unsigned char*>>(buffer),
           size_t(length)) < 0) {
    KeepErrno();
    return 0;
  }
  return 1;
}

extern "C" {

HidHandle OpenHidDevice(uint16_t usagePage, uint16_t usage, const char16_t* filter, HidCapsCallback callback,
                        int, int, int verbose, uint32_t, uint32_t, int* found) {
  if (found) *found = 0;
  hidlane::OpenFailure failure;
  const hidlane::KeepOpenFailure keep{failure};
  const hidlane::IdFilter f = hidlane::ParseIdFilter(filter);
  std::vector<Candidate> candidates;
  {
    std::lock_guard<std::mutex> lock(g_openMutex);
    candidates = Enumerate(usagePage, usage, f, verbose);
  }
  int lastErr = ENODEV;
  // The callback is the caller's code: asked without the lock held.
  for (const Candidate& c : candidates) {
    if (callback && !callback(c.caps.usage, c.caps.inputLength, c.caps.outputLength, c.caps.featureLength))
      continue;
    if (found) {
      *found = 1;
      return nullptr;
    }
    std::unique_lock<std::mutex> lock(g_openMutex);
    errno = 0;
    hid_device* dev = hid_open_path(c.path.c_str());
    lock.unlock();
    if (!dev) {
      lastErr = errno ? errno : EIO;
      failure = {lastErr, c.path};
      if (verbose) std::fprintf(stderr, "hidlane: cannot open %s: %s\n", c.path.c_str(), std::strerror(lastErr));
      continue;
    }
    auto d = std::make_shared<Device>();
    d->dev = dev;
    d->usesIds = c.usesIds;
    d->inputIds = c.caps.inputIds;
    HidHandle h = Handles().Add(std::move(d));
    failure = {};
    if (verbose) std::fprintf(stderr, "hidlane: opened %s collection %d as %p\n", c.path.c_str(), c.index, h);
    return h;
  }
  errno = lastErr;
  return nullptr;
}

uint8_t SetFeature(HidHandle handle, const void* buffer, uint32_t length) {
  return Exchange(handle, buffer, length, hid_send_feature_report);
}

uint8_t GetFeature(HidHandle handle, void* buffer, uint32_t length) {
  return Exchange(handle, buffer, length, hid_get_feature_report);
}

uint8_t GetInputReport(HidHandle handle, void* buffer, uint32_t length) {
  return Exchange(handle, buffer, length, hid_get_input_report);
}

uint8_t GetProductString(HidHandle handle, char16_t* buffer, uint32_t length) {
  auto d = Lookup(handle);
  if (!d || !ValidBuffer(buffer, length)) return 0;
  std::lock_guard<std::mutex> lock(d->mutex);
  if (!d->dev) return errno = EBADF, 0;
  wchar_t wide[256] = {};
  errno = 0;
  if (hid_get_product_string(d->dev, wide, std::size(wide) - 1) < 0) {
    KeepErrno();
    return 0;
  }
  // wchar_t holds UTF-32 here; write UTF-16, never splitting a pair.
  uint32_t n = 0;
  for (const wchar_t* p = wide; *p; ++p) {
    uint32_t cp = uint32_t(*p);
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp >= 0x10000) {
      if (n + 2 >= length) break;
      cp -= 0x10000;
      buffer[n++] = char16_t(0xD800 + (cp >> 10));
      buffer[n++] = char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      if (n + 1 >= length) break;
      buffer[n++] = char16_t(cp);
    }
  }
  buffer[n] = 0;
  return 1;
}

int ReadInputReport(HidHandle handle, void* buffer, uint32_t length, int timeoutMs) {
  auto d = Lookup(handle);
  if (!d || !ValidBuffer(buffer, length)) return -1;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  std::vector<unsigned char> tmp(kReadBuffer);
  // The handle's lock is taken for short slices only, so that feature
  // reports on the same handle are not held up by a long wait, and a close
  // ends the wait within one slice.
  for (;;) {
    int slice = 50;
    if (timeoutMs >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      slice = int(std::clamp<long long>(left, 0, 50));
    }
    int n;
    {
      std::lock_guard<std::mutex> lock(d->mutex);
      if (!d->dev) return errno = EBADF, -1;
      errno = 0;
      if (d->usesIds) {
        n = hid_read_timeout(d->dev, tmp.data(), tmp.size(), slice);
      } else {
        // Without identifiers the node gives the bare report; put the 0
        // identifier in front as every caller expects.
        n = hid_read_timeout(d->dev, tmp.data() + 1, tmp.size() - 1, slice);
        if (n > 0) {
          tmp[0] = 0;
          ++n;
        }
      }
      if (n < 0) {
        KeepErrno();
        return -1;
      }
    }
    if (n > 0) {
      const bool ours = !d->usesIds ||
                        std::find(d->inputIds.begin(), d->inputIds.end(), tmp[0]) != d->inputIds.end();
      if (ours) {
        const size_t copy = std::min<size_t>(size_t(n), length);
        std::memcpy(buffer, tmp.data(), copy);
        return int(copy);
      }
    }
    if (timeoutMs >= 0 && Clock::now() >= deadline) return 0;
  }
}

int GetOpenFailure(char* node, uint32_t length) { return hidlane::LastOpenFailures().Copy(node, length); }

void CloseHidDevice(HidHandle handle) {
  std::shared_ptr<Device> d = Handles().Remove(handle);
  if (!d) return;
  std::lock_guard<std::mutex> lock(d->mutex);
  if (d->dev) hid_close(d->dev);
  d->dev = nullptr;
}

}  // extern "C"
