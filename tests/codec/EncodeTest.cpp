#include "TestPdus.h"
#include "engine/codec/AtCommands.h"
#include "engine/codec/Gsm7Alphabet.h"
#include "engine/codec/HexText.h"
#include "engine/codec/PduCodec.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using CodecTest::splitPdus;

// A reference source that counts its calls.
struct FixedReference {
    int value;
    int calls = 0;
    std::function<int()> source() {
        return [this] {
            ++calls;
            return value;
        };
    }
};

std::string units(std::size_t count, const std::string& unit = "a") {
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += unit;
    return text;
}

// Destination 12345 gives the fixed head 0x71 00 07 91 682143F5 000800: the
// user-data length sits at digits 24-25, the header after it.
constexpr std::size_t kUdlAt = 24;

TEST(EncodeSubmit, WorkedExampleSinglePdu) {
    const std::string pdu = Engine::encodeSubmitPdus("12345", "abc", FixedReference{5}.source());
    EXPECT_EQ(pdu, "0031000791682143F500080006006100620063");
    EXPECT_EQ(Engine::submitLength(pdu), 18);
    EXPECT_EQ(Engine::sendMessageCommand(Engine::submitLength(pdu)), "AT+CMGS=18");
}

TEST(EncodeSubmit, WorkedExampleTwoPartsWithReference5) {
    FixedReference reference{5};
    const auto parts = splitPdus(Engine::encodeSubmitPdus("12345", units(71), reference.source()));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].substr(0, 38), "0071000791682143F50008008C050003050201");
    EXPECT_EQ(parts[1], "0071000791682143F50008000E050003050202" + units(4, "0061"));
    EXPECT_EQ(parts[0].size(), 38 + 67 * 4u);
    EXPECT_EQ(reference.calls, 1);
}

TEST(EncodeSubmit, SplitsAtTheUnitBoundaries) {
    struct Case {
        std::size_t length;
        std::vector<std::size_t> partUnits; // empty vector: one PDU without header
    };
    const Case cases[] = {
        {0, {}},
        {1, {}},
        {70, {}},
        {71, {67, 4}},
        {134, {67, 67}},
        {135, {67, 67, 1}},
        {670, std::vector<std::size_t>(10, 67)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        FixedReference reference{0xAB};
        const auto parts =
            splitPdus(Engine::encodeSubmitPdus("12345", units(c.length), reference.source()));
        if (c.partUnits.empty()) {
            ASSERT_EQ(parts.size(), 1u);
            EXPECT_EQ(parts[0].substr(2, 2), "31");
            EXPECT_EQ(std::stoul(parts[0].substr(kUdlAt, 2), nullptr, 16), c.length * 2);
            EXPECT_EQ(parts[0].size(), kUdlAt + 2 + c.length * 4);
            EXPECT_EQ(reference.calls, 0) << "a single PDU takes no reference";
            continue;
        }
        ASSERT_EQ(parts.size(), c.partUnits.size());
        EXPECT_EQ(reference.calls, 1);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const std::string& pdu = parts[i];
            EXPECT_EQ(pdu.substr(2, 2), "71");
            EXPECT_EQ(std::stoul(pdu.substr(kUdlAt, 2), nullptr, 16), c.partUnits[i] * 2 + 6);
            char header[16];
            std::snprintf(header, sizeof header, "050003ab%.2x%.2x", unsigned(parts.size()),
                          unsigned(i + 1));
            EXPECT_EQ(pdu.substr(kUdlAt + 2, 12), header) << "lower-case header values";
            EXPECT_EQ(pdu.size(), kUdlAt + 2 + 12 + c.partUnits[i] * 4);
        }
    }
}

TEST(EncodeSubmit, CountsUtf16UnitsNotCharacters) {
    // U+1F600 takes two units: 35 of them fill one PDU, 36 need two parts.
    const std::string face = "\xF0\x9F\x98\x80";
    EXPECT_EQ(splitPdus(Engine::encodeSubmitPdus("1", units(35, face), [] { return 1; })).size(),
              1u);
    EXPECT_EQ(splitPdus(Engine::encodeSubmitPdus("1", units(36, face), [] { return 1; })).size(),
              2u);
    EXPECT_EQ(Engine::toUcs2Hex(face + "\xC3\xA9"), "D83DDE0000E9");
}

TEST(EncodeSubmit, RefusesMoreThan255Parts) {
    FixedReference reference{7};
    const auto largest =
        splitPdus(Engine::encodeSubmitPdus("1", units(255 * 67), reference.source()));
    ASSERT_EQ(largest.size(), 255u);
    EXPECT_EQ(largest.back().substr(largest.back().size() - 4 * 67 - 6, 6), "07ffff");
    reference.calls = 0;
    EXPECT_EQ(Engine::encodeSubmitPdus("1", units(255 * 67 + 1), reference.source()), "");
    EXPECT_EQ(reference.calls, 0) << "a refused message takes no reference";
}

TEST(EncodeSubmit, PutsCountryCodeInFrontOfEveryDestination) {
    const std::string pdu = Engine::encodeSubmitPdus("861234", "a", [] { return 1; });
    // 86 + 861234 = 86861234: eight digits, swapped.
    EXPECT_EQ(pdu.substr(6, 12), "089168682143");
}

TEST(EncodeSubmit, RefusesADestinationThatIsNotDigits) {
    for (const char* destination : {"138 0013 8000", "+8613800138000", "1380013\x1a", "12\r"}) {
        SCOPED_TRACE(destination);
        EXPECT_EQ(Engine::encodeSubmitPdus(destination, "hi", [] { return 1; }), "");
    }
}

