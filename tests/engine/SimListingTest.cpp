// When a running link lists the SIM: at start, after a "+CMTI" notice, after
// an idle wait, and otherwise once per SimListEveryMessages messages.

#include "EngineFixture.h"
#include "modemsim/PduBuilder.h"

#include <algorithm>

namespace {

using Engine::WM_SMS_FAILED;
using Engine::WM_SMS_SENT;
using Table = std::vector<std::vector<std::string>>;

std::string deliver(const std::string& text) {
    ModemSim::DeliverParams params;
    params.sender = "8613911111111";
    params.time = {2024, 3, 4, 5, 6, 7, 32};
    return ModemSim::buildDeliverPdu(params, text);
}

std::size_t listings(const ModemSim::ModemSimulator& modem) {
    const auto commands = modem.commands();
    return static_cast<std::size_t>(std::count(commands.begin(), commands.end(), "AT+CMGL=0"));
}

class SimListingTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // No idle wait ends during a test unless it says so.
        timings_.idleMs = 60000;
    }

    void waitForResults(std::size_t count) {
        ASSERT_TRUE(sink_.waitForTotal({WM_SMS_SENT, WM_SMS_FAILED}, count, 60s));
    }
};

struct EveryCase {
    const char* setting; // nullptr: no setting row
    std::size_t listingsForSevenMessages;
};

class SimListingEveryTest : public SimListingTest,
                            public ::testing::WithParamInterface<EveryCase> {};

TEST_P(SimListingEveryTest, SendingListsOncePerSettingMessages) {
    const EveryCase& c = GetParam();
    if (c.setting != nullptr)
        settings_->setItemValue("SimListEveryMessages", c.setting);
    auto& modem = addSimulatedPort(5);
    queueMessages(numbers(7, 13800000000), "hello");
    startWorkers();
    run(5);
    waitForResults(7);
    ASSERT_TRUE(modem.waitForCommand("AT+CMGL=0", 30s, c.listingsForSevenMessages));
    // The link is now in its idle wait: the count is final until it ends.
    EXPECT_EQ(listings(modem), c.listingsForSevenMessages);
}

// The initialisation lists once; then one per N messages.
INSTANTIATE_TEST_SUITE_P(Settings, SimListingEveryTest,
                         ::testing::Values(EveryCase{"1", 8}, EveryCase{"3", 3},
                                           EveryCase{nullptr, 1}, EveryCase{"0", 1},
                                           EveryCase{"x", 1}));

TEST_F(SimListingTest, MessageStoredWhileThePortWasClosedIsReadAtStart) {
    auto& modem = addSimulatedPort(5);
    modem.storeSimMessage(deliver("while closed"), 0);
    startWorkers();
    run(5);
    // Deleted once stored.
    ASSERT_TRUE(modem.waitForCommand("AT+CMGD=1", 30s));
    EXPECT_EQ(table("SELECT Message FROM ReceiveMsgData"), (Table{{"while closed"}}));
    EXPECT_EQ(listings(modem), 1u);
}

TEST_F(SimListingTest, StoredNoticeDuringSendingListsAfterThatMessage) {
    // 300 ms per message, so the notice comes while messages remain.
    auto& modem = addSimulatedPort(5, 12000);
    queueMessages(numbers(10, 13800000000), "hello");
    startWorkers();
    run(5);
    ASSERT_TRUE(modem.waitForAcceptedPdus(2, 30s));
    modem.storeSimMessageAndNotify(deliver("kept by the modem"));
    ASSERT_TRUE(modem.waitForCommand("AT+CMGD=1", 30s));
    EXPECT_LT(modem.acceptedPdus().size(), 10u);
    waitForResults(10);
    EXPECT_EQ(table("SELECT Message FROM ReceiveMsgData"), (Table{{"kept by the modem"}}));
    // At start and after the notice; no listing per message in between.
    EXPECT_EQ(listings(modem), 2u);
}

TEST_F(SimListingTest, MessageStoredWithoutNoticeIsReadAfterOneIdleWait) {
    timings_.idleMs = 300;
    auto& modem = addSimulatedPort(5);
    startWorkers();
    run(5);
    ASSERT_TRUE(modem.waitForCommand("AT+CMGL=0", 30s));
    modem.storeSimMessage(deliver("silently stored"), 0);
    ASSERT_TRUE(modem.waitForCommand("AT+CMGD=1", 30s));
    EXPECT_EQ(table("SELECT Message FROM ReceiveMsgData"), (Table{{"silently stored"}}));
}

} // namespace
