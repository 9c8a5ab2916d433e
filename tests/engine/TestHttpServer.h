#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A small HTTP/1.1 server on 127.0.0.1 and a port of the system's choosing.
// Records every request and answers each with the configured status.
class TestHttpServer {
public:
    struct Request {
        std::string method;
        std::string target;
        std::string headers; // the raw header block
        std::string body;
    };

    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const;

    void setResponse(int status, std::string body);
    // While held, a request is recorded but its answer waits for the release
    // (or the server's end), like a service that has stopped responding.
    void holdAnswers(bool hold);
    std::vector<Request> requests() const;
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

private:
    void run();
    void serve(int client);

    int listenFd_ = -1;
    int stopFd_ = -1;
    int port_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    bool hold_ = false;
    bool stopping_ = false;
    int status_ = 200;
    std::string body_ = "ok";
    std::vector<Request> requests_;
    std::thread thread_;
};
