// Reading a document file: byte-order marks, declared encodings, the UTF-8
// test and the conversion to UTF-16.
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

#include "base/strutil.h"
#include "core/text/charsets.h"
#include "core/text/codepage.h"
#include "core/text/markup.h"
#include "platform/folders.h"

namespace {

// Larger files are refused rather than read into memory.
constexpr size_t kMaxFileBytes = size_t(256) << 20;

bool IsSpace(char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Only ASCII letters are folded; every other unit is returned unchanged.
char16_t FoldAZ(char16_t c) { return c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c; }

bool IEq(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAZ(a[i]) != FoldAZ(b[i])) return false;
  return true;
}

// Each byte becomes one UTF-16 unit by value; the callers pass only the digits of std::to_string.
std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The system's text for an error number: at most 100 characters, cut before
// the first line break.
std::u16string ErrorText(int err) {
  // A zero error number is replaced by EIO, so a failed read that left errno unset still gets a
  // message.
  std::string text = std::generic_category().message(err ? err : EIO);
  size_t cut = text.find_first_of("\r\n");
  if (cut != std::string::npos) text.resize(cut);
  std::u16string wide = FromUtf8(text);
  // The 100-unit cut is applied after conversion, so it counts UTF-16 units, not bytes.
  if (wide.size() > 100) wide.resize(100);
  return wide;
}

// The value of attribute `want` in a tag or processing instruction, read
// from `p` (just after the name) to the end of the attribute list.
std::optional<std::u16string> GetAttrib(std::u16string_view tag, size_t p, std::u16string_view want) {
  const size_t len = tag.size();
  for (;;) {
    while (p < len && IsSpace(tag[p])) ++p;
    // The end of the text or any of '>', '/' and '?' ends the attribute list.
    if (p >= len || tag[p] == '>' || tag[p] == '/' || tag[p] == '?') return std::nullopt;
    const size_t nameStart = p;
    while (p < len && tag[p] != '=' && !IsSpace(tag[p]) && tag[p] != '>' && tag[p] != '/' && tag[p] != '?') ++p;
    const std::u16string_view name = tag.substr(nameStart, p - nameStart);
    while (p < len && IsSpace(tag[p])) ++p;
    std::u16string_view value;
    // An attribute without '=' gets an empty value and can still match.
    if (p < len && tag[p] == '=') {
      ++p;
      while (p < len && IsSpace(tag[p])) ++p;
      // A quoted value runs to the matching quote; when the quote is never closed it takes the
      // rest of the tag.
      if (p < len && (tag[p] == '"' || tag[p] == '\'')) {
        const char16_t quote = tag[p++];
        const size_t valueStart = p;
        while (p < len && tag[p] != quote) ++p;
        value = tag.substr(valueStart, p - valueStart);
        if (p < len) ++p;
      } else {
        // An unquoted value runs to the first blank or '>'.
        const size_t valueStart = p;
        while (p < len && !IsSpace(tag[p]) && tag[p] != '>') ++p;
        value = tag.substr(valueStart, p - valueStart);
      }
    }
    // The first attribute whose name matches, ignoring ASCII case, wins. For `<?xml version="1.0"
    // encoding="UTF-8"?>` read from offset 5, this returns "UTF-8".
    if (!name.empty() && IEq(name, want)) return std::u16string(value);
  }
}

struct ByteOrderMark {
  const char* bytes;
  size_t length;
  const char16_t* name;
  uint32_t flag;
};

// Marks are tried in this order and the first match is taken; a two-byte mark switches the decoder
// to 16-bit units.
constexpr ByteOrderMark kMarks[] = {
    {"\xEF\xBB\xBF", 3, u"UTF-8", MDF_UTF8PREAMBLE},
    {"\xFF\xFE", 2, u"UTF-16LE", MDF_UTF16LEFILE},
    {"\xFE\xFF", 2, u"UTF-16BE", MDF_UTF16BEFILE},
};

}  // namespace