TEST(HexHelpers, SwapSemiOctets) {
    EXPECT_EQ(Engine::swapSemiOctets(""), "");
    EXPECT_EQ(Engine::swapSemiOctets("1"), "F1");
    EXPECT_EQ(Engine::swapSemiOctets("12345"), "2143F5");
    EXPECT_EQ(Engine::swapSemiOctets("8613800138000"), "683108108300F0");
}

TEST(HexHelpers, ToUcs2HexTakesAtMost70UnitsInUpperCase) {
    EXPECT_EQ(Engine::toUcs2Hex(""), "");
    EXPECT_EQ(Engine::toUcs2Hex("\xE4\xBD\xA0z"), "4F60007A");
    EXPECT_EQ(Engine::toUcs2Hex(units(75)), units(70, "0061"));
    // A malformed byte counts as one unit U+FFFD rather than disappearing.
    EXPECT_EQ(Engine::toUcs2Hex("a\xFF"), "0061FFFD");
}

TEST(HexHelpers, ParseHexNumber) {
    const std::pair<const char*, int> cases[] = {
        {"", 0}, {"0a", 10}, {"FF", 255}, {"x1-y2", 18}, {"zz", 0}, {"ffffffffffffff", INT_MAX}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(Engine::parseHexNumber(text), value) << text;
}

TEST(HexHelpers, SubmitLengthOfShortText) {
    EXPECT_EQ(Engine::submitLength(""), 0);
    EXPECT_EQ(Engine::submitLength("00"), 0);
    EXPECT_EQ(Engine::submitLength("0011"), 1);
}

} // namespace

namespace {

Engine::SubmitOptions sevenBit(std::uint8_t validity = 0) {
    Engine::SubmitOptions options;
    options.sevenBitWhenPossible = true;
    options.validity = validity;
    return options;
}

TEST(EncodeSubmitSevenBit, PartCountsAtTheSeptetBoundaries) {
    struct Case {
        std::string text;
        std::size_t sevenBitParts;
        std::size_t ucs2Parts;
    };
    const Case cases[] = {
        {units(160), 1, 3},
        {units(161), 2, 3},
        {units(306), 2, 5},
        {units(307), 3, 5},
        {units(80, "\u20AC"), 1, 2}, // 160 septets, 80 units
        {units(81, "\u20AC"), 2, 2}, // 162 septets
        {units(70, "\u4F60"), 1, 1}, // no septet form: UCS-2 either way
        {units(71, "\u4F60"), 2, 2},
        {units(152) + "\u20AC" + units(10, "b"), 2, 3}, // the escape pair moves to part 2
        {units(153 * 255), 255, 0},
        {units(153 * 255 + 1), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(Engine::submitPartCount(c.text, sevenBit()), c.sevenBitParts);
        EXPECT_EQ(Engine::submitPartCount(c.text, Engine::SubmitOptions{}), c.ucs2Parts);
        const std::string pdus = Engine::encodeSubmitPdus(
            "1", c.text, [] { return 1; }, sevenBit());
        EXPECT_EQ(pdus.empty() ? 0 : splitPdus(pdus).size(), c.sevenBitParts);
    }
}

TEST(EncodeSubmitSevenBit, AnEscapePairIsNeverCutBetweenParts) {
    const std::string text = units(152) + "\u20AC" + units(10, "b");
    const auto parts = splitPdus(Engine::encodeSubmitPdus(
        "12345", text, [] { return 3; }, sevenBit()));
    ASSERT_EQ(parts.size(), 2u);
    // 7 header septets plus 152, then 7 plus ESC, 0x65 and ten "b".
    EXPECT_EQ(parts[0].substr(kUdlAt - 2, 4), "009F");
    EXPECT_EQ(parts[1].substr(kUdlAt - 2, 4), "0013");
    // Septets counted from the start of the header: 7 header septets, then the text.
    const auto text2 = [&](std::size_t septets) {
        const auto octets = Engine::hexToOctets(parts[1].substr(kUdlAt + 2));
        return octets ? Engine::decodeGsm7(Engine::unpackSeptets(*octets, septets).substr(7)) : "";
    };
    EXPECT_EQ(text2(19), "\u20AC" + units(10, "b"));
}

TEST(EncodeSubmitSevenBit, ValidityAndCodingOctetsFollowTheOptions) {
    // PID, DCS and VP sit right before the user-data length.
    const auto head = [](const std::string& pdu) { return pdu.substr(kUdlAt - 6, 6); };
    EXPECT_EQ(head(Engine::encodeSubmitPdus(
                  "12345", "abc", [] { return 1; }, sevenBit())),
              "000000");
    EXPECT_EQ(head(Engine::encodeSubmitPdus(
                  "12345", "abc", [] { return 1; }, sevenBit(0xA7))),
              "0000A7");
    Engine::SubmitOptions ucs2;
    ucs2.validity = 0xFF;
    EXPECT_EQ(head(Engine::encodeSubmitPdus(
                  "12345", "abc", [] { return 1; }, ucs2)),
              "0008FF");
    // Non-GSM text with 7-bit allowed gives exactly the UCS-2 PDU of the defaults.
    EXPECT_EQ(Engine::encodeSubmitPdus(
                  "12345", "\u4F60\u597D", [] { return 1; }, sevenBit()),
              Engine::encodeSubmitPdus("12345", "\u4F60\u597D", [] { return 1; }));
}

} // namespace
