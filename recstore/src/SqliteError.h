#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace DataMag {

// A failure reported by SQLite inside the wrapper. It never leaves recstore:
// the wrapper object that catches it records it and throws CADOException.
class SqliteError : public std::runtime_error {
public:
    SqliteError(std::uint32_t code, const std::string& message)
        : std::runtime_error(message), code_(code) {}

    std::uint32_t code() const { return code_; }

private:
    std::uint32_t code_;
};

// The code an operation on a missing connection fails with (E_POINTER).
inline constexpr std::uint32_t kInvalidPointerCode = 0x80004003u;

} // namespace DataMag
