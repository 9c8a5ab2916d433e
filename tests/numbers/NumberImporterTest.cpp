#include "numbers/NumberImporter.h"

#include "TestDatabase.h"
#include "mobparse/MobileToken.h"
#include "numbers/MobilePasteFilter.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kPrefixes{"138", "139", "150"};

class NumberImporterTest : public ::testing::Test {
protected:
    // Every stored number, oldest first.
    std::vector<std::string> stored() {
        std::vector<std::string> numbers;
        const int count = PrestoreDataOp::getSingleton().getPrestoreDataCount();
        for (int page = 0; page * PrestoreDataOp::kPageSize < count; ++page) {
            std::vector<DataMag::PrestoreData> rows;
            PrestoreDataOp::getSingleton().getPrestoreData("", page, rows);
            for (const auto& row : rows)
                numbers.push_back(row.Mobile);
        }
        std::reverse(numbers.begin(), numbers.end());
        return numbers;
    }

    TestDatabase db;
    Mp::MobileToken token{kPrefixes};
    NumberImporter importer{token};
};

using Numbers = std::vector<std::string>;

TEST_F(NumberImporterTest, LineFileIsStoredNumberByNumberAndCounted) {
    const auto file = db.writeFile("a.txt", "13800138000\r\nnot a number\r\n13800138000\r\n" +
                                                std::string(2000, '9') + "\r\n15011112222");
    importer.setDropKnownNumbers(false);
    const auto result = importer.importFile(file, NumberFileFormat::OneNumberPerLine);
    EXPECT_EQ(result.count, 3);
    EXPECT_EQ(result.duplicates, 0);
    EXPECT_FALSE(result.cancelled);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(stored(), (Numbers{"13800138000", "13800138000", "15011112222"}));

    // Without dropping, a second import of the same file stores its numbers again.
    EXPECT_EQ(importer.importFile(file, NumberFileFormat::OneNumberPerLine).count, 3);
    EXPECT_EQ(stored().size(), 6u);
}

TEST_F(NumberImporterTest, ByDefaultNumbersAlreadyPrestoredAreDroppedAndCounted) {
    const auto file = db.writeFile("a.txt", "13800138000\n13800138000\n15011112222\n");
    auto result = importer.importFile(file, NumberFileFormat::OneNumberPerLine);
    EXPECT_EQ(result.count, 3);
    EXPECT_EQ(result.duplicates, 1); // repeated within the file
    EXPECT_EQ(stored(), (Numbers{"13800138000", "15011112222"}));

    const auto more = db.writeFile("b.txt", "15011112222\n13912345678\n13800138000\n");
    result = importer.importFile(more, NumberFileFormat::OneNumberPerLine);
    EXPECT_EQ(result.count, 3);
    EXPECT_EQ(result.duplicates, 2);
    EXPECT_EQ(stored(), (Numbers{"13800138000", "15011112222", "13912345678"}));
}

TEST_F(NumberImporterTest, FreeTextFileStoresEveryNumberFound) {
    const auto file = db.writeFile("b.csv", "name,phone\n张三,13912345678 备注 李四 15011112222\n");
    EXPECT_EQ(importer.importFile(file, NumberFileFormat::FreeText).count, 2);
    EXPECT_EQ(stored(), (Numbers{"13912345678", "15011112222"}));
}

TEST_F(NumberImporterTest, PathsThatAreNoFileImportNothing) {
    namespace fs = std::filesystem;
    fs::create_symlink(db.dir() / "loop-b", db.dir() / "loop-a");
    fs::create_symlink(db.dir() / "loop-a", db.dir() / "loop-b");
    const auto file = db.writeFile("c.txt", "13800138000\n");
    const std::string paths[] = {
        "",                                  // nothing chosen
        (db.dir() / "missing.txt").string(), // does not exist
        db.dir().string(),                   // a folder
        (db.dir() / "loop-a").string(),      // existence cannot be tested
        file + "/below-a-file.txt",          // a file used as a folder
    };
    for (const auto& path : paths) {
        for (auto format : {NumberFileFormat::OneNumberPerLine, NumberFileFormat::FreeText}) {
            const auto result = importer.importFile(path, format);
            EXPECT_EQ(result.count, 0) << path;
            EXPECT_TRUE(result.unreadable) << path;
        }
    }
    EXPECT_TRUE(stored().empty());
}

TEST(MobilePasteFilter, KeepsOnlyTheNumbersOneALine) {
    Mp::MobileToken token{kPrefixes};
    EXPECT_EQ(MobilePasteFilter::clean(token, "请联系 13800138000 或者 15011112222 谢谢"),
              "13800138000\r\n15011112222");
    EXPECT_EQ(MobilePasteFilter::clean(token, "13800138000"), "13800138000");
    EXPECT_EQ(MobilePasteFilter::clean(token, "no numbers here 12345"), "");
}

} // namespace
