#include "skinkit/CThemed.h"

#include <atomic>

namespace {
std::atomic<bool> themeActive{true};
}

bool CThemed::IsThemeActive() {
    return themeActive.load();
}

void CThemed::SetThemeActive(bool active) {
    themeActive.store(active);
}