std::u16string GetDeclaredEncoding(std::u16string_view text) {
  TokenPos token(text);
  NodePos node;
  bool tagSeen = false, startTagSeen = false, instructionSeen = false;
  for (;;) {
    const int type = ScanNode(token, node);
    // A scan error or the end of the text ends the search with an empty name.
    if (type == MNT_ERROR || type == MNT_END_OF_TEXT) return {};
    const std::u16string_view tag = text.substr(size_t(node.nStart), size_t(node.nLength));
    // Only the first processing instruction, and only if no tag came before it, can be the xml
    // declaration; later ones are ignored.
    if (type == MNT_PROCESSING_INSTRUCTION) {
      if (!tagSeen && !instructionSeen) {
        instructionSeen = true;
        // The offset skips "<?" and the instruction name.
        if (IEq(node.strMeta, u"xml")) return GetAttrib(tag, 2 + node.strMeta.size(), u"encoding").value_or(u"");
      }
    } else if (type == MNT_END_TAG) {
      tagSeen = true;
      // Reaching the end of the head section without a charset gives an empty name.
      if (IEq(token.Name(), u"head")) return {};
    } else if (type == MNT_ELEMENT) {
      tagSeen = true;
      if (!startTagSeen) {
        startTagSeen = true;
        // The meta route is open only when the first start tag is html; any other first element
        // ends the search.
        if (!IEq(node.strMeta, u"html")) return {};
      } else if (IEq(node.strMeta, u"meta")) {
        // The offset skips "<" and the tag name.
        const size_t afterName = 1 + node.strMeta.size();
        auto equiv = GetAttrib(tag, afterName, u"http-equiv");
        if (equiv && IEq(*equiv, u"Content-Type")) {
          auto content = GetAttrib(tag, afterName, u"content");
          if (!content) return {};
          TokenPos names(*content);
          while (names.FindName()) {
            if (names.NameIs(u"charset", true)) {
              // Only the first "charset" name in the content value counts: the next name must be
              // "=", and the name after that is returned; anything else gives an empty name.
              if (names.FindName() && names.NameIs(u"=", false) && names.FindName()) return std::u16string(names.Name());
              return {};
            }
          }
          return {};
        }
      }
    }
  }
}

int GetEncodingCodePage(std::u16string_view name) {
  if (name.empty()) return CP_ANSI;
  // This prefix test is case-sensitive and comes before the length limit and the lookup.
  if (name.starts_with(u"UTF-32")) return CP_UTF32LE;
  if (name.size() >= 100) return CP_ANSI;
  // Names are lowercased in ASCII before the lookup; an unknown name falls back to the ANSI code
  // page.
  std::u16string lower(name);
  for (auto& c : lower) c = FoldAZ(c);
  const int codePage = LookupCharset(lower);
  return codePage < 0 ? CP_ANSI : codePage;
}

// Up to the first zero byte: a lead byte gives the number of continuation
// bytes (110xxxxx one, 1110xxxx two, 11110xxx three, 11111xxx fails), and each
// continuation byte must have its top bit set and lie before the end.
bool IsValidUtf8(const char* bytes, size_t count) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  size_t i = 0;
  while (i < count && p[i]) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t extra;
    if (!(b & 0x20)) extra = 1;
    else if (!(b & 0x10)) extra = 2;
    else if (!(b & 0x08)) extra = 3;
    else return false;
    // A sequence that would run past `count`, or a following byte without its top bit set, fails.
    // For C3 A9 the lead takes one continuation byte and the scan moves on by 2.
    for (size_t k = 1; k <= extra; ++k)
      if (i + k >= count || !(p[i + k] & 0x80)) return false;
    i += extra + 1;
  }
  return true;
}

bool CMarkupDoc::ReadTextFile(const std::string& path, std::u16string& doc, std::u16string* result,
                              uint32_t* pFlags) {
  std::string data;
  if (!folders::ReadFileAll(path, data, kMaxFileBytes)) {
    // errno is taken at once, before clear() or the message lookup could change it.
    const int err = errno;
    doc.clear();
    if (result) *result = ErrorText(err);
    // On failure the flags are left untouched.
    return false;
  }
  DecodeText(data, doc, result, pFlags);
  return true;
}

