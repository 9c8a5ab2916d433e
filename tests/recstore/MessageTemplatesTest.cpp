/*
 * Saves, lists and deletes message templates in a temporary database, with the name as the key.
 */
#include "recstore/MessageTemplates.h"

#include "TempDatabase.h"

using namespace DataMag;

namespace {

class MessageTemplatesTest : public RecstoreTest::TempDatabase {};

TEST_F(MessageTemplatesTest, SavedTemplatesAreListedByNameAndReplacedByName) {
    EXPECT_TRUE(listTemplates(path()).empty());
    saveTemplate(path(), "缴费", "{姓名}您好，应缴{金额}元");
    saveTemplate(path(), "活动", "O'Brien's 50% \"sale\"");
    saveTemplate(path(), "缴费", "{姓名}：{金额}元");
    const auto templates = listTemplates(path());
    // Three saves leave two rows, since the third replaced the first; 活 (U+6D3B) sorts before 缴
    // (U+7F34), so it comes first.
    ASSERT_EQ(templates.size(), 2u);
    EXPECT_EQ(templates[0].name, "活动");
    EXPECT_EQ(templates[0].body, "O'Brien's 50% \"sale\"");
    EXPECT_EQ(templates[1].body, "{姓名}：{金额}元");
    deleteTemplate(path(), "活动");
    EXPECT_EQ(listTemplates(path()).size(), 1u);
}

} // namespace
