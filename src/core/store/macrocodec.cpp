// The macro file format and its cipher: the key, the cipher, the three forms
// of a record's image, and the read of one macro file.
#include "core/store/macrocodec.h"

#include <fcntl.h>

#include <cstring>
#include <mutex>
#include <string>

#include "core/store/bulletrules.h"
#include "core/store/macrofile_internal.h"
#include "core/store/macrorules.h"
#include "platform/folders.h"

using namespace macrofile_internal;

namespace {

// The cipher key of macro files, key configurations and exported profiles:
// [OPT] MacroKey, the built-in key without it. Files are readable only with
// the key they were written with. Set at start-up, before any thread reads it.
uint32_t g_macroFileKey[4] = {MACRO_FILE_DEFAULT_KEY[0], MACRO_FILE_DEFAULT_KEY[1], MACRO_FILE_DEFAULT_KEY[2],
                              MACRO_FILE_DEFAULT_KEY[3]};
// The round constant of TEA; each of the 32 rounds adds it once to the running sum.
constexpr uint32_t kTeaDelta = 0x9E3779B9;

// Writes v least significant byte first, the inverse of LoadLE, so an image has the same bytes
// whatever the host's byte order.
void StoreLE(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

}  // namespace

namespace macrofile_internal {

// Reads exactly one record image, decodes it, and returns null on success or the reason for the
// user, with the matching MacroNotLoaded in `why` when asked.
const char* ReadExactAt(int dirfd, const std::string& name, ST_MACRO* rec, MacroNotLoaded* why,
                        const std::string* notePath, folders::ContentMark* mark) {
  unsigned char image[MACRO_RECORD_SIZE];
  // `why` is set only when the caller passed one; the text is returned so each failing case is a
  // single return.
  auto fail = [&](MacroNotLoaded w, const char* text) {
    if (why) *why = w;
    return text;
  };
  switch (folders::ReadFileExactAt(dirfd, name, image, sizeof image)) {
    case folders::ReadResult::Ok: break;
    case folders::ReadResult::CannotOpen: return fail(MacroNotLoaded::CannotOpen, "it cannot be opened");
    case folders::ReadResult::NotRegular: return fail(MacroNotLoaded::NotRegular, "it is not a regular file");
    case folders::ReadResult::WrongSize: return fail(MacroNotLoaded::WrongSize, "it is not 1480 bytes long");
    default: return fail(MacroNotLoaded::NotWhole, "it cannot be read whole");
  }
  // Files named as recoil macros are only terminated by SafeReadRecord; any other file is a macro
  // and may be cut by FitMacroToRecord.
  const int kind = IsMacroFileName(name, MACRO_KIND_BULLET) ? MACRO_KIND_BULLET : MACRO_KIND_MACRO;
  if (!MacroFromImage(image, sizeof image, rec, kind))
    return fail(MacroNotLoaded::OtherKey, "it does not decode with the macro key ([OPT] MacroKey)");
  // The digest is taken over the bytes as they lie on disk, not over the decoded record, and only
  // after a decode succeeded, so a file that would not decode is never noted as known content.
  if (notePath || mark) {
    const folders::ContentMark bytes{sizeof image, folders::ContentDigest(folders::kDigestBasis, image, sizeof image)};
    if (notePath) folders::NoteKnownContent(*notePath, bytes.size, bytes.digest);
    if (mark) *mark = bytes;
  }
  return nullptr;
}

}  // namespace macrofile_internal

// ---------------------------------------------------------------------------
// Codec

void TeaEncrypt(void* buffer, size_t length) { TeaEncipher(buffer, length, g_macroFileKey); }
void TeaDecrypt(void* buffer, size_t length) { TeaDecipher(buffer, length, g_macroFileKey); }

// A null key restores the built-in key, word by word.
void SetMacroFileKey(const uint32_t key[4]) {
  for (int i = 0; i < 4; ++i) g_macroFileKey[i] = key ? key[i] : MACRO_FILE_DEFAULT_KEY[i];
  // What was read with another key may not read with this one.
  std::lock_guard<std::mutex> lock(g_notesLock);
  g_notes.clear();
}

// Takes exactly 32 hexadecimal digits in either case, eight per word, most significant first:
// "00000001" followed by 24 zeros gives key[0] = 1 and key[1..3] = 0. `key` is written only after
// every digit parsed, so a failed parse leaves it as it was.
bool ParseMacroFileKey(std::u16string_view text, uint32_t key[4]) {
  if (text.size() != 32) return false;
  uint32_t k[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < 32; ++i) {
    const char16_t c = text[i];
    uint32_t v;
    if (c >= u'0' && c <= u'9') v = c - u'0';
    else if (c >= u'a' && c <= u'f') v = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F') v = c - u'A' + 10;
    else return false;
    k[i / 8] = (k[i / 8] << 4) | v;
  }
  for (int i = 0; i < 4; ++i) key[i] = k[i];
  return true;
}

// Enciphers in place, each 8-byte block on its own; a length that is not a multiple of 8 leaves
// the buffer untouched. A record's 1,480 bytes are 185 blocks.
void TeaEncipher(void* buffer, size_t length, const uint32_t key[4]) {
  if (!buffer || length % 8 != 0) return;
  auto* p = static_cast<unsigned char*>(buffer);
  const uint32_t k0 = key[0], k1 = key[1], k2 = key[2], k3 = key[3];
  for (size_t off = 0; off < length; off += 8) {
    uint32_t y = LoadLE(p + off), z = LoadLE(p + off + 4), sum = 0;
    for (int i = 0; i < 32; ++i) {
      sum += kTeaDelta;
      y += ((z << 4) + k0) ^ (z + sum) ^ ((z >> 5) + k1);
      z += ((y << 4) + k2) ^ (y + sum) ^ ((y >> 5) + k3);
    }
    StoreLE(p + off, y);
    StoreLE(p + off + 4, z);
  }
}

// Runs the rounds backwards, z before y, starting from 0xC6EF3720: 32 times kTeaDelta wrapped to
// 32 bits, the sum the encipher ends with.
void TeaDecipher(void* buffer, size_t length, const uint32_t key[4]) {
  if (!buffer || length % 8 != 0) return;
  auto* p = static_cast<unsigned char*>(buffer);
  const uint32_t k0 = key[0], k1 = key[1], k2 = key[2], k3 = key[3];
  for (size_t off = 0; off < length; off += 8) {
    uint32_t y = LoadLE(p + off), z = LoadLE(p + off + 4), sum = 0xC6EF3720;
    for (int i = 0; i < 32; ++i) {
      z -= ((y << 4) + k2) ^ (y + sum) ^ ((y >> 5) + k3);
      y -= ((z << 4) + k0) ^ (z + sum) ^ ((z >> 5) + k1);
      sum -= kTeaDelta;
    }
    StoreLE(p + off, y);
    StoreLE(p + off + 4, z);
  }
}

// Rotates each byte right by two bits: 0x81 becomes 0x60. The shift left promotes to int; the cast
// keeps the low eight bits.
void RotateBytesRight2(const void* src, void* dst, size_t length) {
  const auto* s = static_cast<const unsigned char*>(src);
  auto* d = static_cast<unsigned char*>(dst);
  for (size_t i = 0; i < length; ++i) d[i] = static_cast<unsigned char>((s[i] >> 2) | (s[i] << 6));
}

// The inverse of RotateBytesRight2: 0x60 becomes 0x81 again.
void RotateBytesLeft2(const void* src, void* dst, size_t length) {
  const auto* s = static_cast<const unsigned char*>(src);
  auto* d = static_cast<unsigned char*>(dst);
  for (size_t i = 0; i < length; ++i) d[i] = static_cast<unsigned char>((s[i] << 2) | (s[i] >> 6));
}

// Writes only the enciphered form, never the plain or rotated forms that reading still accepts.
void EncodeMacroFile(const ST_MACRO* rec, void* image) {
  if (!rec || !image) return;
  std::memcpy(image, rec, MACRO_RECORD_SIZE);
  TeaEncrypt(image, MACRO_RECORD_SIZE);
}

// An image starting with the legacy magic is tried as the rotated form first, and kept only if
// that yields MACRO_MAGIC and a non-zero identifier. Otherwise it is deciphered, since an
// enciphered image may start with those bytes.
void DecodeMacroFile(const void* image, ST_MACRO* rec) {
  if (!image || !rec) return;
  if (LoadLE(static_cast<const unsigned char*>(image)) == MACRO_LEGACY_MAGIC) {
    RotateBytesLeft2(image, rec, MACRO_RECORD_SIZE);
    if (rec->dwMagic == MACRO_MAGIC && rec->dwId != 0) return;
  }
  std::memcpy(rec, image, MACRO_RECORD_SIZE);
  TeaDecrypt(rec, MACRO_RECORD_SIZE);
}

// A record beginning with MACRO_MAGIC is taken as it stands. A file written with another key
// deciphers to a wrong magic, so the result is false, and `rec` is left holding what was decoded.
bool DecodeMacroImage(const void* image, size_t size, ST_MACRO* rec) {
  if (!image || !rec || size != MACRO_RECORD_SIZE) return false;
  if (LoadLE(static_cast<const unsigned char*>(image)) == MACRO_MAGIC)
    std::memcpy(rec, image, MACRO_RECORD_SIZE);
  else
    DecodeMacroFile(image, rec);
  return rec->dwMagic == MACRO_MAGIC;
}

int SafeReadRecord(ST_MACRO* rec, int kind) {
  if (kind == MACRO_KIND_MACRO) return FitMacroToRecord(rec);
  TerminateMacroRecord(rec);
  return 0;
}

// leftOut is zeroed first, so a failed decode reports 0.
bool MacroFromImage(const void* image, size_t size, ST_MACRO* rec, int kind, int* leftOut) {
  if (leftOut) *leftOut = 0;
  if (!DecodeMacroImage(image, size, rec)) return false;
  const int lost = SafeReadRecord(rec, kind);
  if (leftOut) *leftOut = lost;
  return true;
}

// AT_FDCWD makes a relative path resolve from the current directory.
bool ReadMacroFile(const std::string& path, ST_MACRO* rec) {
  if (path.empty() || !rec) return false;
  return ReadExactAt(AT_FDCWD, path, rec) == nullptr;
}

// Reads only the first 8 bytes, one cipher block, of a file at least that long, and tests them in
// the same order as DecodeMacroFile. The identifier is returned whole, unmasked.
bool ReadMacroFileHeaderId(const std::string& path, DWORD* id) {
  unsigned char head[8];
  if (path.empty() || !id ||
      folders::ReadFileExact(path, head, sizeof head, folders::SizeRule::AtLeast, true) != folders::ReadResult::Ok)
    return false;
  unsigned char plain[8];
  std::memcpy(plain, head, sizeof plain);
  if (LoadLE(head) == MACRO_LEGACY_MAGIC) {
    RotateBytesLeft2(head, plain, sizeof plain);
    if (LoadLE(plain) != MACRO_MAGIC || LoadLE(plain + 4) == 0) {
      std::memcpy(plain, head, sizeof plain);
      TeaDecrypt(plain, sizeof plain);
    }
  } else if (LoadLE(head) != MACRO_MAGIC) {
    TeaDecrypt(plain, sizeof plain);
  }
  if (LoadLE(plain) != MACRO_MAGIC) return false;
  *id = LoadLE(plain + 4);
  return true;
}
