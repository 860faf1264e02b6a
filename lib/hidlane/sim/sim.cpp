// The simulator: the calls of hidlane.h answered by emulated devices, plus
// the Sim calls of simapi.h.
//
// One lock guards all state (devices, handles, transcript). A handle also
// has a lock of its own that serialises its exchanges, so a device's latency
// delays the calls on its handles without holding up anything else.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../idfilter.h"
#include "../openfailure.h"
#include "simapi.h"
#include "simfamily.h"
#include "simini.h"

namespace hidsim {

// ---------------------------------------------------------------------------
// Device parameters and the family registry

void DeviceParams::Set(std::string_view key, std::string_view value) { m_values[Lower(key)] = std::string(value); }

// Set stores keys lowercased and every lookup lowers its key too, so "VID" and "vid" name the same
// entry.
bool DeviceParams::Has(std::string_view key) const { return m_values.count(Lower(key)) != 0; }

// A missing key gives `def`; a key present with an empty value gives the empty string, not `def`.
std::string DeviceParams::Get(std::string_view key, std::string_view def) const {
  auto it = m_values.find(Lower(key));
  return it == m_values.end() ? std::string(def) : it->second;
}

// Falls back to `def` both when the key is missing and when its value does not parse, so "fw=zz"
// behaves like no fw at all.
long long DeviceParams::GetInt(std::string_view key, long long def) const {
  long long v = 0;
  auto it = m_values.find(Lower(key));
  return it != m_values.end() && ParseInt(it->second, v) ? v : def;
}

// Accepts surrounding blanks, an optional sign and an optional 0x prefix, e.g. "0x1A" gives 26 and
// " -12 " gives -12. A bare "0x" is not taken as a prefix (it needs a digit after it), so it
// parses as '0' then fails on 'x'.
bool ParseInt(std::string_view text, long long& value) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  unsigned base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  unsigned long long v = 0;
  for (char c : text) {
    unsigned d;
    if (c >= '0' && c <= '9') d = unsigned(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f') d = unsigned(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F') d = unsigned(c - 'A' + 10);
    else return false;
    // Because v*base+d can never exceed 2^62, the cast to long long and the negation at the end
    // both stay in range.
    if (v > ((1ull << 62) - d) / base) return false;  // keeps the sum below 2^62
    v = v * base + d;
  }
  value = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
  return true;
}

namespace {

// Family name, lowercased, mapped to its factory; it has its own mutex, separate from the
// simulator state.
struct Registry {
  std::mutex mutex;
  std::map<std::string, FamilyFactory> families;
};

// Built on first use, so a registration from any static constructor finds the registry whatever
// the initialisation order.
Registry& Families() {
  static Registry* r = new Registry;  // families register from static constructors
  return *r;
}

// Case-insensitive; an unknown name gives an empty factory, which callers test with !factory.
FamilyFactory FindFamily(const std::string& name) {
  Registry& r = Families();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.families.find(Lower(name));
  return it == r.families.end() ? FamilyFactory() : it->second;
}

}  // namespace

// Returns false when the name, compared case-insensitively, is already registered; the first
// registration stays and the new factory is discarded.
bool RegisterFamily(const std::string& name, FamilyFactory factory) {
  Registry& r = Families();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.families.emplace(Lower(name), std::move(factory)).second;
}

}  // namespace hidsim

