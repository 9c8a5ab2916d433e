// The contract between the engine and its receivers: the run flag a port
// state leaves.

#include "engine/EngineMessage.h"

#include "engine/PortEntry.h"

#include <gtest/gtest.h>

namespace {

using Engine::PortState;

TEST(EngineMessageTest, OnlyAStoppedPortLosesItsRunFlag) {
    const struct {
        PortState state;
        int runFlag;
    } cases[] = {
        {PortState::Stopped, 0},    {PortState::Running, 1},    {PortState::DeviceGone, 1},
        {PortState::OpenFailed, 1}, {PortState::InitFailed, 1}, {PortState::NotRegistered, 1},
        {PortState::Busy, 1},       {PortState::Retrying, 1},
    };
    for (const auto& c : cases) {
        Engine::PortEntry entry;
        // Each entry starts at the opposite of the expected flag, so a followPortState that did
        // nothing would fail: Stopped starts at 1 and must end at 0, Busy starts at 0 and must end
        // at 1.
        entry.runFlag.store(1 - c.runFlag);
        Engine::EngineMessage message;
        message.id = Engine::WM_PORT_STATE;
        message.wParam = static_cast<long>(c.state);
        message.entry = &entry;
        Engine::followPortState(message);
        EXPECT_EQ(entry.runFlag.load(), c.runFlag) << static_cast<int>(c.state);
    }
    // The old numbers stay what the window has always read.
    EXPECT_EQ(static_cast<int>(PortState::Stopped), 1);
    EXPECT_EQ(static_cast<int>(PortState::Running), 2);
}

TEST(EngineMessageTest, OtherMessagesLeaveTheRunFlag) {
    Engine::PortEntry entry;
    entry.runFlag.store(1);
    Engine::EngineMessage message;
    message.id = Engine::WM_SMS_SENT;
    // wParam holds the number of Stopped, which under WM_PORT_STATE clears the flag. Here the id
    // is WM_SMS_SENT, so the flag must stay 1: the id decides whether wParam is taken as a port
    // state at all.
    message.wParam = static_cast<long>(PortState::Stopped);
    message.entry = &entry;
    Engine::followPortState(message);
    EXPECT_EQ(entry.runFlag.load(), 1);
}

} // namespace
