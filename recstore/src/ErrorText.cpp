#include "ErrorText.h"

#include "SqliteError.h"

#include <cstdio>
#include <sqlite3.h>

namespace DataMag {

std::string ErrorText::format(const std::string& title, std::uint32_t code,
                              const std::string& description) {
    const char* meaning =
        code == kInvalidPointerCode ? "Invalid pointer" : sqlite3_errstr(static_cast<int>(code));
    char codeText[16];
    std::snprintf(codeText, sizeof codeText, "%08lx", static_cast<unsigned long>(code));
    return title + "\n\tCode = " + codeText + "\n\tCode meaning = " + meaning +
           "\n\tSource = SQLite\n\tDescription = " + description + "\n";
}

} // namespace DataMag