namespace {

using namespace hidsim;

// When full, Record drops the oldest entry before appending.
constexpr size_t kMaxTranscript = 100000;
constexpr size_t kMaxQueue = 256;     // input reports waiting on one handle; the oldest go first
// A family giving any report length above this gets its device refused; it also caps the bytes
// shown for a failed Set.
constexpr int kMaxReportLength = 65536;
// LoadFile refuses a list file larger than this.
constexpr size_t kMaxListFile = 1 << 20;

void Message(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Formats into a 1024-byte line; longer messages are cut short by vsnprintf.
void Message(const char* fmt, ...) {
  char line[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  std::fprintf(stderr, "hidlane_sim: %s\n", line);
}

// Decodes UTF-8 to UTF-16, turning each undecodable piece into U+FFFD. E.g. C3 A9: C3>>5 is 6 so
// n=2, cp = C3 & 0x1F = 3, then (3<<6)|0x29 = 0xE9.
std::u16string Utf8To16(std::string_view s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp = 0xFFFD;
    // The lead byte gives the sequence length: 0xxxxxxx 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4; any
    // other lead byte gives 0.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // A bad lead byte, or a sequence running past the end, uses up one byte and yields U+FFFD.
    if (n == 0 || i + n > s.size()) {
      ++i;
    } else {
      // 0x7F>>n keeps the lead byte's payload bits: 0x1F for n=2, 0x0F for 3, 0x07 for 4.
      cp = n == 1 ? c : c & (0x7F >> n);
      bool good = true;
      for (size_t k = 1; k < n; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) good = false;
        cp = (cp << 6) | (cc & 0x3F);
      }
      // After a bad continuation byte only the lead byte is consumed, so the following byte is
      // tried again as a lead byte.
      i += good ? n : 1;
      if (!good || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    }
    // Code points above 0xFFFF become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving
    // 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
  }
  return out;
}

struct SimDevice;

// One open of one collection of one device. It records the device's generation at open time, so an
// unplug makes it dead for good.
struct SimHandle {
  std::mutex call;  // serialises the handle's exchanges
  std::shared_ptr<SimDevice> device;
  int collection = 0;
  uint64_t generation = 0;
  bool closed = false;
  // Input reports raised while the handle is alive, at most kMaxQueue of them, taken from the
  // front by ReadInputReport.
  std::deque<std::vector<uint8_t>> queue;

  bool Alive() const;
};

// One transcript record. kind is a SIM_* constant, handle is null for a raised input report, and
// bytes is empty when none were given.
struct Entry {
  int kind = 0;
  bool ok = false;
  int collection = 0;
  HidHandle handle = nullptr;
  std::string device;
  std::vector<uint8_t> bytes;
};

// An emulated device, which also serves its model as the DeviceHost the model calls back into.
struct SimDevice final : DeviceHost {
  std::string name;
  std::string family;
  uint16_t vid = 0;
  uint16_t pid = 0;
  std::u16string product;
  std::vector<SimCollection> collections;
  bool plugged = true;
  bool removed = false;   // no longer in the device list
  uint64_t generation = 0;  // counts unplugs; handles of an older one are dead
  // Number of upcoming exchanges on any collection to fail with EIO. refuseCollection holds the
  // same count for each collection and is sized to the collection list in MakeDevice.
  int refuse = 0;
  std::vector<int> refuseCollection;
  int openError = 0;  // non-zero: every open fails with this system error
  std::string node;   // the device node named when an open fails
  // Slept before every exchange on the device's handles; SimSetLatency keeps it within 0 to 60000.
  int latencyMs = 0;
  std::unique_ptr<DeviceModel> model;

  const std::string& Name() const override { return name; }
  uint16_t VendorId() const override { return vid; }
  uint16_t ProductId() const override { return pid; }
  void RaiseInput(int collection, const uint8_t* report, size_t length) override;
  // The model's text is cut at 900 bytes, then passed to Message with the device name in front.
  void Log(const char* fmt, ...) override {
    char line[900];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    Message("device '%s': %s", name.c_str(), line);
  }
  // E.g. vid 0x1234, pid 0x0ABC and name "kb" give \\?\USB#VID_1234&PID_0ABC#sim_kb; this is the
  // string passed to the plug callback.
  std::string InterfaceName() const {
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "\\\\?\\USB#VID_%04X&PID_%04X#sim_", vid, pid);
    return prefix + name;
  }
};

// Since an unplug bumps the device's generation, plugging the device back in does not revive a
// handle opened before the unplug.
bool SimHandle::Alive() const {
  return !closed && !device->removed && device->plugged && device->generation == generation;
}

struct State {
  std::mutex mutex;
  std::condition_variable cv;  // input queued, handle closed, device unplugged
  std::vector<std::shared_ptr<SimDevice>> devices;
  // Keyed by the integer value returned to the caller as the HidHandle.
  std::map<uintptr_t, std::shared_ptr<SimHandle>> handles;
  // Raised by 4 before each use, so the first handle is 0x104.
  uintptr_t nextHandle = 0x100;  // never reused, not even across SimReset
  std::deque<Entry> transcript;
  SimPlugCallback plugCallback = nullptr;
  void* plugContext = nullptr;
};

// Never destroyed: calls may still arrive from other threads while the
// process exits.
State& S() {
  static State* s = new State;
  return *s;
}

// Only the first EnsureLoaded call decides: when SimReset or a load call comes first, with load
// false, the default list is never read.
std::once_flag g_loadOnce;
int LoadFile(const char* path);

// Reads the default device list on the first call into the library.
// SimReset and SimLoadDevices settle it without reading.
void EnsureLoaded(bool load = true) {
  // call_once runs the lambda of the first caller only; the load argument of every later call is
  // ignored.
  std::call_once(g_loadOnce, [load] {
    if (load) LoadFile(nullptr);
  });
}

// --- with S().mutex held -----------------------------------------------------

// With MORVAK_SIM_TRANSCRIPT naming a file, every transcript entry is also
// appended there as one line, for a benchmark watching another process:
// monotonic nanoseconds, device, kind, ok, then the bytes in hexadecimal.
void TraceToFile(const Entry& e) {
  // Opened once, in append mode, on the first entry traced. With the variable unset or empty, or
  // if fopen fails, tracing stays off for the life of the process.
  static FILE* file = [] {
    const char* path = std::getenv("MORVAK_SIM_TRANSCRIPT");
    return path && *path ? std::fopen(path, "a") : nullptr;
  }();
  if (!file) return;
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // E.g. "123456789012 kb 1 1 3001FF": nanoseconds from the monotonic clock, device name, kind
  // number, ok as 1 or 0, then the bytes with no spaces.
  std::fprintf(file, "%lld %s %d %d ", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec,
               e.device.c_str(), e.kind, e.ok ? 1 : 0);
  for (uint8_t b : e.bytes) std::fprintf(file, "%02X", b);
  std::fputc('\n', file);
  std::fflush(file);
}

// Keeps the transcript as a bounded first-in first-out list; every entry also goes to the trace
// file when one is open.
void Record(int kind, bool ok, const SimDevice& d, int collection, HidHandle handle, const uint8_t* bytes,
            size_t length) {
  State& s = S();
  if (s.transcript.size() >= kMaxTranscript) s.transcript.pop_front();
  Entry e;
  e.kind = kind;
  e.ok = ok;
  e.collection = collection;
  e.handle = handle;
  e.device = d.name;
  if (bytes) e.bytes.assign(bytes, bytes + length);
  TraceToFile(e);
  s.transcript.push_back(std::move(e));
}

// Matches names case-insensitively; a null name finds nothing.
std::shared_ptr<SimDevice> FindDevice(const char* name) {
  if (!name) return nullptr;
  const std::string key = Lower(name);
  for (auto& d : S().devices)
    if (Lower(d->name) == key) return d;
  return nullptr;
}

// CloseHidDevice erases a handle from the map, so looking up a closed handle's value finds
// nothing.
std::shared_ptr<SimHandle> FindHandle(HidHandle h) {
  auto it = S().handles.find(reinterpret_cast<uintptr_t>(h));
  return it == S().handles.end() ? nullptr : it->second;
}

// Returns -1 for a bad collection, a null or empty report, a report longer than the collection's
// input length, or a device that is unplugged or removed. Otherwise it returns the number of live
// handles given a copy, which is 0 when none are open.
int Raise(SimDevice& d, int collection, const uint8_t* report, size_t length) {
  if (collection < 0 || size_t(collection) >= d.collections.size() || !report || length == 0 ||
      length > size_t(d.collections[size_t(collection)].inputLength) || !d.plugged || d.removed)
    return -1;
  // Recorded even when no handle receives the report.
  Record(SIM_INPUT_RAISED, true, d, collection, nullptr, report, length);
  int count = 0;
  for (auto& [key, h] : S().handles) {
    if (h->device.get() != &d || h->collection != collection || !h->Alive()) continue;
    // A full queue loses its oldest report to make room.
    if (h->queue.size() >= kMaxQueue) h->queue.pop_front();
    h->queue.emplace_back(report, report + length);
    ++count;
  }
  // Wakes any ReadInputReport waiting on these handles.
  S().cv.notify_all();
  return count;
}

// Ends every handle of the devices being dropped and wakes their readers.
void DropDevices() {
  State& s = S();
  // The handles stay in S().handles until they are closed; the removed flag alone makes them fail
  // Alive.
  for (auto& d : s.devices) d->removed = true;
  s.devices.clear();
  s.cv.notify_all();
}

// -----------------------------------------------------------------------------

void SimDevice::RaiseInput(int collection, const uint8_t* report, size_t length) {
  // A failed raise is only logged; the model gets no result back.
  if (Raise(*this, collection, report, length) < 0)
    Log("input report of %zu bytes on collection %d not raised", length, collection);
}

// Makes a device; null (with a message) when it cannot be made. Called
// without the lock: the device is not shared yet.
std::shared_ptr<SimDevice> MakeDevice(const std::string& name, const DeviceParams& params) {
  // Every refusal below writes a message and returns null, so the device is simply left out.
  if (name.empty()) {
    Message("a device without a name, skipped");
    return nullptr;
  }
  const std::string family = params.Get("family");
  // vid and pid are required: a missing key reads as "", which ParseInt rejects.
  long long vid = -1, pid = -1;
  if (!ParseInt(params.Get("vid"), vid) || vid < 0 || vid > 0xFFFF || !ParseInt(params.Get("pid"), pid) ||
      pid < 0 || pid > 0xFFFF) {
    Message("device '%s': vid and pid must be numbers from 0 to 0xFFFF, skipped", name.c_str());
    return nullptr;
  }
  FamilyFactory factory = FindFamily(family);
  if (!factory) {
    Message("device '%s': unknown family '%s', skipped", name.c_str(), family.c_str());
    return nullptr;
  }
  auto d = std::make_shared<SimDevice>();
  d->name = name;
  d->family = family;
  d->vid = uint16_t(vid);
  d->pid = uint16_t(pid);
  // With no product key the product string is the family name.
  d->product = Utf8To16(params.Get("product", family));
  // plugged=0 makes the device start unplugged: it is listed, but opens skip it.
  d->plugged = params.GetInt("plugged", 1) != 0;
  d->openError = int(params.GetInt("openerror", 0));
  d->node = params.Get("node", "sim:" + name);
  // The factory gets the device as its host before the device is shared; a null model refuses the
  // device.
  d->model = factory(*d, params);
  if (!d->model) {
    Message("device '%s': refused by family '%s', skipped", name.c_str(), family.c_str());
    return nullptr;
  }
  // Taken from the model once; every later check uses this copy.
  d->collections = d->model->Collections();
  for (const SimCollection& c : d->collections) {
    for (int len : {c.inputLength, c.outputLength, c.featureLength}) {
      if (len < 0 || len > kMaxReportLength) {
        Message("device '%s': family '%s' gives a report length of %d, skipped", name.c_str(), family.c_str(), len);
        return nullptr;
      }
    }
  }
  // One refusal count per collection, all starting at zero.
  d->refuseCollection.assign(d->collections.size(), 0);
  return d;
}

// Adds a made device unless its name is taken. Takes the lock.
bool AddMade(std::shared_ptr<SimDevice> d) {
  std::lock_guard<std::mutex> lock(S().mutex);
  // Names are compared case-insensitively.
  if (FindDevice(d->name.c_str())) {
    Message("device '%s': the name is already used, skipped", d->name.c_str());
    return false;
  }
  S().devices.push_back(std::move(d));
  return true;
}

// Makes every device before taking the lock, then replaces the whole list, so the old devices'
// handles all die. Returns the count of devices kept, which is 0 for empty text.
int LoadText(std::string_view text) {
  std::vector<std::shared_ptr<SimDevice>> made;
  for (const IniSection& section : ParseIni(text)) {
    // A name repeated within the same text keeps its first section.
    const bool repeated = std::any_of(made.begin(), made.end(),
                                      [&](const auto& d) { return Lower(d->name) == Lower(section.name); });
    if (repeated) {
      Message("device '%s': the name is already used, skipped", section.name.c_str());
      continue;
    }
    DeviceParams params;
    for (const auto& [key, value] : section.keys) params.Set(key, value);
    if (auto d = MakeDevice(section.name, params)) made.push_back(std::move(d));
  }
  std::lock_guard<std::mutex> lock(S().mutex);
  DropDevices();
  S().devices = std::move(made);
  return int(S().devices.size());
}

// Uses MORVAK_SIMDEVICES when set and non-empty, else simdevices.ini beside the executable, else a
// relative simdevices.ini when readlink fails.
std::string DefaultListPath() {
  const char* env = std::getenv("MORVAK_SIMDEVICES");
  if (env && *env) return env;
  char exe[4096];
  // readlink adds no terminator, so only the returned length n is used.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "simdevices.ini";
  std::string path(exe, size_t(n));
  const size_t slash = path.rfind('/');
  return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/simdevices.ini";
}

// A null path means the default list. A missing or oversized file still drops every current device
// and returns -1.
int LoadFile(const char* path) {
  const std::string p = path ? std::string(path) : DefaultListPath();
  std::ifstream in(p, std::ios::binary);
  if (!in) {
    Message("no device list at %s", p.c_str());
    std::lock_guard<std::mutex> lock(S().mutex);
    DropDevices();
    return -1;
  }
  // Reading up to one byte more than the limit tells a file of exactly 1 MiB, which is accepted,
  // from one that is larger.
  std::string text(kMaxListFile + 1, '\0');
  in.read(text.data(), std::streamsize(text.size()));
  text.resize(size_t(in.gcount()));
  if (text.size() > kMaxListFile) {
    Message("%s is too large for a device list", p.c_str());
    std::lock_guard<std::mutex> lock(S().mutex);
    DropDevices();
    return -1;
  }
  return LoadText(text);
}

enum class Op { Set, Get, Input };

// Looks up the handle under the global lock, then releases it to sleep through the latency, so
// other devices' calls go on meanwhile. The shared_ptr keeps the handle object valid even if it is
// closed during the sleep.
bool Exchange(Op op, HidHandle handle, uint8_t* buffer, uint32_t length) {
  EnsureLoaded();
  if (!buffer || length == 0) {
    errno = EINVAL;
    return false;
  }
  State& s = S();
  std::shared_ptr<SimHandle> h;
  int latency = 0;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    h = FindHandle(handle);
    if (!h) {
      errno = EBADF;
      return false;
    }
    latency = h->device->latencyMs;
  }
  // Held across the sleep and the exchange, so concurrent calls on one handle run one after
  // another.
  std::lock_guard<std::mutex> call(h->call);
  if (latency > 0) std::this_thread::sleep_for(std::chrono::milliseconds(latency));

