#include "numbers/NumberFileReader.h"

#include "mobparse/MobileToken.h"
#include "numbers/FreeTextNumberCollector.h"

#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kPrefixes{"138", "139", "150", "186"};

struct ReadOutcome {
    std::vector<std::string> numbers;
    std::vector<std::size_t> batchSizes;
    NumberFileReader::Result result;
};

class NumberFileReaderTest : public ::testing::Test {
protected:
    ReadOutcome read(const std::string& bytes, NumberFileFormat format, std::size_t batch = 10000,
                     std::size_t chunk = 0) {
        ReadOutcome out;
        std::istringstream in(bytes);
        NumberFileReader reader(token, format);
        reader.setBatchSize(batch);
        reader.setChunkSize(chunk);
        out.result = reader.read(in, [&](std::vector<std::string>& numbers) {
            out.batchSizes.push_back(numbers.size());
            out.numbers.insert(out.numbers.end(), numbers.begin(), numbers.end());
        });
        return out;
    }
    std::vector<std::string> lines(const std::string& bytes) {
        return read(bytes, NumberFileFormat::OneNumberPerLine).numbers;
    }

    Mp::MobileToken token{kPrefixes};
};

using Numbers = std::vector<std::string>;

TEST_F(NumberFileReaderTest, CrLfAndLfFilesGiveTheSameNumbers) {
    const Numbers expected{"13800138000", "13912345678", "15011112222"};
    EXPECT_EQ(lines("13800138000\n13912345678\nhello\n\n15011112222\n"), expected);
    EXPECT_EQ(lines("13800138000\r\n13912345678\r\nhello\r\n\r\n15011112222\r\n"), expected);
}

TEST_F(NumberFileReaderTest, LastLineWithoutNewlineCounts) {
    EXPECT_EQ(lines("13800138000\n13912345678"), (Numbers{"13800138000", "13912345678"}));
    EXPECT_EQ(lines("13912345678\r"), (Numbers{"13912345678"}));
}

TEST_F(NumberFileReaderTest, NumberPresentTwiceIsCountedTwice) {
    const auto out = read("13800138000\n13800138000\n", NumberFileFormat::OneNumberPerLine);
    EXPECT_EQ(out.numbers, (Numbers{"13800138000", "13800138000"}));
    EXPECT_EQ(out.result.count, 2);
}

TEST_F(NumberFileReaderTest, OverlongLineIsSkippedAndReadingGoesOn) {
    const std::string longLine(2000, 'x');
    // 1023 characters is the longest line that can be a number; the CR of a
    // CR LF does not count.
    const std::string longest = "13800138000" + std::string(1012, ' ');
    const std::string tooLong = "13912345678" + std::string(1013, ' ');
    const auto numbers =
        lines("15011112222\n" + longLine + "\n" + longest + "\r\n" + tooLong + "\n18611112222\n");
    EXPECT_EQ(numbers, (Numbers{"15011112222", "13800138000", "18611112222"}));
    // A line far longer than a block keeps no more than the limit in memory.
    EXPECT_EQ(lines(std::string(300000, '1') + "\n13800138000"), (Numbers{"13800138000"}));
}

TEST_F(NumberFileReaderTest, Utf16FileWithMarkIsDecoded) {
    std::string le = "\xFF\xFE";
    std::string be = "\xFE\xFF";
    for (const char c : std::string("13800138000\r\n") + "\xA0\n" + "13912345678") {
        le += c;
        le += '\0';
        be += '\0';
        be += c;
    }
    const Numbers expected{"13800138000", "13912345678"};
    EXPECT_EQ(lines(le), expected);
    EXPECT_EQ(lines(be), expected);
    EXPECT_EQ(read(le, NumberFileFormat::FreeText).numbers, expected);
    // Without the mark each byte is one character: the NULs break every number.
    EXPECT_TRUE(lines(le.substr(2)).empty());
    // A UTF-8 mark is dropped; the Chinese text after it stays text.
    EXPECT_EQ(lines("\xEF\xBB\xBF"
                    "13800138000\n\xE5\x8F\xB7\n"),
              (Numbers{"13800138000"}));
}

