// CMarkupDoc: a small, forgiving XML document reader. It holds the whole
// document as UTF-16 text, indexes every element in one pass, and lets the
// caller walk elements by name and take an element's text. Errors (unended
// elements, stray end tags, bad markup) do not stop the parse: the index is
// built anyway, the first problem is described in the result text, and the
// document is reported as not well formed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Document flags.
constexpr uint32_t MDF_UTF16LEFILE = 0x1;
constexpr uint32_t MDF_UTF8PREAMBLE = 0x4;
constexpr uint32_t MDF_IGNORECASE = 0x8;
constexpr uint32_t MDF_READFILE = 0x10;
constexpr uint32_t MDF_WRITEFILE = 0x20;
constexpr uint32_t MDF_APPENDFILE = 0x40;
constexpr uint32_t MDF_UTF16BEFILE = 0x80;

// Element entry flags.
constexpr uint32_t MNF_FIRST = 0x80000;
constexpr uint32_t MNF_NONENDED = 0x100000;
constexpr uint32_t MNF_ILLDATA = 0x200000;
constexpr uint32_t MNF_ILLFORMED = 0x800000;

// Node types met while scanning.
constexpr int MNT_END_TAG = 0;
constexpr int MNT_ELEMENT = 1;
constexpr int MNT_TEXT = 2;
constexpr int MNT_WHITESPACE = 4;
constexpr int MNT_CDATA_SECTION = 8;
constexpr int MNT_PROCESSING_INSTRUCTION = 16;
constexpr int MNT_COMMENT = 32;
constexpr int MNT_DOCUMENT_TYPE = 64;
constexpr int MNT_ERROR = -1;
constexpr int MNT_END_OF_TEXT = -2;

// Node flag: the start tag ends with "/>".
constexpr uint32_t MNF_EMPTY_ELEMENT = 0x10000;

// One element of the index. Entry 0 stands for the document itself.
struct ElemPos {
  int nStart = 0;        // offset of the "<" of the start tag
  int nLength = 0;       // to the last character of the end tag (start tag only when unended)
  int nStartTagLen = 0;  // characters of the start tag
  int nEndTagLen = 0;    // characters of the end tag, 0 without one
  uint32_t nFlags = 0;   // MNF_ flags
  int iElemParent = 0;
  int iElemChild = 0;  // first child
  int iElemNext = 0;   // next sibling
  int iElemPrev = 0;   // previous sibling; the first child's names the last child
};

// A node as the scanner describes it.
struct NodePos {
  int nNodeType = 0;
  int nStart = 0;
  int nLength = 0;
  uint32_t nNodeFlags = 0;
  std::u16string strMeta;  // start tag or processing instruction name, or the error text
};

// A scan position over a text.
struct TokenPos {
  explicit TokenPos(std::u16string_view text, uint32_t flags = 0) : m_text(text), m_nDocFlags(flags) {}
  // Reads a name from the next position: blanks are skipped, then the name
  // runs to the first blank or delimiter; a delimiter alone is a one-character
  // name. False at the end of the text. The name is [m_nL, m_nR].
  bool FindName();
  std::u16string_view Name() const;
  bool NameIs(std::u16string_view name, bool ignoreCase) const;

  std::u16string_view m_text;
  int m_nNext = 0;
  int m_nL = 0;
  int m_nR = -1;
  uint32_t m_nDocFlags = 0;
};

// Scans one node from the token's position and moves the position past it.
int ScanNode(TokenPos& token, NodePos& node);

class CMarkupDoc {
 public:
  CMarkupDoc();

  // Reads a file (UTF-8 path), working out its encoding, and parses it.
  // True when the file was read and the document is well formed.
  bool LoadFile(const std::string& path);
  // Replaces the document with `text` and parses it; returns well-formedness.
  bool SetDocument(std::u16string_view text);

  void ResetPosition();
  bool FindElement(const char16_t* name = nullptr);
  bool FindChildElement(const char16_t* name = nullptr);
  bool EnterElement();
  std::u16string GetChildText() const;

  bool IsWellFormed() const;
  const std::u16string& GetDoc() const { return m_strDoc; }
  const std::u16string& GetResult() const { return m_strResult; }
  uint32_t GetDocFlags() const { return m_nDocFlags; }
  // Entries in use, entry 0 included; an index outside gives null.
  int GetElementCount() const { return m_iPosFree; }
  const ElemPos* GetElement(int index) const;
  // Nesting level of an element: 0 for a top-level element, 1 for its children.
  int GetLevel(int index) const;
  int GetParentIndex() const { return m_iPosParent; }
  int GetCurrentIndex() const { return m_iPos; }
  int GetChildIndex() const { return m_iPosChild; }

  // Replaces character references in `text` (see the .cpp for the rules).
  static std::u16string DecodeEntities(std::u16string_view text);

  // Reads a file into `doc` as UTF-16; `result` gets an account of the read
  // and `flags` the encoding bits of the file. False when it could not be read.
  static bool ReadTextFile(const std::string& path, std::u16string& doc, std::u16string* result,
                           uint32_t* flags);
  // The decoding part of ReadTextFile, over the bytes of a whole file.
  static void DecodeText(std::string_view data, std::u16string& doc, std::u16string* result, uint32_t* flags);

 private:
  bool ParseDocument();
  struct OpenTag {
    int iPos;
    std::u16string name;
  };
  int ParseElements(int iPosParent);
  int NewElement();
  void CloseUnended(const std::vector<OpenTag>& open, size_t first, const NodePos* endTag,
                    std::u16string_view endName);
  void SetParseError(std::u16string message);
  bool MatchName(int iPos, const char16_t* name) const;
  void EmptyDocument();

  std::u16string m_strDoc;
  std::u16string m_strResult;
  int m_iPosParent = 0;
  int m_iPos = 0;
  int m_iPosChild = 0;
  int m_iPosFree = 1;
  int m_iPosDeleted = 0;
  int m_nNodeType = 0;
  int m_nNodeOffset = 0;
  int m_nNodeLength = 0;
  uint32_t m_nDocFlags = 0;
  std::vector<ElemPos> m_aPos;
  std::u16string m_strParseError;  // first problem of the running parse
};

// The encoding that the start of a document declares (xml declaration or an
// html meta tag), or an empty name.
std::u16string GetDeclaredEncoding(std::u16string_view text);
// Windows code page of an encoding name; 0 for the ANSI code page, 65005 for
// names starting with "UTF-32".
int GetEncodingCodePage(std::u16string_view name);
bool IsValidUtf8(const char* bytes, size_t count);
