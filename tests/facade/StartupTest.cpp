#include "ApplicationCore.h"
#include "facade/ComportOp.h"
#include "facade/PrestoreDataOp.h"
#include "facade/ReplyMessageOp.h"
#include "facade/SmsDataInfoOp.h"
#include "facade/SmsStatusOp.h"
#include "facade/SystemSettingOp.h"
#include "mobparse/MobileToken.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Start-up runs in a working directory of its own (the log goes there).
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ostrel-startup-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::filesystem::path dir_;
    std::filesystem::path previous_;
};

TEST_F(StartupTest, InitializeBuildsTheFacadesAndTheTokenizerFromTheStoredPrefixes) {
    {
        ApplicationCore core;
        core.initialize();
        ASSERT_TRUE(core.databaseAvailable());
        ASSERT_NE(SmsDataInfoOp::getSingletonPtr(), nullptr);
        ASSERT_NE(ReplyMessageOp::getSingletonPtr(), nullptr);
        ASSERT_NE(SmsStatusOp::getSingletonPtr(), nullptr);
        ASSERT_NE(PrestoreDataOp::getSingletonPtr(), nullptr);
        ASSERT_NE(ComportOp::getSingletonPtr(), nullptr);
        ASSERT_NE(SystemSettingOp::getSingletonPtr(), nullptr);
        SystemSettingOp::getSingleton().setItemValue("ChinaMobile", "100");

        // The tokenizer took the prefixes of the new database: 138 is a
        // Mobile prefix, 189 a Telecom one, 186 a Unicom one; 100 none when
        // start-up read them.
        std::vector<std::string> found;
        core.getMobileToken()->exportMobileFromString(
            "13800138000 18912345678 18612345678 10012345678", found);
        EXPECT_EQ(found, (std::vector<std::string>{"13800138000", "18912345678", "18612345678"}))
            << "prefixes are read once at start-up";
    }
    EXPECT_EQ(SmsDataInfoOp::getSingletonPtr(), nullptr);
}

TEST_F(StartupTest, AnUnusableDatabaseGivesATokenizerWithoutPrefixes) {
    std::filesystem::create_directory(dir_ / "OstrelData.db"); // a folder where the file goes
    ApplicationCore core;
    core.initialize();
    EXPECT_FALSE(core.databaseAvailable());
    std::vector<std::string> found;
    core.getMobileToken()->exportMobileFromString("13800138000", found);
    EXPECT_TRUE(found.empty());
}

} // namespace
