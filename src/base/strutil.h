// Text helpers: the core keeps texts as UTF-16 (records, tables) and paths and
// log lines as UTF-8; these are the one place where the two meet.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

// Lone surrogates become U+FFFD.
std::string ToUtf8(std::u16string_view s);
// The one UTF-8 decoder of the program: every byte of an ill-formed sequence
// (a stray or missing continuation byte, an overlong form such as C0 AF, a
// surrogate such as ED A0 80, a value past U+10FFFF) becomes one U+FFFD, as
// the system converter gives them.
std::u16string FromUtf8(std::string_view s);
// True when the bytes are well-formed UTF-8: FromUtf8 and ToUtf8 give them
// back unchanged. A file name that is not cannot be written again from the
// text it shows.
bool IsWellFormedUtf8(std::string_view s);
// A name (a path, a file name) as a message or log line shows it, which it
// can neither break nor turn: control characters, the line and paragraph
// separators and the direction marks, embeddings, overrides and isolates
// become escapes ("\n", "\r", "\t", "\x1B", "\u202E"), bytes that are no
// UTF-8 "\xFF", and a backslash "\\", so that no escape is taken for a name's
// own characters. Any other character stays as it is.
std::string VisibleName(std::string_view s);

// printf into a std::string.
std::string StrFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string StrFormatV(const char* fmt, va_list ap);

// Length of a terminated char16_t text inside a fixed buffer of `cap` units.
size_t U16Len(const char16_t* s, size_t cap);
inline std::u16string U16View(const char16_t* s, size_t cap) { return std::u16string(s, U16Len(s, cap)); }

// Copies `src` into a fixed buffer of `cap` units, cut to cap-1 and terminated.
void U16Copy(char16_t* dst, size_t cap, std::u16string_view src);
template <size_t N>
void U16Copy(char16_t (&dst)[N], std::u16string_view src) { U16Copy(dst, N, src); }
template <size_t N>
std::u16string U16Str(const char16_t (&s)[N]) { return U16View(s, N); }
template <size_t N>
std::string U8Str(const char16_t (&s)[N]) { return ToUtf8(U16View(s, N)); }

// ASCII case-insensitive comparison (section and key names, file names).
bool IEquals(std::string_view a, std::string_view b);
bool IEquals(std::u16string_view a, std::u16string_view b);
// Whether two texts are the same without regard to case in any script: each
// character compared in its simple case folding (Ä as ä, ẞ as ß, Σ and ς as
// σ), as a user reads two names as one; a character is never widened to
// two (ß is not "ss"). Surrogate pairs compare as the character they make.
bool SameTextAnyCase(std::u16string_view a, std::u16string_view b);
std::string Trim(std::string_view s);
