#pragma once

#include <optional>
#include <string>
#include <vector>

// Rules a campaign's messages follow, free of any store or clock, so the
// claim and the reply paths can ask them with the time and texts they have.
namespace CampaignRules {

// The words that unsubscribe when the setting "OptOutWords" is empty.
inline constexpr const char* kDefaultOptOutWords = "TD,T,退订,N";

// The unsubscribe words of the setting "OptOutWords" (comma separated);
// "TD,T,退订,N" when the setting is empty.
std::vector<std::string> optOutWords(const std::string& setting);

// Whether a reply's whole text is one of the words: blanks (also the
// full-width one) and a final "." or "。" around it are ignored, and Latin
// letters match in either case.
bool isOptOutReply(const std::string& text, const std::vector<std::string>& words);

// The minutes after midnight of an "HH:MM" time (blanks around it ignored);
// none when it is not a time of day.
std::optional<int> minuteOfDay(const std::string& text);

// A daily window from the settings "QuietHoursStart" / "QuietHoursEnd"
// ("HH:MM"); none when either is empty or not a time, or both are equal.
struct QuietHours {
    int startMinute = 0; // minutes after midnight, first quiet minute
    int endMinute = 0;   // first minute that is not quiet any more
};
std::optional<QuietHours> quietHours(const std::string& start, const std::string& end);

// Whether minuteOfDay (0..1439) lies in the window; a window may run past midnight.
bool isQuiet(const std::optional<QuietHours>& window, int minuteOfDay);

} // namespace CampaignRules
