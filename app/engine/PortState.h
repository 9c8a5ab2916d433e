#pragma once

namespace Engine {

// A port's state as the link reports it (WM_PORT_STATE's wParam). 1 and 2
// keep their old meaning; the others come with a reason text.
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
