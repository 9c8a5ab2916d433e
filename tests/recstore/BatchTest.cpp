// Batches and the dispatch on each engine: on a server they travel as one
// COPY, which has escapes of its own; the rows must arrive as written.
#include "TempDatabase.h"
#include "corekit/Log.h"
#include "recstore/CADOException.h"
#include "recstore/PrestoreDataSerialize.h"
#include "recstore/SmsDataSerialize.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace DataMag;
using RecstoreTest::StorePtr;

namespace {

// Texts that COPY's text format would read as separators, escapes or NULL
// if they were not escaped.
const char* const kAwkwardTexts[] = {
    "tab\there", "line\nbreak",         "carriage\rreturn", "back\\slash", "\\N", "\\.",
    "",          "say \"hi\", O'Brien", "中文测试，通知",   "end\\",
};

class Batches : public RecstoreTest::EngineDatabase {
protected:
    StorePtr<SmsDataSerialize> queue = open<SmsDataSerialize>(StoreSmsQueue);
    StorePtr<PrestoreDataSerialize> numbers = open<PrestoreDataSerialize>(StorePrestore);

    void addNumbers(const std::vector<std::string>& mobiles) {
        std::vector<PrestoreData> batch;
        for (const auto& mobile : mobiles) {
            PrestoreData row;
            row.Mobile = mobile;
            batch.push_back(row);
        }
        ASSERT_EQ(1, numbers->addPrestoreDatas(batch));
    }
    std::vector<std::string> queuedMobiles() {
        std::vector<SmsInfoData> rows;
        EXPECT_EQ(1, queue->getSmsData("", 1000, 0, rows));
        std::vector<std::string> out;
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
            out.push_back(it->Mobile);
        return out;
    }
    // The pre-store in ID order (a listing has no order of its own).
    std::vector<PrestoreData> storedRows() {
        std::vector<PrestoreData> rows;
        EXPECT_EQ(1, numbers->getPrestoreData("", rows));
        std::sort(rows.begin(), rows.end(),
                  [](const PrestoreData& a, const PrestoreData& b) { return a.ID < b.ID; });
        return rows;
    }
    std::vector<std::string> storedMobiles() {
        std::vector<std::string> out;
        for (const auto& row : storedRows())
            out.push_back(row.Mobile);
        return out;
    }
};

// Enough rows for several statements of a batch and a shorter last one; on
// a server one COPY. Every field arrives, the campaign's included, and no
// statement had to fall back to inserting row by row.
TEST_P(Batches, QueueBatchKeepsEveryFieldAsWritten) {
    RecstoreTest::TempFolder logFolder;
    const std::filesystem::path logPath = logFolder.path() / "batch.log";
    std::vector<SmsInfoData> batch;
    for (int i = 0; i < 2345; ++i) {
        const char* text = kAwkwardTexts[static_cast<std::size_t>(i) % std::size(kAwkwardTexts)];
        SmsInfoData row;
        row.USERID = text;
        row.Mobile = std::string("1380000000") + std::to_string(i % 10);
        row.Message = text;
        row.DataType = i % 4;
        row.ComPort = i % 17;
        row.SendCount = i * 2;
        row.Priority = -i;
        row.CampaignID = i % 3 == 0 ? 0 : i % 7 + 1;
        batch.push_back(row);
    }
    {
        Common::Log log(true, logPath.string());
        ASSERT_EQ(1, queue->addSmsDatas(batch));
    }
    std::vector<SmsInfoData> rows;
    ASSERT_EQ(1, queue->getSmsData("", 3000, 0, rows));
    ASSERT_EQ(batch.size(), rows.size());
    std::reverse(rows.begin(), rows.end());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(static_cast<int>(r) + 1, rows[r].ID);
        EXPECT_EQ(batch[r].USERID, rows[r].USERID);
        EXPECT_EQ(batch[r].Mobile, rows[r].Mobile);
        EXPECT_EQ(batch[r].Message, rows[r].Message);
        EXPECT_EQ(batch[r].DataType, rows[r].DataType);
        EXPECT_EQ(batch[r].ComPort, rows[r].ComPort);
        EXPECT_EQ(batch[r].SendCount, rows[r].SendCount);
        EXPECT_EQ(batch[r].Priority, rows[r].Priority);
        EXPECT_EQ(batch[r].CampaignID, rows[r].CampaignID);
    }
    std::ifstream logFile(logPath);
    const std::string logged((std::istreambuf_iterator<char>(logFile)),
                             std::istreambuf_iterator<char>());
    EXPECT_EQ(std::string::npos, logged.find("batch")) << logged;
}

