// The per-port reference counter on a real SQLite file through the facade.
#include "engine/codec/PduCodec.h"
#include "facade/SystemSettingOp.h"
#include "recstore/DataManager.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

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

TEST_F(ReferenceCounterTest, SequenceFromNothingThroughTheWrap) {
    EXPECT_EQ(next(3), Step(1, "1"));
    EXPECT_EQ(next(3), Step(1, "2"));
    EXPECT_EQ(next(3), Step(2, "3"));
    settings_->setItemValue("Comport3MsgID", "255");
    EXPECT_EQ(next(3), Step(255, "256"));
    EXPECT_EQ(next(3), Step(1, "1"));
    EXPECT_EQ(next(3), Step(1, "2"));
}

TEST_F(ReferenceCounterTest, OutOfRangeOrNonNumericStartsAgainAt1) {
    for (const char* stored : {"0", "-4", "256", "abc", "99999999999999999999"}) {
        SCOPED_TRACE(stored);
        settings_->setItemValue("Comport9MsgID", stored);
        EXPECT_EQ(next(9), Step(1, "1"));
    }
    settings_->setItemValue("Comport9MsgID", " 17x");
    EXPECT_EQ(next(9), Step(17, "18"));
}

TEST_F(ReferenceCounterTest, EachPortCountsOnItsOwn) {
    settings_->setItemValue("Comport4MsgID", "40");
    EXPECT_EQ(next(4), Step(40, "41"));
    EXPECT_EQ(next(5), Step(1, "1"));
    EXPECT_EQ(next(4), Step(41, "42"));
}

TEST_F(ReferenceCounterTest, LongMessageCarriesThePortsReference) {
    settings_->setItemValue("Comport2MsgID", "200");
    const std::string pdus = Engine::encodeSubmitPdus("13800138000", std::string(71, 'x'), 2);
    // 0071 00 0D 91 <14 digits> 000800 <UDL>, then the header.
    EXPECT_EQ(pdus.substr(32, 12), "050003c80201");
    EXPECT_EQ(settings_->getItemValue("Comport2MsgID"), "201");
    // A single PDU leaves the counter alone.
    Engine::encodeSubmitPdus("13800138000", "short", 2);
    EXPECT_EQ(settings_->getItemValue("Comport2MsgID"), "201");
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
