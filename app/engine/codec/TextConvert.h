#pragma once

#include "corekit/Unicode.h"

namespace Engine {

using Common::appendUtf8;
using Common::utf16ToUtf8;
using Common::utf8ToUtf16;

} // namespace Engine
