#include "TestPdus.h"
#include "engine/codec/DataCoding.h"
#include "engine/codec/Gsm7Alphabet.h"
#include "engine/codec/HexText.h"
#include "engine/codec/PduCodec.h"

#include <gtest/gtest.h>

namespace {

using CodecTest::deliverPdu;
using Engine::Alphabet;
using namespace std::string_literals;

// Sender 8613912345678 (13 digits, international).
constexpr std::string_view kSender = "0D91683119325476F8";

Engine::DeliverResult decode(const std::string& pdu, Engine::ConcatenationStore& store) {
    return Engine::decodeDeliverPdu(pdu, store, Engine::ConcatenationStore::Clock::now());
}

TEST(DecodeDeliver, SenderAddressForms) {
    struct Case {
        const char* field;
        const char* sender;
    };
    const Case cases[] = {
        {"0D91683119325476F8", "13912345678"}, // 86 dropped, fill dropped
        {"0691682143", "1234"},                // 861234
        {"04916821", "12"},                    // 8612: four digits are enough
        {"038121F3", "123"},                   // three digits: 123F, then F dropped
        {"0181F1", "1F"},                      // one digit stays as decoded
        {"05812143F5", "12345"},               // five digits without 86: only F goes
        {"0C914477000910F2", "44770090012"},   // no 86: left alone but for the F
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        Engine::ConcatenationStore store;
        const auto result = decode(deliverPdu(c.field, "00", "00"), store);
        ASSERT_FALSE(result.undecodable);
        EXPECT_EQ(result.sender, c.sender);
    }
}

TEST(DecodeDeliver, EightBitOctetsAreCodePointsUpTo255) {
    Engine::ConcatenationStore store;
    const auto result = decode(deliverPdu(kSender, "04", "03E941FF"), store);
    ASSERT_FALSE(result.undecodable);
    EXPECT_EQ(result.text, "\u00E9A\u00FF");
    EXPECT_EQ(result.time.time.toString(), "2024-05-06 07:08:09");
}

TEST(DecodeDeliver, NulCharacterIsLeftOutAndTheTextAfterItKept) {
    Engine::ConcatenationStore store;
    EXPECT_EQ(decode(deliverPdu(kSender, "08", "06004100000042"), store).text, "AB");
    EXPECT_EQ(decode(deliverPdu(kSender, "04", "03410042"), store).text, "AB");
    // Class bits do not change the alphabet: 0x19 is UCS-2 too.
    EXPECT_EQ(decode(deliverPdu(kSender, "19", "044F60597D"), store).text, "\u4F60\u597D");
}

TEST(DecodeDeliver, Ucs2TextStartingWith4E00IsNotTakenForAPart) {
    // Without TP-UDHI the octets 4E 00 ... are text ("一二三四"), not a header.
    Engine::ConcatenationStore store;
    const auto result = decode(deliverPdu(kSender, "08", "084E004E8C4E0956DB"), store);
    EXPECT_FALSE(result.partial);
    EXPECT_EQ(result.text, "\u4E00\u4E8C\u4E09\u56DB");
    EXPECT_EQ(store.pendingMessages(), 0u);
}

TEST(DecodeDeliver, SevenBitUsesTheUserDataLength) {
    Engine::ConcatenationStore store;
    // "hellohello", 10 septets in 9 octets.
    EXPECT_EQ(decode(deliverPdu(kSender, "00", "0AE8329BFD4697D9EC37"), store).text, "hellohello");
    // Seven septets "@@@@@@@" fill 7 octets with 7 spare bits that are not an eighth "@".
    EXPECT_EQ(decode(deliverPdu(kSender, "00", "0700000000000000"), store).text, "@@@@@@@");
    // Message-class group with the default alphabet.
    EXPECT_EQ(decode(deliverPdu(kSender, "F0", "0AE8329BFD4697D9EC37"), store).text, "hellohello");
}

TEST(DecodeDeliver, SevenBitPartsWithHeaderJoinInPartOrder) {
    // Header 050003 07 02 0n is 6 octets: one fill bit, text from septet 7.
    // The second part arrives first; the escape pair for "}" sits in part 2.
    using CodecTest::sevenBitUserData;
    Engine::ConcatenationStore store;
    const auto second =
        decode(deliverPdu(kSender, "00",
                          sevenBitUserData(std::string("\x05\x00\x03\x07\x02\x02", 6),
                                           "there\x1B\x29 \x00"s),
                          "44"),
               store);
    EXPECT_TRUE(second.partial);
    EXPECT_EQ(second.text, "");
    const auto first =
        decode(deliverPdu(kSender, "00",
                          sevenBitUserData(std::string("\x05\x00\x03\x07\x02\x01", 6),
                                           "hi \x00 \x1B\x28"s),
                          "44"),
               store);
    EXPECT_FALSE(first.partial);
    EXPECT_EQ(first.text, "hi @ {there} @");
    EXPECT_EQ(first.sender, "13912345678");
    EXPECT_EQ(store.pendingMessages(), 0u);
}

TEST(Gsm7Alphabet, DefaultAndExtensionTables) {
    const std::pair<std::string, std::string> cases[] = {
        {"\x00\x01\x02\x03\x11\x24\x40\x5F\x60\x7F"s,
         "@\u00A3$\u00A5_\u00A4\u00A1\u00A7\u00BF\u00E0"},
        {"\x1B\x65\x1B\x14\x1B\x28\x1B\x29\x1B\x2F\x1B\x3C\x1B\x3D\x1B\x3E\x1B\x40",
         "\u20AC^{}\\[~]|"},
        {"\x1B\x41", "A"},      // no extension symbol: the default character
        {"\x1B\x1B\x41", " A"}, // reserved second escape shows as a space
        {"a\x1B", "a "},        // a lone escape at the end too
        {"\x10\x1F\x0A\x0D", "\u0394\u00C9\n\r"},
    };
    for (const auto& [septets, text] : cases)
        EXPECT_EQ(Engine::decodeGsm7(septets), text);
}

TEST(DataCoding, AlphabetFromTheCodingGroups) {
    const std::pair<int, Alphabet> cases[] = {
        {0x00, Alphabet::Gsm7},     {0x04, Alphabet::EightBit}, {0x08, Alphabet::Ucs2},
        {0x0C, Alphabet::Gsm7},     {0x10, Alphabet::Gsm7},     {0x15, Alphabet::EightBit},
        {0x18, Alphabet::Ucs2},     {0x19, Alphabet::Ucs2},     {0x48, Alphabet::Ucs2},
        {0x80, Alphabet::Gsm7},     {0xC8, Alphabet::Gsm7},     {0xD0, Alphabet::Gsm7},
        {0xE0, Alphabet::Ucs2},     {0xF0, Alphabet::Gsm7},     {0xF4, Alphabet::EightBit},
        {0xF7, Alphabet::EightBit},
    };
    for (const auto& [dcs, alphabet] : cases)
        EXPECT_EQ(Engine::alphabetForCoding(static_cast<std::uint8_t>(dcs)), alphabet) << dcs;
}

TEST(StampToTime, UsesTheStampsOwnYearAndChecksTheDate) {
    const std::pair<const char*, const char*> cases[] = {
        {"42211231959523", "2024-12-21 13:59:59"}, // time zone not applied
        {"42903121000000", "2024-09-13 12:00:00"},
        {"42013291000000", "2024-10-23 19:00:00"},
        {"42209200000000", "2024-02-29 00:00:00"}, // leap day
        {"32209200000000", ""},                    // 2023 has none
        {"42313000000000", ""},                    // month 13
        {"42201300000000", ""},                    // 31 February
        {"42101042000000", ""},                    // hour 24
        {"4A101000000000", ""},                    // not a decimal digit
        {"4210100000", ""},                        // too short
        {"", ""},
    };
    for (const auto& [stamp, expected] : cases) {
        const Engine::DecodedTime time = Engine::stampToTime(stamp);
        EXPECT_EQ(time.valid, *expected != '\0') << stamp;
        EXPECT_EQ(time.time.toString(), expected) << stamp;
    }
}

TEST(StampToTime, LastDayOfTheYearKeepsItsYear) {
    // A 31 December stamp read in January stays in the old year.
    EXPECT_EQ(Engine::stampToTime("32211332000000").time.toString(), "2023-12-31 23:00:00");
}

TEST(NormaliseNumber, Cases) {
    const std::pair<const char*, const char*> cases[] = {
        {"861234", "1234"}, {"8612", "12"},  {"123F", "123"},
        {"1F", "1F"},       {"86F", "86F"},  {"8613800138000", "13800138000"},
        {"10086", "10086"}, {"123f", "123"}, {"", ""},
    };
    for (const auto& [digits, number] : cases)
        EXPECT_EQ(Engine::normaliseNumber(digits), number) << digits;
}

// Every PDU here is broken; none may decode or leave a part in the store.
TEST(BrokenPdus, DeliverIsUndecodable) {
    const std::string good = deliverPdu(kSender, "08", "06004100420043");
    std::vector<std::string> broken = {
        good + "0",                                 // odd length
        good.substr(0, 20) + "G" + good.substr(21), // non-hex digit
        good.substr(0, 20) + " " + good.substr(21),
        "",
        "FF" + good.substr(2),                               // service-centre length past the end
        deliverPdu(kSender, "08", "0A00410042"),             // fewer octets than TP-UDL
        deliverPdu(kSender, "00", "0AE8329BFD4697D9"),       // 7-bit: 10 septets need 9 octets
        deliverPdu(kSender, "08", "0608050003010201", "44"), // header longer than TP-UD
        deliverPdu(kSender, "08", "0605000401020100", "44"), // element longer than the header
        deliverPdu(kSender, "08", "00", "44"),               // header indicated, no data
    };
    // Cut at every octet: each field in turn is missing or short.
    for (std::size_t length = 0; length < good.size(); length += 2)
        broken.push_back(good.substr(0, length));
    Engine::ConcatenationStore store;
    for (const std::string& pdu : broken) {
        SCOPED_TRACE(pdu);
        const auto result = decode(pdu, store);
        EXPECT_TRUE(result.undecodable);
        EXPECT_EQ(result.sender, "");
        EXPECT_EQ(result.text, "");
    }
    // A concatenated part cut inside its body must not be filed either.
    const std::string part = deliverPdu(kSender, "08", "0A05000301020100410042", "44");
    EXPECT_TRUE(decode(part.substr(0, part.size() - 2), store).undecodable);
    EXPECT_EQ(store.pendingMessages(), 0u);
    EXPECT_TRUE(decode(part, store).partial);
}

TEST(BrokenPdus, StatusReportIsUndecodable) {
    const std::string good = "00060C0D91683119325476F8424030512400234240305124013200";
    ASSERT_FALSE(Engine::decodeStatusReportPdu(good).undecodable);
    std::vector<std::string> broken = {good + "1", "Z" + good.substr(1), "05" + good.substr(2)};
    for (std::size_t length = 0; length < good.size(); length += 2)
        broken.push_back(good.substr(0, length));
    for (const std::string& pdu : broken) {
        SCOPED_TRACE(pdu);
        const auto result = Engine::decodeStatusReportPdu(pdu);
        EXPECT_TRUE(result.undecodable);
        EXPECT_EQ(result.recipient, "");
        EXPECT_EQ(result.status, "");
    }
}

TEST(DecodeStatusReport, KeepsTheStatusDigitsAsReceived) {
    const auto result = Engine::decodeStatusReportPdu("00060c0d91683119325476f8"
                                                      "42403051240023"
                                                      "42403051240132"
                                                      "3f");
    ASSERT_FALSE(result.undecodable);
    EXPECT_EQ(result.recipient, "13912345678");
    EXPECT_EQ(result.status, "3f");
    EXPECT_EQ(result.time.time.toString(), "2024-04-03 15:42:10");
}

} // namespace

namespace {

TEST(RoundTrip, EncodedPartsDecodeBackToTheText) {
    // 66 units, then U+1F600 across the 67-unit cut, then Chinese and ASCII.
    std::string text(66, 'a');
    text += "\xF0\x9F\x98\x80";
    for (int i = 0; i < 40; ++i)
        text += "\xE4\xBD\xA0z";
    const std::string pdus = Engine::encodeSubmitPdus("13912345678", text, [] { return 9; });
    Engine::ConcatenationStore store;
    const auto parts = CodecTest::splitPdus(pdus);
    ASSERT_EQ(parts.size(), 3u);
    Engine::DeliverResult last;
    for (const std::string& submit : parts) {
        last = decode(CodecTest::deliverForSubmit(submit, kSender), store);
        ASSERT_FALSE(last.undecodable);
    }
    EXPECT_EQ(last.text, text);
    EXPECT_EQ(store.pendingMessages(), 0u);
}

} // namespace