  std::lock_guard<std::mutex> lock(s.mutex);
  // Checked again after relocking, because CloseHidDevice may have run during the sleep.
  if (h->closed) {
    errno = EBADF;
    return false;
  }
  SimDevice& d = *h->device;
  const int c = h->collection;
  const int kind = op == Op::Set ? SIM_SET_FEATURE : op == Op::Get ? SIM_GET_FEATURE : SIM_GET_INPUT;
  // length counts the identifier byte. Input reads are bounded by the collection's input length,
  // Set and Get by its feature length.
  const size_t limit = size_t(op == Op::Input ? d.collections[size_t(c)].inputLength
                                              : d.collections[size_t(c)].featureLength);
  // What the transcript shows of a failed attempt: the report sent, or the
  // request (the identifier) of a read.
  const size_t shown = op == Op::Set ? std::min<size_t>(length, kMaxReportLength) : 1;
  auto fail = [&](int err) {
    Record(kind, false, d, c, handle, buffer, shown);
    errno = err;
    return false;
  };
  // The order matters. A dead handle gives ENODEV before the length is checked, and a refusal
  // count is spent only by an attempt that passed both checks. The device-wide count is spent
  // before the per-collection one.
  if (!h->Alive()) return fail(ENODEV);
  if (length > limit) return fail(EINVAL);
  if (d.refuse > 0) {
    --d.refuse;
    return fail(EIO);
  }
  if (d.refuseCollection[size_t(c)] > 0) {
    --d.refuseCollection[size_t(c)];
    return fail(EIO);
  }
  // The model works on a zeroed copy of exactly length bytes; for a read, only byte 0, the report
  // identifier, is copied in.
  std::vector<uint8_t> report(length, 0);
  bool ok;
  if (op == Op::Set) {
    std::memcpy(report.data(), buffer, length);
    ok = d.model->SetFeature(c, report.data(), length);
  } else {
    report[0] = buffer[0];
    ok = op == Op::Get ? d.model->GetFeature(c, report.data(), length)
                       : d.model->GetInputReport(c, report.data(), length);
  }
  if (!ok) return fail(EIO);
  if (op != Op::Set) std::memcpy(buffer, report.data(), length);
  // A success records the whole report, as sent or as returned.
  Record(kind, true, d, c, handle, report.data(), length);
  return true;
}

}  // namespace

