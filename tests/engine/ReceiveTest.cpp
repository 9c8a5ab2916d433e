// Nothing the modem hands over is lost: notices that arrive in pieces, right
// behind an answer or between two waits.

#include "EngineFixture.h"
#include "engine/IncomingHandling.h"
#include "engine/IncomingSpool.h"
#include "engine/ReceivedText.h"
#include "engine/codec/ConcatenationStore.h"
#include "modemsim/PduBuilder.h"
#include "recstore/DataManager.h"

#include <cerrno>
#include <cstring>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>

namespace {

using Engine::ReceivedSplit;
using Engine::splitReceived;

struct SplitCase {
    const char* name;
    std::string received;
    std::size_t from;
    std::string handed; // what the handlers get now
    std::string kept;   // what the next wait starts with
};

const std::string kNotice = "\r\n+CMT: ,5\r\n0011223344\r\n";

std::vector<SplitCase> splitCases() {
    return {
        // The last line end may open the next notice, so it is handed on and kept.
        {"nothing unfinished", "OK\r\n" + kNotice, 0, "OK\r\n" + kNotice, "\r\n"},
        {"nothing unfinished, no line end last", "OK\r\n^RSSI", 0, "OK\r\n^RSSI", ""},
        {"notice whose PDU line is still arriving", "OK\r\n\r\n+CMT: ,5\r\n00112", 4, "OK\r\n\r\n",
         "\r\n+CMT: ,5\r\n00112"},
        {"header still arriving", "OK\r\n\r\n+CDS: 2", 4, "OK\r\n\r\n", "\r\n+CDS: 2"},
        {"marker sharing the answer's line end", "OK\r\n+CMT: ,5\r\n00", 4, "OK\r\n",
         "\r\n+CMT: ,5\r\n00"},
        {"start of a marker at the end", "OK\r\n\r\n+C", 4, "OK\r\n\r\n+C", "\r\n+C"},
        {"complete notice then an unfinished one", kNotice + "\r\n+CMT: ,5\r\n0", 0,
         kNotice + "\r\n", "\r\n+CMT: ,5\r\n0"},
        {"answer's own line end is not kept", "\r\nOK\r\n", 6, "\r\nOK\r\n", ""},
        {"overlong text is no notice", "\r\n+CMT: ,5\r\n" + std::string(2000, 'A'), 0,
         "\r\n+CMT: ,5\r\n" + std::string(2000, 'A'), ""},
    };
}

TEST(ReceivedSplitTest, UnfinishedNoticeStaysForTheNextWait) {
    for (const SplitCase& c : splitCases()) {
        SCOPED_TRACE(c.name);
        const ReceivedSplit split = splitReceived(c.received, c.from);
        EXPECT_EQ(c.received.substr(0, split.handUpTo), c.handed);
        EXPECT_EQ(c.received.substr(split.keepFrom), c.kept);
    }
}

class ReceiveTest : public EngineFixture {};

// The modem sends a reply and a status report right behind every submit's
// OK, trickling in at 115200 bit/s, so a read ends in the middle of them.
TEST_F(ReceiveTest, NoticesRightBehindTheSubmitAnswerAreAllStored) {
    auto& modem = addSimulatedPort(3);
    modem.setLinePace(115200);
    modem.setReplyAfterSubmit(true);
    modem.setStatusReportAfterSubmit(0);
    queueMessages(numbers(100, 13900000000), "hello");
    startWorkers();
    run(3);
    ASSERT_TRUE(modem.waitForAcceptedPdus(100, 120s));
    ASSERT_TRUE(sink_.waitForCount(Engine::WM_REPLY_RECEIVED, 100, 60s));
    ASSERT_TRUE(sink_.waitForCount(Engine::WM_STATUS_REPORT, 100, 60s));
    stop(3);
    manager_->stopAll();
    EXPECT_EQ(table("SELECT COUNT(*), COUNT(DISTINCT Message) FROM ReceiveMsgData"),
              (std::vector<std::vector<std::string>>{{"100", "100"}}));
    EXPECT_EQ(table("SELECT COUNT(*) FROM SmsStatus"),
              (std::vector<std::vector<std::string>>{{"100"}}));
}

// What the modem sent while the port was closed is read by the first wait.
TEST_F(ReceiveTest, ReplySentBeforeThePortOpensIsStored) {
    auto& modem = addSimulatedPort(3);
    ModemSim::DeliverParams params;
    params.sender = "8613912345678";
    params.time = {2024, 3, 4, 5, 6, 7, 32};
    modem.injectDeliver(ModemSim::buildDeliverPdu(params, "早到的"));
    startWorkers();
    run(3);
    ASSERT_TRUE(sink_.waitForCount(Engine::WM_REPLY_RECEIVED, 1, 30s));
    manager_->stopAll();
    EXPECT_EQ(table("SELECT Message FROM ReceiveMsgData"),
              (std::vector<std::vector<std::string>>{{"早到的"}}));
}

using Table = std::vector<std::vector<std::string>>;

DataMag::ReplyMessage replyWith(const std::string& mobile, const std::string& text) {
    DataMag::ReplyMessage reply;
    reply.Mobile = mobile;
    reply.Message = text;
    reply.ReceiveTime = Common::DateTime(2024, 3, 4, 5, 6, 7);
    reply.BandMobile = "5678";
    reply.UserID = "u1";
    return reply;
}

TEST(IncomingSpoolLine, EveryTextSurvivesItsLine) {
    const std::string texts[] = {
        "plain", "tab\there", "two\nlines\r\n", "back\\slash\\t", std::string("nul\0inside", 10),
        "",      "中文 回复"};
    for (const std::string& text : texts) {
        const std::string line = Engine::IncomingSpool::encode("t1", replyWith("139", text));
        EXPECT_EQ(line.find('\n'), std::string::npos);
        EXPECT_EQ(line.find('\0'), std::string::npos);
        std::string token;
        Engine::IncomingSpool::Record record;
        ASSERT_TRUE(Engine::IncomingSpool::decode(line, token, record)) << line;
        EXPECT_EQ(token, "t1");
        EXPECT_EQ(std::get<DataMag::ReplyMessage>(record).Message, text);
        EXPECT_EQ(std::get<DataMag::ReplyMessage>(record).ReceiveTime.toString(),
                  "2024-03-04 05:06:07");
    }
    std::string token;
    Engine::IncomingSpool::Record record;
    EXPECT_FALSE(Engine::IncomingSpool::decode("R\tt1\tcut\\", token, record));
    EXPECT_FALSE(Engine::IncomingSpool::decode("X\tt1", token, record));
}

class SpoolTest : public EngineFixture {
protected:
    std::string spoolPath() const { return Engine::IncomingSpool::pathFor(databasePath()); }

