#include "engine/codec/ConcatenationStore.h"

#include "corekit/Log.h"

#include <algorithm>

namespace Engine {

namespace {

std::int64_t wallClockMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

ConcatenationStore& ConcatenationStore::instance() {
    static ConcatenationStore store;
    return store;
}

std::optional<ConcatenationStore::PartTable> ConcatenationStore::addPart(const std::string& key,
                                                                         int number, Part part,
                                                                         Clock::time_point now,
                                                                         bool* repeated) {
    std::vector<std::string> dropped;
    std::optional<PartTable> completed;
    {
        std::lock_guard lock(mutex_);
        dropExpired(now, dropped);
        auto found = messages_.find(key);
        if (found == messages_.end()) {
            if (messages_.size() >= kMaxMessages)
                dropOldest(dropped);
            byAge_.push_back(key);
            found = messages_.emplace(key, Entry{{}, now, std::prev(byAge_.end())}).first;
        }
        Entry& entry = found->second;
        const int count = part.count;
        const auto [added, isNew] = entry.parts.try_emplace(number, std::move(part));
        if (repeated)
            *repeated = !isNew;
        if (isNew && entry.parts.size() >= static_cast<std::size_t>(count)) {
            completed = std::move(entry.parts);
            byAge_.erase(entry.age);
            messages_.erase(found);
            if (archive_)
                archive_->erase(key);
        } else if (isNew && archive_) {
            archive_->save(key, number, added->second, wallClockMs());
        }
    }
    // Logged outside the lock: the log takes a lock of its own.
    for (const std::string& name : dropped)
        Common::logMessage("incomplete concatenated message dropped (sender/reference " + name +
                               ")",
                           Common::LogLevelWarning);
    return completed;
}

std::size_t ConcatenationStore::pendingMessages() const {
    std::lock_guard lock(mutex_);
    return messages_.size();
}

void ConcatenationStore::dropExpired(Clock::time_point now, std::vector<std::string>& dropped) {
    while (!byAge_.empty()) {
        const auto found = messages_.find(byAge_.front());
        if (now - found->second.created <= kMaxAge)
            break;
        dropped.push_back(found->first);
        forget(found->first);
    }
}

void ConcatenationStore::dropOldest(std::vector<std::string>& dropped) {
    dropped.push_back(byAge_.front());
    forget(byAge_.front());
}

void ConcatenationStore::forget(const std::string& key) {
    const auto found = messages_.find(key);
    if (found == messages_.end())
        return;
    if (archive_)
        archive_->erase(key);
    byAge_.erase(found->second.age);
    messages_.erase(found);
}

void ConcatenationStore::attachArchive(std::shared_ptr<Archive> archive) {
    std::vector<std::string> dropped;
    {
        std::lock_guard lock(mutex_);
        archive_ = std::move(archive);
        messages_.clear();
        byAge_.clear();
        if (!archive_)
            return;
        std::vector<Archive::StoredPart> stored = archive_->loadAll();
        // Oldest first, so the age order and the limit hold as they did.
        std::sort(stored.begin(), stored.end(),
                  [](const auto& a, const auto& b) { return a.receivedMs < b.receivedMs; });
        const Clock::time_point now = Clock::now();
        const std::int64_t wallNow = wallClockMs();
        for (Archive::StoredPart& part : stored) {
            auto found = messages_.find(part.key);
            if (found == messages_.end()) {
                if (messages_.size() >= kMaxMessages)
                    dropOldest(dropped);
                byAge_.push_back(part.key);
                const auto age =
                    std::chrono::milliseconds(std::max<std::int64_t>(0, wallNow - part.receivedMs));
                found = messages_
                            .emplace(part.key,
                                     Entry{{},
                                           now - std::chrono::duration_cast<Clock::duration>(age),
                                           std::prev(byAge_.end())})
                            .first;
            }
            found->second.parts.try_emplace(part.number, std::move(part.part));
        }
        dropExpired(now, dropped);
    }
    for (const std::string& name : dropped)
        Common::logMessage("incomplete concatenated message dropped (sender/reference " + name +
                               ")",
                           Common::LogLevelWarning);
}

void ConcatenationStore::clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
    byAge_.clear();
}

namespace {

// Joins runs of parts that share an alphabet before decoding them.
std::string joinedText(const ConcatenationStore::PartTable& parts) {
    std::string text;
    std::string run;
    std::optional<Alphabet> runAlphabet;
    for (const auto& [number, part] : parts) {
        if (runAlphabet && *runAlphabet != part.alphabet) {
            text += decodeBodyText(*runAlphabet, run);
            run.clear();
        }
        runAlphabet = part.alphabet;
        run += part.body;
    }
    if (runAlphabet)
        text += decodeBodyText(*runAlphabet, run);
    return text;
}

} // namespace

ReassembledText reassembleConcatenated(const UserData& part, std::string_view sender) {
    return reassembleConcatenated(part, sender, ConcatenationStore::instance(),
                                  ConcatenationStore::Clock::now());
}

ReassembledText reassembleConcatenated(const UserData& part, std::string_view sender,
                                       ConcatenationStore& store,
                                       ConcatenationStore::Clock::time_point now) {
    if (!part.concat)
        return {true, decodeBodyText(part.alphabet, part.body), {}, false};
    const ConcatHeader& header = *part.concat;
    std::string key(sender);
    key += '/';
    key += header.reference;
    bool repeated = false;
    auto parts =
        store.addPart(key, header.number, {header.count, part.alphabet, part.body}, now, &repeated);
    if (!parts)
        return {false, {}, key, repeated};
    return {true, joinedText(*parts), key, false};
}

} // namespace Engine
