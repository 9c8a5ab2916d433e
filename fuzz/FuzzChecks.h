#pragma once

#include "engine/codec/HexText.h"
#include "engine/codec/TextConvert.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace FuzzChecks {

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

inline std::string toHex(std::string_view octets) {
    std::string hex;
    for (char c : octets)
        Engine::appendHexOctet(hex, static_cast<std::uint8_t>(c));
    return hex;
}

// A finding when the condition fails: libFuzzer records the input on abort.
inline void require(bool condition) {
    if (!condition)
        std::abort();
}

// Decoded text must be well-formed UTF-8: it survives a round trip unchanged.
inline void requireUtf8(const std::string& text) {
    require(Engine::utf16ToUtf8(Engine::utf8ToUtf16(text)) == text);
}

} // namespace FuzzChecks
