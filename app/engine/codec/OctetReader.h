#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Engine {

// Reads the fields of a PDU front to back. Every read checks what is left, so
// a truncated PDU ends in a failed read instead of a read past the end.
class OctetReader {
public:
    explicit OctetReader(std::string_view octets) : octets_(octets) {}

    bool readOctet(std::uint8_t& value);
    // The next count octets; false (and nothing consumed) when fewer are left.
    bool readOctets(std::size_t count, std::string_view& out);
    bool skip(std::size_t count);

    std::size_t position() const { return position_; }
    std::size_t remaining() const { return octets_.size() - position_; }
    std::string_view rest() const { return octets_.substr(position_); }

private:
    std::string_view octets_;
    std::size_t position_ = 0;
};

} // namespace Engine
