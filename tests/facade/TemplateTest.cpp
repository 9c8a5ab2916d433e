// Messages with fields filled per number from a CSV number file.
#include "FacadeFixture.h"
#include "facade/MessageTemplate.h"

#include <sstream>

namespace {

using MessageTemplate::FieldTable;

FieldTable table(const std::string& csv) {
    std::istringstream in(csv);
    return MessageTemplate::readFieldTable(in);
}

const std::string kThreeColumns = "\xEF\xBB\xBF"
                                  "号码,姓名,金额\r\n"
                                  "13800000001,张三,120\r\n"
                                  "+86 138-0000-0002,\"李四, 经理\",\"5\"\"00\"\r\n"
                                  "\r\n"
                                  "not a number,王五,1\r\n"
                                  "13800000003,\"多行\n名字\",77\r\n"
                                  "13800000004,赵六\r\n";

TEST(MessageTemplate, ThreeColumnCsvFillsEachNumbersText) {
    const FieldTable t = table(kThreeColumns);
    EXPECT_EQ(t.columns, (std::vector<std::string>{"号码", "姓名", "金额"}));
    ASSERT_EQ(t.rows.size(), 4u);
    EXPECT_EQ(t.badNumberLines, std::vector<std::size_t>{5});
    const std::string text = "{姓名}您好，本月应缴{金额}元。{姓名}";
    std::vector<std::string> filled;
    for (const auto& row : t.rows)
        filled.push_back(row.values[0] + ":" + MessageTemplate::fill(text, t, row));
    EXPECT_EQ(filled, (std::vector<std::string>{
                          "13800000001:张三您好，本月应缴120元。张三",
                          "13800000002:李四, 经理您好，本月应缴5\"00元。李四, 经理",
                          "13800000003:多行\n名字您好，本月应缴77元。多行\n名字",
                          "13800000004:赵六您好，本月应缴元。赵六",
                      }));
    EXPECT_EQ(t.rows[2].line, 6u);
    EXPECT_EQ(t.rows[3].line, 8u); // the quoted line break counts
}

TEST(MessageTemplate, MissingFieldsAndEmptyValuesAreReportedBeforeSending) {
    const FieldTable t = table(kThreeColumns);
    const auto bad = MessageTemplate::check("{姓名}，{地址}与{电话}；{姓名}", t);
    EXPECT_EQ(bad.missingFields, (std::vector<std::string>{"地址", "电话"}));
    EXPECT_FALSE(bad.ok());
    const auto empty = MessageTemplate::check("{金额}元", t);
    EXPECT_TRUE(empty.missingFields.empty());
    EXPECT_EQ(empty.emptyValueRows, 1u);
    EXPECT_EQ(empty.emptyValueLines, std::vector<std::size_t>{8});
    EXPECT_TRUE(MessageTemplate::check("{姓名}您好", t).ok());
    EXPECT_TRUE(MessageTemplate::check("no fields, {} or {unclosed", t).ok());
    EXPECT_EQ(MessageTemplate::fieldsOf("{a}{b}{a}{}{c"), (std::vector<std::string>{"a", "b"}));
}

TEST(MessageTemplate, PreviewGivesTheFirstTextsAndTheLongestByMeasure) {
    const FieldTable t = table("number;name\n13800000001;Al\n13800000002;Bartholomew\n"
                               "13800000003;Cy\n");
    const auto byLength = MessageTemplate::preview("Hi {name}", t, 2);
    EXPECT_EQ(byLength.first, (std::vector<std::string>{"Hi Al", "Hi Bartholomew"}));
    EXPECT_EQ(byLength.longest, "Hi Bartholomew");
    EXPECT_EQ(byLength.longestLine, 3u);
    const auto byMeasure = MessageTemplate::preview(
        "Hi {name}", t, 1, [](const std::string& s) { return s == "Hi Cy" ? 9u : 1u; });
    EXPECT_EQ(byMeasure.longest, "Hi Cy");
    EXPECT_EQ(byMeasure.longestMeasure, 9u);
}

class TemplateDispatchTest : public FacadeFixture {};

TEST_F(TemplateDispatchTest, QueuesOnePersonalTextPerRow) {
    const FieldTable t = table(kThreeColumns);
    ASSERT_EQ(queue_->addTemplateSmsDatas(t, "{姓名}:{金额}"), 1);
    const auto rows = queueRows();
    ASSERT_EQ(rows.size(), 4u);
    // Newest first.
    EXPECT_EQ(rows[3].Mobile, "13800000001");
    EXPECT_EQ(rows[3].Message, "张三:120");
    EXPECT_EQ(rows[2].Mobile, "13800000002");
    EXPECT_EQ(rows[2].Message, "李四, 经理:5\"00");
    EXPECT_EQ(rows[0].Message, "赵六:");
    for (const auto& row : rows) {
        EXPECT_EQ(row.DataType, DataMag::SmsWaiting);
        EXPECT_EQ(row.ComPort, 0);
    }
}

} // namespace
