#pragma once

#include "engine/codec/DataCoding.h"
#include "engine/codec/UserData.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Engine {

// The parts of concatenated messages received so far, shared by the links of
// all ports. Every operation takes the store's own lock. Partial messages
// expire after kMaxAge and at most kMaxMessages are kept, the oldest going
// first, so a sender that never completes its messages cannot grow it.
class ConcatenationStore {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::hours kMaxAge{24};
    static constexpr std::size_t kMaxMessages = 1000;

    struct Part {
        int count = 0; // the part count this part's header carries
        Alphabet alphabet = Alphabet::Gsm7;
        std::string body;
    };
    // Sequence number -> part.
    using PartTable = std::map<int, Part>;

    // Where the parts also go so that they outlive the process. Its calls
    // come with the store's lock held; they report their own failures and
    // never throw.
    class Archive {
    public:
        struct StoredPart {
            std::string key;
            int number = 0;
            Part part;
            std::int64_t receivedMs = 0; // wall clock, ms since the epoch
        };
        virtual ~Archive() = default;
        virtual void save(const std::string& key, int number, const Part& part,
                          std::int64_t receivedMs) = 0;
        virtual void erase(const std::string& key) = 0;
        virtual std::vector<StoredPart> loadAll() = 0;
    };

    ConcatenationStore() = default;
    ConcatenationStore(const ConcatenationStore&) = delete;
    ConcatenationStore& operator=(const ConcatenationStore&) = delete;

    // The process-wide store the decoders use.
    static ConcatenationStore& instance();

    // Adds one part of the message named by key. A part number the message
    // already holds is ignored. When the message now holds as many parts as
    // this part's count, its table leaves the store and is returned.
    // repeated, when given, tells whether the part was held already.
    std::optional<PartTable> addPart(const std::string& key, int number, Part part,
                                     Clock::time_point now, bool* repeated = nullptr);

    // Partial messages held.
    std::size_t pendingMessages() const;

    // From now on every part is archived too; what the archive holds
    // replaces what is in memory (the parts a former run received).
    void attachArchive(std::shared_ptr<Archive> archive);
    // Forgets the parts in memory (not the archived ones).
    void clear();

private:
    struct Entry {
        PartTable parts;
        Clock::time_point created;
        std::list<std::string>::iterator age;
    };

    void dropExpired(Clock::time_point now, std::vector<std::string>& dropped);
    void dropOldest(std::vector<std::string>& dropped);

    void forget(const std::string& key);

    mutable std::mutex mutex_;
    std::shared_ptr<Archive> archive_;
    std::unordered_map<std::string, Entry> messages_;
    std::list<std::string> byAge_; // keys, oldest first
};

// The text of a received message part. complete is false while a concatenated
// message still misses parts (text empty); a message without a concatenation
// header is complete at once.
struct ReassembledText {
    bool complete = true;
    std::string text;
    std::string key;       // sender/reference of a concatenated message, else ""
    bool repeated = false; // a part the store held already
};

// Files one part under sender + reference, and returns the whole text when
// this part completes its message. Parts of one message are joined as bodies
// before decoding, so a character split across two parts comes out whole.
ReassembledText reassembleConcatenated(const UserData& part, std::string_view sender);
ReassembledText reassembleConcatenated(const UserData& part, std::string_view sender,
                                       ConcatenationStore& store,
                                       ConcatenationStore::Clock::time_point now);

} // namespace Engine
