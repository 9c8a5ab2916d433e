#include "facade/CampaignOp.h"

#include "GlobalEvn.h"
#include "corekit/Log.h"
#include "facade/CampaignRules.h"
#include "facade/DeliveryOp.h"
#include "facade/SystemSettingOp.h"
#include "recstore/CADOException.h"

#include <ctime>
#include <fstream>

namespace {

// A store on the program's database for one call.
class OpenStore {
public:
    OpenStore() {
        const GlobalEvn* env = GlobalEvn::getSingletonPtr();
        if (env == nullptr)
            throw DataMag::CADOException(0, "campaign store: no database configured");
        if (store_.initialize(env->getDatabasePath(), env->getDatabasePassword()) == 0)
            throw DataMag::CADOException(0, "campaign store: the database cannot be opened");
    }
    DataMag::CampaignStore* operator->() { return &store_; }

private:
    DataMag::CampaignStore store_;
};

std::string setting(const std::string& name) {
    SystemSettingOp* settings = SystemSettingOp::getSingletonPtr();
    return settings != nullptr ? settings->getItemValue(name) : std::string();
}

} // namespace

std::string CampaignOp::defaultName(std::int64_t time) {
    const std::string text = Common::DateTime::fromTimeT(static_cast<std::time_t>(time)).toString();
    return text.substr(0, 16); // to the minute
}

DataMag::Campaign CampaignOp::newCampaign(const std::string& name, const std::string& message,
                                          std::int64_t startAt) {
    DataMag::Campaign campaign;
    campaign.Name = name.empty() ? defaultName(DeliveryOp::now()) : name;
    campaign.Message = message;
    campaign.StartAt = startAt;
    return campaign;
}

int CampaignOp::createCampaign(const std::string& name, const std::string& message,
                               std::int64_t startAt) {
    const DataMag::Campaign campaign = newCampaign(name, message, startAt);
    OpenStore store;
    const int id = store->addCampaign(campaign);
    if (id == 0)
        throw DataMag::CADOException(0, "campaign store: the campaign was not stored");
    Common::logMessage("campaign " + std::to_string(id) + " \"" + campaign.Name + "\" created",
                       Common::LogLevelInfo);
    return id;
}

void CampaignOp::discardIfEmpty(int campaignId) {
    OpenStore store;
    store->removeEmptyCampaign(campaignId);
}

std::vector<CampaignOp::Progress> CampaignOp::progress() {
    OpenStore store;
    const std::int64_t now = DeliveryOp::now();
    const int recent = store->finishedSince(
        Common::DateTime::fromTimeT(static_cast<std::time_t>(now - kPaceWindowSeconds)));
    std::vector<Progress> list;
    const std::vector<DataMag::CampaignCounts> counts = store->campaignCounts();
    for (DataMag::Campaign& campaign : store->campaigns()) {
        Progress entry;
        entry.counts.campaignId = campaign.ID;
        for (const DataMag::CampaignCounts& c : counts)
            if (c.campaignId == campaign.ID)
                entry.counts = c;
        const std::int64_t remaining = entry.counts.waiting + entry.counts.sending;
        // Every campaign shares the ports, so the pace is that of all of them;
        // a campaign not started yet also waits for its start.
        if (remaining > 0 && recent > 0) {
            std::int64_t seconds = (remaining * kPaceWindowSeconds + recent - 1) / recent;
            if (campaign.StartAt > now)
                seconds += campaign.StartAt - now;
            entry.secondsLeft = seconds;
        }
        entry.campaign = std::move(campaign);
        list.push_back(std::move(entry));
    }
    return list;
}

int CampaignOp::stop(int campaignId) {
    OpenStore store;
    return store->stopCampaign(campaignId);
}

int CampaignOp::resume(int campaignId) {
    OpenStore store;
    return store->resumeCampaign(campaignId);
}

