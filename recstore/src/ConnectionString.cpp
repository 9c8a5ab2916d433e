#include "ConnectionString.h"

#include <algorithm>
#include <cctype>

namespace DataMag {

namespace {

constexpr const char* kPasswordKey = "Password";

bool sameKey(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string quoted(const std::string& value) {
    if (value.find_first_of(";\"") == std::string::npos && trim(value) == value)
        return value;
    std::string out = "\"";
    for (char c : value) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

} // namespace

ConnectionString ConnectionString::parse(const std::string& text) {
    ConnectionString result;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t eq = text.find('=', pos);
        if (eq == std::string::npos)
            break;
        const std::string key = trim(text.substr(pos, eq - pos));
        std::size_t at = eq + 1;
        while (at < text.size() && text[at] == ' ')
            ++at;
        std::string value;
        if (at < text.size() && text[at] == '"') {
            for (++at; at < text.size(); ++at) {
                if (text[at] == '"') {
                    if (at + 1 < text.size() && text[at + 1] == '"') {
                        value += '"';
                        ++at;
                        continue;
                    }
                    ++at;
                    break;
                }
                value += text[at];
            }
            const std::size_t semi = text.find(';', at);
            pos = semi == std::string::npos ? text.size() : semi + 1;
        } else {
            const std::size_t semi = text.find(';', at);
            const std::size_t end = semi == std::string::npos ? text.size() : semi;
            value = trim(text.substr(at, end - at));
            pos = semi == std::string::npos ? text.size() : semi + 1;
        }
        result.set(key, value);
    }
    return result;
}

void ConnectionString::set(const std::string& key, const std::string& value) {
    for (auto& entry : entries_) {
        if (sameKey(entry.first, key)) {
            entry.second = value;
            return;
        }
    }
    entries_.emplace_back(key, value);
}

std::string ConnectionString::value(const std::string& key) const {
    for (const auto& entry : entries_) {
        if (sameKey(entry.first, key))
            return entry.second;
    }
    return {};
}

std::string ConnectionString::toString() const {
    std::string out;
    for (const auto& [key, value] : entries_)
        out += key + "=" + quoted(value) + ";";
    return out;
}

std::string ConnectionString::withoutPassword() const {
    ConnectionString copy = *this;
    for (auto& entry : copy.entries_) {
        if (sameKey(entry.first, kPasswordKey))
            entry.second.clear();
    }
    return copy.toString();
}

} // namespace DataMag
