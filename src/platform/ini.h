// INI files: our own reader and writer with the semantics the configuration
// relies on. Section and key names match without regard to case; blanks around
// names and values are trimmed; one pair of surrounding quotes is removed; only
// a line starting with ';' is a comment; the first matching section and key
// win; lines without '=' are ignored; CRLF, LF and a CR alone each end a
// line; UTF-8 with or without a byte-order mark and UTF-16LE with one. A file
// longer than 1 MiB reads as missing and is never written over.
//
// Parsed files are cached per path and taken again only while the file is
// unchanged: same device, inode, size, modification and change time (with
// nanoseconds), and the same bytes while the last change is too recent for
// the times to tell.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace ini {

// Reads a value as text, cut to `bufChars - 1` UTF-16 units (the buffer the
// caller would read into). A missing file, section or key gives `def` without
// its trailing blanks.
std::u16string ReadString(const std::string& file, std::string_view section, std::string_view key,
                          std::u16string_view def, size_t bufChars);

// Reads an integer: optional sign, decimal digits up to the first non-digit,
// wrapping modulo 2^32; no digits gives 0; a missing key gives `def`.
int ReadInt(const std::string& file, std::string_view section, std::string_view key, int def);

// Parses an integer text with the same rules as ReadInt.
int ParseIniInt(std::u16string_view text);

// Writes one key. Only the line of that key changes (or a line is added, or
// the section is added at the end). The file is written to a temporary file
// in the same folder and renamed into place; added lines end as the file's
// lines do. False when that failed, and when the file is there but cannot be
// read (it is then left as it is).
bool WriteString(const std::string& file, std::string_view section, std::string_view key,
                 std::u16string_view value);

// The longest INI file the reader takes; a longer one reads as missing.
constexpr size_t kMaxFileBytes = size_t(1) << 20;

// Whether an INI file a program cannot start without is of use: Missing
// when it cannot be read (none there, not a regular file, not permitted),
// TooLarge when it is longer than kMaxFileBytes (every read would find
// nothing), Blank when it holds nothing but blanks once decoded.
enum class FileCheck { Ok, Missing, TooLarge, Blank };
FileCheck CheckFile(const std::string& file);
// Whether INI bytes (as in a file) hold nothing but blanks once decoded.
bool IsBlankText(const unsigned char* data, size_t size);

// Parses INI text already in memory (bytes as in a file); used by the fuzz target.
struct Document;
void ParseForFuzz(const unsigned char* data, size_t size);

// Forgets cached file contents.
void ClearCache();

}  // namespace ini
