// Keeps the frame callbacks of the program's windows on Wayland with the rest
// of their events, on the user-interface thread.
//
// Qt's Wayland client (6.4, as Debian 12 ships it) receives each window's
// frame callback on a thread of its own, which destroys the callback as it
// arrives; hiding the window destroys a callback still pending on the
// user-interface thread, without a lock between the two. When a frame arrives
// just as a window is hidden (a dialog closed right after it was drawn, a
// window with a moving picture), the callback is destroyed twice and the
// program aborts inside libwayland. The callback takes the event queue of the
// surface it is asked from: Qt asks it from a copy of the window's surface
// that it puts on that thread's queue just before. Leaving that copy on the
// default queue has the callback received by the user-interface thread, which
// also hides windows, so the two never run at once. The program draws its
// windows with the raster engine only, which never waits for a frame on the
// user-interface thread, so nothing waits for a callback that thread holds.
//
// The program's executables export this function (see CMakeLists.txt), so
// the dynamic linker resolves Qt's calls to it here; every call is passed on
// to libwayland unchanged but this one.
#include <dlfcn.h>

#include <cstring>

struct wl_proxy;
struct wl_event_queue;

namespace {

void* Wayland(const char* name) {
  // libwayland is loaded by Qt's Wayland plugin before any of its proxies
  // exists; RTLD_NOLOAD never loads anything itself.
  static void* const lib = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
  return lib ? dlsym(lib, name) : nullptr;
}

// True when the call comes from Qt's Wayland client library. Qt asks from
// one place for every frame of every window: the answer for the last caller
// is kept (per thread), so a frame costs no search of the loaded libraries.
bool FromQtWayland(const void* caller) {
  thread_local const void* lastCaller = nullptr;
  thread_local bool lastAnswer = false;
  if (caller == lastCaller) return lastAnswer;
  Dl_info info{};
  const bool fromQt = dladdr(caller, &info) != 0 && info.dli_fname != nullptr &&
                      std::strstr(info.dli_fname, "libQt6WaylandClient") != nullptr;
  lastCaller = caller;
  lastAnswer = fromQt;
  return fromQt;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void wl_proxy_set_queue(wl_proxy* proxy, wl_event_queue* queue) {
  using SetQueue = void (*)(wl_proxy*, wl_event_queue*);
  using ClassOf = const char* (*)(wl_proxy*);
  static const auto real = reinterpret_cast<SetQueue>(Wayland("wl_proxy_set_queue"));
  static const auto classOf = reinterpret_cast<ClassOf>(Wayland("wl_proxy_get_class"));
  if (real == nullptr) return;
  if (queue != nullptr && classOf != nullptr && std::strcmp(classOf(proxy), "wl_surface") == 0 &&
      FromQtWayland(__builtin_return_address(0)))
    queue = nullptr;  // the default queue
  real(proxy, queue);
}
