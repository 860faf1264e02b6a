// Encoding names that a document may declare.
#pragma once
#include <cstddef>
#include <string_view>

// Code page of a lower-case encoding name, or -1 when the name is unknown.
int LookupCharset(std::u16string_view lowerName);
size_t CharsetCount();
