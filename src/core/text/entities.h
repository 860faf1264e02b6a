// Named character references of the XML reader.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

// Code point of a named reference: the name as written first, then the name
// without regard to case (of two names that differ only in case, the
// capitalised one wins). 0 when the name is unknown.
uint32_t LookupNamedEntity(std::u16string_view name);
size_t NamedEntityCount();