// =============================================================================
// The device-access calls

extern "C" {

// Only plugged devices whose ids pass the filter are looked at, and the candidates are every
// collection with the asked page and usage. The four unnamed arguments are ignored.
HidHandle OpenHidDevice(uint16_t usagePage, uint16_t usage, const char16_t* filter, HidCapsCallback callback,
                        int, int, int verbose, uint32_t, uint32_t, int* found) {
  EnsureLoaded();
  if (found) *found = 0;
  hidlane::OpenFailure failure;
  const hidlane::KeepOpenFailure keep{failure};
  const hidlane::IdFilter f = hidlane::ParseIdFilter(filter);
  struct Candidate {
    std::shared_ptr<SimDevice> device;
    int collection;
    SimCollection caps;
  };
  std::vector<Candidate> candidates;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    for (auto& d : S().devices) {
      if (!d->plugged || !f.Matches(d->vid, d->pid)) continue;
      for (size_t i = 0; i < d->collections.size(); ++i) {
        const SimCollection& c = d->collections[i];
        // With verbose set, every collection of every matching device is listed, whether or not it
        // is a candidate.
        if (verbose)
          std::fprintf(stderr, "hidlane_sim: %s %04x:%04x collection %zu page %04x usage %04x input %d output %d feature %d\n",
                       d->name.c_str(), d->vid, d->pid, i, c.usagePage, c.usage, c.inputLength, c.outputLength,
                       c.featureLength);
        if (c.usagePage == usagePage && c.usage == usage) candidates.push_back({d, int(i), c});
      }
    }
  }
  // The callback is the caller's code: asked without the lock held.
  for (const Candidate& c : candidates) {
    // A callback returning false skips that candidate.
    if (callback && !callback(c.caps.usage, c.caps.inputLength, c.caps.outputLength, c.caps.featureLength))
      continue;
    // A non-null found turns the call into a probe: the first accepted candidate sets it to 1, and
    // nothing is opened.
    if (found) {
      *found = 1;
      return nullptr;
    }
    std::lock_guard<std::mutex> lock(S().mutex);
    if (c.device->removed || !c.device->plugged) continue;  // went away meanwhile
    // openError is set by the "openerror" key or by SimDenyOpen.
    if (c.device->openError != 0) {
      // As a node the user may not open: found, but not opened.
      failure = {c.device->openError, c.device->node};
      if (verbose) std::fprintf(stderr, "hidlane_sim: cannot open %s: %s\n", c.device->node.c_str(),
                                std::strerror(c.device->openError));
      continue;
    }
    auto h = std::make_shared<SimHandle>();
    h->device = c.device;
    h->collection = c.collection;
    h->generation = c.device->generation;
    // Raised before use, so no two handles share a value.
    S().nextHandle += 4;
    S().handles.emplace(S().nextHandle, std::move(h));
    HidHandle result = reinterpret_cast<HidHandle>(S().nextHandle);
    // A successful open clears any failure noted from earlier candidates.
    failure = {};
    if (verbose) std::fprintf(stderr, "hidlane_sim: opened %s collection %d as %p\n", c.device->name.c_str(), c.collection, result);
    return result;
  }
  // The errno is that of the last denied open, or ENODEV when nothing matched or the callback
  // refused every candidate.
  errno = failure.error != 0 ? failure.error : ENODEV;
  return nullptr;
}

