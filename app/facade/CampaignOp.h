#pragma once

#include "recstore/CampaignStore.h"
#include "recstore/SmsDataSerialize.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

// Campaigns, quiet hours and the blacklist as the pages, the engine and the
// claim use them. Uses the database of GlobalEvn and the clock of
// DeliveryOp; store failures throw CADOException.
class CampaignOp {
public:
    // A campaign with its counts and, while it has messages to send and the
    // ports have sent lately, the seconds still needed at their pace.
    struct Progress {
        DataMag::Campaign campaign;
        DataMag::CampaignCounts counts;
        std::optional<std::int64_t> secondsLeft;
    };

    // The name a campaign gets when the operator gives none: its date and time.
    static std::string defaultName(std::int64_t time);
    // A campaign to store (startAt 0: at once; an empty name: defaultName).
    static DataMag::Campaign newCampaign(const std::string& name, const std::string& message,
                                         std::int64_t startAt = 0);
    // A new campaign stored on its own; its ID.
    static int createCampaign(const std::string& name, const std::string& message,
                              std::int64_t startAt = 0);
    // Removes a campaign that got no messages (its dispatch failed).
    static void discardIfEmpty(int campaignId);
    // Every campaign, newest first, with its progress at now().
    static std::vector<Progress> progress();
    // Actions on all of a campaign's messages; the number of messages changed.
    static int stop(int campaignId);
    static int resume(int campaignId);
    static int resendFailed(int campaignId);

    // Whether the settings QuietHoursStart / QuietHoursEnd hold campaign
    // messages back at now().
    static bool quietNow();
    // The claim filter with the campaign conditions added.
    static DataMag::RetryFilter withCampaignRules(DataMag::RetryFilter filter);

    // The one form numbers are compared in: digits only, without a leading
    // "86" country code, as the PDU decoder gives a sender.
    static std::string normalNumber(const std::string& text);
    // Adds (normalised) numbers not listed yet; the number added.
    static int addBlacklisted(const std::vector<std::string>& numbers, const std::string& source);
    static int removeBlacklisted(const std::vector<std::string>& numbers);
    static std::vector<DataMag::BlacklistEntry> blacklist();
    static std::unordered_set<std::string> blacklistedNumbers();
    // Numbers from a text file (one or more a line, separated by blanks,
    // commas or semicolons; other lines are left out); the number added.
    static int importBlacklist(const std::string& path);
    // The list as CSV (UTF-8 with a byte-order mark): number, time, source.
    // False when the file cannot be written.
    static bool exportBlacklist(const std::string& path);
    // A stored reply whose whole text is an unsubscribe word (setting
    // OptOutWords) puts its sender on the blacklist; true when it did.
    static bool applyOptOut(const std::string& sender, const std::string& text);

    // How far back the ports' pace is measured.
    static constexpr std::int64_t kPaceWindowSeconds = 600;
};
