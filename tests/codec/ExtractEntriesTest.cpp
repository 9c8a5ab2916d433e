#include "engine/codec/AtCommands.h"
#include "engine/codec/PduCodec.h"

#include <gtest/gtest.h>

namespace {

using Engine::ResponseEntry;

std::vector<std::tuple<std::string, std::string, bool>> cut(std::string_view response,
                                                            std::string_view marker) {
    std::vector<std::tuple<std::string, std::string, bool>> entries;
    for (const ResponseEntry& e : Engine::extractEntries(response, marker))
        entries.emplace_back(e.header, e.pdu, e.terminated);
    return entries;
}

using Entries = std::vector<std::tuple<std::string, std::string, bool>>;

TEST(ExtractEntries, ListingEntriesThatFollowEachOtherDirectly) {
    const std::string listing =
        "AT+CMGL=0\r\r\n+CMGL: 1,0,,24\r\nAAAA\r\n+CMGL: 2,0,,24\r\nBBBB\r\n"
        "+CMGL: 7,0,,24\r\nCCCC\r\n\r\nOK\r\n";
    EXPECT_EQ(cut(listing, Engine::kListingMarker), (Entries{{" 1,0,,24", "AAAA", true},
                                                             {" 2,0,,24", "BBBB", true},
                                                             {" 7,0,,24", "CCCC", true}}));
}

TEST(ExtractEntries, TruncatedLastLine) {
    // The PDU line of the last entry has not ended yet; a header without its
    // CRLF is not an entry at all.
    EXPECT_EQ(cut("\r\n+CMT: ,24\r\nAAAA\r\n\r\n+CMT: ,30\r\n0891", Engine::kDeliverMarker),
              (Entries{{" ,24", "AAAA", true}, {" ,30", "0891", false}}));
    EXPECT_EQ(cut("\r\n+CMT: ,24\r\nAAAA\r\n\r\n+CMT: ,3", Engine::kDeliverMarker),
              (Entries{{" ,24", "AAAA", true}}));
    EXPECT_EQ(cut("\r\n+CMT: ,24\r\n", Engine::kDeliverMarker), (Entries{{" ,24", "", false}}));
}

TEST(ExtractEntries, OnlyTheMarkersKindAmidGarbage) {
    const std::string response = "\x01junk\r\nRING\r\n\r\n+CMTI: \"SM\",3\r\n"
                                 "\r\n+CDS: 25\r\nSSSS\r\nnoise+CMT: ,1\r\nXX\r\n"
                                 "\r\n+CMT: ,24\r\nDDDD\r\n\r\n+CMGL: 4,1,,2\r\nLLLL\r\n\xff\r\n";
    EXPECT_EQ(cut(response, Engine::kDeliverMarker), (Entries{{" ,24", "DDDD", true}}));
    EXPECT_EQ(cut(response, Engine::kStatusReportMarker), (Entries{{" 25", "SSSS", true}}));
    EXPECT_EQ(cut(response, Engine::kListingMarker), (Entries{{" 4,1,,2", "LLLL", true}}));
    EXPECT_EQ(cut(response, Engine::kStoredNoticeMarker), (Entries{{"3", "", true}}));
    EXPECT_EQ(cut("", Engine::kDeliverMarker), Entries{});
    EXPECT_EQ(cut("OK\r\n", Engine::kDeliverMarker), Entries{});
}

} // namespace