int GetOpenFailure(char* node, uint32_t length) { return hidlane::LastOpenFailures().Copy(node, length); }

uint8_t SetFeature(HidHandle handle, const void* buffer, uint32_t length) {
  // Exchange only reads the buffer of a Set.
  return Exchange(Op::Set, handle, static_cast<uint8_t*>(const_cast<void*>(buffer)), length) ? 1 : 0;
}

uint8_t GetFeature(HidHandle handle, void* buffer, uint32_t length) {
  return Exchange(Op::Get, handle, static_cast<uint8_t*>(buffer), length) ? 1 : 0;
}

uint8_t GetInputReport(HidHandle handle, void* buffer, uint32_t length) {
  return Exchange(Op::Input, handle, static_cast<uint8_t*>(buffer), length) ? 1 : 0;
}

// length is in char16_t units and includes the terminator.
uint8_t GetProductString(HidHandle handle, char16_t* buffer, uint32_t length) {
  EnsureLoaded();
  if (!buffer || length == 0) {
    errno = EINVAL;
    return 0;
  }
  std::lock_guard<std::mutex> lock(S().mutex);
  auto h = FindHandle(handle);
  if (!h) return errno = EBADF, 0;
  if (!h->Alive()) return errno = ENODEV, 0;
  const std::u16string& p = h->device->product;
  // E.g. a product of 5 units and length 4 copy 3 units, then the 0.
  size_t n = std::min<size_t>(p.size(), length - 1);
  if (n > 0 && n < p.size() && p[n - 1] >= 0xD800 && p[n - 1] <= 0xDBFF) --n;  // keep pairs whole
  std::copy(p.begin(), p.begin() + std::ptrdiff_t(n), buffer);
  buffer[n] = 0;
  return 1;
}

