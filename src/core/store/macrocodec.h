// Macro file format and cipher: the 1,480-byte record in its three forms (the
// current one enciphered block by block, the legacy one rotated by 2 bits, the
// plain record), the cipher with its key, and the reading of one macro file
// into a record made safe to use.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/store/macro.h"

constexpr int MACRO_KIND_MACRO = 0;   // .mcf files, macro store
constexpr int MACRO_KIND_BULLET = 1;  // .mcb files, recoil-macro store

// The cipher of macro files, key configurations and exported profiles, in
// place, block by block, with the macro key; a length that is not a multiple
// of 8 leaves the buffer untouched.
void TeaEncrypt(void* buffer, size_t length);
void TeaDecrypt(void* buffer, size_t length);

// The macro key: [OPT] MacroKey of cfg.ini, 32 hexadecimal digits (the first
// eight are word 0, most significant digit first); without it the built-in
// key, which every file written so far was enciphered with.
constexpr uint32_t MACRO_FILE_DEFAULT_KEY[4] = {0x3A61F05C, 0x9D27B4E8, 0x51C8063F, 0xE7B29A14};
// Null sets the built-in key. Called at start-up before any thread uses the cipher.
void SetMacroFileKey(const uint32_t key[4]);
// False (key untouched) unless the text is exactly 32 hexadecimal digits.
bool ParseMacroFileKey(std::u16string_view text, uint32_t key[4]);
// The same cipher with another key (four words), as published test vectors use.
void TeaEncipher(void* buffer, size_t length, const uint32_t key[4]);
void TeaDecipher(void* buffer, size_t length, const uint32_t key[4]);

// The legacy form: every byte rotated right (writer) or left (reader) by 2.
void RotateBytesRight2(const void* src, void* dst, size_t length);
void RotateBytesLeft2(const void* src, void* dst, size_t length);

// First four bytes of a legacy-form image (the rotated magic).
constexpr DWORD MACRO_LEGACY_MAGIC = 0xBEFE2228;

// Copies the record into the 1,480-byte image and enciphers it.
void EncodeMacroFile(const ST_MACRO* rec, void* image);
// Legacy image (rotated magic first) whose rotation gives the magic and a
// non-zero identifier: rotated; otherwise deciphered. The caller checks the
// magic of the result.
void DecodeMacroFile(const void* image, ST_MACRO* rec);

// Turns a file image of exactly MACRO_RECORD_SIZE bytes in any of the three
// forms into a record: plain form as it is, otherwise decoded. False when the
// size or the magic is wrong. The record is not yet safe to use (SafeReadRecord).
bool DecodeMacroImage(const void* image, size_t size, ST_MACRO* rec);
// Makes a record read from outside safe to use by its kind (MACRO_KIND_MACRO
// or MACRO_KIND_BULLET): a macro is fitted to its record (FitMacroToRecord),
// a recoil macro, whose clicks carry a hold time, terminated
// (TerminateMacroRecord). Returns the events a macro's list lost.
int SafeReadRecord(ST_MACRO* rec, int kind);
// DecodeMacroImage, then SafeReadRecord by `kind`; `leftOut`, when given, gets
// what that returned.
bool MacroFromImage(const void* image, size_t size, ST_MACRO* rec, int kind = MACRO_KIND_MACRO, int* leftOut = nullptr);

// Reads one macro file (a regular file, not a symbolic link, of exactly 1,480
// bytes) into a record through MacroFromImage.
bool ReadMacroFile(const std::string& path, ST_MACRO* rec);

// The identifier a macro file carries when its first 8 bytes read as the
// start of a record in one of the three forms (the cipher works on 8-byte
// blocks): also of a file cut short or too long, which ReadMacroFile refuses.
// A regular file, not a symbolic link. False when they do not read.
bool ReadMacroFileHeaderId(const std::string& path, DWORD* id);
