#include "numbers/SharedMobileToken.h"

#include "ApplicationCore.h"
#include "mobparse/MobileToken.h"

#include <vector>

const Mp::MobileToken& SharedMobileToken::get(const Mp::MobileToken* chosen) {
    if (chosen != nullptr)
        return *chosen;
    if (const ApplicationCore* core = ApplicationCore::getSingletonPtr())
        if (const Mp::MobileToken* token = core->getMobileToken())
            return *token;
    static const Mp::MobileToken none{std::vector<std::string>{}};
    return none;
}
