#pragma once

#include "EngineFixture.h"
#include "api/ApiServer.h"
#include "mobparse/MobileToken.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

using nlohmann::json;

// The engine fixture with the HTTP API on a free port of 127.0.0.1. The
// engine's messages reach both the recording sink and the API's event stream.
class ApiFixture : public EngineFixture {
public:
    static constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

protected:
    // Forwards each message to the API first, then records it.
    class TeeSink : public Engine::MainWindowSink {
    public:
        TeeSink(RecordingSink& inner, Api::ApiServer*& api) : inner_(inner), api_(api) {}
        void postMessage(Engine::EngineMessage message) override {
            if (api_)
                api_->onEngineMessage(message);
            inner_.postMessage(std::move(message));
        }
        void sendMessage(Engine::EngineMessage message) override {
            if (api_)
                api_->onEngineMessage(message);
            inner_.sendMessage(std::move(message));
        }

    private:
        RecordingSink& inner_;
        Api::ApiServer*& api_;
    };

    void SetUp() override {
        EngineFixture::SetUp();
        std::vector<std::string> prefixes;
        settings_->getMobileHeaders(prefixes);
        numbers_ = std::make_unique<Mp::MobileToken>(prefixes);
    }

    void TearDown() override {
        if (api_)
            api_->stop();
        manager_.reset(); // the workers go before the API they post to
        server_.reset();
        apiPointer_ = nullptr;
        EngineFixture::TearDown();
    }

    void startApi() {
        Api::ApiOptions options;
        options.token = kToken;
        options.databasePath = databasePath();
        options.numbers = numbers_.get();
        server_ = std::make_unique<Api::ApiServer>(options);
        server_->start();
        api_ = server_.get();
        apiPointer_ = api_;
    }

    // Loads the ports with the tee sink; returns when every entry is bound.
    void startTeeWorkers() {
        const int started = Engine::loadAndStartPorts(&tee_, timings_);
        ASSERT_TRUE(
            sink_.waitForCount(Engine::WM_PORT_BOUND, static_cast<std::size_t>(started), 30s));
    }

    httplib::Client client(bool withToken = true) const {
        httplib::Client c("127.0.0.1", api_->port());
        c.set_read_timeout(60, 0);
        c.set_connection_timeout(30, 0);
        if (withToken)
            c.set_default_headers({{"Authorization", std::string("Bearer ") + kToken}});
        return c;
    }

    httplib::Result post(const std::string& path, const std::string& body) const {
        return client().Post(path.c_str(), body, "application/json");
    }

    httplib::Result get(const std::string& path) const { return client().Get(path.c_str()); }

    static json body(const httplib::Result& result) { return json::parse(result->body); }

    int queuedCount() const { return static_cast<int>(queueRows().size()); }

    Api::ApiServer* api_ = nullptr;
    std::unique_ptr<Api::ApiServer> server_;
    std::unique_ptr<Mp::MobileToken> numbers_;

private:
    Api::ApiServer* apiPointer_ = nullptr;

protected:
    TeeSink tee_{sink_, apiPointer_};
};
