// parseUserData and reassembleConcatenated over a stream of parts cut from the
// input: per part a sender byte, a flags byte (alphabet, header indicator,
// clock step), TP-UDL, a body length, then the body octets. Each input has a
// store and clock of its own, so a finding replays on its own.
#include "FuzzChecks.h"
#include "engine/codec/ConcatenationStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Engine::ConcatenationStore;
    ConcatenationStore store;
    ConcatenationStore::Clock::time_point now{};
    static constexpr Engine::Alphabet kAlphabets[] = {
        Engine::Alphabet::Gsm7, Engine::Alphabet::EightBit, Engine::Alphabet::Ucs2};
    std::size_t pos = 0;
    while (pos + 4 <= size) {
        const std::string sender(1, static_cast<char>('0' + data[pos] % 8));
        const std::uint8_t flags = data[pos + 1];
        const std::uint8_t length = data[pos + 2];
        const std::size_t bodySize = std::min<std::size_t>(data[pos + 3], size - pos - 4);
        const std::string_view octets(reinterpret_cast<const char*>(data + pos + 4), bodySize);
        pos += 4 + bodySize;
        now += std::chrono::hours(flags >> 3);

        const auto part =
            Engine::parseUserData(octets, length, kAlphabets[(flags & 0x3) % 3], flags & 0x4);
        if (!part)
            continue;
        if (part->concat) {
            FuzzChecks::require(part->concat->number >= 1 &&
                                part->concat->number <= part->concat->count);
        }
        const Engine::ReassembledText result =
            Engine::reassembleConcatenated(*part, sender, store, now);
        FuzzChecks::require(result.complete || result.text.empty());
        FuzzChecks::requireUtf8(result.text);
        FuzzChecks::require(store.pendingMessages() <= ConcatenationStore::kMaxMessages);
    }
    return 0;
}
