#include "modemsim/PduBuilder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ModemSim;

namespace {

// Published examples, as they appear in modem traces and PDU tutorials.
TEST(PduBuilder, SevenBitDeliverMatchesTheClassicHellohelloPdu) {
    DeliverParams params;
    params.serviceCentre = "27381000015";
    params.sender = "27838890001";
    params.senderType = 0xC8;
    params.alphabet = PduAlphabet::Gsm7;
    params.time = {1999, 3, 29, 15, 16, 59, 8};
    EXPECT_EQ(buildDeliverPdu(params, "hellohello"),
              "07917283010010F5040BC87238880900F10000993092516195800AE8329BFD4697D9EC37");
}

TEST(PduBuilder, Ucs2DeliverMatchesAPublishedTwoCharacterPdu) {
    DeliverParams params;
    params.serviceCentre = "20105996500";
    params.sender = "+20101014063";
    params.alphabet = PduAlphabet::Ucs2;
    params.time = {2002, 12, 19, 3, 25, 51, 8};
    EXPECT_EQ(buildDeliverPdu(params, "\u0628\u062A"),
              "07910201956905F0040B910201014160F3000820219130521580040628062A");
}

TEST(PduBuilder, StatusReportMatchesAPublishedPdu) {
    StatusReportParams params;
    params.serviceCentre = "";
    params.recipient = "20121875612";
    params.messageReference = 0;
    params.serviceCentreTime = {2007, 9, 12, 15, 10, 12, 8};
    params.dischargeTime = {2007, 9, 12, 15, 10, 17, 8};
    params.status = 0x00;
    EXPECT_EQ(buildStatusReportPdu(params), "0006000B910221815716F2709021510121807090215101718000");
}

// A published reply-address header of 11 octets pushes the text to septet 13,
// three fill bits in.
TEST(PduBuilder, SeptetsAfterAHeaderStartAtTheNextSeptetBoundary) {
    EXPECT_EQ(packSeptets(toGsmSeptets("Please reply"), 3), "80B2CBE17919242FC3D979");
}

TEST(PduBuilder, TimeZonesWestOfGreenwichCarryTheSignBit) {
    EXPECT_EQ(encodeTime({2024, 1, 2, 3, 4, 5, -20}).substr(12), "0A");
    EXPECT_EQ(encodeTime({2024, 1, 2, 3, 4, 5, 32}), "42102030405023");
}

TEST(PduBuilder, GsmAlphabetMapsNationalAndExtensionCharacters) {
    EXPECT_EQ(toGsmSeptets("@£é€[x"),
              (std::vector<std::uint8_t>{0x00, 0x01, 0x05, 0x1B, 0x65, 0x1B, 0x3C, 0x78}));
    EXPECT_EQ(toGsmSeptets("你"), std::vector<std::uint8_t>{0x3F});
}

struct ConcatCase {
    const char* name;
    PduAlphabet alphabet;
    std::string text;
    ConcatParams concat;
    std::vector<std::string> headers; // UDH of each part
    std::vector<int> userDataLengths; // TP-UDL of each part
};

class ConcatenatedDeliver : public ::testing::TestWithParam<ConcatCase> {};

// Splits the DELIVER fields after the service centre and sender used below.
struct Fields {
    std::string firstOctet;
    std::string dataCoding;
    int userDataLength;
    std::string userData;
};

Fields fieldsOf(const std::string& pdu) {
    // 00 | first octet | 0D91 + 7 octets sender | PID | DCS | 7 octets time | UDL | UD
    const std::size_t afterSender = 2 + 2 + 4 + 14;
    return {pdu.substr(2, 2), pdu.substr(afterSender + 2, 2),
            std::stoi(pdu.substr(afterSender + 18, 2), nullptr, 16), pdu.substr(afterSender + 20)};
}

TEST_P(ConcatenatedDeliver, CutsTheTextIntoPartsWithHeaders) {
    const ConcatCase& c = GetParam();
    DeliverParams params;
    params.serviceCentre = "";
    params.alphabet = c.alphabet;
    const auto pdus = buildConcatenatedDeliverPdus(params, c.text, c.concat);
    ASSERT_EQ(pdus.size(), c.headers.size());
    for (std::size_t i = 0; i < pdus.size(); ++i) {
        const Fields fields = fieldsOf(pdus[i]);
        EXPECT_EQ(fields.firstOctet, "44") << i;
        EXPECT_EQ(fields.userData.substr(0, c.headers[i].size()), c.headers[i]) << i;
        EXPECT_EQ(fields.userDataLength, c.userDataLengths[i]) << i;
        EXPECT_EQ(tpduLength(pdus[i]) * 2 + 2, static_cast<int>(pdus[i].size())) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConcatenatedDeliver,
    ::testing::Values(ConcatCase{"Ucs2SeventyOneUnits",
                                 PduAlphabet::Ucs2,
                                 std::string(71, 'a'),
                                 {5, false, 0},
                                 {"050003050201", "050003050202"},
                                 {6 + 134, 6 + 8}},
                      // A surrogate pair that would straddle the 67-unit boundary moves whole.
                      ConcatCase{"Ucs2SurrogateStaysWhole",
                                 PduAlphabet::Ucs2,
                                 std::string(66, 'a') + "😀b",
                                 {9, false, 0},
                                 {"050003090201", "050003090202"},
                                 {6 + 132, 6 + 6}},
                      ConcatCase{"Ucs2SixteenBitReference",
                                 PduAlphabet::Ucs2,
                                 std::string(70, 'a'),
                                 {0x1234, true, 0},
                                 {"06080412340201", "06080412340202"},
                                 {7 + 132, 7 + 8}},
                      // 7 header septets (48 bits and one fill bit) come before the text.
                      ConcatCase{"Gsm7FullParts",
                                 PduAlphabet::Gsm7,
                                 std::string(160, 'a'),
                                 {7, false, 0},
                                 {"050003070201", "050003070202"},
                                 {7 + 153, 7 + 7}},
                      // An escape and its character never part.
                      ConcatCase{"Gsm7EscapeStaysWhole",
                                 PduAlphabet::Gsm7,
                                 std::string(152, 'a') + "€b",
                                 {7, false, 0},
                                 {"050003070201", "050003070202"},
                                 {7 + 152, 7 + 3}},
                      ConcatCase{"Gsm7SixteenBitReferenceHasNoFill",
                                 PduAlphabet::Gsm7,
                                 std::string(10, 'a'),
                                 {300, true, 4},
                                 {"060804012C0301", "060804012C0302", "060804012C0303"},
                                 {8 + 4, 8 + 4, 8 + 2}},
                      ConcatCase{"OctetsSmallParts",
                                 PduAlphabet::Octets,
                                 "\u00E9abcde",
                                 {1, false, 3},
                                 {"050003010201", "050003010202"},
                                 {6 + 3, 6 + 3}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(PduBuilder, SevenBitPartTextIsPackedBehindOneFillBit) {
    DeliverParams params;
    params.serviceCentre = "";
    params.alphabet = PduAlphabet::Gsm7;
    const std::string text = std::string(153, 'x') + "tail";
    const auto pdus = buildConcatenatedDeliverPdus(params, text);
    ASSERT_EQ(pdus.size(), 2u);
    // Packing seven '@' (zero) septets in front of the text without a header
    // puts the text exactly where it sits behind a six-octet header.
    std::vector<std::uint8_t> padded(7, 0x00);
    for (char c : std::string("tail")) {
        padded.push_back(static_cast<std::uint8_t>(c));
    }
    EXPECT_EQ(fieldsOf(pdus[1]).userData.substr(12), packSeptets(padded).substr(12));
    EXPECT_EQ(fieldsOf(pdus[1]).dataCoding, "00");
}

TEST(PduBuilder, LengthsAnnouncedByTheModemLeaveOutTheServiceCentre) {
    EXPECT_EQ(
        tpduLength("07917283010010F5040BC87238880900F10000993092516195800AE8329BFD4697D9EC37"), 28);
    EXPECT_EQ(tpduLength("0031000791682143F500080006006100620063"), 18);
}

} // namespace
