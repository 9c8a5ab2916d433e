#pragma once

namespace Engine {

struct EngineMessage;

// A receiver of thread messages: the message layer's stand-in for a window
// that lives on one thread and handles what is posted or sent to it there.
class MessageWindow {
public:
    virtual ~MessageWindow() = default;
    virtual void handleMessage(EngineMessage& message) = 0;
};

} // namespace Engine
