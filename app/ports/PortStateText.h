#pragma once

#include "engine/PortState.h"

#include <QCoreApplication>
#include <QString>
#include <optional>
#include <string>

// How the port list shows what a port's link reported.
class PortStateText {
    Q_DECLARE_TR_FUNCTIONS(PortStateText)
public:
    // The state column: "发送", "停止", "设备断开", "无法打开：设备不存在" ...
    // reason is the link's word for the trouble ("missing", "busy",
    // "failed"); device the path behind the port, to tell a refused
    // permission from other failures.
    static QString text(Engine::PortState state, const std::string& reason,
                        const std::string& device);
    // Whether the link is sending (or trying to) in that state; empty when the
    // state says nothing about it.
    static std::optional<bool> runs(Engine::PortState state);
    // A state that explains why a port stopped on its own.
    static bool isTrouble(Engine::PortState state);
    // The state column of a port whose host has been silent too long.
    static QString lostHost();
};
