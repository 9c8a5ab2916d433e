#include "engine/SimListing.h"

#include "corekit/Log.h"
#include "facade/SystemSettingOp.h"
#include "recstore/CADOException.h"

#include <cstdlib>

namespace Engine {

SimListing::SimListing(int everyMessages)
    : everyMessages_(everyMessages >= 1 ? everyMessages : kDefaultEveryMessages) {}

int SimListing::everyMessagesFromSettings() {
    SystemSettingOp* settings = SystemSettingOp::getSingletonPtr();
    if (settings == nullptr)
        return kDefaultEveryMessages;
    std::optional<std::string> value;
    try {
        value = settings->findItemValue(kSettingName);
    } catch (const DataMag::CADOException& e) {
        Common::logMessage(std::string("setting ") + kSettingName +
                               " not read: " + e.getDescription(),
                           Common::LogLevelWarning);
    }
    if (!value)
        return kDefaultEveryMessages;
    char* end = nullptr;
    const long n = std::strtol(value->c_str(), &end, 10);
    if (end == value->c_str() || *end != '\0' || n < 1 || n > 1000000) {
        Common::logMessage(std::string("setting ") + kSettingName + " \"" + *value +
                               "\" is not a positive number; " +
                               std::to_string(kDefaultEveryMessages) + " used",
                           Common::LogLevelWarning);
        return kDefaultEveryMessages;
    }
    return static_cast<int>(n);
}

void SimListing::noteReceived(const std::string& text) {
    if (text.find("+CMTI:") != std::string::npos)
        due_ = true;
}

void SimListing::listed() {
    messages_ = 0;
    due_ = false;
}

} // namespace Engine
