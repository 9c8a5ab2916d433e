#include "engine/codec/ConcatenationStore.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

using Engine::Alphabet;
using Engine::ConcatenationStore;
using namespace std::chrono_literals;

Engine::UserData part(std::string reference, int count, int number, std::string body,
                      Alphabet alphabet = Alphabet::EightBit) {
    return {alphabet, std::move(body), Engine::ConcatHeader{std::move(reference), count, number}};
}

const ConcatenationStore::Clock::time_point t0{};

TEST(ConcatenationStore, RepeatedPartNumberIsIgnored) {
    ConcatenationStore store;
    EXPECT_FALSE(Engine::reassembleConcatenated(part("07", 2, 1, "ab"), "1", store, t0).complete);
    // The same part again (a network resend) neither completes nor replaces it.
    EXPECT_FALSE(Engine::reassembleConcatenated(part("07", 2, 1, "xx"), "1", store, t0).complete);
    const auto done = Engine::reassembleConcatenated(part("07", 2, 2, "cd"), "1", store, t0);
    EXPECT_TRUE(done.complete);
    EXPECT_EQ(done.text, "abcd");
    EXPECT_EQ(store.pendingMessages(), 0u);
}

TEST(ConcatenationStore, KeysAreSenderAndReference) {
    ConcatenationStore store;
    EXPECT_FALSE(Engine::reassembleConcatenated(part("07", 2, 1, "a"), "1", store, t0).complete);
    EXPECT_FALSE(Engine::reassembleConcatenated(part("07", 2, 2, "b"), "2", store, t0).complete);
    EXPECT_FALSE(Engine::reassembleConcatenated(part("0007", 2, 2, "c"), "1", store, t0).complete);
    EXPECT_EQ(store.pendingMessages(), 3u);
    EXPECT_EQ(Engine::reassembleConcatenated(part("07", 2, 2, "d"), "1", store, t0).text, "ad");
}

TEST(ConcatenationStore, PartialMessagesExpireAfter24Hours) {
    ConcatenationStore store;
    Engine::reassembleConcatenated(part("01", 2, 1, "a"), "1", store, t0);
    Engine::reassembleConcatenated(part("02", 2, 1, "b"), "1", store, t0 + 1h);
    // Exactly 24 hours old is still kept.
    EXPECT_EQ(Engine::reassembleConcatenated(part("01", 2, 2, "c"), "1", store, t0 + 24h).text,
              "ac");
    // Past 24 hours the first part is gone: the late part starts a new message.
    const auto late =
        Engine::reassembleConcatenated(part("02", 2, 2, "d"), "1", store, t0 + 25h + 1s);
    EXPECT_FALSE(late.complete);
    EXPECT_EQ(store.pendingMessages(), 1u);
}

TEST(ConcatenationStore, HoldsAtMost1000PartialMessagesDroppingTheOldest) {
    ConcatenationStore store;
    const std::size_t cap = ConcatenationStore::kMaxMessages;
    for (std::size_t i = 0; i <= cap; ++i)
        Engine::reassembleConcatenated(part("01", 2, 1, "a"), std::to_string(i), store,
                                       t0 + std::chrono::seconds(i));
    EXPECT_EQ(store.pendingMessages(), cap);
    const auto later = t0 + std::chrono::seconds(cap + 1);
    // Sender 0 was the oldest and went; sender 1 still has its first part.
    EXPECT_TRUE(Engine::reassembleConcatenated(part("01", 2, 2, "b"), "1", store, later).complete);
    EXPECT_FALSE(Engine::reassembleConcatenated(part("01", 2, 2, "b"), "0", store, later).complete);
    EXPECT_EQ(store.pendingMessages(), cap);
}

TEST(ConcatenationStore, JoinsBodiesBeforeDecoding) {
    ConcatenationStore store;
    // U+1F600 split between two UCS-2 parts, as a 67-unit cut can leave it.
    Engine::reassembleConcatenated(
        part("05", 3, 2, std::string("\xDE\x00\x00\x41", 4), Alphabet::Ucs2), "1", store, t0);
    Engine::reassembleConcatenated(
        part("05", 3, 1, std::string("\x00\x7A\xD8\x3D", 4), Alphabet::Ucs2), "1", store, t0);
    // A part in another alphabet is decoded on its own.
    const auto done = Engine::reassembleConcatenated(
        part("05", 3, 3, std::string("\x1B\x65!", 3), Alphabet::Gsm7), "1", store, t0);
    EXPECT_EQ(done.text, "z\U0001F600A\u20AC!");
}

TEST(ConcatenationStore, WithoutHeaderTheTextStandsAlone) {
    ConcatenationStore store;
    const auto single =
        Engine::reassembleConcatenated({Alphabet::Gsm7, "hi", std::nullopt}, "1", store, t0);
    EXPECT_TRUE(single.complete);
    EXPECT_EQ(single.text, "hi");
    EXPECT_EQ(store.pendingMessages(), 0u);
}

TEST(ConcatenationStore, PortsOnSeveralThreadsShareOneStore) {
    ConcatenationStore store;
    constexpr int kThreads = 8;
    constexpr int kMessages = 100; // each thread's own messages, 3 parts each
    std::atomic<int> completed{0};
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int m = 0; m < kMessages; ++m) {
                const std::string sender = std::to_string(t);
                const std::string reference = std::to_string(m);
                for (int number : {3, 1, 2}) {
                    const auto r = Engine::reassembleConcatenated(
                        part(reference, 3, number, std::to_string(number)), sender, store,
                        ConcatenationStore::Clock::now());
                    if (r.complete && r.text == "123")
                        ++completed;
                }
            }
        });
    }
    threads.clear();
    EXPECT_EQ(completed, kThreads * kMessages);
    EXPECT_EQ(store.pendingMessages(), 0u);
}

} // namespace