// A negative timeout waits without end and 0 just polls. It returns 0 on timeout, or else the
// bytes copied; a report longer than the buffer is cut, and the rest is lost.
int ReadInputReport(HidHandle handle, void* buffer, uint32_t length, int timeoutMs) {
  EnsureLoaded();
  if (!buffer || length == 0) {
    errno = EINVAL;
    return -1;
  }
  State& s = S();
  std::unique_lock<std::mutex> lock(s.mutex);
  auto h = FindHandle(handle);
  if (!h) return errno = EBADF, -1;
  auto ready = [&] { return !h->Alive() || !h->queue.empty(); };
  if (timeoutMs < 0) s.cv.wait(lock, ready);
  else s.cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
  // Checked before Alive, so a handle closed during the wait gives EBADF rather than ENODEV.
  if (h->closed) return errno = EBADF, -1;
  if (!h->Alive()) return errno = ENODEV, -1;
  if (h->queue.empty()) return 0;
  std::vector<uint8_t> report = std::move(h->queue.front());
  h->queue.pop_front();
  // The transcript holds the whole report, even when the buffer took less.
  Record(SIM_INPUT_READ, true, *h->device, h->collection, handle, report.data(), report.size());
  const size_t n = std::min<size_t>(report.size(), length);
  std::memcpy(buffer, report.data(), n);
  return int(n);
}

