// The reply upload's form and its HTTP client against a server on loopback.

#include "engine/ReplyUpload.h"

#include "TestHttpServer.h"
#include "engine/AnsiCodePage.h"
#include "engine/CWebAccess.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Common::DateTime;

TEST(ReplyForm, UrlEncodingKeepsOnlyUnreservedBytes) {
    const std::pair<std::string, std::string> cases[] = {
        {"abc XYZ-._09", "abc+XYZ-._09"},
        {"a&b=c+d%", "a%26b%3Dc%2Bd%25"},
        {"\xC4\xE3", "%C4%E3"},
        {"~*'()/", "%7E%2A%27%28%29%2F"},
        {"", ""},
    };
    for (const auto& [bytes, encoded] : cases)
        EXPECT_EQ(Engine::urlEncodeBytes(bytes), encoded) << bytes;
}

TEST(ReplyForm, TextGoesOutInGbk) {
    EXPECT_EQ(Engine::toAnsiCodePage("你好"), "\xC4\xE3\xBA\xC3");
    EXPECT_EQ(Engine::toAnsiCodePage("a😀b"), "a?b");    // not in GBK
    EXPECT_EQ(Engine::toAnsiCodePage("x\xFFy"), "x?y"); // not UTF-8
}

TEST(ReplyForm, BodyHasTheFieldsInOrder) {
    const std::string key = "0123456789abcdef0123456789abcdef";
    EXPECT_EQ(
        Engine::buildReplyForm(key, "1234", "5678", "u1", DateTime(2010, 3, 4, 5, 6, 7), "abc"),
        "func=uploadcardreplymessage&key=" + key +
            "&mobile=1234&destmobile=5678&clientid=u1&receivetime=2010-03-04 "
            "05:06:07&message=abc");
    // A blank becomes +, Chinese text its GBK bytes, a time that is not valid -1s,
    // and the port's texts cannot add fields.
    EXPECT_EQ(Engine::buildReplyForm(key, "1234", "56&78", "u=1", DateTime::invalid(), "你好 a"),
              "func=uploadcardreplymessage&key=" + key +
                  "&mobile=1234&destmobile=56%2678&clientid=u%3D1&receivetime=-0001--01--01 "
                  "-01:-01:-01&message=%C4%E3%BA%C3+a");
}

class WebAccessTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("no_proxy", "127.0.0.1,localhost", 1); }
};

TEST_F(WebAccessTest, PostsTheFormAndReportsTheStatus) {
    TestHttpServer server;
    Engine::CWebAccess web;
    std::string response;
    server.setResponse(200, "done");
    EXPECT_EQ(web.postForm(server.url("/internal/OstrelInternalApi.aspx"), "a=1&b=2", response), 1);
    EXPECT_EQ(response, "done");
    server.setResponse(500, "broken");
    EXPECT_EQ(web.postForm(server.url("/x"), "a=1", response), 500);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/internal/OstrelInternalApi.aspx");
    EXPECT_EQ(requests[0].body, "a=1&b=2");
    EXPECT_NE(requests[0].headers.find("Content-Type: application/x-www-form-urlencoded"),
              std::string::npos);
}

TEST_F(WebAccessTest, OnlyTheFirst64KiBOfAnAnswerAreReadAndAStopCutsAHangShort) {
    TestHttpServer server;
    Engine::CWebAccess web;
    std::string response;
    server.setResponse(200, std::string(200 * 1024, 'b'));
    EXPECT_EQ(web.postForm(server.url("/big"), "a=1", response), 1);
    EXPECT_EQ(response.size(), Engine::CWebAccess::kMaxBodyBytes);

    server.holdAnswers(true);
    std::atomic<bool> stop{false};
    web.setAbortFlag(&stop);
    web.setRequestTimeoutMs(600000);
    std::thread stopper([&] {
        server.waitForRequests(2, 30s);
        stop.store(true);
    });
    EXPECT_LE(web.postForm(server.url("/hang"), "a=1", response),
              Engine::CWebAccess::kTransportErrorBase);
    stopper.join();
    server.holdAnswers(false);
}

TEST_F(WebAccessTest, PortArgumentAppliesWhenTheUrlNamesNone) {
    TestHttpServer server;
    Engine::CWebAccess web;
    std::string response;
    EXPECT_EQ(web.postForm("http://127.0.0.1/p", "a=1", response, server.port()), 1);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/p");
}

TEST_F(WebAccessTest, UnreachableOrUnusableUrlsAreReportedNotThrown) {
    int closedPort = 0;
    {
        TestHttpServer gone;
        closedPort = gone.port();
    }
    Engine::CWebAccess web;
    std::string response;
    const int refused =
        web.postForm("http://127.0.0.1:" + std::to_string(closedPort) + "/x", "a=1", response);
    EXPECT_LE(refused, Engine::CWebAccess::kTransportErrorBase);
    EXPECT_FALSE(response.empty());
    EXPECT_EQ(web.postForm("ftp://127.0.0.1/x", "a=1", response), Engine::CWebAccess::kNotSent);
    EXPECT_EQ(web.postForm("not a url", "a=1", response), Engine::CWebAccess::kNotSent);
}

} // namespace
