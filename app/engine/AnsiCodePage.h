#pragma once

#include <string>
#include <string_view>

namespace Engine {

// UTF-8 text in the code page the reply service expects (GBK, the Chinese
// Windows ANSI code page). A character GBK lacks becomes "?", as the Windows
// conversion does; invalid UTF-8 bytes become "?" too.
std::string toAnsiCodePage(std::string_view utf8);

} // namespace Engine
