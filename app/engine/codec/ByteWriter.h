#pragma once

#include <string_view>

namespace Engine {

// Where the codec's command and PDU bytes go: the serial port of a link.
class ByteWriter {
public:
    virtual ~ByteWriter() = default;
    // Writes all bytes; false when they could not be written.
    virtual bool write(std::string_view bytes) = 0;
};

} // namespace Engine
