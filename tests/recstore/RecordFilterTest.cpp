// Record filters on a real 100,000-row queue: every criterion, literal
// wildcards and quotes, and paging through the filtered set.
#include "recstore/RecordFilter.h"

#include "TempDatabase.h"
#include "recstore/SmsDataSerialize.h"

#include <set>

using namespace DataMag;
using Common::DateTime;

namespace {

constexpr int kRows = 100000;

// Texts that SQL would treat as wildcards, quotes or syntax if pasted in.
const char* const kSpecialTexts[] = {
    "100% off",   "100 percent off", "a_b",
    "axb",        "O'Brien",         "it''s",
    "say \"hi\"", "back\\slash",     "x'); DROP TABLE SmsQueueData; --",
    "中文测试",
};

class RecordFilterTest : public RecstoreTest::TempDatabase {
protected:
    void SetUp() override {
        // Row i: number 138 and i in eight digits, state i % 4, port i % 8 + 1,
        // queued on day i % 30 of 2026-01. The special rows are apart: state
        // 9, port 99, queued in 2025.
        exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
             std::to_string(kRows - 1) +
             ") INSERT INTO SmsQueueData (Mobile, Message, DataType, ComPort, ReceiveTime) "
             "SELECT printf('138%08d', i), 'msg ' || i, i % 4, i % 8 + 1, "
             "datetime('2026-01-01 08:00:00', '+' || (i % 30) || ' days') FROM n");
        queue_ = open<SmsDataSerialize>(StoreSmsQueue);
        std::vector<SmsInfoData> special;
        for (const char* text : kSpecialTexts) {
            SmsInfoData row;
            row.Mobile = "15900000000";
            row.Message = text;
            row.DataType = 9;
            row.ComPort = 99;
            special.push_back(row);
        }
        queue_->addSmsDatas(special);
        exec("UPDATE SmsQueueData SET ReceiveTime = '2025-06-01 00:00:00' WHERE DataType = 9");
    }

    int count(const RecordFilter& filter, const std::string& base = {}) {
        return queue_->getSmsDataCount(buildFilterCondition(filter, kQueueFilterColumns, base));
    }

    RecstoreTest::StorePtr<SmsDataSerialize> queue_;
};

TEST_F(RecordFilterTest, CountsOfEachCriterionAndTheirCombinations) {
    const auto text = [](std::string t) {
        RecordFilter f;
        f.text = std::move(t);
        return f;
    };
    RecordFilter number;
    number.number = "1380000012";
    RecordFilter stateAndPort;
    stateAndPort.state = 2;
    stateAndPort.port = 3;
    RecordFilter days;
    days.from = DateTime(2026, 1, 1);
    days.until = DateTime(2026, 1, 3, 23, 59, 59);
    RecordFilter all = days;
    all.state = 1;
    all.number = "138000001";
    all.text = "msg 1";

    struct Case {
        const char* name;
        RecordFilter filter;
        int expected;
    };
    const Case cases[] = {
        {"nothing", RecordFilter{}, kRows + 10},
        {"percent literal", text("%"), 1},
        {"underscore literal", text("_"), 1},
        {"underscore not a wildcard", text("a_b"), 1},
        {"single quote", text("'"), 3},
        {"two quotes", text("''"), 1},
        {"double quotes", text("\"hi\""), 1},
        {"backslash", text("\\"), 1},
        {"sql text", text("'); DROP TABLE SmsQueueData; --"), 1},
        {"chinese", text("中文"), 1},
        {"ascii case folds", text("O'BRIEN"), 1},
        {"number part", number, 10},
        {"number no match",
         [] {
             RecordFilter f;
             f.number = "%";
             return f;
         }(),
         0},
        {"state and port", stateAndPort, kRows / 8},
        // Days 0..2 of every 30: 3333 full cycles of three, and three of the last ten.
        {"date range", days, 3333 * 3 + 3},
        // 138000001xx on days 0..2 with state 1 and a text starting "msg 1": rows
        // 100..199 with i % 30 < 3 and i % 4 == 1.
        {"all together", all,
         [] {
             int n = 0;
             for (int i = 100; i < 200; ++i)
                 n += (i % 30 < 3 && i % 4 == 1) ? 1 : 0;
             return n;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(count(c.filter), c.expected);
    }
    // The program's own condition still applies, joined by AND.
    EXPECT_EQ(count(stateAndPort, "DataType = 0"), 0);
    EXPECT_EQ(count(text("%"), "DataType = 9"), 1);
    EXPECT_EQ(queue_->getSmsDataCount(""), kRows + 10); // the table is intact
}

TEST_F(RecordFilterTest, PagesWalkTheFilteredSetNewestFirst) {
    RecordFilter filter;
    filter.state = 2;
    filter.port = 3;
    filter.number = "13800";
    const SqlCondition condition = buildFilterCondition(filter, kQueueFilterColumns);
    const int total = queue_->getSmsDataCount(condition);
    ASSERT_EQ(total, kRows / 8);
    std::set<int> seen;
    int previous = INT32_MAX;
    const int pageSize = 1000;
    for (int page = 0; page * pageSize < total + pageSize; ++page) {
        std::vector<SmsInfoData> rows;
        ASSERT_EQ(queue_->getSmsData(condition, pageSize, page, rows), 1);
        for (const SmsInfoData& row : rows) {
            EXPECT_LT(row.ID, previous);
            previous = row.ID;
            EXPECT_EQ(row.DataType, 2);
            EXPECT_EQ(row.ComPort, 3);
            seen.insert(row.ID);
        }
        if (page * pageSize >= total) {
            EXPECT_TRUE(rows.empty());
        }
    }
    EXPECT_EQ(static_cast<int>(seen.size()), total);
}

TEST(RecordFilterSql, CriteriaOfMissingColumnsAreLeftOut) {
    RecordFilter filter;
    filter.number = "5%";
    filter.text = "x";
    filter.port = 3;
    const SqlCondition c = buildFilterCondition(filter, kPrestoreFilterColumns);
    EXPECT_EQ(c.where, "instr(Mobile, ?) > 0");
    ASSERT_EQ(c.params.size(), 1u);
    EXPECT_EQ(std::get<std::string>(c.params[0]), "5%");
    filter.number.clear();
    const SqlCondition text = buildFilterCondition(filter, kReplyFilterColumns);
    EXPECT_EQ(text.where, "Message LIKE ? ESCAPE '\\'");
    EXPECT_EQ(std::get<std::string>(text.params[0]), "%x%");
    EXPECT_EQ(escapeLike("5%_\\"), "5\\%\\_\\\\");
    EXPECT_EQ(buildFilterCondition(RecordFilter{}, kQueueFilterColumns).where, "");
}

} // namespace
