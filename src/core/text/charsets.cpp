// Encoding names that a document may declare, with their Windows code pages.
#include "core/text/charsets.h"

#include <string>
#include <unordered_map>

namespace {

// One row of the alias table: a lower-case encoding name and the code page it is read in. Several
// names share one code page, so the table has more rows than distinct code pages.
struct Charset {
  // Plain ASCII text; LookupCharset widens it byte by byte into UTF-16, so the stored spelling is
  // exactly what a lookup must supply.
  const char* name;
  // The value LookupCharset returns for the name; numbers with no row in kConverters of
  // codepage.cpp are read there as ANSI.
  int codePage;
};

// Every name is stored in lower case because LookupCharset compares exactly and folds nothing, so
// a declared name must be lowered before the lookup. A name listed twice would keep its first code
// page, since the map is filled with emplace, which leaves an existing key alone. Apart from that,
// row order does not matter, as lookups go through the hash map.
constexpr Charset kCharsets[] = {
    {"ebcdic-cp-us", 37}, {"x-ebcdic-arabic", 420}, {"437", 437}, {"codepage437", 437}, {"cp437", 437},
    {"cspc8", 437}, {"ibm437", 437}, {"asmo-708", 708}, {"dos-720", 720}, {"ibm737", 737}, {"cp500", 775},
    {"ibm775", 775}, {"ibm850", 850}, {"cp852", 852}, {"ibm852", 852}, {"ibm857", 857}, {"ibm861", 861},
    {"dos-862", 862}, {"cp866", 866}, {"ibm866", 866}, {"ibm869", 869}, {"cp870", 870}, {"dos-874", 874},
    {"iso-8859-11", 874}, {"tis-620", 874}, {"windows-874", 874}, {"x-ebcdic-greekmodern", 875},
    {"csshiftjis", 932}, {"cswindows31j", 932}, {"ms_kanji", 932}, {"shift-jis", 932}, {"shift_jis", 932},
    {"x-ms-cp932", 932}, {"x-sjis", 932}, {"chinese", 936}, {"cn-gb", 936}, {"csgb2312", 936},
    {"csgb231280", 936}, {"csiso58gb231280", 936}, {"gb2312", 936}, {"gb2312-80", 936}, {"gb231280", 936},
    {"gb_2312-80", 936}, {"gbk", 936}, {"iso-ir-58", 936}, {"csksc56011987", 949}, {"euc-kr", 949},
    {"iso-ir-149", 949}, {"korean", 949}, {"ks_c_5601", 949}, {"ks_c_5601-1987", 949},
    {"ks_c_5601-1989", 949}, {"ks_c_5601_1987", 949}, {"ksc5601", 949}, {"ksc_5601", 949}, {"big5", 950},
    {"cn-big5", 950}, {"csbig5", 950}, {"x-x-big5", 950}, {"cp1026", 1026}, {"x-ebcdic-cp-us-euro", 1140},
    {"x-ebcdic-denmarknorway-euro", 1142}, {"x-ebcdic-finlandsweden-euro", 1143}, {"x-ebcdic-france", 1143},
    {"x-ebcdic-germany-euro", 1143}, {"x-ebcdic-italy-euro", 1144}, {"x-ebcdic-spain-euro", 1145},
    {"x-ebcdic-uk-euro", 1146}, {"x-ebcdic-france-euro", 1147}, {"x-ebcdic-international-euro", 1148},
    {"x-ebcdic-icelandic-euro", 1149}, {"unicode", 1200}, {"utf-16", 1200}, {"unicodefffe", 1201},
    {"windows-1250", 1250}, {"x-cp1250", 1250}, {"windows-1251", 1251}, {"x-cp1251", 1251},
    {"iso-ir-6", 1252}, {"us", 1252}, {"windows-1252", 1252}, {"x-ansi", 1252}, {"windows-1253", 1253},
    {"windows-1254", 1254}, {"iso_8859-8-i", 1255}, {"windows-1255", 1255}, {"cp1256", 1256},
    {"windows-1256", 1256}, {"windows-1257", 1257}, {"windows-1258", 1258}, {"johab", 1361},
    {"macintosh", 10000}, {"x-mac-japanese", 10001}, {"x-mac-chinesetrad", 10002}, {"x-mac-korean", 10003},
    {"x-mac-arabic", 10004}, {"x-mac-hebrew", 10005}, {"x-mac-greek", 10006}, {"x-mac-cyrillic", 10007},
    {"x-mac-chinesesimp", 10008}, {"x-mac-ce", 10029}, {"x-mac-icelandic", 10079}, {"x-mac-turkish", 10081},
    {"x-chinese-cns", 20000}, {"x-chinese-eten", 20002}, {"x-ia5", 20105}, {"x-ia5-german", 20106},
    {"x-ia5-swedish", 20107}, {"x-ia5-norwegian", 20108}, {"ansi_x3.4-1968", 20127},
    {"ansi_x3.4-1986", 20127}, {"ascii", 20127}, {"cp367", 20127}, {"csascii", 20127}, {"ibm367", 20127},
    {"iso-ir-6us", 20127}, {"iso646-us", 20127}, {"iso_646.irv:1991", 20127}, {"us-ascii", 20127},
    {"x-ebcdic-germany", 20273}, {"x-ebcdic-denmarknorway", 20277}, {"x-ebcdic-finlandsweden", 20278},
    {"x-ebcdic-italy", 20280}, {"x-ebcdic-spain", 20284}, {"x-ebcdic-uk", 20285},
    {"x-ebcdic-japanesekatakana", 20290}, {"x-ebcdic-greek", 20423}, {"x-ebcdic-hebrew", 20424},
    {"x-ebcdic-koreanextended", 20833}, {"x-ebcdic-thai", 20838}, {"cskoi8r", 20866}, {"koi", 20866},
    {"koi8", 20866}, {"koi8-r", 20866}, {"koi8r", 20866}, {"x-ebcdic-icelandic", 20873},
    {"x-ebcdic-cyrillicrussian", 20880}, {"x-ebcdic-turkish", 20905},
    {"x-ebcdic-cyrillicserbianbulgarian", 21025}, {"koi8-ru", 21866}, {"koi8-u", 21866}, {"cp819", 28591},
    {"ibm819", 28591}, {"iso-8859-1", 28591}, {"iso-ir-100", 28591}, {"iso8859-1", 28591},
    {"iso_8859-1", 28591}, {"iso_8859-1:1987", 28591}, {"l1", 28591}, {"latin1", 28591},
    {"csisolatin2", 28592}, {"iso-8859-2", 28592}, {"iso-ir-101", 28592}, {"iso8859-2", 28592},
    {"iso_8859-2", 28592}, {"iso_8859-2:1987", 28592}, {"l2", 28592}, {"latin2", 28592}, {"csiso", 28593},
    {"iso-8859-3", 28593}, {"iso-ir-109", 28593}, {"iso_8859-3", 28593}, {"iso_8859-3:1988", 28593},
    {"l3", 28593}, {"latin3", 28593}, {"csisolatin4", 28594}, {"iso-8859-4", 28594}, {"iso-ir-110", 28594},
    {"iso_8859-4", 28594}, {"iso_8859-4:1988", 28594}, {"l4", 28594}, {"latin4", 28594},
    {"csisolatin5", 28595}, {"csisolatincyrillic", 28595}, {"cyrillic", 28595}, {"iso-8859-5", 28595},
    {"iso-ir-144", 28595}, {"iso_8859-5", 28595}, {"iso_8859-5:1988", 28595}, {"l5", 28595},
    {"arabic", 28596}, {"csisolatinarabic", 28596}, {"ecma-114", 28596}, {"iso-8859-6", 28596},
    {"iso-ir-127", 28596}, {"iso_8859-6", 28596}, {"iso_8859-6:1987", 28596}, {"csisolatingreek", 28597},
    {"ecma-118", 28597}, {"elot_928", 28597}, {"greek", 28597}, {"greek8", 28597}, {"iso-8859-7", 28597},
    {"iso-ir-126", 28597}, {"iso_8859-7", 28597}, {"iso_8859-7:1987", 28597}, {"csisolatinhebrew", 28598},
    {"hebrew", 28598}, {"iso-8859-8", 28598}, {"iso-ir-138", 28598}, {"iso_8859-8", 28598},
    {"iso_8859-8:1988", 28598}, {"visual", 28598}, {"iso-8859-9", 28599}, {"iso-ir-148", 28599},
    {"iso_8859-9", 28599}, {"iso_8859-9:1989", 28599}, {"latin5", 28599}, {"iso-8859-15", 28605},
    {"iso_8859-15", 28605}, {"l9", 28605}, {"latin9", 28605}, {"x-europa", 29001}, {"iso-8859-8-i", 38598},
    {"logical", 38598}, {"iso-2022-jp", 50220}, {"_iso-2022-jp", 50221}, {"csiso2022jp", 50221},
    {"_iso-2022-jp$sio", 50222}, {"csiso2022kr", 50225}, {"iso-2022-kr", 50225},
    {"x-ebcdic-japaneseandkana", 50930}, {"x-ebcdic-japaneseanduscanada", 50933},
    {"x-ebcdic-koreanandkoreanextended", 50933}, {"x-ebcdic-simplifiedchinese", 50935},
    {"x-ebcdic-traditionalchinese", 50937}, {"x-ebcdic-japaneseandjapaneselatin", 50939},
    {"cseucpkdfmtjapanese", 51932}, {"euc-jp", 51932},
    {"extended_unix_code_packed_format_for_japanese", 51932}, {"x-euc", 51932}, {"x-euc-jp", 51932},
    {"euc-cn", 51936}, {"x-euc-cn", 51936}, {"cseuckr", 51949}, {"hz-gb-2312", 52936}, {"x-iscii-de", 57002},
    {"x-iscii-be", 57003}, {"x-iscii-ta", 57004}, {"x-iscii-te", 57005}, {"x-iscii-as", 57006},
    {"x-iscii-or", 57007}, {"x-iscii-ka", 57008}, {"x-iscii-ma", 57009}, {"x-iscii-gu", 57010},
    {"x-iscii-pa", 57011}, {"csunicode11utf7", 65000}, {"unicode-1-1-utf-7", 65000}, {"utf-7", 65000},
    {"x-unicode-2-0-utf-7", 65000}, {"unicode-1-1-utf-8", 65001}, {"unicode-2-0-utf-8", 65001},
    {"utf-8", 65001}, {"x-unicode-2-0-utf-8", 65001},
};

}  // namespace

// Counts rows, aliases included, not distinct code pages; the size is fixed at compile time.
size_t CharsetCount() { return sizeof kCharsets / sizeof kCharsets[0]; }

// Exact, case-sensitive lookup of an already lowered name; for example "utf-8" gives 65001 while
// "UTF-8" gives -1.
int LookupCharset(std::u16string_view lowerName) {
  // Built once, on the first call, from kCharsets; a function-local static is initialised only
  // once even when first calls overlap, and later calls only read the map.
  static const std::unordered_map<std::u16string, int> table = [] {
    std::unordered_map<std::u16string, int> t;
    for (const auto& c : kCharsets) {
      std::u16string name;
      // Each char becomes one UTF-16 unit of the same value, which keeps the ASCII names of the
      // table unchanged.
      for (const char* p = c.name; *p; ++p) name += char16_t(*p);
      t.emplace(name, c.codePage);
    }
    return t;
  }();
  // The view is copied into a std::u16string to match the map's key type; a name in any case other
  // than lower, or not listed, falls to -1.
  auto it = table.find(std::u16string(lowerName));
  // -1 rather than 0, because 0 is CP_ANSI in codepage.h and would pass for a valid choice.
  return it == table.end() ? -1 : it->second;
}