// An unknown handle is ignored. The closed flag makes an exchange or read already in progress fail
// with EBADF, and the notify wakes a reader blocked on it.
void CloseHidDevice(HidHandle handle) {
  std::lock_guard<std::mutex> lock(S().mutex);
  auto it = S().handles.find(reinterpret_cast<uintptr_t>(handle));
  if (it == S().handles.end()) return;
  it->second->closed = true;
  S().handles.erase(it);
  S().cv.notify_all();
}

// =============================================================================
// The Sim calls

void SimReset(void) {
  // Clears devices, handles, transcript and plug callback, but not nextHandle or the family
  // registry. Calling it first also means the default list is never read.
  EnsureLoaded(false);
  std::lock_guard<std::mutex> lock(S().mutex);
  State& s = S();
  for (auto& [key, h] : s.handles) h->closed = true;
  s.handles.clear();
  DropDevices();
  s.transcript.clear();
  s.plugCallback = nullptr;
  s.plugContext = nullptr;
}

int SimLoadDevices(const char* path) {
  EnsureLoaded(false);
  return LoadFile(path);
}

// Null text counts as empty: every device is dropped and the call returns 0.
int SimLoadDevicesText(const char* text) {
  EnsureLoaded(false);
  return LoadText(text ? text : "");
}

// params holds key=value pairs separated by ';' or newlines; a pair with no '=' or an empty key is
// skipped. The family, vid and pid arguments override those keys in params.
int SimAddDevice(const char* name, const char* family, uint16_t vid, uint16_t pid, const char* params) {
  EnsureLoaded();
  DeviceParams p;
  if (params) {
    std::string_view rest(params);
    while (!rest.empty()) {
      const size_t end = rest.find_first_of(";\n");
      const std::string_view pair = rest.substr(0, end);
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
      const size_t eq = pair.find('=');
      if (eq == std::string_view::npos || Trim(pair.substr(0, eq)).empty()) continue;
      p.Set(Trim(pair.substr(0, eq)), Trim(pair.substr(eq + 1)));
    }
  }
  p.Set("family", family ? family : "");
  // Passed as decimal text and parsed again by MakeDevice.
  p.Set("vid", std::to_string(vid));
  p.Set("pid", std::to_string(pid));
  auto d = MakeDevice(name ? name : "", p);
  return d && AddMade(std::move(d)) ? 1 : 0;
}

int SimDeviceCount(void) {
  EnsureLoaded();
  std::lock_guard<std::mutex> lock(S().mutex);
  return int(S().devices.size());
}

// A null name counts every handle; an unknown name gives 0. Handles not yet closed count even when
// they are dead.
int SimOpenHandleCount(const char* device) {
  EnsureLoaded();
  std::lock_guard<std::mutex> lock(S().mutex);
  auto d = device ? FindDevice(device) : nullptr;
  if (device && !d) return 0;
  int n = 0;
  for (auto& [key, h] : S().handles)
    if (!d || h->device == d) ++n;
  return n;
}

// Returns -1 for an unknown device, 0 when it is already in the asked state, and 1 after a change.
static int Plug(const char* device, bool plug) {
  EnsureLoaded();
  SimPlugCallback cb = nullptr;
  void* context = nullptr;
  std::string iface;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    auto d = FindDevice(device);
    if (!d) return -1;
    if (d->plugged == plug) return 0;
    d->plugged = plug;
    if (!plug) ++d->generation;
    // OnPlug runs under the global lock.
    d->model->OnPlug(plug);
    S().cv.notify_all();
    cb = S().plugCallback;
    context = S().plugContext;
    iface = d->InterfaceName();
  }
  // The callback runs after the lock is released, with the values copied while it was held.
  if (cb) cb(plug ? 1 : 0, iface.c_str(), context);
  return 1;
}

