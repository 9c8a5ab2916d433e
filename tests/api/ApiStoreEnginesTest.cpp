// The API's store on both engines: what a POST queues is what a GET finds.

#include "ApiStore.h"
#include "TempDatabase.h"

#include <gtest/gtest.h>

namespace {

using RecstoreTest::EngineDatabase;

class ApiStoreEngines : public EngineDatabase {};

TEST_P(ApiStoreEngines, QueuedMessagesGetTheirOwnIdsAndReadBack) {
    Api::ApiStore store(path(), "");
    const std::vector<std::string> numbers = {"13800000001", "13800000002", "13800000003"};
    const std::vector<long long> ids = store.queueMessages(numbers, "接口发送", 2, "api");
    ASSERT_EQ(ids.size(), numbers.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) {
            EXPECT_GT(ids[i], ids[i - 1]);
        }
        const std::optional<Api::QueueRow> row = store.message(ids[i]);
        ASSERT_TRUE(row.has_value()) << ids[i];
        EXPECT_EQ(row->mobile, numbers[i]);
        EXPECT_EQ(row->message, "接口发送");
        EXPECT_EQ(row->comPort, 2);
        EXPECT_EQ(row->dataType, 0);
    }
}

ON_EACH_ENGINE(ApiStoreEngines);

} // namespace
