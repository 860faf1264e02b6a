/*
 * Tests the markup parser. SetDocument scans the text into a flat table of element positions,
 * linked by parent, child and sibling indexes, where index 0 stands for the document itself. The
 * result text records the first problem found. Navigation keeps a current, a parent and a child
 * index that ResetPosition, FindElement, FindChildElement and EnterElement move, and GetChildText
 * reads the text at the child position. The token scanner, the name reader and entity decoding are
 * also tested on their own.
 */
#include "core/text/markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/strutil.h"
#include "core/text/entities.h"

namespace {

// Test texts are written in UTF-8 and turned into the UTF-16 the parser reads.
std::u16string U(const char* utf8) { return FromUtf8(utf8); }

std::string Result(const CMarkupDoc& doc) { return ToUtf8(doc.GetResult()); }

// Names of the children of element `index`, following the sibling links.
std::vector<std::string> ChildNames(const CMarkupDoc& doc, int index) {
  std::vector<std::string> names;
  const std::u16string& text = doc.GetDoc();
  // A child index of 0 ends the walk, since 0 stands for the document rather than for an element
  // in a sibling list.
  for (int i = doc.GetElement(index)->iElemChild; i; i = doc.GetElement(i)->iElemNext) {
    TokenPos t(text);
    // The name is read starting one character after the '<' at which the element starts.
    t.m_nNext = doc.GetElement(i)->nStart + 1;
    t.FindName();
    names.push_back(ToUtf8(t.Name()));
  }
  return names;
}

// The text of the first child named `child` of the root.
std::string RootChildText(CMarkupDoc& doc, const char16_t* child) {
  doc.ResetPosition();
  if (!doc.FindChildElement(child)) return "<none>";
  return ToUtf8(doc.GetChildText());
}

// A fresh document holds only element 0, which has no child, so neither search finds anything.
TEST(MarkupDoc, StartsEmpty) {
  CMarkupDoc doc;
  EXPECT_EQ(Result(doc), "Empty document");
  EXPECT_FALSE(doc.IsWellFormed());
  EXPECT_EQ(doc.GetElement(0)->iElemChild, 0);
  EXPECT_FALSE(doc.FindElement());
  EXPECT_FALSE(doc.FindChildElement());
}

// Offsets count characters from 0: <b> is at 3 and </a> at 7. a spans all 10 characters, including
// its 4-character end tag, while b covers only its 3-character start tag, has no end tag and is
// flagged as not ended.
TEST(MarkupDoc, EndTagOfOuterElementLeavesInnerUnended) {
  CMarkupDoc doc;
  EXPECT_FALSE(doc.SetDocument(u"<a><b></a>"));
  EXPECT_EQ(Result(doc), "End tag 'a' at offset 7 does not match start tag 'b' at offset 3");
  ASSERT_EQ(doc.GetElementCount(), 3);
  const ElemPos& a = *doc.GetElement(1);
  const ElemPos& b = *doc.GetElement(2);
  EXPECT_EQ(a.nStart, 0);
  EXPECT_EQ(a.nLength, 10);
  EXPECT_EQ(a.nEndTagLen, 4);
  EXPECT_FALSE(a.nFlags & MNF_NONENDED);
  EXPECT_EQ(b.nStart, 3);
  EXPECT_EQ(b.nLength, 3);
  EXPECT_EQ(b.nEndTagLen, 0);
  EXPECT_TRUE(b.nFlags & MNF_NONENDED);
  EXPECT_EQ(b.iElemParent, 1);
  // Element 0 carries the ill-formed flag for the whole document.
  EXPECT_TRUE(doc.GetElement(0)->nFlags & MNF_ILLFORMED);
}

// The stray </b> stays inside a, which still ends at its own </a> and is flagged as holding ill
// data, so only two elements exist.
TEST(MarkupDoc, EndTagWithoutStartTagIsIgnored) {
  CMarkupDoc doc;
  EXPECT_FALSE(doc.SetDocument(u"<a></b></a>"));
  EXPECT_EQ(Result(doc), "No start tag for end tag 'b' at offset 3");
  ASSERT_EQ(doc.GetElementCount(), 2);
  EXPECT_EQ(doc.GetElement(1)->nLength, 11);
  EXPECT_EQ(doc.GetElement(1)->nEndTagLen, 4);
  EXPECT_TRUE(doc.GetElement(1)->nFlags & MNF_ILLDATA);
  EXPECT_TRUE(doc.GetElement(0)->nFlags & MNF_ILLFORMED);
}

TEST(MarkupDoc, DocumentLevelMessages) {
  struct Case {
    const char* text;
    const char* message;
    bool wellFormed;
  };
  // A bare "<a" gives no root element, while an unterminated tag inside an element reports its own
  // offset. Only the last case, with a declaration, attributes and line ends, is well formed, and
  // it leaves the result empty.
  const Case cases[] = {
      {"", "Empty document", false},
      {"just text", "No root element", false},
      {"<?xml version=\"1.0\"?><!-- c -->", "No root element", false},
      {"<a/><b/>", "Root element has sibling", false},
      {"<a>", "Element 'a' at offset 0 not ended", false},
      {"<r><a><b></r>", "End tag 'r' at offset 10 does not match start tag 'b' at offset 6", false},
      {"<a><1/></a>", "Incorrect tag name character at offset 3", false},
      {"<a><!x></a>", "Incorrect ! tag at offset 3", false},
      {"<a><!-x></a>", "Incorrect comment tag at offset 3", false},
      {"<a><![x></a>", "Incorrect tag at offset 3", false},
      {"<a", "No root element", false},
      {"<r><a", "Element tag at offset 3 unterminated", false},
      {"<a></a", "Element end tag at offset 3 unterminated", false},
      {"<a><!-- x", "Comment at offset 3 unterminated", false},
      {"<a><![CDATA[x", "CDATA Section at offset 3 unterminated", false},
      {"<a><?pi x", "Processing instruction at offset 3 unterminated", false},
      {"<r><!DOCTYPE a [ <!ENTITY x 'y'>", "Doctype at offset 3 unterminated", false},
      {"<a><", "tag at offset 3 unterminated", false},
      {"<?xml version=\"1.0\"?>\r\n<a x='1' y=\"2\">t<b/></a>\n", "", true},
  };
  for (const auto& c : cases) {
    CMarkupDoc doc;
    EXPECT_EQ(doc.SetDocument(U(c.text)), c.wellFormed) << c.text;
    EXPECT_EQ(Result(doc), c.message) << c.text;
  }
}

// The later problems, <1> and </y>, are not reported once </x> has been.
TEST(MarkupDoc, OnlyTheFirstProblemIsReported) {
  CMarkupDoc doc;
  doc.SetDocument(u"<a></x><1></y></a>");
  EXPECT_EQ(Result(doc), "No start tag for end tag 'x' at offset 3");
}

// With two top-level elements, a search after a reset goes into the first; calling FindElement
// twice moves to the second before its children are searched.
TEST(MarkupDoc, TwoTopLevelElementsSearchFromTheFirst) {
  CMarkupDoc doc;
  doc.SetDocument(u"<a><k>1</k></a><b><k>2</k></b>");
  EXPECT_EQ(RootChildText(doc, u"k"), "1");
  doc.ResetPosition();
  ASSERT_TRUE(doc.FindElement());
  ASSERT_TRUE(doc.FindElement());
  ASSERT_TRUE(doc.FindChildElement(u"k"));
  EXPECT_EQ(ToUtf8(doc.GetChildText()), "2");
}

// An unquoted value runs up to white space, so in b=c/> the slash belongs to the value and the
// element stays unended; <a b= /> is not taken as empty either. In every case the start tag spans
// the whole text.
TEST(MarkupDoc, EmptyElementTagNeedsSlashOutsideAnUnquotedValue) {
  struct Case {
    const char* text;
    bool empty;
  };
  const Case cases[] = {
      {"<a/>", true},       {"<a b=\"c\"/>", true}, {"<a b='c'/>", true}, {"<a b=c />", true},
      {"<a b=c/>", false},  {"<a b=\"x>y\"/>", true}, {"<a b= />", false},
  };
  for (const auto& c : cases) {
    CMarkupDoc doc;
    doc.SetDocument(U(c.text));
    ASSERT_EQ(doc.GetElementCount(), 2) << c.text;
    const ElemPos& a = *doc.GetElement(1);
    // An element counts as empty here exactly when it lacks the unended flag, and the document is
    // well formed exactly then.
    EXPECT_EQ(!(a.nFlags & MNF_NONENDED), c.empty) << c.text;
    EXPECT_EQ(a.nStartTagLen, int(U(c.text).size())) << c.text;
    EXPECT_EQ(doc.IsWellFormed(), c.empty) << c.text;
  }
}

// An unended element keeps no children: those that follow its start are relinked as its later
// siblings under its parent.
TEST(MarkupDoc, UnendedElementsHandTheirChildrenToTheirParent) {
  CMarkupDoc doc;
  // u is never ended: c1 and c2 follow it as siblings under r.
  EXPECT_FALSE(doc.SetDocument(u"<r><u><c1/><c2></c2></r>"));
  EXPECT_EQ(ChildNames(doc, 1), (std::vector<std::string>{"u", "c1", "c2"}));
  const ElemPos& r = *doc.GetElement(1);
  // The iElemPrev of r's first child names r's last child, index 4, not 0; only the first child
  // has MNF_FIRST.
  EXPECT_EQ(doc.GetElement(r.iElemChild)->iElemPrev, 4) << "first child names the last";
  EXPECT_EQ(doc.GetElement(2)->iElemChild, 0);
  for (int i = 2; i <= 4; ++i) EXPECT_EQ(doc.GetLevel(i), 1);
  EXPECT_TRUE(doc.GetElement(2)->nFlags & MNF_FIRST);
  EXPECT_FALSE(doc.GetElement(3)->nFlags & MNF_FIRST);

  // Nested unended elements, closed innermost first, end up in document order.
  doc.SetDocument(u"<r><x/><a><p/><b><c/><d></d></r>");
  // a and b are both unended; b's children move up to a, then together with b up to r, which keeps
  // document order. The message names b, the innermost open element, as the one </r> fails to
  // match.
  EXPECT_EQ(ChildNames(doc, 1), (std::vector<std::string>{"x", "a", "p", "b", "c", "d"}));
  EXPECT_EQ(Result(doc), "End tag 'r' at offset 29 does not match start tag 'b' at offset 14");

  // At the end of the text every open element is unended, the root included.
  doc.SetDocument(u"<r><k>v</k>");
  // The text ends with r still open, so r is unended and its child k moves up to the document
  // level beside it, which gives the root a sibling.
  EXPECT_EQ(ChildNames(doc, 0), (std::vector<std::string>{"r", "k"}));
  EXPECT_EQ(Result(doc), "Root element has sibling");
}

// The bad name <1> is found inside u; once u is unended, its ill-data flag passes to r.
TEST(MarkupDoc, IllFormedMarkupFlagMovesToTheParentOfAnUnendedElement) {
  CMarkupDoc doc;
  doc.SetDocument(u"<r><u><1></r>");
  EXPECT_FALSE(doc.GetElement(2)->nFlags & MNF_ILLDATA);
  EXPECT_TRUE(doc.GetElement(1)->nFlags & MNF_ILLDATA);
}

// Names match with case and length. The last two lookups that succeed show that only the part
// before a space or a slash is compared.
TEST(MarkupDoc, NamesMatchExactlyAndMayCarryAttributes) {
  CMarkupDoc doc;
  doc.SetDocument(u"<r><TC_OK>upper</TC_OK><tc_o>short</tc_o><tc_ok id=\"1\">yes</tc_ok></r>");
  EXPECT_EQ(RootChildText(doc, u"tc_ok"), "yes");
  EXPECT_EQ(RootChildText(doc, u"TC_OK"), "upper");
  EXPECT_EQ(RootChildText(doc, u"tc_o"), "short");
  EXPECT_EQ(RootChildText(doc, u"tc_ok id"), "yes");
  EXPECT_EQ(RootChildText(doc, u"tc_ok/x"), "yes");
  EXPECT_EQ(RootChildText(doc, u"tc_okay"), "<none>");
  EXPECT_EQ(RootChildText(doc, u"Tc_ok"), "<none>");
}

TEST(MarkupDoc, Navigation) {
  CMarkupDoc doc;
  doc.SetDocument(u"<root><s><k>1</k><k>2</k></s><s><k>3</k></s></root>");
  // Before any search there is no current element to enter.
  EXPECT_FALSE(doc.EnterElement()) << "no current element";

  ASSERT_TRUE(doc.FindChildElement(u"s"));  // makes the root current first
  EXPECT_EQ(doc.GetCurrentIndex(), 1);
  // After the search the root, index 1, is current and the found s, index 2, is its child.
  EXPECT_EQ(doc.GetChildIndex(), 2);
  // Entering makes the child the current element and the old current element the parent, and
  // clears the child index.
  ASSERT_TRUE(doc.EnterElement());
  EXPECT_EQ(doc.GetParentIndex(), 1);
  EXPECT_EQ(doc.GetCurrentIndex(), 2);
  EXPECT_EQ(doc.GetChildIndex(), 0);
  ASSERT_TRUE(doc.FindChildElement(u"k"));
  EXPECT_EQ(ToUtf8(doc.GetChildText()), "1");
  ASSERT_TRUE(doc.FindChildElement(u"k"));
  EXPECT_EQ(ToUtf8(doc.GetChildText()), "2");
  EXPECT_FALSE(doc.FindChildElement(u"k"));
  EXPECT_EQ(ToUtf8(doc.GetChildText()), "2") << "a failed search keeps the position";

  ASSERT_TRUE(doc.FindElement(u"s"));  // the next s at this level
  // Moving to a sibling clears the child position, so the next child search starts at the
  // sibling's first child.
  EXPECT_EQ(doc.GetChildIndex(), 0);
  ASSERT_TRUE(doc.FindChildElement());
  EXPECT_EQ(ToUtf8(doc.GetChildText()), "3");
  EXPECT_FALSE(doc.FindElement(u"s"));

  // A reset returns to the document, index 0, and the next child search again enters the root
  // first.
  doc.ResetPosition();
  EXPECT_EQ(doc.GetCurrentIndex(), 0);
  ASSERT_TRUE(doc.FindChildElement(u"s"));
  EXPECT_EQ(doc.GetChildIndex(), 2);
}

// Child text joins the direct character data of an element. Comments and processing instructions
// are dropped, CDATA is copied raw, and entities outside CDATA are decoded. Text made only of
// white space around a comment gives an empty result, and an element holding a child element gives
// no text.
TEST(MarkupDoc, ChildText) {
  struct Case {
    const char* content;
    const char* text;
  };
  const Case cases[] = {
      {"<k>  two words \n</k>", "  two words \n"},
      {"<k>one<!-- gone -->two</k>", "onetwo"},
      {"<k>a <!-- c --> b</k>", "a  b"},
      {"<k><![CDATA[<raw> & &amp;]]></k>", "<raw> & &amp;"},
      {"<k>x &lt;<![CDATA[&lt;]]>&gt; y</k>", "x <&lt;> y"},
      {"<k>pre<?pi data?>post</k>", "prepost"},
      {"<k>  <!-- only white space around it -->  </k>", ""},
      {"<k>Fish &amp; Chips</k>", "Fish & Chips"},
      {"<k><sub>inner</sub></k>", ""},
      {"<k></k>", ""},
      {"<k/>", ""},
      {"<k>a>b</k>", "a>b"},
  };
  for (const auto& c : cases) {
    CMarkupDoc doc;
    // Each content is wrapped in a root r so that k is a child of the root.
    doc.SetDocument(U((std::string("<r>") + c.content + "</r>").c_str()));
    EXPECT_EQ(RootChildText(doc, u"k"), c.text) << c.content;
  }
}

// Because k is never ended, none of its text is read.
TEST(MarkupDoc, UnendedElementHasNoText) {
  CMarkupDoc doc;
  doc.SetDocument(u"<r><k>lost</r>");
  EXPECT_EQ(RootChildText(doc, u"k"), "");
}

// Inside the internal subset, a '>' in a quoted entity value, in a comment or in a processing
// instruction does not end the doctype.
TEST(MarkupDoc, DoctypeWithInternalSubset) {
  CMarkupDoc doc;
  EXPECT_TRUE(doc.SetDocument(
      u"<!DOCTYPE r [ <!ENTITY x \"a>b\"> <!-- > --> <?pi > ?> ]>\n<r><k>t</k></r>"));
  EXPECT_EQ(RootChildText(doc, u"k"), "t");
}

// ScanNode moves a TokenPos through the text one node at a time. A '>' outside a tag ends the text
// node it is in, so "ab>cd" gives the nodes "ab>" and "cd".
TEST(MarkupDoc, ScannerSplitsTextAtAStrayGreaterThan) {
  const std::u16string text = u"ab>cd<x>";
  TokenPos token(text);
  NodePos node;
  EXPECT_EQ(ScanNode(token, node), MNT_TEXT);
  EXPECT_EQ(text.substr(size_t(node.nStart), size_t(node.nLength)), u"ab>");
  EXPECT_EQ(ScanNode(token, node), MNT_TEXT);
  EXPECT_EQ(text.substr(size_t(node.nStart), size_t(node.nLength)), u"cd");
  EXPECT_EQ(ScanNode(token, node), MNT_ELEMENT);
  // For an element node, strMeta holds the tag name.
  EXPECT_EQ(node.strMeta, u"x");
  EXPECT_EQ(ScanNode(token, node), MNT_END_OF_TEXT);

  // White space between nodes forms a node of its own; space, CR, LF and tab give a length of 4.
  const std::u16string white = u" \r\n\t<x/>  ";
  TokenPos t2(white);
  EXPECT_EQ(ScanNode(t2, node), MNT_WHITESPACE);
  EXPECT_EQ(node.nLength, 4);
  EXPECT_EQ(ScanNode(t2, node), MNT_ELEMENT);
  EXPECT_TRUE(node.nNodeFlags & MNF_EMPTY_ELEMENT);
  EXPECT_EQ(ScanNode(t2, node), MNT_WHITESPACE);
  EXPECT_EQ(ScanNode(t2, node), MNT_END_OF_TEXT);
}

// FindName skips white space, then reads a run of name characters, or any other single character
// as a name of its own; it fails at the end of the text.
TEST(MarkupDoc, NameReading) {
  const std::u16string text = u"  name=\"v\" ;x";
  TokenPos t(text);
  ASSERT_TRUE(t.FindName());
  EXPECT_EQ(t.Name(), u"name");
  ASSERT_TRUE(t.FindName());
  EXPECT_EQ(t.Name(), u"=");
  ASSERT_TRUE(t.FindName());
  EXPECT_EQ(t.Name(), u"\"");
  ASSERT_TRUE(t.FindName());
  EXPECT_EQ(t.Name(), u"v");
  // The closing quote is read here without being checked.
  t.FindName();
  ASSERT_TRUE(t.FindName());
  EXPECT_EQ(t.Name(), u";");
  ASSERT_TRUE(t.FindName());
  EXPECT_EQ(t.Name(), u"x");
  EXPECT_FALSE(t.FindName());
}

// Numeric references are decoded in decimal or hexadecimal, and named ones by name, with AMP and
// ALPHA showing that case is ignored. A reference that cannot be decoded stays as written: one
// with no semicolon, an empty or non-name, zero, a negative value, a surrogate, a value that is
// too large, or an unknown name.
TEST(MarkupDoc, CharacterReferences) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"&#65;", "A"},
      {"&#x41;", "A"},
      {"&#X41;", "A"},
      {"&#x0041;&#0065;", "AA"},
      {"&amp;", "&"},
      {"&AMP;", "&"},
      {"&apos;&quot;&lt;&gt;", "'\"<>"},
      {"&alpha;", "\xCE\xB1"},
      {"&Alpha;", "\xCE\x91"},
      {"&ALPHA;", "\xCE\x91"},  // folded: the capitalised name wins
      {"&oslash;&Oslash;", "\xC3\xB8\xC3\x98"},
      {"&prime;&Prime;", "\xE2\x80\xB2\xE2\x80\xB3"},
      {"&euro;&nbsp;&hearts;", "\xE2\x82\xAC\xC2\xA0\xE2\x99\xA5"},
      {"&#128512;", "\xF0\x9F\x98\x80"},
      {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
      {"&unknown;", "&unknown;"},
      {"&amp", "&amp"},
      {"&amp x;", "&amp x;"},
      {"&;", "&;"},
      {"&#0;", "&#0;"},
      {"&#;&#x;", "&#;&#x;"},
      {"&#-65;", "&#-65;"},
      {"&#x110000;", "&#x110000;"},
      {"&#xD800;&#xDFFF;", "&#xD800;&#xDFFF;"},
      {"&#99999999;", "&#99999999;"},
      {"&thetasym1;", "&thetasym1;"},
      {"&\xC3\xA9;", "&\xC3\xA9;"},
      {"&&amp;", "&&"},
      {"a&lt;b&gt;c", "a<b>c"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToUtf8(CMarkupDoc::DecodeEntities(U(c.in))), c.out) << c.in;
}

// The named table has 253 entries. A lookup returns the code point, or 0 for an unknown name, and
// YUML finds the same entry as Yuml.
TEST(MarkupDoc, NamedReferenceTable) {
  EXPECT_EQ(NamedEntityCount(), 253u);
  EXPECT_EQ(LookupNamedEntity(u"diams"), 9830u);
  EXPECT_EQ(LookupNamedEntity(u"yuml"), 255u);
  EXPECT_EQ(LookupNamedEntity(u"Yuml"), 376u);
  EXPECT_EQ(LookupNamedEntity(u"YUML"), 376u);
  EXPECT_EQ(LookupNamedEntity(u"sigmaf"), 962u);
  EXPECT_EQ(LookupNamedEntity(u"nothing"), 0u);
}

}  // namespace
