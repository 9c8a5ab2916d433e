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

// The run flag a port's entry takes once the window has seen its state: only
// a stopped port is off; every other state belongs to a worker that still
// holds its port (running, waiting for the device or the network, retrying).
constexpr int runFlagFor(PortState state) {
    return state == PortState::Stopped ? 0 : 1;
}

} // namespace Engine
