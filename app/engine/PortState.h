#pragma once

namespace Engine {

// The states a port's link reports in WM_PORT_STATE (wParam).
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