// A batch runs in statements of many rows (SQLite) or one COPY (server): a
// row that fails in the middle of one still keeps every row before it.
TEST_P(Batches, QueueBatchKeepsTheRowsBeforeAFailure) {
    if (GetParam() == RecstoreTest::Engine::Postgres)
        exec("ALTER TABLE SmsQueueData ADD CONSTRAINT reject CHECK (Mobile <> 'bad')");
    else
        exec("CREATE TRIGGER reject BEFORE INSERT ON SmsQueueData WHEN NEW.Mobile = 'bad' "
             "BEGIN SELECT RAISE(ABORT, 'rejected'); END");
    std::vector<SmsInfoData> batch(150);
    for (std::size_t i = 0; i < batch.size(); ++i)
        batch[i].Mobile = std::to_string(13800000000LL + static_cast<long long>(i));
    batch[100].Mobile = "bad";
    EXPECT_THROW(queue->addSmsDatas(batch), CADOException);
    EXPECT_EQ(100, queue->getSmsDataCount(""));
    std::vector<SmsInfoData> newest;
    ASSERT_EQ(1, queue->getSmsData("", 1, 0, newest));
    ASSERT_EQ(1u, newest.size());
    EXPECT_EQ("13800000099", newest[0].Mobile);
    // The connection takes the next batch: no transaction was left open.
    batch[100].Mobile = "13900000000";
    EXPECT_EQ(1, queue->addSmsDatas(batch));
    EXPECT_EQ(250, queue->getSmsDataCount(""));
}

TEST_P(Batches, NumberBatchKeepsAwkwardTextsAndOrder) {
    std::vector<std::string> mobiles(std::begin(kAwkwardTexts), std::end(kAwkwardTexts));
    addNumbers(mobiles);
    EXPECT_EQ(mobiles, storedMobiles());
}

TEST_P(Batches, ImportOfNewNumbersKeepsTheFirstOfEachNumberNotYetStored) {
    addNumbers({"2"});
    std::vector<PrestoreData> batch;
    for (const char* mobile : {"1", "2", "1", "3", "tab\there", "3", "tab\there"}) {
        PrestoreData row;
        row.Mobile = mobile;
        batch.push_back(row);
    }
    EXPECT_EQ(3, numbers->addNewPrestoreDatas(batch));
    EXPECT_EQ((std::vector<std::string>{"2", "1", "3", "tab\there"}), storedMobiles());
    EXPECT_EQ(0, numbers->addNewPrestoreDatas(batch));
    EXPECT_EQ(0, numbers->addNewPrestoreDatas({}));
}

TEST_P(Batches, DispatchOfChosenIdsQueuesEachOnceAndLeavesTheRest) {
    struct Case {
        const char* name;
        std::vector<int> ids;
        bool onePerNumber;
        int queued;
        std::vector<std::string> queuedMobiles;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        // IDs listed twice and IDs of no row change nothing.
        {"chosen, repeated and missing IDs",
         {5, 1, 5, 99, 1},
         false,
         2,
         {"1", "5"},
         {"2", "3", "2", "6"}},
        {"one per number drops the later copy", {2, 4, 6}, true, 2, {"2", "6"}, {"1", "3", "5"}},
        {"every number", {}, false, 6, {"1", "2", "3", "2", "5", "6"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM SmsQueueData");
        exec("DELETE FROM PreStoreData");
        addNumbers({"1", "2", "3", "2", "5", "6"});
        const std::vector<PrestoreData> before = storedRows();
        std::vector<int> ids;
        for (int position : c.ids)
            ids.push_back(position <= static_cast<int>(before.size())
                              ? before[static_cast<std::size_t>(position - 1)].ID
                              : 1000000 + position);
        EXPECT_EQ(c.queued, numbers->dispatchToQueue(ids, "hello", "Admin", c.onePerNumber));
        EXPECT_EQ(c.queuedMobiles, queuedMobiles());
        EXPECT_EQ(c.left, storedMobiles());
    }
}

ON_EACH_ENGINE(Batches);

} // namespace
