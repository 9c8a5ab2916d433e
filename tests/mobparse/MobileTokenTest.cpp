#include "mobparse/MobileToken.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Numbers = std::vector<std::string>;

// Prefixes as the settings hold them: blanks around pieces, an empty piece, a
// 4-digit prefix and a 2-digit one.
const Numbers kPrefixes = {"134", " 138 ", "", "139", "1700", "15"};

struct TextCase {
    const char* name;
    std::string text;
    Numbers expected;
};

class FreeTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(FreeTextTest, FindsExactlyTheNumbersInTheText) {
    const Mp::MobileToken token(kPrefixes);
    Numbers found;
    token.exportMobileFromString(GetParam().text, found);
    EXPECT_EQ(found, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, FreeTextTest,
    ::testing::Values(
        TextCase{"Plain", "13800138000", {"13800138000"}},
        TextCase{"PlusCountryCode", "+8613800138000", {"13800138000"}},
        TextCase{"CountryCode", "8613800138000", {"13800138000"}},
        TextCase{"ZeroZeroCountryCode", "008613800138000", {"13800138000"}},
        TextCase{"CountryCodeThenBlank", "+86 13800138000", {"13800138000"}},
        TextCase{"ZeroZeroThenDash", "0086-13800138000", {"13800138000"}},
        TextCase{"GroupedBlanks", "138 0013 8000", {"13800138000"}},
        TextCase{"GroupedDashesWithCode", "+86-138-0013-8000", {"13800138000"}},
        TextCase{"GroupedBlanksWithCode", "+86 138 0013 8000", {"13800138000"}},
        // Prefix rules: trimmed, any length, and only configured ones.
        TextCase{"TrimmedPrefix", "13812345678", {"13812345678"}},
        TextCase{"FourDigitPrefix", "17001234567 17011234567", {"17001234567"}},
        TextCase{"TwoDigitPrefix", "15912345678", {"15912345678"}},
        TextCase{"UnknownPrefix", "13312345678 18612345678", {}},
        // Other digit runs are never cut into numbers.
        TextCase{"TwelveDigits", "138001380001", {}},
        TextCase{"FourteenDigits", "13800138000123", {}}, TextCase{"TenDigits", "1380013800", {}},
        TextCase{"CountryCodeWithTwelveDigits", "86138001380001", {}},
        TextCase{"PlusWithoutCountryCode", "+13800138000", {}},
        TextCase{"DoubleBlankInGroup", "138  0013 8000", {}},
        TextCase{"BadGroupLengths", "1380 013 8000 13 80013 8000", {}},
        // Free text: words, Chinese, other numbers and separators around.
        TextCase{"AmongWords",
                 "call 13800138000, or tel:13912345678; fax 010-12345678 id 12345678901234",
                 {"13800138000", "13912345678"}},
        TextCase{"AmongChinese",
                 "联系人张三电话13800138000，李四（+86 139 1234 5678）谢谢",
                 {"13800138000", "13912345678"}},
        TextCase{"DuplicatesKept",
                 "13800138000\r\n13800138000\n13800138000",
                 {"13800138000", "13800138000", "13800138000"}},
        TextCase{"RunsJoinedByComma", "13800138000,13912345678", {"13800138000", "13912345678"}},
        TextCase{"ShortRunThenNumber", "No.12 13800138000", {"13800138000"}},
        TextCase{"Empty", "", {}},
        // Full-width forms, as Chinese input methods write them, read as digits.
        TextCase{"FullWidthDigits", "１３８００１３８０００", {"13800138000"}},
        TextCase{"FullWidthPlusCode", "＋８６１３９１２３４５６７８", {"13912345678"}},
        TextCase{"FullWidthMixedWithAscii", "电话：138００138000。", {"13800138000"}},
        TextCase{"FullWidthGroupedByWideDashes", "１３８－００１３－８０００", {"13800138000"}},
        TextCase{"FullWidthGroupedByIdeographicSpaces", "138　0013　8000", {"13800138000"}},
        TextCase{"FullWidthTwelveDigits", "１３８００１３８０００１", {}},
        TextCase{"FullWidthUnknownPrefix", "１３３１２３４５６７８", {}},
        // Other full-width letters and signs stay text.
        TextCase{"FullWidthLettersAround", "ＴＥＬ１３８００１３８０００ＦＡＸ", {"13800138000"}}),
    [](const auto& test) { return std::string(test.param.name); });

struct LineCase {
    const char* name;
    std::string line;
    bool accepted;
};

class LineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineTest, AcceptsALineWithExactlyOneNumber) {
    const Mp::MobileToken token(kPrefixes);
    std::string output = "unchanged";
    EXPECT_EQ(token(GetParam().line, output), GetParam().accepted);
    EXPECT_EQ(output, GetParam().accepted ? "13800138000" : "unchanged");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineTest,
    ::testing::Values(
        LineCase{"Plain", "13800138000", true}, LineCase{"CrLf", "13800138000\r\n", true},
        LineCase{"QuotedCsvCell", "\"13800138000\",\r\n", true},
        LineCase{"SingleQuotesBlanksTabs", " \t'13800138000';\t ", true},
        LineCase{"CountryCodeGrouped", "+86-138-0013-8000", true},
        LineCase{"ZeroZeroBlank", "0086 13800138000", true},
        LineCase{"TwoNumbers", "13800138000,13912345678", false},
        LineCase{"TwoNumbersBlank", "13800138000 13800138000", false},
        LineCase{"WithWord", "13800138000 张三", false},
        LineCase{"SecondColumn", "张三,13800138000", false},
        LineCase{"LongerRun", "138001380001", false},
        LineCase{"UnknownPrefix", "13312345678", false}, LineCase{"OnlyFiller", " ,;\r\n", false},
        LineCase{"Empty", "", false}, LineCase{"FullWidth", "１３８００１３８０００\r\n", true},
        LineCase{"FullWidthQuotedWithCode", "\"＋８６ １３８００１３８０００\"", true},
        LineCase{"FullWidthTwoNumbers", "１３８００１３８０００，13800138000", false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(MobileTokenTest, WithoutPrefixesNothingIsANumber) {
    for (const Numbers& prefixes : {Numbers{}, Numbers{"", " ", "\t"}, Numbers{"13a", "abc"}}) {
        const Mp::MobileToken token(prefixes);
        Numbers found;
        token.exportMobileFromString("13800138000 +86 139 1234 5678", found);
        EXPECT_TRUE(found.empty());
        std::string output;
        EXPECT_FALSE(token("13800138000", output));
    }
}

} // namespace
