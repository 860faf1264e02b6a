// Dynamic libraries, always loaded by absolute path (never the search path).
#pragma once
#include <string>

namespace dynlib {

using Handle = void*;

// Loads `path`, which must be absolute; null (and LastError filled) otherwise.
Handle Load(const std::string& path);
void* Symbol(Handle h, const char* name);
void Unload(Handle h);
std::string LastError();

}  // namespace dynlib
