#include "numbers/NumberTextDecoder.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

std::string decodeAll(const std::string& bytes, std::size_t block) {
    NumberTextDecoder decoder;
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += block)
        decoder.decode(std::string_view(bytes).substr(i, block), out);
    decoder.finish(out);
    return out;
}

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::string text;
    NumberTextDecoder::Encoding encoding;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class DecodeByMark : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeByMark, GivesTheSameTextForAnyBlockSize) {
    const DecodeCase& c = GetParam();
    for (std::size_t block :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{4096}}) {
        EXPECT_EQ(decodeAll(c.bytes, block), c.text) << "block " << block;
    }
    NumberTextDecoder decoder;
    std::string out;
    decoder.decode(c.bytes, out);
    decoder.finish(out);
    EXPECT_EQ(decoder.encoding(), c.encoding);
}

using E = NumberTextDecoder::Encoding;
const std::string kChinese = "\xE5\x8F\xB7"; // 号 in UTF-8

INSTANTIATE_TEST_SUITE_P(
    Marks, DecodeByMark,
    ::testing::Values(
        // Without a mark every byte stays one character, whatever the code page.
        DecodeCase{"PlainBytes", "138\r\n\xBA\xC5\n", "138\r\n\xBA\xC5\n", E::Bytes},
        DecodeCase{"Utf8Mark",
                   "\xEF\xBB\xBF"
                   "138" +
                       kChinese + "\n",
                   "138" + kChinese + "\n", E::Utf8},
        DecodeCase{"Utf16LE",
                   std::string("\xFF\xFE"
                               "1\0"
                               "3\0"
                               "\r\0\n\0\xF7\x53",
                               12),
                   "13\r\n" + kChinese, E::Utf16LE},
        DecodeCase{"Utf16BE",
                   std::string("\xFE\xFF\0"
                               "1\0"
                               "3\0\n\x53\xF7",
                               10),
                   "13\n" + kChinese, E::Utf16BE},
        // U+1F600 as a surrogate pair.
        DecodeCase{"Utf16Pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80",
                   E::Utf16LE},
        DecodeCase{"Utf16LoneSurrogateAndOddByte",
                   std::string("\xFF\xFE\x3D\xD8"
                               "A\0"
                               "B",
                               7),
                   "\xEF\xBF\xBD"
                   "A\xEF\xBF\xBD",
                   E::Utf16LE},
        DecodeCase{"ShorterThanAMark", "1", "1", E::Bytes},
        DecodeCase{"OnlyAUtf16Mark", "\xFF\xFE", "", E::Utf16LE},
        DecodeCase{"Empty", "", "", E::Bytes}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
