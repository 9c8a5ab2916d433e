#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace DataMag {

// The error that leaves the database wrapper when the database reports a failure.
class CADOException : public std::exception {
public:
    CADOException(std::uint32_t code, std::string description)
        : code_(code), description_(std::move(description)) {}

    std::uint32_t getCode() const { return code_; }
    const std::string& getDescription() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    std::uint32_t code_;
    std::string description_;
};

} // namespace DataMag
