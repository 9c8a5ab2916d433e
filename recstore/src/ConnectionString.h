#pragma once

#include <string>
#include <utility>
#include <vector>

namespace DataMag {

// The "Key=value;" pairs of a connection text. A value that holds ';' or '"'
// is written between double quotes with inner quotes doubled.
class ConnectionString {
public:
    static ConnectionString parse(const std::string& text);

    void set(const std::string& key, const std::string& value);
    // The value of a key (compared without regard to case); "" when absent.
    std::string value(const std::string& key) const;
    std::string toString() const;
    // The same text with the password value left out, for error records.
    std::string withoutPassword() const;

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

} // namespace DataMag
