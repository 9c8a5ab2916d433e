#include "engine/codec/OctetReader.h"

namespace Engine {

bool OctetReader::readOctet(std::uint8_t& value) {
    if (remaining() < 1)
        return false;
    value = static_cast<std::uint8_t>(octets_[position_++]);
    return true;
}

bool OctetReader::readOctets(std::size_t count, std::string_view& out) {
    if (remaining() < count)
        return false;
    out = octets_.substr(position_, count);
    position_ += count;
    return true;
}

bool OctetReader::skip(std::size_t count) {
    std::string_view ignored;
    return readOctets(count, ignored);
}

} // namespace Engine
