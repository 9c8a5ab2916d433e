// ostrel-smsd and a PostgreSQL server in trouble: a wrong password and an
// unreachable server are told clearly, and a server that goes away mid-run
// makes the ports wait and resume when it is back, with nothing sent twice.
// The server "goes away" behind a relay on 127.0.0.1 that drops every
// connection and refuses new ones, then listens again.

#include "EngineFixture.h"
#include "SpawnedProgram.h"
#include "TempDatabase.h"
#include "modemsim/SubmitPdu.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADORecordset.h"

#include <arpa/inet.h>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The value of a query parameter of a URI ("host" of "...?host=/x&port=1").
std::string uriParameter(const std::string& uri, const std::string& name) {
    // Searching with the separator in front matches whole names only, so "port" is not found
    // inside a longer name that ends in it.
    for (const char separator : {'?', '&'}) {
        const std::size_t at = uri.find(separator + name + "=");
        if (at != std::string::npos) {
            // The 2 covers the separator and the equals sign. In "?host=/x&port=1" the value of
            // host starts 6 characters after the question mark.
            const std::size_t start = at + name.size() + 2;
            // For the last parameter find returns npos; the resulting length is far too large and
            // substr cuts it at the end of the string.
            return uri.substr(start, uri.find('&', start) - start);
        }
    }
    // A missing parameter and an empty one look the same to the caller.
    return {};
}

std::string replaceParameter(std::string uri, const std::string& name, const std::string& value) {
    const std::string old = uriParameter(uri, name);
    // The parameter has to be present: if "name=" is not found, at is npos and replace throws
    // std::out_of_range.
    const std::size_t at = uri.find(name + "=" + old);
    return uri.replace(at, name.size() + 1 + old.size(), name + "=" + value);
}

// Relays TCP connections on 127.0.0.1 to the server's Unix socket.
class ServerRelay {
public:
    explicit ServerRelay(std::string socketPath) : socketPath_(std::move(socketPath)) {
        // Listening comes before the thread starts, so port() is valid as soon as the object
        // exists and the thread finds the listener ready.
        listen();
        thread_ = std::thread([this] { run(); });
    }
    ~ServerRelay() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        // Without this the thread could sleep in poll for up to a second before it sees quit_.
        wake();
        // The descriptors belong to the relay thread while it runs, so they are closed only after
        // it has ended.
        thread_.join();
        for (const auto& [client, server] : pairs_) {
            ::close(client);
            ::close(server);
        }
        if (listener_ >= 0)
            ::close(listener_);
        ::close(wakeFd_);
    }
    ServerRelay(const ServerRelay&) = delete;
    ServerRelay& operator=(const ServerRelay&) = delete;

    int port() const { return port_; }
    // Drops every relayed connection and refuses new ones.
    void cut() { apply(false); }
    // Accepts connections again on the same port.
    void resume() { apply(true); }

