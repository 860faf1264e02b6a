// Fuzz target of the XML reader: the bytes of a text file go through encoding
// detection and parsing, then every element is visited, its text taken, and
// the links of the element index are checked.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/text/markup.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void CheckIndex(const CMarkupDoc& doc) {
  const int count = doc.GetElementCount();
  const int length = int(doc.GetDoc().size());
  for (int i = 1; i < count; ++i) {
    const ElemPos& e = *doc.GetElement(i);
    Check(e.nStart >= 0 && e.nStart < length);
    Check(e.nLength >= e.nStartTagLen && e.nStart + e.nLength <= length);
    Check(e.nEndTagLen >= 0 && e.nStartTagLen + e.nEndTagLen <= e.nLength);
    Check(e.iElemParent >= 0 && e.iElemParent < count);
    Check(e.iElemChild >= 0 && e.iElemChild < count);
    Check(e.iElemNext >= 0 && e.iElemNext < count);
    Check(e.iElemPrev > 0 && e.iElemPrev < count);
    if (e.iElemNext) Check(doc.GetElement(e.iElemNext)->iElemPrev == i);
    if (e.iElemChild) Check(doc.GetElement(e.iElemChild)->iElemParent == i);
    Check(doc.GetLevel(i) < count);
  }
}

// Takes the text of every child at a level, then goes down into the last of
// them, level by level.
void Walk(CMarkupDoc& doc) {
  for (int depth = 0; depth < 1000; ++depth) {
    bool any = false;
    while (doc.FindChildElement()) {
      doc.GetChildText();
      any = true;
    }
    if (!any || !doc.EnterElement()) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text, result;
  uint32_t flags = 0;
  CMarkupDoc::DecodeText(std::string_view(reinterpret_cast<const char*>(data), size), text, &result, &flags);

  CMarkupDoc doc;
  doc.SetDocument(text);
  CheckIndex(doc);

  doc.ResetPosition();
  Walk(doc);

  // The lookups the text table makes.
  for (const char16_t* key : {u"tc_ok", u"tc_msg1", u"a", u""}) {
    doc.ResetPosition();
    while (doc.FindChildElement(u"config")) {
      doc.EnterElement();
      if (doc.FindChildElement(key)) {
        doc.GetChildText();
        break;
      }
    }
  }

  CMarkupDoc::DecodeEntities(text);
  GetDeclaredEncoding(text);
  return 0;
}
