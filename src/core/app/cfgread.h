// Value parsers and readers of the configuration file: lists of numbers,
// colours ("r,g,b"), rectangles ("left,top,right,bottom") and points ("x,y").
// Malformed rectangles and points are reported in a message box and leave
// the target as it was.
#pragma once
#include <string>
#include <string_view>

#include "base/types.h"

// Splits `text` at any of `delims` (runs of delimiters count as one) and
// converts each piece as an unsigned number in `radix`; the first piece that is
// not wholly a number ends the parse. Stores at most `count` values (none when
// `values` is null) and returns how many it stored or counted.
int ParseIntList(std::u16string_view text, std::u16string_view delims, uint32_t* values, int count, int radix);
int ParseIntList(std::u16string_view text, std::u16string_view delims, int32_t* values, int count, int radix);
int ParseByteList(std::u16string_view text, std::u16string_view delims, uint8_t* bytes, int count, int radix);

COLORREF ReadIniColor(const char* section, const char* key, const std::string& file, COLORREF def);
int ReadIniColorList(const char* section, const char* key, const std::string& file, COLORREF* colours, int count);
int ReadIniByteList(const char* section, const char* key, const std::string& file, uint8_t* bytes, int count,
                    int radix);
int ReadIniIntList(const char* section, const char* key, const std::string& file, uint32_t* values, int count,
                   int radix);
int ReadIniIntList(const char* section, const char* key, const std::string& file, int32_t* values, int count,
                   int radix);
BOOL ReadIniRect(RECT* rect, const char* section, const char* key, const std::string& file);
BOOL ReadIniPoint(POINT* pt, int defX, int defY, const char* section, const char* key, const std::string& file);

// Plain reads with the INI rules (string cut to bufChars - 1).
std::u16string ReadIniString(const char* section, const char* key, const std::string& file, size_t bufChars,
                             std::u16string_view def = {});
int ReadIniInt(const char* section, const char* key, const std::string& file, int def);