private:
    void apply(bool open) {
        std::unique_lock lock(mutex_);
        wantOpen_ = open;
        // Requests are numbered, and the caller waits until its own number is done. One pass of
        // the relay thread may finish several requests at once; the last wanted state then counts.
        ++request_;
        const int asked = request_;
        lock.unlock();
        wake();
        lock.lock();
        // Because of this wait, cut() returns only when the connections and the listener are
        // closed, and resume() only when the port listens again.
        applied_.wait(lock, [&] { return done_ >= asked; });
    }

    void wake() {
        // An eventfd takes 8-byte values and adds them to a counter. A wake sent before the thread
        // reaches poll is therefore kept, and poll returns at once.
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
    }

    void listen() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Reusing the address lets the same port be bound again after a cut, while closed
        // connections may still linger on it.
        const int on = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // The first time port_ is 0 and the system picks a free port. getsockname below stores
        // that port, so every later call binds the same one and the daemon's address stays valid.
        address.sin_port = htons(static_cast<std::uint16_t>(port_));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 64) != 0)
            throw std::runtime_error("the relay cannot listen on 127.0.0.1");
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }

    void accept() {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        // Each client gets a server connection of its own. If the server cannot be reached, the
        // client is closed and sees a dropped connection.
        const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath_.c_str());
        if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(client);
            ::close(server);
            return;
        }
        pairs_.emplace_back(client, server);
    }

    // Copies what one side sent to the other; false when either side ended.
    static bool relay(int from, int to) {
        char buffer[65536];
        // Called only after poll reported the descriptor, so there is data, an end or an error to
        // read. 0 is the end of the stream and a negative value an error; both end the pair.
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        // send may take only part of the buffer, so the rest is sent in further turns.
        // MSG_NOSIGNAL makes a vanished receiver an error result instead of a SIGPIPE that would
        // end the test program.
        for (ssize_t sent = 0; sent < got;) {
            const ssize_t put =
                ::send(to, buffer + sent, static_cast<std::size_t>(got - sent), MSG_NOSIGNAL);
            if (put <= 0)
                return false;
            sent += put;
        }
        return true;
    }

    void applyRequest() {
        // Runs on the relay thread, which is the only one to touch pairs_ and listener_ while it
        // lives. The mutex is for the request fields shared with cut() and resume().
        std::lock_guard lock(mutex_);
        if (done_ == request_)
            return;
        // Closing the listener as well as the pairs is what makes new attempts fail with
        // "Connection refused" rather than hang.
        if (!wantOpen_) {
            for (const auto& [client, server] : pairs_) {
                ::close(client);
                ::close(server);
            }
            pairs_.clear();
            if (listener_ >= 0)
                ::close(listener_);
            listener_ = -1;
        } else if (listener_ < 0) {
            listen();
        }
        // Set after the work is finished, since the callers in apply() take it as the sign that
        // the new state holds.
        done_ = request_;
        applied_.notify_all();
    }

    void run() {
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (quit_)
                    return;
            }
            applyRequest();
            // The list is rebuilt every turn because pairs and listener change. Its order matters:
            // the wake descriptor is at 0, the listener at 1 if open, then two entries for each
            // pair. With an open listener pair 0 is at 2 and 3, and pair 1 at 4 and 5.
            std::vector<pollfd> fds = {{wakeFd_, POLLIN, 0}};
            if (listener_ >= 0)
                fds.push_back({listener_, POLLIN, 0});
            const std::size_t firstPair = fds.size();
            for (const auto& [client, server] : pairs_) {
                fds.push_back({client, POLLIN, 0});
                fds.push_back({server, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 1000) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                // Reading resets the counter; otherwise poll would keep returning immediately.
                std::uint64_t value = 0;
                [[maybe_unused]] const ssize_t got = ::read(wakeFd_, &value, sizeof value);
                // Goes back to handle the quit or the request before relaying more. Data already
                // waiting is not lost, as the next poll reports it again.
                continue;
            }
            std::vector<std::pair<int, int>> kept;
            for (std::size_t i = 0; i < pairs_.size(); ++i) {
                const auto [client, server] = pairs_[i];
                const short fromClient = fds[firstPair + 2 * i].revents;
                const short fromServer = fds[firstPair + 2 * i + 1].revents;
                bool alive = true;
                // Any event counts, not just readable data: a hang-up or an error is passed to
                // relay too, whose read then fails or finds the end.
                if (fromClient != 0)
                    alive = relay(client, server);
                if (alive && fromServer != 0)
                    alive = relay(server, client);
                if (alive) {
                    kept.emplace_back(client, server);
                } else {
                    ::close(client);
                    ::close(server);
                }
            }
            pairs_ = std::move(kept);
            // New pairs are accepted after the loop, because the loop matches pairs_ with fds by
            // position and then replaces pairs_ with the kept ones.
            if (listener_ >= 0 && (fds[1].revents & POLLIN))
                accept();
        }
    }

    std::string socketPath_;
    int port_ = 0;
    // -1 while the relay refuses connections.
    int listener_ = -1;
    int wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
    std::vector<std::pair<int, int>> pairs_;
    std::mutex mutex_;
    std::condition_variable applied_;
    // The state last asked for; the relay thread brings the listener in line with it.
    bool wantOpen_ = true;
    bool quit_ = false;
    // Number of the latest request; done_ is the latest one carried out, and the two are equal
    // when nothing is pending.
    int request_ = 0;
    int done_ = 0;
    std::thread thread_;
};

