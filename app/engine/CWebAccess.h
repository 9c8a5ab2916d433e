#pragma once

#include <atomic>
#include <cstddef>
#include <string>

namespace Engine {

// A small HTTP client for form posts. Each post opens its own connection and
// closes it before returning.
class CWebAccess {
public:
    static constexpr int kNotSent = -20;
    static constexpr int kNoStatus = -21;
    // Transport errors come back as kTransportErrorBase minus the client
    // library's error code, so they never collide with the values above.
    static constexpr int kTransportErrorBase = -100;

    CWebAccess();

    void setConnectTimeoutMs(long ms) { connectTimeoutMs_ = ms; }
    void setRequestTimeoutMs(long ms) { requestTimeoutMs_ = ms; }
    // While the flag is set, a post in progress is cut short (a transport error).
    void setAbortFlag(const std::atomic<bool>* abort) { abort_ = abort; }

    // At most this much of a response body is read.
    static constexpr std::size_t kMaxBodyBytes = 64 * 1024;

    // POSTs body as application/x-www-form-urlencoded to an http or https URL;
    // port applies to an http URL that names none. Returns 1 for status 200
    // (response gets the body), the status code for any other status (with
    // its body), kNotSent
    // when the request could not be made, kNoStatus when no status came back,
    // and a transport error value (response gets its message) otherwise.
    int postForm(const std::string& url, const std::string& body, std::string& response,
                 int port = 80);

private:
    long connectTimeoutMs_ = 10000;
    long requestTimeoutMs_ = 30000;
    const std::atomic<bool>* abort_ = nullptr;
};

} // namespace Engine
