#include "facade/CampaignRules.h"

#include <gtest/gtest.h>

namespace {

TEST(CampaignRules, OnlyAWholeUnsubscribeWordOptsOut) {
    const auto words = CampaignRules::optOutWords("");
    struct Case {
        const char* reply;
        bool optOut;
    };
    const Case cases[] = {
        {"TD", true},        {"td", true}, {" Td。", true}, {"\xE3\x80\x80退订 ", true},
        {"退订.", true},     {"n", true},  {"T", true},     {"TD please", false},
        {"我要退订", false}, {"", false},  {"   ", false},  {"NO", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CampaignRules::isOptOutReply(c.reply, words), c.optOut) << c.reply;

    const auto own = CampaignRules::optOutWords(" stop , 取消,,");
    EXPECT_EQ(own, (std::vector<std::string>{"STOP", "取消"}));
    EXPECT_TRUE(CampaignRules::isOptOutReply("Stop", own));
    EXPECT_FALSE(CampaignRules::isOptOutReply("TD", own));
}

TEST(CampaignRules, QuietHoursWithinADayAndPastMidnight) {
    EXPECT_FALSE(CampaignRules::quietHours("", "08:00"));
    EXPECT_FALSE(CampaignRules::quietHours("22:00", "22:00"));
    EXPECT_FALSE(CampaignRules::quietHours("25:00", "08:00"));
    EXPECT_FALSE(CampaignRules::quietHours("22", "08:00"));
    EXPECT_FALSE(CampaignRules::isQuiet(std::nullopt, 0));

    const auto lunch = CampaignRules::quietHours("12:00", "13:30");
    const auto night = CampaignRules::quietHours("22:00", " 8:00");
    ASSERT_TRUE(lunch && night);
    struct Case {
        int minute;
        bool lunchQuiet;
        bool nightQuiet;
    };
    const Case cases[] = {
        {0, false, true},
        {7 * 60 + 59, false, true},
        {8 * 60, false, false},
        {12 * 60, true, false},
        {13 * 60 + 29, true, false},
        {13 * 60 + 30, false, false},
        {21 * 60 + 59, false, false},
        {22 * 60, false, true},
        {1439, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CampaignRules::isQuiet(lunch, c.minute), c.lunchQuiet) << c.minute;
        EXPECT_EQ(CampaignRules::isQuiet(night, c.minute), c.nightQuiet) << c.minute;
    }
}

} // namespace
