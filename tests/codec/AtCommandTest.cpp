#include "engine/codec/AtCommandSender.h"
#include "engine/codec/AtCommands.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class RecordingPort : public Engine::ByteWriter {
public:
    bool write(std::string_view bytes) override {
        writes.emplace_back(bytes);
        return accept;
    }
    std::vector<std::string> writes;
    bool accept = true;
};

TEST(AtCommandSender, CommandGoesOutInOneWriteEndingInCr) {
    RecordingPort port;
    Engine::AtCommandSender sender(port);
    EXPECT_TRUE(sender.sendCommand(Engine::sendMessageCommand(18)));
    EXPECT_TRUE(sender.sendPdu("0031000791682143F500080006006100620063"));
    ASSERT_EQ(port.writes.size(), 2u);
    EXPECT_EQ(port.writes[0], "AT+CMGS=18\r");
    EXPECT_EQ(port.writes[1], std::string("0031000791682143F500080006006100620063\x1a\r"));
}

TEST(AtCommandSender, ReportsAFailedWrite) {
    RecordingPort port;
    port.accept = false;
    Engine::AtCommandSender sender(port);
    EXPECT_FALSE(sender.sendCommand(Engine::kServiceCentreQueryCommand));
    EXPECT_FALSE(sender.sendPdu("00"));
}

TEST(AtCommands, TextsAndMarkers) {
    EXPECT_EQ(Engine::kNewMessageIndicationCommand, "AT+CNMI=2,2,0,1,1");
    EXPECT_EQ(Engine::messageFormatCommand(Engine::kPduMode), "AT+CMGF=0");
    EXPECT_EQ(Engine::kServiceCentreQueryCommand, "AT+CSCA?");
    EXPECT_EQ(Engine::kSerialNumberQueryCommand, "AT+CGSN");
    EXPECT_EQ(Engine::listMessagesCommand(Engine::kListRead), "AT+CMGL=1");
    EXPECT_EQ(Engine::deleteMessageCommand(12), "AT+CMGD=12");
    const std::array<std::string_view, 4> expected = {"\r\n+CMTI: \"SM\",",
                                                      "\r\n+CMGL:", "\r\n+CMT:", "\r\n+CDS:"};
    EXPECT_EQ(Engine::kResponseMarkers, expected);
}

} // namespace