int CampaignOp::resendFailed(int campaignId) {
    OpenStore store;
    return store->resendFailed(campaignId);
}

bool CampaignOp::quietNow() {
    const auto window =
        CampaignRules::quietHours(setting("QuietHoursStart"), setting("QuietHoursEnd"));
    if (!window)
        return false;
    const Common::DateTime local =
        Common::DateTime::fromTimeT(static_cast<std::time_t>(DeliveryOp::now()));
    return CampaignRules::isQuiet(window, local.hour() * 60 + local.minute());
}

DataMag::RetryFilter CampaignOp::withCampaignRules(DataMag::RetryFilter filter) {
    filter.campaignsHeld = quietNow();
    return filter;
}

std::string CampaignOp::normalNumber(const std::string& text) {
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9')
            digits.push_back(c);
    if (digits.size() > 4 && digits.compare(0, 4, "0086") == 0)
        digits.erase(0, 4);
    else if (digits.size() >= 4 && digits.compare(0, 2, "86") == 0)
        digits.erase(0, 2);
    return digits;
}

int CampaignOp::addBlacklisted(const std::vector<std::string>& numbers, const std::string& source) {
    std::vector<std::string> normal;
    normal.reserve(numbers.size());
    for (const std::string& number : numbers)
        normal.push_back(normalNumber(number));
    OpenStore store;
    return store->addBlacklisted(normal, source);
}

int CampaignOp::removeBlacklisted(const std::vector<std::string>& numbers) {
    std::vector<std::string> normal;
    normal.reserve(numbers.size());
    for (const std::string& number : numbers)
        normal.push_back(normalNumber(number));
    OpenStore store;
    return store->removeBlacklisted(normal);
}

std::vector<DataMag::BlacklistEntry> CampaignOp::blacklist() {
    OpenStore store;
    return store->blacklist();
}

std::unordered_set<std::string> CampaignOp::blacklistedNumbers() {
    std::unordered_set<std::string> numbers;
    for (DataMag::BlacklistEntry& entry : blacklist())
        numbers.insert(std::move(entry.Mobile));
    return numbers;
}

int CampaignOp::importBlacklist(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw DataMag::CADOException(0, "blacklist import: cannot read " + path);
    std::vector<std::string> numbers;
    std::string line;
    while (std::getline(in, line)) {
        std::string token;
        line.push_back(' ');
        for (char c : line) {
            if (c == ' ' || c == '\t' || c == '\r' || c == ',' || c == ';') {
                // A number has at least five digits and nothing but digits and "+".
                const std::string number = normalNumber(token);
                if (number.size() >= 5 &&
                    token.find_first_not_of("+0123456789") == std::string::npos)
                    numbers.push_back(number);
                token.clear();
            } else {
                token.push_back(c);
            }
        }
    }
    OpenStore store;
    return store->addBlacklisted(numbers, "import");
}

bool CampaignOp::exportBlacklist(const std::string& path) {
    const std::vector<DataMag::BlacklistEntry> entries = blacklist();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out << "\xEF\xBB\xBF"
        << "号码,加入时间,来源\r\n";
    // Numbers and times hold no commas or quotes; the source is one of ours.
    for (const DataMag::BlacklistEntry& entry : entries)
        out << entry.Mobile << ',' << entry.AddTime.toString() << ',' << entry.Source << "\r\n";
    out.flush();
    return static_cast<bool>(out);
}

bool CampaignOp::applyOptOut(const std::string& sender, const std::string& text) {
    const std::string number = normalNumber(sender);
    if (number.empty() ||
        !CampaignRules::isOptOutReply(text, CampaignRules::optOutWords(setting("OptOutWords"))))
        return false;
    OpenStore store;
    if (store->addBlacklisted({number}, "reply") > 0)
        Common::logMessage("\"" + number + "\" replied an unsubscribe word: put on the blacklist",
                           Common::LogLevelInfo);
    return true;
}
