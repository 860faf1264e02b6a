// The debug log: one global function pointer with a printf-style format.
// [OPT] Debug chooses: 0 nothing, 2 the file Log.txt on the desktop, any other
// value debugger output (standard error here), each line prefixed "QZ  ".
// Formats are narrow; "%s" takes UTF-8 text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

using LogFn = void (*)(const char* fmt, ...);

extern int g_nDebugLevel;
extern LogFn g_pfnLog;
extern std::string g_szLogPath;

void DbgLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void FileLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void InitLog();
void CloseLog();

// Where debugger output (the trace lines) goes: standard error while [OPT]
// Debug is not 0, else nowhere, unless a test redirects it.
using DebugSink = void (*)(const char* line);
void SetDebugSink(DebugSink sink);
void OutputDebugString(const char* line);

void HexDump(const void* buffer, size_t length, unsigned bytesPerLine, const char* prefix);
void HexDumpEx(const void* buffer, size_t length, unsigned bytesPerLine, unsigned groupSize, const char* prefix);
void HexDumpDbg(const void* buffer, size_t length);

// Appends formatted text behind the terminated text in `buffer` of `capacity`
// characters; see the .cpp for the return values.
int AppendFormat(char* buffer, size_t capacity, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
int FormatByteList(char* buffer, size_t capacity, const uint8_t* bytes, int count, const char* prefix, int radix);
int FormatDwordList(char* buffer, size_t capacity, const uint32_t* values, int count, const char* prefix,
                    int radix);

