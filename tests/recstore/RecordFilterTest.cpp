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

class RecordFilterTest : public RecstoreTest::EngineDatabase {
protected:
    void SetUp() override {
        // Row i: number 138 and i in eight digits, state i % 4, port i % 8 + 1,
        // queued on day i % 30 of 2026-01. The special rows are apart: state
        // 9, port 99, queued in 2025.
        const bool server = GetParam() == RecstoreTest::Engine::Postgres;
        const std::string number =
            server ? "'138' || lpad(CAST(i AS TEXT), 8, '0')" : "printf('138%08d', i)";
        const std::string day = server ? "'2026-01-' || lpad(CAST(i % 30 + 1 AS TEXT), 2, '0')"
                                       : "printf('2026-01-%02d', i % 30 + 1)";
        exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
             std::to_string(kRows - 1) +
             ") INSERT INTO SmsQueueData (Mobile, Message, DataType, ComPort, ReceiveTime) "
             "SELECT " +
             number + ", 'msg ' || i, i % 4, i % 8 + 1, " + day + " || ' 08:00:00' FROM n");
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

TEST_P(RecordFilterTest, CountsOfEachCriterionAndTheirCombinations) {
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

TEST_P(RecordFilterTest, PagesWalkTheFilteredSetNewestFirst) {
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

// Numbers with quotes, wildcards and backslashes, searched through the index
// (three characters or more) and by the plain scan (fewer), before and after
// they change: the rows are always those whose number holds the part.
TEST_P(RecordFilterTest, NumberPartsMatchExactlyTheLiteralSubstring) {
    const std::vector<std::string> awkward = {
        "86'139%00",  "86\"139_01", "86\\1390", "100%_200", "a_b%c'd\"e",
        "ＡＢＣ号码", "1234512345", "86139%00", "861390",   "",
    };
    std::vector<SmsInfoData> rows;
    for (const std::string& mobile : awkward) {
        SmsInfoData row;
        row.Mobile = mobile;
        row.DataType = 7;
        rows.push_back(row);
    }
    ASSERT_EQ(queue_->addSmsDatas(rows), 1);
    const std::vector<std::string> parts = {
        "'139", "139%",  "%",    "_",   "\"139", "\\", "%_2",  "'d\"", "号码",    "ＡＢＣ",
        "2345", "51234", "1390", "139", "13",    "%0", "9%00", "x%y",  "8000001", "00000",
    };
    const auto expected = [&](const std::string& part) {
        std::vector<SmsInfoData> all;
        EXPECT_EQ(queue_->getSmsData("DataType = 7", 1000, 0, all), 1);
        int n = 0;
        for (const SmsInfoData& row : all)
            n += row.Mobile.find(part) != std::string::npos ? 1 : 0;
        return n;
    };
    const auto check = [&](const char* when) {
        for (const std::string& part : parts) {
            SCOPED_TRACE(std::string(when) + ": " + part);
            RecordFilter filter;
            filter.number = part;
            EXPECT_EQ(count(filter, "DataType = 7"), expected(part));
        }
    };
    check("inserted");
    // The index follows updates and deletes of the numbers.
    exec("UPDATE SmsQueueData SET Mobile = '86139%00x' WHERE Mobile = '86139%00'");
    exec("DELETE FROM SmsQueueData WHERE Mobile = '1234512345'");
    exec("UPDATE SmsQueueData SET Mobile = 'zz1390zz' WHERE Mobile = ''");
    check("changed");
    // Among the 100,000 numbers "138" + eight digits: 1380000010x and 138000001xx.
    RecordFilter filter;
    filter.number = "8000001";
    EXPECT_EQ(count(filter), 100);
}

ON_EACH_ENGINE(RecordFilterTest);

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
