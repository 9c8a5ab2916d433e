// The per-port reference counter on a real SQLite file through the facade.
#include "engine/codec/ConcatReferences.h"
#include "engine/codec/PduCodec.h"
#include "facade/SystemSettingOp.h"
#include "recstore/DataManager.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

class ReferenceCounterTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "codec-ref-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        const std::string path = (dir_ / "OstrelData.db").string();
        DataMag::ensureDatabase(path);
        manager_ = std::make_unique<DataMag::DataManager>();
        Engine::ConcatReferences::instance().forget();
        settings_ = std::make_unique<SystemSettingOp>(path, "");
    }
    void TearDown() override {
        settings_.reset();
        manager_.reset();
        std::filesystem::remove_all(dir_);
    }

    // The reference handed out and the value stored after it.
    std::pair<int, std::string> next(int port) {
        const int reference = Engine::nextConcatReference(port);
        return {reference, settings_->getItemValue("Comport" + std::to_string(port) + "MsgID")};
    }

    std::filesystem::path dir_;
    std::unique_ptr<DataMag::DataManager> manager_;
    std::unique_ptr<SystemSettingOp> settings_;
};

using Step = std::pair<int, std::string>;

// What the setting holds for the port.
std::string stored(SystemSettingOp& settings, int port) {
    return settings.getItemValue("Comport" + std::to_string(port) + "MsgID");
}

TEST_F(ReferenceCounterTest, SequenceFromNothingThroughTheWrapReservesAhead) {
    // The setting moves once per 32 references, always past the ones handed out.
    for (int expected = 1; expected <= 255; ++expected) {
        ASSERT_EQ(next(3).first, expected);
        const int reservedUpTo = (expected - 1) / 32 * 32 + 33;
        ASSERT_EQ(std::stoi(stored(*settings_, 3)), (reservedUpTo - 1) % 255 + 1);
    }
    EXPECT_EQ(next(3).first, 1);
    EXPECT_EQ(next(3).first, 2);
}

TEST_F(ReferenceCounterTest, ARestartNeverReusesAReferenceOfTheRunBefore) {
    // Runs of 1 to 37 references, each ended by a crash: a run starts where the
    // setting says and hands out none of the references of the run before.
    std::vector<int> before;
    for (int run = 0; run < 40; ++run) {
        const std::string start = stored(*settings_, 6);
        std::vector<int> now;
        for (int i = 0; i < 1 + run % 37; ++i) {
            const int reference = next(6).first;
            ASSERT_EQ(std::count(before.begin(), before.end(), reference), 0)
                << "reference " << reference << " in run " << run;
            now.push_back(reference);
        }
        if (!start.empty()) {
            EXPECT_EQ(now.front(), std::stoi(start)) << "run " << run;
        }
        before = now;
        Engine::ConcatReferences::instance().forget();
    }
}

TEST_F(ReferenceCounterTest, OutOfRangeOrNonNumericStartsAgainAt1) {
    for (const char* value : {"0", "-4", "256", "abc", "99999999999999999999"}) {
        SCOPED_TRACE(value);
        settings_->setItemValue("Comport9MsgID", value);
        Engine::ConcatReferences::instance().forget();
        EXPECT_EQ(next(9), Step(1, "33"));
    }
    settings_->setItemValue("Comport9MsgID", " 17x");
    Engine::ConcatReferences::instance().forget();
    EXPECT_EQ(next(9), Step(17, "49"));
}

TEST_F(ReferenceCounterTest, EachPortCountsOnItsOwn) {
    settings_->setItemValue("Comport4MsgID", "40");
    EXPECT_EQ(next(4), Step(40, "72"));
    EXPECT_EQ(next(5), Step(1, "33"));
    EXPECT_EQ(next(4), Step(41, "72"));
}

TEST_F(ReferenceCounterTest, LongMessageCarriesThePortsReference) {
    settings_->setItemValue("Comport2MsgID", "200");
    const std::string pdus = Engine::encodeSubmitPdus("13800138000", std::string(71, 'x'), 2);
    // 0071 00 0D 91 <14 digits> 000800 <UDL>, then the header.
    EXPECT_EQ(pdus.substr(32, 12), "050003c80201");
    EXPECT_EQ(settings_->getItemValue("Comport2MsgID"), "232");
    // A single PDU takes no reference.
    Engine::encodeSubmitPdus("13800138000", "short", 2);
    EXPECT_EQ(Engine::nextConcatReference(2), 201);
}

TEST_F(ReferenceCounterTest, WithoutSettingStoreTheReferenceIs1) {
    settings_.reset();
    EXPECT_EQ(Engine::nextConcatReference(3), 1);
    // A database that cannot be opened reads as empty: 1 again.
    settings_ = std::make_unique<SystemSettingOp>((dir_ / "missing" / "none.db").string(), "");
    EXPECT_EQ(Engine::nextConcatReference(3), 1);
    EXPECT_EQ(Engine::nextConcatReference(3), 1);
}

} // namespace

namespace {

TEST_F(ReferenceCounterTest, SendSettingsGiveTheSubmitOptions) {
    // Nothing stored: 7-bit on, validity 00.
    Engine::SubmitOptions options = Engine::submitOptionsFromSettings();
    EXPECT_TRUE(options.sevenBitWhenPossible);
    EXPECT_EQ(options.validity, 0);
    settings_->setItemValue("Use7BitWhenPossible", "0");
    settings_->setItemValue("ValidityPeriod", "167");
    options = Engine::submitOptionsFromSettings();
    EXPECT_FALSE(options.sevenBitWhenPossible);
    EXPECT_EQ(options.validity, 167);
    settings_->setItemValue("Use7BitWhenPossible", "1");
    settings_->setItemValue("ValidityPeriod", "256"); // out of range: the default
    options = Engine::submitOptionsFromSettings();
    EXPECT_TRUE(options.sevenBitWhenPossible);
    EXPECT_EQ(options.validity, 0);
}

} // namespace