int SimPlug(const char* device) { return Plug(device, true); }

int SimUnplug(const char* device) { return Plug(device, false); }

void SimSetPlugCallback(SimPlugCallback callback, void* context) {
  EnsureLoaded();
  std::lock_guard<std::mutex> lock(S().mutex);
  S().plugCallback = callback;
  // The context is kept only together with a callback.
  S().plugContext = callback ? context : nullptr;
}

// Collection -1 means the device-wide count. Setting a count replaces the old one rather than
// adding to it, and a negative count becomes 0, which clears it.
int SimRefuse(const char* device, int collection, int count) {
  EnsureLoaded();
  std::lock_guard<std::mutex> lock(S().mutex);
  auto d = FindDevice(device);
  if (!d || collection < -1 || collection >= int(d->collections.size())) return 0;
  count = std::max(count, 0);
  if (collection < 0) d->refuse = count;
  else d->refuseCollection[size_t(collection)] = count;
  return 1;
}

int SimDenyOpen(const char* device, int error) {
  EnsureLoaded();
  std::lock_guard<std::mutex> lock(S().mutex);
  auto d = FindDevice(device);
  if (!d) return 0;
  // Zero or a negative error lets opens succeed again.
  d->openError = std::max(error, 0);
  return 1;
}

int SimSetLatency(const char* device, int ms) {
  EnsureLoaded();
  std::lock_guard<std::mutex> lock(S().mutex);
  auto d = FindDevice(device);
  if (!d) return 0;
  d->latencyMs = std::clamp(ms, 0, 60000);
  return 1;
}

int SimRaiseInputReport(const char* device, int collection, const void* report, int length) {
  EnsureLoaded();
  std::lock_guard<std::mutex> lock(S().mutex);
  auto d = FindDevice(device);
  // A non-positive length gives -1; otherwise this returns Raise's result.
  if (!d || length <= 0) return -1;
  return Raise(*d, collection, static_cast<const uint8_t*>(report), size_t(length));
}

int SimDeviceCommand(const char* device, const char* command) {
  EnsureLoaded();
  std::lock_guard<std::mutex> lock(S().mutex);
  auto d = FindDevice(device);
  if (!d) return -1;
  return d->model->Command(command ? command : "");
}

// Returns the full answer length even when the buffer took less, and always terminates the buffer
// when capacity is positive.
int SimDeviceQuery(const char* device, const char* key, char* buffer, int capacity) {
  EnsureLoaded();
  std::lock_guard<std::mutex> lock(S().mutex);
  auto d = FindDevice(device);
  if (!d) return -1;
  const std::string answer = d->model->Query(key ? key : "");
  if (buffer && capacity > 0) {
    const size_t n = std::min(answer.size(), size_t(capacity) - 1);
    std::memcpy(buffer, answer.data(), n);
    buffer[n] = '\0';
  }
  return int(std::min<size_t>(answer.size(), size_t(INT32_MAX)));
}

int SimTranscriptCount(void) {
  EnsureLoaded();
  std::lock_guard<std::mutex> lock(S().mutex);
  return int(S().transcript.size());
}

// Index 0 is the oldest entry kept. Up to capacity bytes are copied with no terminator, and the
// full byte count is returned.
int SimTranscriptGet(int index, SimReportInfo* info, void* bytes, int capacity) {
  EnsureLoaded();
  std::lock_guard<std::mutex> lock(S().mutex);
  if (index < 0 || size_t(index) >= S().transcript.size()) return -1;
  const Entry& e = S().transcript[size_t(index)];
  if (info) {
    *info = SimReportInfo{};
    info->kind = e.kind;
    info->ok = e.ok ? 1 : 0;
    info->collection = e.collection;
    info->length = int(e.bytes.size());
    info->handle = e.handle;
    // The device name is cut to the size of the field.
    std::snprintf(info->device, sizeof info->device, "%s", e.device.c_str());
  }
  if (bytes && capacity > 0) std::memcpy(bytes, e.bytes.data(), std::min<size_t>(e.bytes.size(), size_t(capacity)));
  return int(e.bytes.size());
}

void SimClearTranscript(void) {
  EnsureLoaded();
  std::lock_guard<std::mutex> lock(S().mutex);
  S().transcript.clear();
}

}  // extern "C"
