// Conversion of 8-bit text in a Windows code page to UTF-16. The one place
// where the program talks to the system converter (iconv).
#pragma once
#include <cstddef>
#include <string>

constexpr int CP_ANSI = 0;
constexpr int CP_UTF8 = 65001;
// Not a system code page: little-endian 32-bit code points, decoded here.
constexpr int CP_UTF32LE = 65005;
// The code page that "ANSI" text is read in.
constexpr int kAnsiCodePage = 1252;

// The converter name of a code page, or null when the system has none for it.
const char* CodePageConverterName(int codePage);

// Converts `count` bytes in `codePage` (CP_ANSI for the ANSI code page) to
// UTF-16 and returns the number of units; with `out` null it only counts.
// Bytes that are not valid in the code page become U+FFFD; a code page the
// system cannot convert is read as ANSI. UTF-8 goes through FromUtf8.
size_t CodePageToUtf16(int codePage, const char* bytes, size_t count, std::u16string* out);
