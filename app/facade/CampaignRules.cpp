#include "facade/CampaignRules.h"

#include "corekit/Utility.h"

#include <algorithm>
#include <cctype>

namespace CampaignRules {

namespace {

constexpr std::string_view kFullWidthSpace = "\xE3\x80\x80";
constexpr std::string_view kFullStop = "\xE3\x80\x82";

// Strips blanks and full-width blanks from both ends, and a final full stop.
std::string core(std::string text) {
    bool changed = true;
    while (changed && !text.empty()) {
        changed = false;
        for (std::string_view blank :
             {std::string_view(" "), std::string_view("\t"), std::string_view("\r"),
              std::string_view("\n"), kFullWidthSpace}) {
            if (text.size() >= blank.size() && text.compare(0, blank.size(), blank) == 0) {
                text.erase(0, blank.size());
                changed = true;
            }
            if (text.size() >= blank.size() &&
                text.compare(text.size() - blank.size(), blank.size(), blank) == 0) {
                text.erase(text.size() - blank.size());
                changed = true;
            }
        }
        for (std::string_view stop : {std::string_view("."), kFullStop}) {
            if (text.size() >= stop.size() &&
                text.compare(text.size() - stop.size(), stop.size(), stop) == 0) {
                text.erase(text.size() - stop.size());
                changed = true;
            }
        }
    }
    return text;
}

std::string upperAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return c < 0x80 ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
    });
    return text;
}

} // namespace

std::vector<std::string> optOutWords(const std::string& setting) {
    std::vector<std::string> words;
    const std::string source = core(setting).empty() ? kDefaultOptOutWords : setting;
    for (const std::string& piece : Common::Utility::splite(source, ",")) {
        std::string word = upperAscii(core(piece));
        if (!word.empty())
            words.push_back(std::move(word));
    }
    return words;
}

bool isOptOutReply(const std::string& text, const std::vector<std::string>& words) {
    const std::string reply = upperAscii(core(text));
    return !reply.empty() && std::find(words.begin(), words.end(), reply) != words.end();
}

std::optional<int> minuteOfDay(const std::string& text) {
    const std::string t = core(text);
    const auto colon = t.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 2 || t.size() - colon != 3)
        return std::nullopt;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (i != colon && (t[i] < '0' || t[i] > '9'))
            return std::nullopt;
    }
    const int hour = std::stoi(t.substr(0, colon));
    const int minute = std::stoi(t.substr(colon + 1));
    if (hour > 23 || minute > 59)
        return std::nullopt;
    return hour * 60 + minute;
}

std::optional<QuietHours> quietHours(const std::string& start, const std::string& end) {
    const auto from = minuteOfDay(start);
    const auto until = minuteOfDay(end);
    if (!from || !until || *from == *until)
        return std::nullopt;
    return QuietHours{*from, *until};
}

bool isQuiet(const std::optional<QuietHours>& window, int minuteOfDay) {
    if (!window)
        return false;
    if (window->startMinute < window->endMinute)
        return minuteOfDay >= window->startMinute && minuteOfDay < window->endMinute;
    return minuteOfDay >= window->startMinute || minuteOfDay < window->endMinute;
}

} // namespace CampaignRules
