#include "platform/StringList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Text.h"

namespace platform {
namespace {

std::vector<std::u16string> Items(const TStringList& list) { return {list.begin(), list.end()}; }

TEST(StringList, PlainListKeepsOrderAndDuplicates) {
  TStringList list;
  EXPECT_EQ(list.Add(u"b"), 0);
  EXPECT_EQ(list.Add(u"a"), 1);
  EXPECT_EQ(list.Add(u"b"), 2);
  EXPECT_EQ(Items(list), (std::vector<std::u16string>{u"b", u"a", u"b"}));
  EXPECT_EQ(list.IndexOf(u"B"), 0);  // case-insensitive unless told otherwise
  EXPECT_EQ(list.IndexOf(u"c"), -1);

  int index = -1;
  EXPECT_TRUE(list.Find(u"a", index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(list.Find(u"c", index));

  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf(u"B"), -1);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

// The destination folders of a run: sorted, case-insensitive, each once.
TEST(StringList, SortedCaseInsensitiveListIgnoresDuplicates) {
  TStringList list;
  list.SetSorted(true);
  list.Add(u"/bak/Chan2/");
  list.Add(u"/bak/chan1/");
  list.Add(u"/bak/Chan10/");
  list.Add(u"/bak/");
  EXPECT_EQ(list.Add(u"/BAK/CHAN1/"), 1);
  EXPECT_EQ(list.Add(u"/bak/Chan2/"), 3);
  EXPECT_EQ(Items(list),
            (std::vector<std::u16string>{u"/bak/", u"/bak/chan1/", u"/bak/Chan10/", u"/bak/Chan2/"}));

  int index = -1;
  EXPECT_TRUE(list.Find(u"/Bak/chan10/", index));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(list.Find(u"/bak/Chan1", index));
  EXPECT_EQ(index, 1);  // where it would go
  EXPECT_FALSE(list.Find(u"/zzz/", index));
  EXPECT_EQ(index, 4);
  EXPECT_EQ(list.IndexOf(u"/BAK/"), 0);
}

TEST(StringList, SortedCaseSensitiveListKeepsBothSpellings) {
  TStringList list;
  list.SetCaseSensitive(true);
  list.SetSorted(true);
  list.Add(u"Chan1");
  list.Add(u"CHAN1");
  list.Add(u"Chan1");
  EXPECT_EQ(Items(list), (std::vector<std::u16string>{u"CHAN1", u"Chan1"}));
}

TEST(StringList, CaseFoldingCoversAccentedLetters) {
  struct Pair {
    const char16_t* a;
    const char16_t* b;
    bool same;
  };
  const Pair pairs[] = {
      {u"caf\u00E9", u"CAF\u00C9", true},
      {u"\u00FF", u"\u0178", true},              // y with diaeresis
      {u"\u0151\u0142", u"\u0150\u0141", true},  // o double acute, l stroke
      {u"\u013A\u017E", u"\u0139\u017D", true},  // pairs where the odd code point is upper case
      {u"\u0131", u"I", true},                   // dotless i
      {u"\u03C3\u03C2", u"\u03A3\u03A3", true},  // Greek sigma, final sigma
      {u"\u0434\u0451", u"\u0414\u0401", true},  // Cyrillic
      {u"a", u"\u00E1", false},
      {u"\u00DF", u"SS", false},
      {u"\u00F7", u"\u00D7", false},  // division and multiplication signs are not letters
      {u"[", u"{", false},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(ToNative(p.a) + " / " + ToNative(p.b));
    TStringList list;
    list.SetSorted(true);
    list.Add(p.a);
    list.Add(p.b);
    EXPECT_EQ(list.Count(), p.same ? 1 : 2);
  }
}

TEST(StringList, ChangingSortingRulesReordersTheList) {
  TStringList list;
  for (const char16_t* text : {u"b", u"B", u"a", u"c", u"A"}) list.Add(text);

  list.SetCaseSensitive(true);
  list.SetSorted(true);
  EXPECT_EQ(Items(list), (std::vector<std::u16string>{u"A", u"B", u"a", u"b", u"c"}));

  // Now "A" and "a" are one text: the first in order stays.
  list.SetCaseSensitive(false);
  EXPECT_EQ(Items(list), (std::vector<std::u16string>{u"A", u"B", u"c"}));
  int index = -1;
  EXPECT_TRUE(list.Find(u"b", index));
  EXPECT_EQ(index, 1);

  // Leaving sorted mode keeps the order but appends again.
  list.SetSorted(false);
  EXPECT_EQ(list.Add(u"a"), 3);
  EXPECT_EQ(Items(list), (std::vector<std::u16string>{u"A", u"B", u"c", u"a"}));
}

TEST(StringList, FindLocatesEveryTextOfALongList) {
  TStringList list;
  list.SetSorted(true);
  // Inserted out of order, with each text also offered again in another case.
  for (int i = 0; i < 300; ++i) {
    const std::u16string text = u"f" + IntToStr((i * 7919) % 300);
    list.Add(text);
    list.Add(u"F" + text.substr(1));
  }
  ASSERT_EQ(list.Count(), 300);
  for (int i = 1; i < list.Count(); ++i) EXPECT_LT(list[i - 1], list[i]);
  for (int i = 0; i < list.Count(); ++i) {
    int index = -1;
    EXPECT_TRUE(list.Find(list[i], index));
    EXPECT_EQ(index, i);
  }
}

}  // namespace
}  // namespace platform
