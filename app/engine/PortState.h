#pragma once

namespace Engine {

// What a port's link reports to the window (WM_PORT_STATE's wParam).
enum class PortState : int {
    Stopped = 1,
    Running = 2,
    DeviceGone = 3,
    OpenFailed = 4,
    InitFailed = 5,
    NotRegistered = 6,
    Busy = 7,
    Retrying = 8
};

} // namespace Engine
