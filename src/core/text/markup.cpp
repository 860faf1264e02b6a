/*
 * Reads an XML-like text into a flat array of element records and keeps going past errors.
 * ScanNode classifies the node at a TokenPos cursor, fills a NodePos and moves the cursor past it;
 * CMarkupDoc::ParseElements drives it over the whole text and links each element into m_aPos by
 * index (parent, first child, next sibling, and a previous link that on a first child points at
 * the last child), with record 0 standing for the document. Faults set MNF_ILLFORMED and
 * MNF_ILLDATA flags, only the first error message is kept, and elements left open are closed by
 * CloseUnended. Afterwards FindElement, FindChildElement and EnterElement move the parent, current
 * and child positions through that tree, and GetChildText returns an element's text with
 * references decoded by DecodeEntities.
 */
#include "core/text/markup.h"

#include <string>
#include <unordered_map>

#include "core/text/entities.h"

namespace {

bool IsSpace(char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Characters that end a name in FindName; a name starting with one of them is a token of that
// single character.
bool IsNameDelimiter(char16_t c) {
  switch (c) {
    case ' ': case '\t': case '\n': case '\r': case '<': case '>': case '=': case '\\': case '/':
    case '?': case '!': case '"': case '\'': case ';':
      return true;
    default:
      return false;
  }
}

// ASCII-only folding; other letters compare as written even when case is ignored.
char16_t FoldAZ(char16_t c) { return c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c; }

// Decimal digits widened to UTF-16, for the offsets in error messages.
std::u16string Num(long long n) {
  std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// Position of `what` in `s` at or after `from`, or -1.
int FindFrom(std::u16string_view s, std::u16string_view what, int from) {
  // A negative or past-the-end start gives -1 instead of reaching find.
  if (from < 0 || size_t(from) > s.size()) return -1;
  size_t p = s.find(what, size_t(from));
  return p == std::u16string_view::npos ? -1 : int(p);
}

// Position of the first ">" at or after `from` that is not inside quotes.
int FindTagEndOutsideQuotes(std::u16string_view s, int from) {
  // A single or double quote opens a value that only the same quote closes, so a ">" inside a
  // value does not end the tag.
  char16_t quote = 0;
  for (int p = from; p < int(s.size()); ++p) {
    char16_t c = s[p];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return p;
    }
  }
  return -1;
}

// Scans a DOCTYPE from `from` (after "<!D") to its closing ">", passing over
// the declarations, comments and processing instructions of an internal
// subset. -1 when the text ends first.
int FindDoctypeEnd(std::u16string_view s, int from) {
  // Example: for <!DOCTYPE a [<!ENTITY x "a>b">]> the "<" of the inner declaration goes to
  // FindTagEndOutsideQuotes, which passes the quoted ">" and returns the declaration's own ">";
  // then "]" is passed as a plain character and the final ">" is returned.
  char16_t quote = 0;
  int p = from;
  while (p < int(s.size())) {
    char16_t c = s[p];
    if (quote) {
      if (c == quote) quote = 0;
      ++p;
    } else if (c == '"' || c == '\'') {
      quote = c;
      ++p;
    } else if (c == '>') {
      return p;
    } else if (c == '<') {
      int end;
      // Comments and processing instructions inside the subset end only at their own closing
      // marks, so quotes and ">" within them are ignored; end is moved onto the last character of
      // the mark.
      if (s.substr(size_t(p)).starts_with(u"<!--")) {
        end = FindFrom(s, u"-->", p + 4);
        if (end >= 0) end += 2;
      } else if (s.substr(size_t(p)).starts_with(u"<?")) {
        end = FindFrom(s, u"?>", p + 2);
        if (end >= 0) end += 1;
      } else {
        end = FindTagEndOutsideQuotes(s, p + 1);
      }
      // An inner construct that never closes makes the whole declaration unterminated.
      if (end < 0) return -1;
      p = end + 1;
    } else {
      ++p;
    }
  }
  return -1;
}

}  // namespace

// ---------------------------------------------------------------- scanning

bool TokenPos::FindName() {
  // Skips blanks from m_nNext; at the end of the text it returns false with m_nL and m_nR left as
  // they were, so Name() still gives the previous token.
  int n = m_nNext;
  const int len = int(m_text.size());
  while (n < len && IsSpace(m_text[n])) ++n;
  if (n >= len) {
    m_nNext = n;
    return false;
  }
  m_nL = n;
  // A delimiter forms a one-character token, such as "=" or "/", so m_nL equals m_nR.
  if (IsNameDelimiter(m_text[n])) {
    m_nR = n;
    m_nNext = n + 1;
    return true;
  }
  while (n < len && !IsNameDelimiter(m_text[n])) ++n;
  // m_nR is the last character of the name, inclusive, and m_nNext is the delimiter that ended it.
  // Example: in " ab=", m_nL is 1, m_nR is 2 and m_nNext is 3.
  m_nR = n - 1;
  m_nNext = n;
  return true;
}

std::u16string_view TokenPos::Name() const {
  // m_nR below m_nL marks the absence of a token.
  if (m_nR < m_nL) return {};
  return m_text.substr(size_t(m_nL), size_t(m_nR - m_nL + 1));
}

bool TokenPos::NameIs(std::u16string_view name, bool ignoreCase) const {
  std::u16string_view mine = Name();
  // Different lengths never match, so the whole name must agree, unlike MatchName, which also
  // accepts a suffix.
  if (mine.size() != name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (ignoreCase ? FoldAZ(mine[i]) != FoldAZ(name[i]) : mine[i] != name[i]) return false;
  }
  return true;
}

// Classifies the node starting at token.m_nNext, fills `node` (start, length, type, flags, and in
// strMeta the tag name or an error text) and moves m_nNext to one past its last character, so
// repeated calls walk the text node by node until MNT_END_OF_TEXT. Every outcome, errors included,
// takes at least one character, so the walk always advances.
int ScanNode(TokenPos& token, NodePos& node) {
  const std::u16string_view s = token.m_text;
  const int len = int(s.size());
  const int n = token.m_nNext;
  node = NodePos{};
  node.nStart = n;
  if (n >= len) {
    node.nNodeType = MNT_END_OF_TEXT;
    return node.nNodeType;
  }

  int end = -1;  // last character of the node
  // A malformed tag ends at the next ">" (included) or just before the next "<", so scanning
  // resumes at a following tag instead of dropping the rest of the text.
  auto error = [&](const char16_t* name) {
    node.nNodeType = MNT_ERROR;
    node.strMeta = std::u16string(u"Incorrect ") + name + u" at offset " + Num(n);
    end = len - 1;
    for (int p = n + 1; p < len; ++p) {
      if (s[p] == '>') { end = p; break; }
      if (s[p] == '<') { end = p - 1; break; }
    }
  };
  // An unterminated construct takes everything up to the end of the text, and the next call
  // returns MNT_END_OF_TEXT.
  auto unterminated = [&](const char16_t* kind) {
    node.nNodeType = MNT_ERROR;
    node.nNodeFlags = 0;
    node.strMeta = std::u16string(kind) + u" at offset " + Num(n) + u" unterminated";
    end = len - 1;
  };

  const char16_t c = s[n];
  if (c != '<') {
    int p = n;
    // Blanks form a whitespace node only when they run up to a "<" or the end; blanks followed by
    // other characters belong to that text node.
    if (IsSpace(c)) {
      while (p < len && IsSpace(s[p])) ++p;
      if (p >= len || s[p] == '<') {
        node.nNodeType = MNT_WHITESPACE;
        end = p - 1;
      }
    }
    if (end < 0) {
      // Text: s[p] made it text; it ends before "<" or just after a later ">".
      node.nNodeType = MNT_TEXT;
      end = len - 1;
      // Example: in "a>b<c" the first node is "a>" and the next is "b", since a ">" ends text
      // after itself and a "<" ends it before itself.
      for (int q = p + 1; q < len; ++q) {
        if (s[q] == '<') { end = q - 1; break; }
        if (s[q] == '>') { end = q; break; }
      }
    }
  } else if (n + 1 >= len) {
    unterminated(u"tag");
  } else {
    const char16_t c2 = s[n + 1];
    // Any character above 0x60, an upper-case letter, "_" or ":" after "<" starts an element;
    // others, such as a digit or a blank, give an error node.
    if (c2 > 0x60 || (c2 >= 'A' && c2 <= 'Z') || c2 == '_' || c2 == ':') {
      // Start tag: the name, then attributes up to the ">" outside values.
      node.nNodeType = MNT_ELEMENT;
      int p = n + 1;
      while (p < len && !IsSpace(s[p]) && s[p] != '/' && s[p] != '>') ++p;
      // The tag name runs to the first blank, "/" or ">"; it is what a later end tag is compared
      // with.
      node.strMeta.assign(s.substr(size_t(n + 1), size_t(p - n - 1)));
      const int nameEnd = p;
      // Attribute scan state: quote holds the open quote character, awaitValue follows an "=",
      // inValue is inside an unquoted value, which ends at a blank or at the tag's ">".
      char16_t quote = 0;
      bool awaitValue = false, inValue = false;
      int slash = -1;
      for (; p < len; ++p) {
        const char16_t ch = s[p];
        if (quote) {
          if (ch == quote) quote = 0;
          continue;
        }
        if (inValue) {
          if (IsSpace(ch)) inValue = false;
          else if (ch == '>') { end = p; break; }
          continue;
        }
        if (ch == '>') { end = p; break; }
        if (ch == '=') {
          // A second "=" straight after another does not start a new wait for a value.
          if (s[p - 1] != '=') awaitValue = true;
          continue;
        }
        if (awaitValue) {
          if (ch == '"' || ch == '\'') { quote = ch; awaitValue = false; }
          else if (!IsSpace(ch)) { inValue = true; awaitValue = false; }
          continue;
        }
        // A "/" counts as the empty-element slash only right after the name, a blank or a closing
        // quote, and slash == end - 1 then requires it to stand just before ">". Example: <a/> and
        // <a b="x"/> are empty, but in <a b=x/> the slash belongs to the unquoted value and the
        // element stays open.
        if (ch == '/' && (p == nameEnd || IsSpace(s[p - 1]) || s[p - 1] == '"' || s[p - 1] == '\'')) slash = p;
      }
      if (end < 0) unterminated(u"Element tag");
      else if (slash == end - 1) node.nNodeFlags |= MNF_EMPTY_ELEMENT;
    } else if (c2 == '/') {
      node.nNodeType = MNT_END_TAG;
      int p = n + 2;
      while (p < len && !IsSpace(s[p]) && s[p] != '/' && s[p] != '>') ++p;
      // The end tag's name is left in the token so that ParseElements can read it with
      // token.Name().
      token.m_nL = n + 2;
      token.m_nR = p - 1;
      node.strMeta.assign(s.substr(size_t(n + 2), size_t(p - n - 2)));
      // The end tag ends at the first ">" after its name, with no quote handling.
      end = FindFrom(s, u">", p);
      if (end < 0) unterminated(u"Element end tag");
    } else if (c2 == '?') {
      node.nNodeType = MNT_PROCESSING_INSTRUCTION;
      int p = n + 2;
      while (p < len && !IsSpace(s[p]) && s[p] != '?' && s[p] != '>') ++p;
      node.strMeta.assign(s.substr(size_t(n + 2), size_t(p - n - 2)));
      // Searched from n + 2, so in "<?>" the "?" of the opening does not close it; end + 1 puts
      // the end on the ">".
      end = FindFrom(s, u"?>", n + 2);
      if (end < 0) unterminated(u"Processing instruction");
      else end += 1;
    } else if (c2 == '!') {
      if (n + 2 >= len) {
        unterminated(u"tag");
      } else if (s[n + 2] == '-') {
        if (n + 3 >= len) {
          unterminated(u"tag");
        } else if (s[n + 3] == '-') {
          node.nNodeType = MNT_COMMENT;
          // Searched from n + 4, so the dashes of "<!--" cannot close the comment; end + 2 puts
          // the end on the ">" of "-->".
          end = FindFrom(s, u"-->", n + 4);
          if (end < 0) unterminated(u"Comment");
          else end += 2;
        } else {
          error(u"comment tag");
        }
      } else if (s[n + 2] == '[') {
        if (n + 3 >= len) {
          unterminated(u"tag");
        } else if (s[n + 3] == 'C') {
          node.nNodeType = MNT_CDATA_SECTION;
          // Only the "C" after "<![" is checked; the section runs to the first "]]>".
          end = FindFrom(s, u"]]>", n + 3);
          if (end < 0) unterminated(u"CDATA Section");
          else end += 2;
        } else {
          error(u"tag");
        }
      } else if (s[n + 2] == 'D') {
        node.nNodeType = MNT_DOCUMENT_TYPE;
        end = FindDoctypeEnd(s, n + 2);
        if (end < 0) unterminated(u"Doctype");
      } else if (s[n + 2] == 'E' || s[n + 2] == 'A' || s[n + 2] == 'N') {
        // "<!E", "<!A" and "<!N" are taken as document type nodes as well, ending at the first ">"
        // outside quotes.
        node.nNodeType = MNT_DOCUMENT_TYPE;
        end = FindTagEndOutsideQuotes(s, n + 2);
        if (end < 0) unterminated(u"Doctype");
      } else {
        error(u"! tag");
      }
    } else {
      error(u"tag name character");
    }
  }

  // The length includes the last character, and m_nNext moves just past it, where the next
  // ScanNode starts.
  node.nLength = end - n + 1;
  token.m_nNext = end + 1;
  return node.nNodeType;
}

// ---------------------------------------------------------------- document

CMarkupDoc::CMarkupDoc() { SetDocument({}); }

// Copies the text, clears the result message and parses at once; the return value is IsWellFormed.
bool CMarkupDoc::SetDocument(std::u16string_view text) {
  m_strDoc.assign(text);
  m_strResult.clear();
  return ParseDocument();
}

// Leaves only record 0, the document, with all links 0, and resets the position; m_strResult and
// m_iPosDeleted are not touched.
void CMarkupDoc::EmptyDocument() {
  m_strDoc.clear();
  m_aPos.assign(1, ElemPos{});
  m_iPosFree = 1;
  ResetPosition();
}

// Well formed means no MNF_ILLFORMED on the document record, a root element, and no second element
// at the top level.
bool CMarkupDoc::IsWellFormed() const {
  const ElemPos& doc = m_aPos[0];
  return !(doc.nFlags & MNF_ILLFORMED) && doc.iElemChild && !m_aPos[doc.iElemChild].iElemNext;
}

// Indices 0 to m_iPosFree - 1 are records in use, 0 being the document record.
const ElemPos* CMarkupDoc::GetElement(int index) const {
  if (index < 0 || index >= m_iPosFree) return nullptr;
  return &m_aPos[size_t(index)];
}

// Counts ancestors that are elements: the root and any other top-level element are level 0, their
// children level 1; the document record and out-of-range indices give 0.
int CMarkupDoc::GetLevel(int index) const {
  if (index <= 0 || index >= m_iPosFree) return 0;
  int level = 0;
  for (int i = m_aPos[size_t(index)].iElemParent; i > 0; i = m_aPos[size_t(i)].iElemParent) ++level;
  return level;
}

void CMarkupDoc::ResetPosition() {
  m_iPosParent = 0;
  m_iPos = 0;
  m_iPosChild = 0;
  m_nNodeType = 0;
  m_nNodeOffset = 0;
  m_nNodeLength = 0;
}

// Only the first error is kept, so the message names the earliest fault found in the text.
void CMarkupDoc::SetParseError(std::u16string message) {
  if (m_strParseError.empty()) m_strParseError = std::move(message);
}

bool CMarkupDoc::ParseDocument() {
  // Whatever m_strResult held on entry is kept and placed before the parse error, with one space
  // between when both are present.
  std::u16string readResult = std::move(m_strResult);
  m_strResult.clear();
  ResetPosition();
  m_iPosDeleted = 0;
  m_aPos.assign(1, ElemPos{});
  // Reserves one record per 64 characters plus eight; more elements simply grow the vector.
  m_aPos.reserve(m_strDoc.size() / 64 + 8);
  m_iPosFree = 1;
  m_strParseError.clear();

  if (m_strDoc.empty()) {
    m_strParseError = u"Empty document";
  } else {
    // ParseElements returns the first top-level element, or 0 when the text holds none.
    const int iRoot = ParseElements(0);
    // Record 0 covers the whole text.
    m_aPos[0].nLength = int(m_strDoc.size());
    if (!iRoot) {
      m_strParseError = u"No root element";
    } else {
      m_aPos[0].iElemChild = iRoot;
      if (m_aPos[size_t(iRoot)].iElemNext) m_strParseError = u"Root element has sibling";
    }
  }
  ResetPosition();

  m_strResult = std::move(readResult);
  if (!m_strResult.empty() && !m_strParseError.empty()) m_strResult += u' ';
  m_strResult += m_strParseError;
  m_strParseError.clear();
  // The error text stays in m_strResult; m_strParseError is cleared for the next parse.
  return IsWellFormed();
}

// Appends a default record and returns its index, so m_iPosFree stays equal to m_aPos.size().
// Growing the vector can move its records, so ElemPos references are taken only after this call
// returns.
int CMarkupDoc::NewElement() {
  m_aPos.emplace_back();
  return m_iPosFree++;
}

// One pass over the whole text: start tags push an entry on `open`, end tags pop back to the
// innermost open element of the same name, and whatever is still open at the end is closed as
// unended. The first element made is always a child of iPosParent, because nothing is open yet
// when it is created.
int CMarkupDoc::ParseElements(int iPosParent) {
  std::vector<OpenTag> open;
  // How many open tags carry each name, so that an end tag without a start
  // tag is known without a walk through the open tags.
  std::unordered_map<std::u16string, int> openNames;
  // Pops `open` down to `keep` entries, lowering each name's count and removing names whose count
  // reaches 0.
  auto popOpen = [&](size_t keep) {
    while (open.size() > keep) {
      auto it = openNames.find(open.back().name);
      if (it != openNames.end() && --it->second == 0) openNames.erase(it);
      open.pop_back();
    }
  };
  TokenPos token(m_strDoc, m_nDocFlags);
  NodePos node;
  int iPosOpen = iPosParent;
  int iPosFirst = 0;

  for (;;) {
    const int type = ScanNode(token, node);
    if (type == MNT_ELEMENT) {
      const int iPos = NewElement();
      if (!iPosFirst) iPosFirst = iPos;
      ElemPos& e = m_aPos[size_t(iPos)];
      e.iElemParent = iPosOpen;
      e.iElemNext = 0;
      ElemPos& parent = m_aPos[size_t(iPosOpen)];
      // The previous link of a first child points at the last child, so appending needs no walk.
      // Example: with children 1 and 2, a new element 3 gets iLast 2 from first.iElemPrev; 2's
      // next becomes 3, 3's previous 2, and 1's previous 3.
      if (!parent.iElemChild) {
        parent.iElemChild = iPos;
        e.iElemPrev = iPos;
        e.nFlags = MNF_FIRST;
      } else {
        ElemPos& first = m_aPos[size_t(parent.iElemChild)];
        const int iLast = first.iElemPrev;
        m_aPos[size_t(iLast)].iElemNext = iPos;
        e.iElemPrev = iLast;
        first.iElemPrev = iPos;
        e.nFlags = 0;
      }
      e.nStart = node.nStart;
      e.nStartTagLen = node.nLength;
      // An empty element is complete at its start tag and is never pushed, so it cannot take
      // children.
      if (node.nNodeFlags & MNF_EMPTY_ELEMENT) {
        e.nLength = e.nStartTagLen;
        e.nEndTagLen = 0;
      } else {
        // The name is counted before it is moved into the stack entry, since node.strMeta is empty
        // after the move.
        ++openNames[node.strMeta];
        open.push_back({iPos, std::move(node.strMeta)});
        iPosOpen = iPos;
      }
    } else if (type == MNT_END_TAG) {
      const std::u16string_view name = token.Name();
      size_t k = open.size();
      // A name with no count has no open element to match, so k is set to 0 without a walk;
      // otherwise k ends one past the innermost open element of that name.
      if (openNames.count(std::u16string(name))) {
        while (k > 0 && open[k - 1].name != name) --k;
      } else {
        k = 0;
      }
      if (k > 0) {
        --k;
        // Elements opened after the match never got their end tags and are closed as unended
        // before the match itself ends. Example: in <a><b></a>, the end tag finds a at index 0,
        // and b at index 1 is closed by CloseUnended.
        if (k + 1 < open.size()) {
          m_aPos[size_t(iPosParent)].nFlags |= MNF_ILLFORMED;
          CloseUnended(open, k + 1, &node, name);
          popOpen(k + 1);
        }
        ElemPos& e = m_aPos[size_t(open[k].iPos)];
        // The element spans from its "<" through the ">" of the end tag.
        e.nLength = node.nStart + node.nLength - e.nStart;
        e.nEndTagLen = node.nLength;
        // The parent becomes the open element again before the stack is cut to k.
        iPosOpen = e.iElemParent;
        popOpen(k);
      } else {
        // An end tag matching no open element is dropped; the element that holds it is marked
        // MNF_ILLDATA.
        m_aPos[size_t(iPosParent)].nFlags |= MNF_ILLFORMED;
        m_aPos[size_t(iPosOpen)].nFlags |= MNF_ILLDATA;
        SetParseError(u"No start tag for end tag '" + std::u16string(name) + u"' at offset " + Num(node.nStart));
      }
    } else if (type == MNT_ERROR) {
      m_aPos[size_t(iPosParent)].nFlags |= MNF_ILLFORMED;
      m_aPos[size_t(iPosOpen)].nFlags |= MNF_ILLDATA;
      SetParseError(node.strMeta);
    } else if (type == MNT_END_OF_TEXT) {
      // Every element still open at the end of the text is closed as unended, the outermost
      // included.
      if (!open.empty()) {
        // A document that ends inside an element is not well formed.
        m_aPos[size_t(iPosParent)].nFlags |= MNF_ILLFORMED;
        CloseUnended(open, 0, nullptr, {});
      }
      break;
    }
  }
  return iPosFirst;
}

// Closes open[first..] as unended, innermost first. Each one keeps only its
// start tag and gives its children to its parent, where they follow it as
// siblings; closing them together gives the same links as one at a time.
void CMarkupDoc::CloseUnended(const std::vector<OpenTag>& open, size_t first, const NodePos* endTag,
                              std::u16string_view endName) {
  // The message names the innermost unended element; endTag is null when the text ran out instead
  // of a mismatched end tag.
  const OpenTag& inner = open.back();
  const int innerStart = m_aPos[size_t(inner.iPos)].nStart;
  if (endTag) {
    SetParseError(u"End tag '" + std::u16string(endName) + u"' at offset " + Num(endTag->nStart + 1) +
                  u" does not match start tag '" + inner.name + u"' at offset " + Num(innerStart));
  } else {
    SetParseError(u"Element '" + inner.name + u"' at offset " + Num(innerStart) + u" not ended");
  }

  // The outermost closed element keeps its place among its parent's children; the rest of the run
  // follows it.
  const int iOuter = open[first].iPos;
  const int iParent = m_aPos[size_t(iOuter)].iElemParent;

  // The new sibling run: each closed element followed by its children up to
  // the next closed one (always its last child).
  std::vector<int> run;
  // Built before the loop below clears iElemChild. Example: open a, b, c with first 1, b holding x
  // then c, and c holding y, gives the run b, x, c, y, all of them children of a afterwards.
  for (size_t i = first; i < open.size(); ++i) {
    const int e = open[i].iPos;
    run.push_back(e);
    const int iNextOpen = i + 1 < open.size() ? open[i + 1].iPos : 0;
    for (int c = m_aPos[size_t(e)].iElemChild; c && c != iNextOpen; c = m_aPos[size_t(c)].iElemNext) run.push_back(c);
  }

  // The closed records keep only their start tag: no children, no end tag, length equal to the
  // start tag, and MNF_NONENDED. MNF_ILLDATA moves from them to the new parent, since the data
  // they held now lies in it.
  bool illData = false;
  for (size_t i = first; i < open.size(); ++i) {
    ElemPos& e = m_aPos[size_t(open[i].iPos)];
    e.iElemChild = 0;
    e.nEndTagLen = 0;
    e.nLength = e.nStartTagLen;
    e.nFlags |= MNF_NONENDED;
    if (e.nFlags & MNF_ILLDATA) {
      e.nFlags &= ~MNF_ILLDATA;
      illData = true;
    }
  }
  // The first entry keeps its previous link and MNF_FIRST; the others are chained one after
  // another and lose MNF_FIRST.
  for (size_t i = 0; i < run.size(); ++i) {
    ElemPos& e = m_aPos[size_t(run[i])];
    e.iElemParent = iParent;
    if (i > 0) {
      e.iElemPrev = run[i - 1];
      e.nFlags &= ~MNF_FIRST;
    }
    // The last of the run gets no next; an open element is always its parent's last child, so
    // nothing followed it.
    e.iElemNext = i + 1 < run.size() ? run[i + 1] : 0;
  }
  // The run's last element is now the parent's last child, so the first child's previous link is
  // pointed at it.
  m_aPos[size_t(m_aPos[size_t(iParent)].iElemChild)].iElemPrev = run.back();
  if (illData) m_aPos[size_t(iParent)].nFlags |= MNF_ILLDATA;
}

// ---------------------------------------------------------------- navigation

bool CMarkupDoc::MatchName(int iPos, const char16_t* name) const {
  // A null or empty name matches any element.
  if (!name || !*name) return true;
  TokenPos token(m_strDoc, m_nDocFlags);
  // The element's name is read from the text, starting after its "<".
  token.m_nNext = m_aPos[size_t(iPos)].nStart + 1;
  if (!token.FindName()) return false;
  const std::u16string_view mine = token.Name();
  const std::u16string_view given(name);
  // The given text may be longer than the name only when the next character is a blank, "=", "/",
  // "[" or "]". Example: an element "item" matches "item" and "item[2]" but neither "items" nor
  // "ite".
  if (given.size() < mine.size()) return false;
  const bool ignoreCase = m_nDocFlags & MDF_IGNORECASE;
  for (size_t i = 0; i < mine.size(); ++i) {
    if (ignoreCase ? FoldAZ(mine[i]) != FoldAZ(given[i]) : mine[i] != given[i]) return false;
  }
  if (given.size() == mine.size()) return true;
  const char16_t c = given[mine.size()];
  return c == ' ' || c == '=' || c == '/' || c == '[' || c == ']';
}

bool CMarkupDoc::FindElement(const char16_t* name) {
  // With no current element the search starts at the parent's first child, otherwise after the
  // current one, so repeated calls visit each match once.
  int iPos = m_iPos ? m_aPos[size_t(m_iPos)].iElemNext : m_aPos[size_t(m_iPosParent)].iElemChild;
  for (; iPos; iPos = m_aPos[size_t(iPos)].iElemNext) {
    // A match becomes the current element and its child position is cleared, so FindChildElement
    // starts again from the first child.
    if (MatchName(iPos, name)) {
      m_iPos = iPos;
      m_iPosParent = m_aPos[size_t(iPos)].iElemParent;
      m_iPosChild = 0;
      m_nNodeType = MNT_ELEMENT;
      m_nNodeOffset = 0;
      m_nNodeLength = 0;
      return true;
    }
  }
  return false;
}

bool CMarkupDoc::FindChildElement(const char16_t* name) {
  // With no current element, the first element at this level becomes current, so a child can be
  // sought right away.
  if (!m_iPos) FindElement(nullptr);
  if (!m_iPos) return false;
  // Continues after the last child found, or starts at the first child.
  int iPos = m_iPosChild ? m_aPos[size_t(m_iPosChild)].iElemNext : m_aPos[size_t(m_iPos)].iElemChild;
  for (; iPos; iPos = m_aPos[size_t(iPos)].iElemNext) {
    if (MatchName(iPos, name)) {
      m_iPosChild = iPos;
      return true;
    }
  }
  return false;
}

// Steps one level down: the current element becomes the parent and the found child, possibly 0,
// becomes current; with 0, the next FindElement starts at the first child. Returns false only when
// there is no current element.
bool CMarkupDoc::EnterElement() {
  if (!m_iPos) return false;
  m_iPosParent = m_iPos;
  m_iPos = m_iPosChild;
  m_iPosChild = 0;
  m_nNodeType = m_iPos ? MNT_ELEMENT : 0;
  m_nNodeOffset = 0;
  m_nNodeLength = 0;
  return true;
}

std::u16string CMarkupDoc::GetChildText() const {
  if (!m_iPosChild) return {};
  const ElemPos& e = m_aPos[size_t(m_iPosChild)];
  // Elements with child elements, empty elements and unended ones give no text.
  if (e.iElemChild || e.nLength == e.nStartTagLen) return {};
  const int start = e.nStart + e.nStartTagLen;
  const int end = e.nStart + e.nLength - e.nEndTagLen;  // one past the content
  if (end <= start) return {};
  const std::u16string_view doc(m_strDoc);
  const std::u16string_view content = doc.substr(size_t(start), size_t(end - start));
  // Without a "<" the content is a single text run, decoded in one call.
  if (content.find(u'<') == std::u16string_view::npos) return DecodeEntities(content);

  // Mixed content: text nodes decoded, CDATA sections as they are.
  std::u16string out;
  // The token's text stops at the content's end, so the scan cannot run into the end tag. Text
  // nodes are decoded; whitespace nodes that reach a "<", comments and processing instructions add
  // nothing.
  TokenPos token(doc.substr(0, size_t(end)), m_nDocFlags);
  token.m_nNext = start;
  NodePos node;
  while (token.m_nNext < end) {
    const int type = ScanNode(token, node);
    if (type == MNT_END_OF_TEXT) break;
    if (type == MNT_TEXT) {
      out += DecodeEntities(doc.substr(size_t(node.nStart), size_t(node.nLength)));
    } else if (type == MNT_CDATA_SECTION && node.nLength >= 12) {
      // A CDATA node holds the 9 characters of "<![CDATA[" and the 3 of "]]>"; what lies between
      // is kept undecoded. Example: "<![CDATA[x]]>" is 13 long and gives "x".
      out += doc.substr(size_t(node.nStart + 9), size_t(node.nLength - 12));
    }
  }
  return out;
}

// ---------------------------------------------------------------- references

namespace {

// Reads a number as strtol does: blanks, a sign, "0x" in base 16, digits as
// far as they go. Saturates instead of overflowing.
long long ParseNumber(std::u16string_view s, int base) {
  // Example: " 65" in base 10 gives 65 after the blank, "-5" gives -5, and "1F" in base 16 gives
  // 31.
  size_t i = 0;
  while (i < s.size() && (IsSpace(s[i]) || s[i] == '\v' || s[i] == '\f')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // The "0x" prefix is passed over only in base 16.
  if (base == 16 && i + 1 < s.size() && s[i] == '0' && FoldAZ(s[i + 1]) == 'x') i += 2;
  long long value = 0;
  for (; i < s.size(); ++i) {
    const char16_t c = FoldAZ(s[i]);
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else break;
    // Digits after the value reaches 2^40 are read but not added, so the result stays below 2^44
    // and cannot overflow; such values lie far past the last code point and are rejected by
    // DecodeEntities.
    if (value < (1LL << 40)) value = value * base + digit;
  }
  return negative ? -value : value;
}

}  // namespace

// At "&", up to nine characters (stopping before ";", a character of code 128
// or more, or the end) form the name; it is a reference only when ";"
// follows. "#" names a decimal number, "#x" a hexadecimal one; other names
// come from the named-reference table, as written first and then without
// regard to case. A reference is replaced when it gives a code point other
// than 0; numbers outside Unicode and surrogates are left as written.
std::u16string CMarkupDoc::DecodeEntities(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (c != '&') {
      out += c;
      ++i;
      continue;
    }
    // j runs over the name: at most nine characters, stopping at ";", a character of code 128 or
    // more, or the end. Example: in "&amp;x" j stops at the ";" and the name is "amp".
    size_t j = i + 1;
    while (j < text.size() && j - (i + 1) < 9 && text[j] != ';' && text[j] < 128) ++j;
    long long value = 0;
    if (j < text.size() && text[j] == ';') {
      const std::u16string_view name = text.substr(i + 1, j - (i + 1));
      if (!name.empty() && name[0] == '#') {
        // "#x" or "#X" starts a hexadecimal number; "&#x1F600;" gives 0x1F600, written below as
        // the pair D83D DE00.
        if (name.size() > 1 && FoldAZ(name[1]) == 'x') value = ParseNumber(name.substr(2), 16);
        else value = ParseNumber(name.substr(1), 10);
        // Negative numbers, numbers past the last code point and surrogates become 0 and stay as
        // written; ParseNumber also skips blanks, so "&# 65;" still gives "A".
        if (value < 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) value = 0;
      } else {
        value = LookupNamedEntity(name);
      }
    }
    // When no reference applies, only the "&" is copied and scanning resumes at the next
    // character, so the name passes through as plain text and a later "&" is checked anew.
    if (value == 0) {
      out += c;
      ++i;
      continue;
    }
    if (value <= 0xFFFF) {
      out += char16_t(value);
    } else {
      out += char16_t(0xD800 | ((value - 0x10000) >> 10));
      out += char16_t(0xDC00 | (value & 0x3FF));
    }
    // Skips the name and its ";".
    i = j + 1;
  }
  return out;
}
