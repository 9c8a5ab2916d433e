#pragma once

#include "recstore/DataSerialize.h"
#include "recstore/Records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace DataMag {

class CADODatabase;

// A dispatch as the operator named it.
struct Campaign {
    int ID = 0;
    std::string Name;
    std::string Message;
    DateTime CreateTime;
    std::int64_t StartAt = 0; // seconds since the epoch; 0 = at once
};

// A campaign's rows counted by state. sent counts finished sends only (not
// those in flight), delivered those of them with every part reported.
struct CampaignCounts {
    int campaignId = 0;
    int waiting = 0;
    int sending = 0;
    int sent = 0;
    int failed = 0;
    int stopped = 0;
    int delivered = 0;
    int total() const { return waiting + sending + sent + failed + stopped; }
};

struct BlacklistEntry {
    std::string Mobile;
    DateTime AddTime;
    std::string Source; // "reply" for an opt-out, "manual", "import"
};

// Store of the campaigns, the actions on all of a campaign's messages, and
// the blacklist of numbers that opted out.
class CampaignStore : public DataSerialize {
public:
    // A new campaign; its ID, or 0 when not connected.
    int addCampaign(const Campaign& campaign);
    // The same on an open connection, inside the caller's transaction;
    // throws CADOException when the row was not stored.
    static int insertCampaign(CADODatabase& db, const Campaign& campaign);
    // Deletes the campaign when no message belongs to it (a dispatch that
    // failed); 1 when deleted.
    int removeEmptyCampaign(int campaignId);
    // Every campaign, newest first.
    std::vector<Campaign> campaigns();
    // The counts of every campaign, in no particular order.
    std::vector<CampaignCounts> campaignCounts();
    // Moves the campaign's rows from one state to another, never a row in
    // flight; the number moved. Resending failed rows clears their reason
    // and retry, and leaves rows failed for an opted-out number failed.
    int stopCampaign(int campaignId);
    int resumeCampaign(int campaignId);
    int resendFailed(int campaignId);
    // Rows of any campaign or port finished (sent or failed) at or after since.
    int finishedSince(const DateTime& since);

    // Adds the numbers (already in normal form) not listed yet; the number added.
    int addBlacklisted(const std::vector<std::string>& numbers, const std::string& source);
    // Removes the numbers; the number removed.
    int removeBlacklisted(const std::vector<std::string>& numbers);
    bool isBlacklisted(const std::string& number);
    // The whole list, newest first.
    std::vector<BlacklistEntry> blacklist();
};

} // namespace DataMag