void CMarkupDoc::DecodeText(std::string_view data, std::u16string& doc, std::u16string* result, uint32_t* pFlags) {
  // Caller bits other than the three encoding bits carry through; MDF_READFILE is set while
  // decoding and cleared before the flags are written back.
  uint32_t flags = (pFlags ? *pFlags : 0) | MDF_READFILE;

  // Byte-order mark.
  flags &= ~(MDF_UTF16LEFILE | MDF_UTF8PREAMBLE | MDF_UTF16BEFILE);
  // Only the first 1024 bytes are looked at for a mark or a declaration.
  const std::string_view head(data.data(), std::min<size_t>(1024, data.size()));
  std::u16string encoding;
  bool marked = false;
  size_t unitSize = 1;
  size_t offset = 0;
  for (const auto& mark : kMarks) {
    if (head.size() >= mark.length && head.substr(0, mark.length) == std::string_view(mark.bytes, mark.length)) {
      flags |= mark.flag;
      encoding = mark.name;
      offset = mark.length;
      if (mark.length == 2) unitSize = 2;
      marked = true;
      break;
    }
  }
  if (!marked) encoding = GetDeclaredEncoding(FromUtf8(head));
  // With no mark and no declaration, a file starting with '<' is taken as UTF-8.
  if (encoding.empty() && !data.empty() && data[0] == '<') encoding = u"UTF-8";

  std::u16string text;
  if (!encoding.empty()) {
    text = encoding;
    // A marked file's account starts, for example, "UTF-16LE BOM + ".
    if (marked) text += u" BOM +";
    text += u' ';
  }

  std::u16string messages;
  const size_t left = data.size() - offset;
  doc.clear();
  if (left == 0) {
    messages = u"0 length ";
  } else if (unitSize == 2) {
    const bool bigEndian = flags & MDF_UTF16BEFILE;
    // An odd trailing byte is dropped by the division.
    const size_t units = left / 2;
    messages = u"length " + U16(std::to_string(units)) + u" ";
    doc.reserve(units);
    size_t nulls = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(data.data() + offset);
    for (size_t i = 0; i < units; ++i) {
      const char16_t unit = bigEndian ? char16_t(p[2 * i] << 8 | p[2 * i + 1]) : char16_t(p[2 * i] | p[2 * i + 1] << 8);
      // Zero units are left out of the document and only counted.
      if (unit) doc += unit;
      else ++nulls;
    }
    if (nulls) messages += u"(" + U16(std::to_string(nulls)) + u" nulls removed) ";
    if (bigEndian) messages += u"endian swap ";
  } else {
    std::string bytes(data.substr(offset));
    messages = u"length " + U16(std::to_string(left)) + u" ";
    // Zero bytes are dropped, except in UTF-32 where they are part of the
    // code points.
    if (GetEncodingCodePage(encoding) != CP_UTF32LE) {
      // Zero bytes are packed out in place, keeping the order of the rest.
      size_t kept = 0;
      for (char b : bytes)
        if (b) bytes[kept++] = b;
      const size_t nulls = bytes.size() - kept;
      bytes.resize(kept);
      if (nulls) messages += u"(" + U16(std::to_string(nulls)) + u" nulls removed) ";
    }
    // With no known encoding the bytes are tested as UTF-8; if the test fails the encoding stays
    // empty, which maps to the ANSI code page.
    if (encoding.empty()) {
      if (IsValidUtf8(bytes.data(), bytes.size())) encoding = u"UTF-8";
      messages += u"(used UTF-8 detection) ";
    }
    const size_t chars = CodePageToUtf16(GetEncodingCodePage(encoding), bytes.data(), bytes.size(), &doc);
    messages += u"to " + U16(std::to_string(chars)) + u" wide chars ";
  }

  flags &= ~MDF_READFILE;
  // The account is empty here only when no encoding was known before conversion: it then starts
  // "UTF-8 " after a passed test or "ANSI " otherwise, for example "ANSI length 12 (used UTF-8
  // detection) to 12 wide chars ".
  if (text.empty()) text = encoding.empty() ? std::u16string(u"ANSI ") : encoding + u" ";
  text += messages;
  if (result) *result = std::move(text);
  if (pFlags) *pFlags = flags;
}

bool CMarkupDoc::LoadFile(const std::string& path) {
  std::u16string result;
  // Starting from the current flags keeps the document's non-encoding bits.
  uint32_t flags = m_nDocFlags;
  if (!ReadTextFile(path, m_strDoc, &result, &flags)) {
    EmptyDocument();
    // The result is set after EmptyDocument, so the read error is the text left behind.
    m_strResult = std::move(result);
    return false;
  }
  m_nDocFlags = flags;
  m_strResult = std::move(result);
  // The document is parsed only after a successful read, and the read's account stays as the
  // result text.
  return ParseDocument();
}
