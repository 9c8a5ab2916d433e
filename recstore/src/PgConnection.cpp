/*
 * Runs statements on a libpq connection and turns values and errors into the forms the SQLite side
 * uses. connect() opens the session and hands it to an object that owns it until destruction.
 * run() turns the parameters into text, has prepared() find or create a server-side statement for
 * the SQL text, executes it, and converts each result cell by its column type. Failed results end
 * in fail(), which throws SqliteError with a code from codeFor(), or SQLITE_CANTOPEN once the
 * connection is down. The prepared names belong to the server session, so the name map is valid
 * only for this one connection.
 */
#include "PgConnection.h"

#include "SqliteError.h"
#include "recstore/SqlDialect.h"

#include <cstdlib>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace DataMag {

namespace {

// Type numbers of PostgreSQL's built-in types (pg_type.oid).
constexpr Oid kBoolOid = 16;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kFloat4Oid = 700;
constexpr Oid kFloat8Oid = 701;
constexpr Oid kNumericOid = 1700;

// Prepared statements kept per connection before they are all dropped.
constexpr std::size_t kPreparedLimit = 96;

// Frees the result when its holder leaves scope, also when fail() throws while still reading from
// it.
struct ResultClearer {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultClearer>;

// The SQLite code nearest to the server's SQLSTATE.
std::uint32_t codeFor(const std::string& state) {
    // The first two characters of an SQLSTATE are its class, so a prefix test takes the whole
    // class: 08006 and 08001 both match "08". The "57P" prefix takes 57P01, an administrator's
    // shutdown, but leaves out 57014, a cancelled query.
    if (state.rfind("08", 0) == 0 || state.rfind("57P", 0) == 0)
        return SQLITE_CANTOPEN; // the connection failed or the server shut down
    if (state.rfind("28", 0) == 0)
        return SQLITE_AUTH;
    // Serialization failure, deadlock and lock not available: the statement lost to another
    // session and may succeed when repeated, which is what SQLITE_BUSY tells a caller.
    if (state == "40001" || state == "40P01" || state == "55P03")
        return SQLITE_BUSY;
    if (state.rfind("23", 0) == 0)
        return SQLITE_CONSTRAINT;
    if (state == "25006")
        return SQLITE_READONLY;
    if (state == "53100")
        return SQLITE_FULL;
    // Also the result for an empty state, which fail() passes when the result carries no SQLSTATE.
    return SQLITE_ERROR;
}

// libpq ends its messages with a newline, which would split the text that callers build around
// them. Null gives an empty string.
std::string trimmed(const char* text) {
    std::string out = text != nullptr ? text : "";
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// "CREATE TABLE IF NOT EXISTS" and the like send notices; they carry nothing
// the program acts on.
void dropNotice(void* /*context*/, const char* /*message*/) {}

// The null test must come first, because PQgetvalue gives an empty string for a null and the
// number branches would turn that into 0. Results arrive as text, so numbers are parsed here and
// booleans, sent as "t" or "f", become 1 or 0 as in SQLite. Types without a case, dates among
// them, stay strings. A numeric goes through double and keeps only about 15 to 17 significant
// digits.
SqlValue valueOf(const PGresult* result, int row, int column) {
    if (PQgetisnull(result, row, column) != 0)
        return std::monostate{};
    const char* text = PQgetvalue(result, row, column);
    switch (PQftype(result, column)) {
    case kInt2Oid:
    case kInt4Oid:
    case kInt8Oid:
        return static_cast<std::int64_t>(std::strtoll(text, nullptr, 10));
    case kFloat4Oid:
    case kFloat8Oid:
    case kNumericOid:
        return std::strtod(text, nullptr);
    case kBoolOid:
        return std::int64_t{text[0] == 't' ? 1 : 0};
    default:
        return std::string(text, static_cast<std::size_t>(PQgetlength(result, row, column)));
    }
}

} // namespace

void PgConnection::Finisher::operator()(pg_conn* conn) const {
    PQfinish(conn);
}

PgConnection::PgConnection(pg_conn* conn, std::string maskedUri)
    : conn_(conn), maskedUri_(std::move(maskedUri)) {}

PgConnection::~PgConnection() = default;

std::unique_ptr<PgConnection> PgConnection::connect(const std::string& uri) {
    // The URI's own settings come last and win over these defaults.
    const char* keys[] = {"connect_timeout", "fallback_application_name", "client_encoding",
                          "dbname", nullptr};
    const char* values[] = {"10", "ostrel", "UTF8", uri.c_str(), nullptr};
    // The last argument lets libpq expand "dbname" as a full connection string. The owner is set
    // before the status check because a failed attempt also returns an object that PQfinish must
    // free.
    std::unique_ptr<pg_conn, Finisher> conn(PQconnectdbParams(keys, values, 1));
    const std::string masked = SqlDialect::maskPassword(uri);
    if (!conn)
        throw SqliteError(SQLITE_NOMEM, "cannot connect to " + masked + ": out of memory");
    if (PQstatus(conn.get()) != CONNECTION_OK) {
        const std::string message = trimmed(PQerrorMessage(conn.get()));
        // A failed connect leaves no result and so no SQLSTATE to read; the message wording is the
        // only sign that the login was refused.
        const bool refused = message.find("authentication") != std::string::npos ||
                             message.find("password") != std::string::npos;
        throw SqliteError(refused ? SQLITE_AUTH : SQLITE_CANTOPEN,
                          "cannot connect to " + masked + ": " + message);
    }
    PQsetNoticeProcessor(conn.get(), &dropNotice, nullptr);
    return std::unique_ptr<PgConnection>(new PgConnection(conn.release(), masked));
}

int PgConnection::run(const std::string& text, const SqlParams& params,
                      std::vector<std::string>* columns, std::vector<std::vector<SqlValue>>* rows) {
    const std::size_t count = params.size();
    std::vector<std::string> texts(count);
    // Entries stay null unless set below, and libpq sends a null pointer as SQL NULL. Both arrays
    // have their final size before the loop, so the pointers taken from texts stay valid until the
    // statement has run.
    std::vector<const char*> values(count, nullptr);
    // 0: the server infers the type from the use. Values go as text, so a
    // statement prepared with other types still takes them.
    std::vector<Oid> types(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const SqlValue& value = params[i];
        if (const auto* n = std::get_if<std::int64_t>(&value)) {
            texts[i] = std::to_string(*n);
            types[i] = kInt8Oid;
        } else if (const auto* d = std::get_if<double>(&value)) {
            char buf[64];
            // Seventeen significant digits bring any finite double back unchanged: 0.1 is sent as
            // 0.10000000000000001.
            std::snprintf(buf, sizeof buf, "%.17g", *d);
            texts[i] = buf;
            types[i] = kFloat8Oid;
        } else if (const auto* s = std::get_if<std::string>(&value)) {
            // Points into the caller's params without a copy. The type stays 0, so the server can
            // take the string as a date or another type where the column asks for it.
            values[i] = s->c_str();
            continue;
        } else if (const auto* t = std::get_if<Common::DateTime>(&value)) {
            if (!t->isValid())
                continue; // a null date has no value
            texts[i] = t->toString();
        } else {
            continue; // null
        }
        values[i] = texts[i].c_str();
    }
    // The returned name lives in the prepared_ map; it is used at once, before another prepared()
    // call could clear the map.
    const std::string& name = prepared(text, types);
    Result result(PQexecPrepared(conn_.get(), name.c_str(), static_cast<int>(count), values.data(),
                                 nullptr, nullptr, 0));
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(result.get());
    if (status == PGRES_TUPLES_OK && columns != nullptr && rows != nullptr) {
        const int fields = PQnfields(result.get());
        const int tuples = PQntuples(result.get());
        for (int c = 0; c < fields; ++c)
            columns->push_back(PQfname(result.get(), c));
        rows->reserve(static_cast<std::size_t>(tuples));
        for (int r = 0; r < tuples; ++r) {
            std::vector<SqlValue> row;
            row.reserve(static_cast<std::size_t>(fields));
            for (int c = 0; c < fields; ++c)
                row.push_back(valueOf(result.get(), r, c));
            rows->push_back(std::move(row));
        }
    }
    // PQcmdTuples gives an empty string for statements without a row count, such as CREATE TABLE,
    // and that becomes 0. For a SELECT it is the number of rows returned.
    return std::atoi(PQcmdTuples(result.get()));
}

// Without a result the only message is the connection's own, and the failure counts as a lost
// connection.
void PgConnection::fail(const pg_result* result) const {
    if (result == nullptr)
        throw SqliteError(SQLITE_CANTOPEN,
                          maskedUri_ + ": " + trimmed(PQerrorMessage(conn_.get())));
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    const std::string sqlState = state != nullptr ? state : "";
    // A connection the server ended fails as one that cannot be opened, so
    // callers tell it from a fault of the statement.
    const std::uint32_t code = !healthy() ? SQLITE_CANTOPEN : codeFor(sqlState);
    throw SqliteError(code, trimmed(PQresultErrorMessage(result)) +
                                (sqlState.empty() ? "" : " (SQLSTATE " + sqlState + ")"));
}

// The SQL text alone is the key, so the parameter types of the first call stay with the statement
// for later calls.
const std::string& PgConnection::prepared(const std::string& text,
                                          const std::vector<unsigned>& types) {
    if (auto it = prepared_.find(text); it != prepared_.end())
        return it->second;
    if (prepared_.size() >= kPreparedLimit) {
        Result dropped(PQexec(conn_.get(), "DEALLOCATE ALL"));
        prepared_.clear();
    }
    std::string name = "s";
    // The counter is not reset when the map is cleared, so a new name never repeats an earlier one
    // on this connection.
    name += std::to_string(++preparedCount_);
    Result result(PQprepare(conn_.get(), name.c_str(), text.c_str(), static_cast<int>(types.size()),
                            types.data()));
    if (!result || PQresultStatus(result.get()) != PGRES_COMMAND_OK)
        fail(result.get());
    return prepared_.emplace(text, std::move(name)).first->second;
}

// A transaction that has failed still counts: the server refuses further work in it until it is
// rolled back. A command still in progress counts too.
bool PgConnection::inTransaction() const {
    const PGTransactionStatusType status = PQtransactionStatus(conn_.get());
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

// Reads libpq's local state without asking the server, so a lost server shows only after a read or
// write has failed.
bool PgConnection::healthy() const {
    return PQstatus(conn_.get()) == CONNECTION_OK;
}

int PgConnection::socket() const {
    return PQsocket(conn_.get());
}

// PQnotifies hands out only what has already been read, so the input must be consumed first. Each
// notification is allocated by libpq and freed here; the count can be 0 when the socket was
// readable for another reason.
int PgConnection::takeNotifications() {
    if (PQconsumeInput(conn_.get()) == 0 || !healthy())
        throw SqliteError(SQLITE_CANTOPEN,
                          maskedUri_ + ": " + trimmed(PQerrorMessage(conn_.get())));
    int count = 0;
    while (PGnotify* notice = PQnotifies(conn_.get())) {
        PQfreemem(notice);
        ++count;
    }
    return count;
}

} // namespace DataMag