std::string socketOf(const std::string& uri) {
    const std::string folder = uriParameter(uri, "host");
    // The host must be an absolute folder, since the relay connects only to a Unix socket.
    if (folder.empty() || folder[0] != '/')
        throw std::runtime_error("the test server is not reached through a Unix socket: " + uri);
    const std::string port = uriParameter(uri, "port");
    // PostgreSQL names its socket file after the port, so a host of /tmp without a port gives
    // /tmp/.s.PGSQL.5432.
    return folder + "/.s.PGSQL." + (port.empty() ? "5432" : port);
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Puts a relay between the daemon and the database server, while the tests keep a direct
// connection for setting up and counting. A cut therefore takes the server from the daemon alone.
class DaemonServerTrouble : public EngineFixture {
protected:
    // Through the relay, so the server can be taken away from the daemon.
    std::string databaseName() override {
        // The schema's address must already contain host and connect_timeout, because
        // replaceParameter only changes what is there. The relay's port is then appended as a
        // further parameter.
        return replaceParameter(replaceParameter(schema_.uri(), "host", "127.0.0.1"),
                                "connect_timeout", "5") +
               "&port=" + std::to_string(relay_.port());
    }

    // Runs ostrel-smsd on the database; its output goes to name.txt.
    pid_t startDaemon(const std::string& database, const std::string& name) {
        const std::string output = (dir() / (name + ".txt")).string();
        const pid_t pid = TestSpawn::spawn(
            OSTREL_SMSD_PATH, {"--db", database, "--host", GlobalEvn::getSingleton().hostName()},
            dir(), {output, output, true});
        EXPECT_GT(pid, 0);
        return pid;
    }

    // Only waits: the caller must have signalled the daemon, or expect it to end by itself. On
    // time-out the process is killed and -1 returned, which on Linux does not pass WIFEXITED and
    // so fails the callers' checks.
    static int waitExit(pid_t pid, std::chrono::seconds timeout) {
        auto exited = std::async(std::launch::async, [pid] {
            int status = 0;
            waitpid(pid, &status, 0);
            return status;
        });
        if (exited.wait_for(timeout) != std::future_status::ready) {
            kill(pid, SIGKILL);
            exited.wait();
            return -1;
        }
        return exited.get();
    }

    // Counted on a direct connection, which the relay's cut does not touch.
    int count(const std::string& where) {
        DataMag::CADODatabase db;
        db.open(DataMag::buildConnectionString(schema_.uri(), ""));
        DataMag::CADORecordset rs(db);
        rs.open("SELECT count(*) AS n FROM SmsQueueData WHERE " + where);
        rs.moveFirst();
        int n = -1;
        rs.getLong("n", n);
        return n;
    }

    std::size_t accepted() {
        return simulator(1).acceptedPdus().size() + simulator(2).acceptedPdus().size();
    }

    RecstoreTest::ServerSchema schema_;
    // Declared after schema_ because its initializer reads the schema's address; members are built
    // in the order of their declaration.
    ServerRelay relay_{socketOf(schema_.uri())};
};

TEST_F(DaemonServerTrouble, AWrongPasswordAndAnUnreachableServerAreToldWithoutThePassword) {
    const std::string uri = databasePath();
    const std::size_t colon = uri.find(':', std::string("postgresql://").size());
    // Keeps everything up to the colon after the user name and everything from the @ on, so only
    // the password differs: postgres:pw@ becomes postgres:not-the-password@.
    const std::string wrong =
        uri.substr(0, colon + 1) + "not-the-password" + uri.substr(uri.find('@'));
    const pid_t refused = startDaemon(wrong, "wrong");
    // No signal is sent here: the daemon has to give up by itself and exit with code 1.
    const int refusedStatus = waitExit(refused, 60s);
    const std::string saidWrong = readFile(dir() / "wrong.txt");
    EXPECT_TRUE(WIFEXITED(refusedStatus) && WEXITSTATUS(refusedStatus) == 1) << saidWrong;
    EXPECT_NE(saidWrong.find("password authentication failed"), std::string::npos) << saidWrong;
    EXPECT_EQ(saidWrong.find("not-the-password"), std::string::npos) << "the password was shown";

    // The port is already closed when this returns, so the daemon started next is certain to be
    // refused.
    relay_.cut();
    const pid_t away = startDaemon(uri, "away");
    const int awayStatus = waitExit(away, 60s);
    const std::string saidAway = readFile(dir() / "away.txt");
    EXPECT_TRUE(WIFEXITED(awayStatus) && WEXITSTATUS(awayStatus) == 1) << saidAway;
    EXPECT_NE(saidAway.find("Connection refused"), std::string::npos) << saidAway;
    EXPECT_NE(saidAway.find("postgres:***@"), std::string::npos) << saidAway;
    relay_.resume();
}

TEST_F(DaemonServerTrouble, PortsWaitForAServerThatWentAwayAndResumeWithNothingSentTwice) {
    addSimulatedPort(1, 360000); // 10 ms between messages
    addSimulatedPort(2, 360000);
    {
        // The block closes this direct connection before the daemon starts.
        DataMag::CADODatabase db;
        db.open(DataMag::buildConnectionString(schema_.uri(), ""));
        db.execute("UPDATE ComPort SET Host = ?", {GlobalEvn::getSingleton().hostName()});
    }
    queueMessages(numbers(400, 13600000000), "through a server that goes away");
    const pid_t daemon = startDaemon(databasePath(), "daemon");
    const auto waitFor = [](const std::function<bool()>& done, std::chrono::seconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        // Asked once more after the loop, so success during the last sleep counts even when the
        // deadline has passed.
        return done();
    };
    // With 60 of 400 messages accepted the ports are busy and plenty is left to send, so the cut
    // falls in the middle of the work.
    ASSERT_TRUE(waitFor([&] { return accepted() >= 60; }, 120s)) << readFile(dir() / "daemon.txt");

    relay_.cut();
    // What was under way ends; then the ports wait instead of sending.
    std::this_thread::sleep_for(1s);
    // Taken only after a second, because messages already under way at the cut may still be
    // accepted.
    const std::size_t atCut = accepted();
    std::this_thread::sleep_for(3s);
    // At 10 ms between messages, three seconds leave room for hundreds more, so an unchanged count
    // means the ports are really waiting.
    EXPECT_EQ(accepted(), atCut) << "a port sent while the database was away";
    relay_.resume();

    const bool drained =
        waitFor([&] { return count("DataType = 0 OR ClaimPort IS NOT NULL") == 0; }, 120s);
    // The daemon is stopped before drained is asserted, so a failure does not leave it running,
    // and its log is complete when read.
    kill(daemon, SIGTERM);
    EXPECT_EQ(waitExit(daemon, 60s), 0);
    const std::string log = readFile(dir() / "OstrelCardSms.log");
    ASSERT_TRUE(drained) << count("DataType = 0") << " waiting, " << count("ClaimPort IS NOT NULL")
                         << " in flight\n"
                         << log;

    std::map<std::string, int> times;
    for (int port : {1, 2})
        for (const std::string& pdu : simulator(port).acceptedPdus())
            ++times[ModemSim::SubmitPdu::parse(pdu).destination];
    // No process is killed here, so nothing may end interrupted: all 400 destinations must be
    // accepted, each exactly once.
    EXPECT_EQ(times.size(), 400u);
    for (const auto& [destination, n] : times)
        EXPECT_EQ(n, 1) << destination << " was accepted more than once";
    // The outcomes the server missed were written once it came back.
    EXPECT_EQ(count("DataType = 3 AND SendCount = 1"), 400) << log;
    EXPECT_NE(log.find("the port waits for it"), std::string::npos) << log;
    EXPECT_NE(log.find("the database answers again; sending resumes"), std::string::npos);
}

} // namespace
