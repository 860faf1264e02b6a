/*
 * Wraps dlopen, dlsym and dlclose, refusing relative paths and keeping each thread's last load
 * error for LastError.
 */
#include "platform/dynlib.h"

#include <dlfcn.h>

namespace dynlib {

namespace {
thread_local std::string t_error;
}

Handle Load(const std::string& path) {
  if (path.empty() || path[0] != '/') {
    t_error = "not an absolute path: " + path;
    return nullptr;
  }
  // RTLD_NOW makes an unresolved symbol fail the load here rather than at a later call.
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* e = dlerror();
    t_error = e ? e : "dlopen failed";
  }
  return h;
}

void* Symbol(Handle h, const char* name) {
  if (!h) return nullptr;
  return dlsym(h, name);
}

void Unload(Handle h) {
  if (h) dlclose(h);
}

std::string LastError() { return t_error; }

}  // namespace dynlib