TEST_F(NumberFileReaderTest, FreeTextFindsNumbersAmongWords) {
    const auto out = read("客户张三 13800138000，李四电话：139-1234-5678 end 1380013800012\n"
                          "重复 13800138000",
                          NumberFileFormat::FreeText);
    EXPECT_EQ(out.numbers, (Numbers{"13800138000", "13912345678", "13800138000"}));
    EXPECT_EQ(out.result.count, 3);
    EXPECT_TRUE(read("", NumberFileFormat::FreeText).numbers.empty());
}

// Free text is handed to the recogniser in chunks: the chunks must give what
// the whole text gives, whatever lies around the cuts.
TEST_F(NumberFileReaderTest, FreeTextInChunksFindsWhatTheWholeTextHas) {
    std::mt19937 rng(7);
    const std::vector<std::string> pieces{"13800138000", "139 1234 5678", "+86 15011112222",
                                          "+86-186-1111-2222", "8613912345678", "0086 13800138000",
                                          "1380013800099", "12345", " ", "  ", "-", "+", ",", "\n",
                                          "\r\n", "abc", "号码：", "，", "\t", "0", "8", "86",
                                          // full-width forms, read as digits
                                          "１３８００１３８０００", "＋８６ １３９１２３４５６７８",
                                          "１８６－１１１１－２２２２", "１", "８６"};
    std::string text;
    while (text.size() < 200000)
        text += pieces[rng() % pieces.size()];

    std::vector<std::string> whole;
    token.exportMobileFromString(text, whole);
    ASSERT_GT(whole.size(), 1000u);
    for (std::size_t chunk : {std::size_t{1}, std::size_t{97}, std::size_t{4096}}) {
        EXPECT_EQ(read(text, NumberFileFormat::FreeText, 10000, chunk).numbers, whole)
            << "chunk " << chunk;
    }
}

TEST(FreeTextNumberCollectorCut, NeverCutsNextToADigitOrPlus) {
    using C = FreeTextNumberCollector;
    EXPECT_EQ(C::findCut("abcd", 0), 2u);
    EXPECT_EQ(C::findCut("1abcdef2", 0), 5u);
    EXPECT_EQ(C::findCut("13800138000 13912345678", 0), 0u);
    EXPECT_EQ(C::findCut("1 a 2 b 3", 0), 0u);
    EXPECT_EQ(C::findCut("ab+cd", 0), 0u);
    // Not inside a UTF-8 sequence: 号号 is E5 8F B7 E5 8F B7.
    EXPECT_EQ(C::findCut("\xE5\x8F\xB7\xE5\x8F\xB7", 0), 3u);
    EXPECT_EQ(C::findCut("abcdefgh", 7), 0u);
    // Nor between full-width digits (１ is EF BC 91), nor next to one.
    EXPECT_EQ(C::findCut("\xEF\xBC\x91\xEF\xBC\x91\xEF\xBC\x91", 0), 0u);
    EXPECT_EQ(C::findCut("ab\xEF\xBC\x91xy", 0), 0u);
}

TEST_F(NumberFileReaderTest, NumbersArriveInBatchesOfTheGivenSize) {
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += "1380013800" + std::to_string(i) + "\n";
    const auto out = read(text, NumberFileFormat::OneNumberPerLine, 3);
    EXPECT_EQ(out.batchSizes, (std::vector<std::size_t>{3, 3, 3, 1}));
    EXPECT_EQ(out.result.count, 10);
}

TEST_F(NumberFileReaderTest, ProgressRisesAndCancelKeepsWhatWasFound) {
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "138" + std::to_string(10000000 + i) + "\n"; // 12 bytes a line
    NumberFileReader reader(token, NumberFileFormat::OneNumberPerLine);
    std::vector<int> progress;
    std::size_t handedOn = 0;
    std::stop_source stop;
    std::istringstream in(text);
    const auto result = reader.read(
        in, [&](std::vector<std::string>& numbers) { handedOn += numbers.size(); },
        [&](int n) {
            progress.push_back(n);
            if (n > 20000)
                stop.request_stop();
        },
        stop.get_token());
    EXPECT_TRUE(result.cancelled);
    EXPECT_GT(result.count, 20000);
    EXPECT_LT(result.count, 100000);
    EXPECT_EQ(handedOn, static_cast<std::size_t>(result.count));
    ASSERT_GE(progress.size(), 2u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), result.count);

    std::istringstream again(text);
    const auto full = reader.read(again, [](std::vector<std::string>&) {});
    EXPECT_FALSE(full.cancelled);
    EXPECT_EQ(full.count, 100000);
}

} // namespace
