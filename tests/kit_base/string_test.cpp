/*
 * Checks OdString's UTF-8 conversion, which never fails on bad input, its case-insensitive
 * comparison and editing, smart-pointer reference counts and checked casts, and the code and text
 * an OdError carries.
 */
#include <gtest/gtest.h>

#include "OdError.h"
#include "OdRxObject.h"
#include "OdString.h"

TEST(OdString, Utf8RoundTripIncludingSurrogatesAndBadBytes) {
  const char* cases[] = {"", "abc", "图纸文件", "\xF0\x9F\x98\x80 smile", "Ä-ö-ü"};
  for (const char* c : cases) EXPECT_EQ(OdString::fromUtf8(c).toUtf8(), c) << c;
  // Malformed input never fails: each bad byte becomes U+FFFD.
  OdString bad = OdString::fromUtf8("a\xC3(\xFF");
  // Length 4 with replacements at 1 and 3 shows that the '(' after the bad byte survives as its
  // own character.
  EXPECT_EQ(bad.getLength(), 4);
  EXPECT_EQ(bad[1], 0xFFFD);
  EXPECT_EQ(bad[3], 0xFFFD);
  // A sequence cut off at the end yields one replacement per byte, two here.
  EXPECT_EQ(OdString::fromUtf8("\xE4\xB8").getLength(), 2);  // truncated sequence at the end
}

TEST(OdString, CaseInsensitiveCompareAndEditing) {
  EXPECT_EQ(OdString("Options").iCompare("OPTIONS"), 0);
  EXPECT_LT(OdString("abc").iCompare("ABD"), 0);
  // upper() leaves ß as it is instead of expanding it to two letters.
  EXPECT_EQ(OdString("Straße").upper(), OdString("STRAßE"));
  OdString s("  a.b.DWG \t");
  s.trim();
  EXPECT_EQ(s, OdString("a.b.DWG"));
  // reverseFind gives the last '.', so mid from there is ".DWG", which lower() turns into ".dwg".
  EXPECT_EQ(s.mid(s.reverseFind(u'.')).lower(), OdString(".dwg"));
  // A count or start beyond the length is clamped rather than thrown on.
  EXPECT_EQ(s.right(100), s);
  EXPECT_EQ(s.mid(100), OdString());
  // replace returns how many occurrences it changed.
  EXPECT_EQ(s.replace(OdString("."), OdString("::")), 2);
  EXPECT_EQ(s, OdString("a::b::DWG"));
  EXPECT_EQ(OdString::format("打开文件<%s> %d%%", "x.dwg", 5), OdString("打开文件<x.dwg> 5%"));
}

namespace {
// Counts live instances, so the test can see that dropping the last pointer destroyed the object.
struct Base : OdRxObject {
  static int alive;
  Base() { ++alive; }
  ~Base() override { --alive; }
};
int Base::alive = 0;
struct Derived : Base {};
struct Other : OdRxObject {};
}  // namespace

TEST(OdSmartPtr, CountsReferencesAndChecksCasts) {
  {
    OdSmartPtr<Base> a = odrxCreate<Derived>();
    EXPECT_EQ(a->numRefs(), 1);
    OdRxObjectPtr any = a;
    EXPECT_EQ(a->numRefs(), 2);
    // The Derived object held through a plain object pointer casts back; casting to the unrelated
    // Other throws, tryCast gives null, and a null pointer casts to null without throwing.
    auto d = OdSmartPtr<Derived>::cast(any);
    EXPECT_TRUE(d);
    EXPECT_THROW(OdSmartPtr<Other>::cast(any), OdError_NotThatKindOfClass);
    EXPECT_FALSE(OdSmartPtr<Other>::tryCast(any));
    EXPECT_FALSE(OdSmartPtr<Other>::cast(OdRxObjectPtr()));
    try {
      OdSmartPtr<Other>::cast(any);
    } catch (const OdError& e) {
      EXPECT_EQ(e.code(), eNotThatKindOfClass);
    }
  }
  EXPECT_EQ(Base::alive, 0);
  OdSmartPtr<Base> empty;
  // Dereferencing an empty smart pointer throws OdError.
  EXPECT_THROW(empty->numRefs(), OdError);
}

TEST(OdError, CarriesCodeAndText) {
  OdError e(eFileNotFound, "/tmp/x.dwg");
  EXPECT_EQ(e.code(), eFileNotFound);
  EXPECT_EQ(e.description().toUtf8(), "File not found: /tmp/x.dwg");
  OdError_InvalidIndex ii;
  EXPECT_EQ(ii.code(), eInvalidIndex);
  // Every result code from eOk up to the sentinel has its own text.
  for (int c = eOk; c < eDummyLastResult; ++c) EXPECT_STRNE(odResultText(static_cast<OdResult>(c)), "Unknown error");
}
