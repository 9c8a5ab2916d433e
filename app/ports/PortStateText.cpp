#include "ports/PortStateText.h"

#include <cerrno>
#include <unistd.h>

namespace {

bool permissionRefused(const std::string& device) {
    if (device.empty())
        return false;
    return ::access(device.c_str(), R_OK | W_OK) != 0 && errno == EACCES;
}

} // namespace

QString PortStateText::text(Engine::PortState state, const std::string& reason,
                            const std::string& device) {
    using Engine::PortState;
    switch (state) {
    case PortState::Running:
        return tr("发送");
    case PortState::Stopped:
        return tr("停止");
    case PortState::DeviceGone:
        return tr("设备断开");
    case PortState::OpenFailed:
        if (reason == "missing")
            return tr("无法打开：设备不存在");
        if (reason == "busy")
            return tr("无法打开：设备被占用");
        if (permissionRefused(device))
            return tr("无法打开：没有权限（请把用户加入 dialout 组）");
        return tr("无法打开");
    case PortState::InitFailed:
        return tr("初始化失败");
    case PortState::NotRegistered:
        return tr("未注册网络");
    case PortState::Busy:
        return tr("端口忙");
    case PortState::Retrying:
        return tr("重新连接");
    }
    return tr("停止");
}

std::optional<bool> PortStateText::runs(Engine::PortState state) {
    using Engine::PortState;
    switch (state) {
    case PortState::Running:
    case PortState::Busy:
    case PortState::Retrying:
        return true;
    case PortState::Stopped:
    case PortState::DeviceGone:
    case PortState::OpenFailed:
    case PortState::InitFailed:
        return false;
    case PortState::NotRegistered:
        break;
    }
    return std::nullopt;
}

bool PortStateText::isTrouble(Engine::PortState state) {
    using Engine::PortState;
    return state == PortState::DeviceGone || state == PortState::OpenFailed ||
           state == PortState::InitFailed || state == PortState::NotRegistered;
}

QString PortStateText::lostHost() {
    return tr("主机失联");
}
