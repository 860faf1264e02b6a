/*
 * Replaces the positioner Qt builds for the program's next popup with the terms given to
 * PlaceNextPopup. PlaceNextPopup arms those terms and queues their disarming on the application's
 * event loop. The exported marshal hook watches each xdg_positioner request. It remembers which
 * positioner got the last anchor rectangle, that rectangle's corner, and that positioner's size.
 * When the armed popup's size matches at the constraint adjustment request, it sends the program's
 * anchor rectangle, anchor, gravity and offset first. It then sends the adjustment with the
 * program's bits. The mutex guards this shared state between the two.
 */
#include "platform/qt/waylandpopups.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <cstring>
#include <mutex>

struct wl_proxy;
struct wl_interface;

namespace {

// libwayland's union wl_argument (public and fixed): each argument of a
// request, eight bytes.
union WlArgument {
  int32_t i;
  uint32_t u;
  const void* p;
};
static_assert(sizeof(WlArgument) == 8);

// The xdg_positioner requests.
enum : uint32_t {
  kSetSize = 1,
  kSetAnchorRect = 2,
  kSetAnchor = 3,
  kSetGravity = 4,
  kSetConstraintAdjustment = 5,
  kSetOffset = 6,
};

using MarshalArrayFlags = wl_proxy* (*)(wl_proxy*, uint32_t, const wl_interface*, uint32_t, uint32_t, WlArgument*);
using ClassOf = const char* (*)(wl_proxy*);
using VersionOf = uint32_t (*)(wl_proxy*);

void* Wayland(const char* name) {
  // libwayland is loaded by Qt's Wayland plugin before any of its proxies
  // exists; RTLD_NOLOAD never loads anything itself.
  static void* const lib = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
  return lib ? dlsym(lib, name) : nullptr;
}

std::mutex g_lock;
bool g_armed = false;
// Counts the calls of PlaceNextPopup, so that a queued disarm from an earlier call leaves the
// terms of a later call armed.
unsigned g_generation = 0;
waylandpopups::Positioner g_next;
// What Qt asked of the positioner it is filling now.
wl_proxy* g_positioner = nullptr;
int32_t g_pointX = 0, g_pointY = 0;  // the popup's top-left corner in its parent
int32_t g_width = 0, g_height = 0;

}  // namespace

namespace waylandpopups {

void PlaceNextPopup(const Positioner& p) {
  unsigned generation = 0;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    g_next = p;
    g_armed = true;
    generation = ++g_generation;
  }
  // Without an application nothing is queued, and the terms stay armed until a positioner uses
  // them.
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(
        app,
        [generation] {
          std::lock_guard<std::mutex> lock(g_lock);
          // The events queued before this one have run, so the popup the terms were meant for has
          // been shown or never will be.
          if (g_generation == generation) g_armed = false;
        },
        Qt::QueuedConnection);
}

}  // namespace waylandpopups

extern "C" __attribute__((visibility("default"))) wl_proxy* wl_proxy_marshal_array_flags(
    wl_proxy* proxy, uint32_t opcode, const wl_interface* interface, uint32_t version, uint32_t flags,
    WlArgument* args) {
  static const auto real = reinterpret_cast<MarshalArrayFlags>(Wayland("wl_proxy_marshal_array_flags"));
  static const auto classOf = reinterpret_cast<ClassOf>(Wayland("wl_proxy_get_class"));
  static const auto versionOf = reinterpret_cast<VersionOf>(Wayland("wl_proxy_get_version"));
  if (real == nullptr) return nullptr;
  // Requests on any other kind of object, or when libwayland's lookups failed, go through
  // untouched.
  if (classOf == nullptr || versionOf == nullptr || std::strcmp(classOf(proxy), "xdg_positioner") != 0)
    return real(proxy, opcode, interface, version, flags, args);

  std::unique_lock<std::mutex> lock(g_lock);
  if (opcode == kSetAnchorRect) {
    g_positioner = proxy;
    g_pointX = args[0].i;
    g_pointY = args[1].i;
  } else if (opcode == kSetSize && proxy == g_positioner) {
    g_width = args[0].i;
    g_height = args[1].i;
  }
  // Terms whose size differs from the positioner's belong to another popup; Qt's request goes
  // through as it is and the terms stay armed.
  if (opcode != kSetConstraintAdjustment || !g_armed || proxy != g_positioner || g_width != g_next.width ||
      g_height != g_next.height)
    return real(proxy, opcode, interface, version, flags, args);

  // Qt's positioner is complete: the program's terms replace its own.
  const waylandpopups::Positioner p = g_next;
  g_armed = false;
  g_positioner = nullptr;
  const int32_t x = g_pointX, y = g_pointY;
  // The terms and the corner are copied, so the lock is not held while requests are sent.
  lock.unlock();
  const uint32_t v = versionOf(proxy);
  auto send = [&](uint32_t op, WlArgument a, WlArgument b = {}, WlArgument c = {}, WlArgument d = {}) {
    WlArgument list[4] = {a, b, c, d};
    // None of these requests makes a new object, so no interface is passed; the proxy's own
    // version is used and the unused argument slots stay zero.
    real(proxy, op, nullptr, v, 0, list);
  };
  const RECT& r = p.anchorRect;
  // The rectangle is taken relative to Qt's corner. With the corner at (40, 20) and anchorRect {0,
  // -24, 80, 0}, the compositor gets (40, -4) and a size of 80 x 24. An empty side is kept at one
  // pixel.
  send(kSetAnchorRect, {.i = x + r.left}, {.i = y + r.top}, {.i = std::max(r.right - r.left, 1)},
       {.i = std::max(r.bottom - r.top, 1)});
  send(kSetAnchor, {.u = p.anchor});
  send(kSetGravity, {.u = p.gravity});
  send(kSetOffset, {.i = p.offset.x}, {.i = p.offset.y});
  // Qt's adjustment request is still the one that goes out, carrying the program's Adjust bits
  // instead of its own.
  args[0].u = p.adjustment;
  return real(proxy, opcode, interface, version, flags, args);
}