    std::string spoolText() const {
        std::ifstream in(spoolPath());
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    bool waitForRows(const std::string& sql, const std::string& count,
                     std::chrono::seconds timeout) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until) {
            if (table(sql) == Table{{count}})
                return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
};

// A second program holds the write lock longer than the busy time-out: the
// replies that cannot wait go to the spool and are stored once the lock is
// gone, each once.
TEST_F(SpoolTest, RepliesArrivingWhileAnotherWriterHoldsTheLockAreStoredOnceEach) {
    timings_.idleMs = 600000;
    auto& modem = addSimulatedPort(3);
    startWorkers();
    run(3);
    ASSERT_TRUE(modem.waitForCommand("AT+CMGL=0", 30s));

    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(databasePath().c_str(), &raw), SQLITE_OK);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> holder(raw, &sqlite3_close);
    ASSERT_EQ(sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    for (int i = 1; i <= 5; ++i) {
        ModemSim::DeliverParams params;
        params.sender = "86139000000" + std::to_string(10 + i);
        params.time = {2024, 3, 4, 5, 6, 7, 32};
        modem.injectDeliver(ModemSim::buildDeliverPdu(params, "locked " + std::to_string(i)));
    }
    // Held well past the 10 s busy time-out of the link's writes.
    std::this_thread::sleep_for(25s);
    EXPECT_NE(spoolText(), "") << logText();
    ASSERT_EQ(sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    holder.reset();

    // On a failure the log and the spool show how far the link got.
    ASSERT_TRUE(waitForRows("SELECT COUNT(*) FROM ReceiveMsgData", "5", 120s))
        << "stored: " << table("SELECT COUNT(*) FROM ReceiveMsgData")[0][0] << "\nspool:\n"
        << spoolText() << "\nlog:\n"
        << logText();
    manager_->stopAll();
    EXPECT_EQ(table("SELECT COUNT(DISTINCT Message) FROM ReceiveMsgData"), (Table{{"5"}}));
    EXPECT_EQ(spoolText(), "");
    EXPECT_NE(logText().find("reply from \"13900000011\" on comport3 not stored"),
              std::string::npos)
        << logText();
    struct stat st {};
    ASSERT_EQ(::stat(spoolPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A replay that committed but was cut off before emptying the spool leaves
// the records' tokens behind; the next replay stores none of them again.
TEST_F(SpoolTest, SpoolIsReplayedAtStartAndARepeatedReplayStoresNothingTwice) {
    std::string error;
    ASSERT_TRUE(Engine::IncomingSpool::append(databasePath(), replyWith("139", "one"), error));
    DataMag::SmsStatus status;
    status.Mobile = "138";
    status.Status = "00";
    ASSERT_TRUE(Engine::IncomingSpool::append(databasePath(), status, error));
    const std::string spooled = spoolText();

    ASSERT_EQ(Engine::IncomingSpool::replay(databasePath(), ""), 2);
    EXPECT_EQ(spoolText(), "");
    // As if the replay had stopped right after its commit.
    { std::ofstream(spoolPath()) << spooled; }
    for (std::size_t at = 0; (at = spooled.find('\t', at)) != std::string::npos;) {
        const std::size_t end = spooled.find('\t', at + 1);
        exec("INSERT INTO IncomingSpoolStored (Token) VALUES ('" +
             spooled.substr(at + 1, end - at - 1) + "')");
        at = spooled.find('\n', at);
    }
    addPortRow(3, 3600000);
    startWorkers(); // the start-up replay
    EXPECT_EQ(spoolText(), "");
    EXPECT_EQ(table("SELECT Mobile, Message FROM ReceiveMsgData"), (Table{{"139", "one"}}));
    EXPECT_EQ(table("SELECT Mobile, Status FROM SmsStatus"), (Table{{"138", "00"}}));
}

TEST_F(SpoolTest, SpoolIsNotWrittenThroughAPlantedSymlink) {
    const std::string target = (dir() / "elsewhere").string();
    { std::ofstream(target) << ""; }
    std::filesystem::create_symlink(target, spoolPath());
    std::string error;
    EXPECT_FALSE(Engine::IncomingSpool::append(databasePath(), replyWith("139", "x"), error));
    EXPECT_NE(error.find("symbolic link"), std::string::npos);
    EXPECT_EQ(std::filesystem::file_size(target), 0u);
}

// The database and its spool on a small file system that runs full.
TEST_F(SpoolTest, RepliesArrivingWhileTheDiskIsFullAreStoredOnceThereIsRoomAgain) {
    const std::filesystem::path mountPoint = dir() / "small";
    std::filesystem::create_directory(mountPoint);
    ASSERT_EQ(::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=4m,mode=0700"), 0)
        << "a small tmpfs cannot be mounted here: " << std::strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{mountPoint.string()};
    const std::string fullDb = (mountPoint / "OstrelData.db").string();
    DataMag::ensureDatabase(fullDb);

    timings_.idleMs = 300;
    auto& modem = addSimulatedPort(3);
    startWorkers();
    run(3);
    ASSERT_TRUE(modem.waitForCommand("AT+CMGL=0", 30s));
    GlobalEvn::getSingleton().configure("", fullDb); // where the link stores what it receives
    // Fill what is left of it.
    const std::string filler = (mountPoint / "filler").string();
    {
        std::ofstream out(filler, std::ios::binary);
        const std::string block(4096, 'x');
        while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {
        }
    }
    for (int i = 1; i <= 5; ++i) {
        ModemSim::DeliverParams params;
        params.sender = "86139000000" + std::to_string(10 + i);
        params.time = {2024, 3, 4, 5, 6, 7, 32};
        modem.injectDeliver(
            ModemSim::buildDeliverPdu(params, std::string(60, 'f') + std::to_string(i)));
    }
    ASSERT_TRUE(sink_.waitForCount(Engine::WM_REPLY_RECEIVED, 5, 30s));
    const auto countIn = [&] {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(fullDb.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
        std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
        sqlite3_stmt* st = nullptr;
        int count = -1;
        if (sqlite3_prepare_v2(raw, "SELECT COUNT(DISTINCT Message) FROM ReceiveMsgData", -1, &st,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            count = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return count;
    };
    EXPECT_LT(countIn(), 5);
    EXPECT_NE(logText().find("disk full"), std::string::npos);

    std::filesystem::remove(filler); // space returns
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (countIn() < 5 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(100ms);
    manager_->stopAll();
    EXPECT_EQ(countIn(), 5);
    EXPECT_EQ(table("SELECT COUNT(*) FROM ReceiveMsgData"), (Table{{"0"}})); // the first database
}

// A PDU whose sender address is empty is still a reply: stored as it came,
// with a log line, rather than dropped or given a made-up number.
TEST_F(ReceiveTest, ReplyWithAnEmptySenderIsStoredWithTheSenderEmptyAndLogged) {
    auto& modem = addSimulatedPort(3);
    startWorkers();
    run(3);
    ModemSim::DeliverParams params;
    params.sender = "";
    params.time = {2024, 3, 4, 5, 6, 7, 32};
    modem.injectDeliver(ModemSim::buildDeliverPdu(params, "无名"));
    ASSERT_TRUE(sink_.waitForCount(Engine::WM_REPLY_RECEIVED, 1, 30s));
    manager_->stopAll();
    EXPECT_EQ(table("SELECT Mobile, Message FROM ReceiveMsgData"), (Table{{"", "无名"}}));
    EXPECT_NE(logText().find("reply without a sender on comport3"), std::string::npos);
}

class LongReplyTest : public EngineFixture {
protected:
    static std::vector<std::string> partsOf(const std::string& text, int unitsPerPart,
                                            int reference) {
        ModemSim::DeliverParams params;
        params.sender = "8613912345678";
        params.time = {2024, 3, 4, 5, 6, 7, 32};
        ModemSim::ConcatParams concat;
        concat.reference = reference;
        concat.unitsPerPart = unitsPerPart;
        return ModemSim::buildConcatenatedDeliverPdus(params, text, concat);
    }

    Table wholeReplies() {
        return table("SELECT Message FROM ReceiveMsgData WHERE Message <> '" +
                     std::string(Engine::kIncompleteReplyText) + "'");
    }

    bool waitForWholeReplies(std::size_t count) {
        const auto until = std::chrono::steady_clock::now() + 120s;
        while (std::chrono::steady_clock::now() < until) {
            if (wholeReplies().size() >= count)
                return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
};

TEST_F(LongReplyTest, PartsArrivingWhileTheQueueIsSentGiveOneWholeReply) {
    std::string text;
    for (int i = 0; i < 255; ++i)
        text += "第" + std::to_string(i % 10);
    const auto parts = partsOf(text, 2, 77);
    ASSERT_EQ(parts.size(), 255u);
    auto& modem = addSimulatedPort(3);
    queueMessages(numbers(200, 13900000000), "busy line");
    startWorkers();
    run(3);
    ASSERT_TRUE(modem.waitForAcceptedPdus(5, 60s));
    for (const std::string& part : parts)
        modem.injectDeliver(part);
    ASSERT_TRUE(modem.waitForAcceptedPdus(200, 120s));
    ASSERT_TRUE(waitForWholeReplies(1));
    manager_->stopAll();
    EXPECT_EQ(wholeReplies(), (Table{{text}}));
}

TEST_F(LongReplyTest, PartsSplitByARestartGiveOneWholeReply) {
    const auto parts = partsOf("第一段第二段第三段", 3, 9);
    ASSERT_EQ(parts.size(), 3u);
    auto& modem = addSimulatedPort(3);
    startWorkers();
    run(3);
    modem.injectDeliver(parts[0]);
    ASSERT_TRUE(sink_.waitForCount(Engine::WM_REPLY_RECEIVED, 1, 30s));
    // The program ends and starts again: nothing of the first part is in memory.
    manager_.reset();
    Engine::ConcatenationStore::instance().clear();
    manager_ = std::make_unique<Engine::ComportManager>();
    ASSERT_EQ(Engine::loadAndStartPorts(&sink_, timings_), 1);
    ASSERT_TRUE(sink_.waitForCount(Engine::WM_PORT_BOUND, 2, 30s));
    run(3);
    modem.injectDeliver(parts[2]);
    modem.injectDeliver(parts[1]);
    ASSERT_TRUE(waitForWholeReplies(1));
    manager_->stopAll();
    EXPECT_EQ(wholeReplies(), (Table{{"第一段第二段第三段"}}));
    EXPECT_EQ(table("SELECT COUNT(*) FROM IncomingPartialParts"), (Table{{"0"}}));
}

TEST_F(LongReplyTest, ListedPartsStayOnTheSimUntilTheirWholeMessageIsStored) {
    const auto parts = partsOf("第一段第二段第三段", 3, 12);
    ASSERT_EQ(parts.size(), 3u);
    auto& modem = addSimulatedPort(3);
    modem.storeSimMessage(parts[0], 0);
    modem.storeSimMessage(parts[1], 0);
    startWorkers();
    run(3);
    // Listed at start and after two cycles: kept, and stored only once each.
    ASSERT_TRUE(modem.waitForCommand("AT+CMGL=0", 30s, 3));
    settle(3);
    EXPECT_TRUE(modem.deleteCounts().empty());
    EXPECT_EQ(table("SELECT COUNT(*) FROM ReceiveMsgData"), (Table{{"2"}})); // the placeholders

    modem.storeSimMessage(parts[2], 0);
    ASSERT_TRUE(waitForWholeReplies(1));
    ASSERT_TRUE(modem.waitForCommand("AT+CMGD=2", 30s));
    settle(3);
    manager_->stopAll();
    EXPECT_EQ(wholeReplies(), (Table{{"第一段第二段第三段"}}));
    EXPECT_EQ(modem.deleteCounts(), (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}}));
    EXPECT_TRUE(modem.simMessages().empty());
}

} // namespace
