#pragma once

#include <cstdint>
#include <string>

namespace DataMag {

// The error record text of the wrapper objects.
class ErrorText {
public:
    // title + "\n\tCode = %08lx\n\tCode meaning = ...\n\tSource = SQLite\n\tDescription = ...\n"
    static std::string format(const std::string& title, std::uint32_t code,
                              const std::string& description);
};

} // namespace DataMag
