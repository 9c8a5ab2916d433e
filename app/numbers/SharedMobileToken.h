#pragma once

namespace Mp {
class MobileToken;
}

// The number recogniser the dialogs use: the one start-up built, or one that
// knows no prefixes (so finds no numbers) when there is no runtime.
class SharedMobileToken {
public:
    static const Mp::MobileToken& get(const Mp::MobileToken* chosen = nullptr);
};
