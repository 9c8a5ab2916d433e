#include "recstore/SqlDialect.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace DataMag {

namespace {

enum class Kind { Word, Quoted, Literal, Param, Comment, Space, Other };

struct Token {
    Kind kind;
    std::string text;
};

bool isWordStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool isWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$';
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Copies a run delimited by quote (with the quote doubled inside) from pos.
std::size_t quotedEnd(const std::string& text, std::size_t pos, char quote) {
    std::size_t at = pos + 1;
    while (at < text.size()) {
        if (text[at] == quote) {
            if (at + 1 < text.size() && text[at + 1] == quote) {
                at += 2;
                continue;
            }
            return at + 1;
        }
        ++at;
    }
    return text.size();
}

std::vector<Token> tokenize(const std::string& text) {
    std::vector<Token> tokens;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        std::size_t end = pos + 1;
        Kind kind = Kind::Other;
        if (c == '\'') {
            end = quotedEnd(text, pos, '\'');
            kind = Kind::Literal;
        } else if (c == '"') {
            end = quotedEnd(text, pos, '"');
            kind = Kind::Quoted;
        } else if (c == '-' && pos + 1 < text.size() && text[pos + 1] == '-') {
            end = text.find('\n', pos);
            end = end == std::string::npos ? text.size() : end;
            kind = Kind::Comment;
        } else if (c == '/' && pos + 1 < text.size() && text[pos + 1] == '*') {
            end = text.find("*/", pos + 2);
            end = end == std::string::npos ? text.size() : end + 2;
            kind = Kind::Comment;
        } else if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            while (end < text.size() && std::isspace(static_cast<unsigned char>(text[end])) != 0)
                ++end;
            kind = Kind::Space;
        } else if (isWordStart(c)) {
            while (end < text.size() && isWordChar(text[end]))
                ++end;
            kind = Kind::Word;
        } else if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
            while (end < text.size() && (isWordChar(text[end]) || text[end] == '.'))
                ++end;
        } else if (c == '?') {
            kind = Kind::Param;
        }
        tokens.push_back({kind, text.substr(pos, end - pos)});
        pos = end;
    }
    return tokens;
}

const std::unordered_set<std::string>& sqlWords() {
    static const std::unordered_set<std::string> kWords = {
        "ADD",
        "ALL",
        "ALTER",
        "ANALYZE",
        "AND",
        "ANY",
        "AS",
        "ASC",
        "BEGIN",
        "BETWEEN",
        "BIGINT",
        "BOOLEAN",
        "BY",
        "CASCADE",
        "CASE",
        "CAST",
        "CHAR",
        "CHECK",
        "COLLATE",
        "COLUMN",
        "COMMIT",
        "CONFLICT",
        "CONSTRAINT",
        "CREATE",
        "CROSS",
        "CURRENT_DATE",
        "CURRENT_TIMESTAMP",
        "DEFAULT",
        "DELETE",
        "DESC",
        "DISTINCT",
        "DO",
        "DOUBLE",
        "DROP",
        "ELSE",
        "END",
        "ESCAPE",
        "EXCEPT",
        "EXCLUDED",
        "EXISTS",
        "FALSE",
        "FETCH",
        "FILTER",
        "FIRST",
        "FOR",
        "FOREIGN",
        "FROM",
        "FULL",
        "GROUP",
        "HAVING",
        "IF",
        "ILIKE",
        "IN",
        "INDEX",
        "INNER",
        "INSERT",
        "INT",
        "INTERSECT",
        "INTERVAL",
        "INTO",
        "IS",
        "JOIN",
        "KEY",
        "LAST",
        "LEFT",
        "LIKE",
        "LIMIT",
        "LOCALTIMESTAMP",
        "LOCKED",
        "NEXT",
        "NOT",
        "NOTHING",
        "NOWAIT",
        "NULL",
        "NULLS",
        "NUMERIC",
        "OFFSET",
        "ON",
        "ONLY",
        "OR",
        "ORDER",
        "OUTER",
        "OVER",
        "PARTITION",
        "PRECISION",
        "PRIMARY",
        "RECURSIVE",
        "REFERENCES",
        "RELEASE",
        "RENAME",
        "RESTRICT",
        "RETURNING",
        "RIGHT",
        "ROLLBACK",
        "ROW",
        "ROWS",
        "SAVEPOINT",
        "SCHEMA",
        "SELECT",
        "SET",
        "SHARE",
        "SKIP",
        "SMALLINT",
        "SOME",
        "TABLE",
        "TEMP",
        "TEMPORARY",
        "TEXT",
        "THEN",
        "TO",
        "TRANSACTION",
        "TRUE",
        "UNION",
        "UNIQUE",
        "UPDATE",
        "USING",
        "VALUES",
        "VARCHAR",
        "VIEW",
        "WHEN",
        "WHERE",
        "WITH",
    };
    return kWords;
}

// After these words a name followed by "(" is a table, not a function.
bool namesTableBeforeParen(const std::string& word) {
    static const std::unordered_set<std::string> kWords = {
        "INTO", "TABLE", "EXISTS", "ON", "REFERENCES", "FROM", "JOIN", "UPDATE"};
    return kWords.count(word) != 0;
}

constexpr std::string_view kSqliteStart = "/*sqlite{*/";
constexpr std::string_view kServerStart = "/*}server{";
constexpr std::string_view kServerEnd = "}*/";

// The tokens with every part written by SqlDialect::eitherEngine replaced by
// the tokens of its server form.
std::vector<Token> withServerParts(std::vector<Token> tokens) {
    std::vector<Token> out;
    out.reserve(tokens.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != Kind::Comment || tokens[i].text != kSqliteStart) {
            out.push_back(std::move(tokens[i]));
            continue;
        }
        std::size_t end = i + 1;
        while (end < tokens.size() &&
               !(tokens[end].kind == Kind::Comment && tokens[end].text.rfind(kServerStart, 0) == 0))
            ++end;
        if (end == tokens.size()) {
            out.push_back(std::move(tokens[i])); // no server form: left as written
            continue;
        }
        const std::string& marker = tokens[end].text;
        const std::string server = marker.substr(
            kServerStart.size(), marker.size() - kServerStart.size() - kServerEnd.size());
        for (Token& token : tokenize(server))
            out.push_back(std::move(token));
        i = end;
    }
    return out;
}

class Translator {
public:
    explicit Translator(const std::string& text) : tokens_(withServerParts(tokenize(text))) {}

    std::string run() {
        for (i_ = 0; i_ < tokens_.size(); ++i_)
            emit();
        if (onConflictNothing_)
            appendOnConflict();
        return out_;
    }

private:
    // The index of the next token after i that is neither space nor comment.
    std::size_t next(std::size_t i) const {
        std::size_t at = i + 1;
        while (at < tokens_.size() &&
               (tokens_[at].kind == Kind::Space || tokens_[at].kind == Kind::Comment))
            ++at;
        return at;
    }
    bool nextIs(std::size_t i, std::string_view text) const {
        const std::size_t at = next(i);
        return at < tokens_.size() && upper(tokens_[at].text) == text;
    }
    bool nextWordIs(std::size_t i, std::string_view word) const {
        const std::size_t at = next(i);
        return at < tokens_.size() && tokens_[at].kind == Kind::Word &&
               upper(tokens_[at].text) == word;
    }
    // Moves i_ past the next n significant tokens.
    void skip(int n) {
        for (int k = 0; k < n; ++k)
            i_ = next(i_);
    }
    void put(const std::string& text) {
        out_ += text;
        if (!text.empty() && text.find_first_not_of(" \t\r\n") != std::string::npos)
            lastWord_ = upper(text);
    }

    void emit() {
        const Token& token = tokens_[i_];
        switch (token.kind) {
        case Kind::Param: {
            // Appended, not "$" + number: that form trips a false -Wrestrict of g++ 12.
            std::string placeholder(1, '$');
            placeholder += std::to_string(++params_);
            put(placeholder);
        }
            return;
        case Kind::Comment:
            if (token.text == std::string_view(SqlDialect::kSkipLockedHint).substr(1))
                put("FOR UPDATE SKIP LOCKED");
            else
                out_ += token.text;
            return;
        case Kind::Space:
            out_ += token.text;
            return;
        case Kind::Word:
            emitWord(token.text);
            return;
        case Kind::Other:
            emitPunctuation(token.text);
            return;
        default:
            put(token.text);
            return;
        }
    }

    void emitPunctuation(const std::string& text) {
        if (text == "(") {
            // A sub-select in FROM needs a name in PostgreSQL.
            subSelects_.push_back((lastWord_ == "FROM" || lastWord_ == "JOIN") &&
                                  nextWordIs(i_, "SELECT"));
        } else if (text == ")" && !subSelects_.empty()) {
            const bool named = subSelects_.back();
            subSelects_.pop_back();
            put(text);
            const std::size_t at = next(i_);
            const bool hasName =
                at < tokens_.size() && ((tokens_[at].kind == Kind::Word &&
                                         (upper(tokens_[at].text) == "AS" ||
                                          sqlWords().count(upper(tokens_[at].text)) == 0)) ||
                                        tokens_[at].kind == Kind::Quoted);
            if (named && !hasName)
                put(" AS \"sub" + std::to_string(++subSelectNames_) + "\"");
            return;
        }
        put(text);
    }

    void emitWord(const std::string& text) {
        const std::string word = upper(text);
        if (isLocalNow()) {
            put("to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS')");
            return;
        }
        if (isUtcNow()) {
            put("to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS')");
            return;
        }
        if (word == "INTEGER" && nextWordIs(i_, "PRIMARY")) {
            const std::size_t primary = next(i_);
            if (nextWordIs(primary, "KEY")) {
                skip(2);
                if (nextWordIs(i_, "AUTOINCREMENT"))
                    skip(1);
                put("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
                return;
            }
        }
        if (word == "INTEGER") {
            put("BIGINT");
        } else if (word == "DATETIME") {
            put("TEXT");
        } else if (word == "REAL") {
            put("DOUBLE PRECISION");
        } else if (word == "BLOB") {
            put("BYTEA");
        } else if (word == "AUTOINCREMENT") {
            // Only valid after INTEGER PRIMARY KEY, handled above.
        } else if (word == "IFNULL") {
            put("COALESCE");
        } else if (word == "INSTR" && nextIs(i_, "(")) {
            put("strpos"); // same arguments, same 1-based position, 0 when absent
        } else if (word == "LIKE") {
            put("ILIKE");
        } else if (word == "TEMP" && nextIs(i_, ".")) {
            put("pg_temp");
        } else if (word == "BEGIN" && (nextWordIs(i_, "IMMEDIATE") || nextWordIs(i_, "DEFERRED") ||
                                       nextWordIs(i_, "EXCLUSIVE"))) {
            skip(1);
            put("BEGIN");
        } else if (word == "INSERT" && nextWordIs(i_, "OR") && nextWordIs(next(i_), "IGNORE")) {
            skip(2);
            onConflictNothing_ = true;
            put("INSERT");
        } else if (sqlWords().count(word) != 0) {
            put(text);
        } else if (nextIs(i_, "(") && !namesTableBeforeParen(lastWord_) && lastWord_ != ".") {
            put(text); // a function
        } else {
            put("\"" + text + "\"");
        }
    }

    // datetime('now', 'localtime'): consumes the call when it is one.
    bool isLocalNow() {
        if (upper(tokens_[i_].text) != "DATETIME")
            return false;
        const std::string expected[] = {"(", "'NOW'", ",", "'LOCALTIME'", ")"};
        std::size_t at = i_;
        for (const std::string& part : expected) {
            at = next(at);
            if (at >= tokens_.size() || upper(tokens_[at].text) != part)
                return false;
        }
        i_ = at;
        return true;
    }

    // datetime('now'): the server's clock in UTC, as SQLite gives it.
    bool isUtcNow() {
        if (upper(tokens_[i_].text) != "DATETIME")
            return false;
        const std::string expected[] = {"(", "'NOW'", ")"};
        std::size_t at = i_;
        for (const std::string& part : expected) {
            at = next(at);
            if (at >= tokens_.size() || upper(tokens_[at].text) != part)
                return false;
        }
        i_ = at;
        return true;
    }

    // ON CONFLICT DO NOTHING goes before a RETURNING clause, else at the end.
    void appendOnConflict() {
        std::string probe = upper(out_);
        const std::size_t returning = probe.rfind(" RETURNING ");
        std::size_t end = returning == std::string::npos ? out_.size() : returning;
        while (end > 0 && (std::isspace(static_cast<unsigned char>(out_[end - 1])) != 0 ||
                           out_[end - 1] == ';'))
            --end;
        out_.insert(end, " ON CONFLICT DO NOTHING");
    }

    std::vector<Token> tokens_;
    std::size_t i_ = 0;
    std::string out_;
    std::string lastWord_;
    std::vector<bool> subSelects_;
    int params_ = 0;
    int subSelectNames_ = 0;
    bool onConflictNothing_ = false;
};

} // namespace

bool SqlDialect::isServerName(const std::string& name) {
    return name.rfind("postgresql://", 0) == 0 || name.rfind("postgres://", 0) == 0;
}

std::string SqlDialect::maskPassword(const std::string& name) {
    if (!isServerName(name))
        return name;
    std::string masked = name;
    // postgresql://user:password@host/...: the part between ':' and '@' of
    // the authority.
    const std::size_t authority = masked.find("://") + 3;
    const std::size_t slash = masked.find('/', authority);
    const std::size_t at = masked.rfind('@', slash == std::string::npos ? masked.size() : slash);
    if (at != std::string::npos && at >= authority) {
        const std::size_t colon = masked.find(':', authority);
        if (colon != std::string::npos && colon < at)
            masked.replace(colon + 1, at - colon - 1, "***");
    }
    // ...?password=secret&...
    for (std::size_t key = masked.find("password="); key != std::string::npos;
         key = masked.find("password=", key + 1)) {
        if (key == 0 || (masked[key - 1] != '?' && masked[key - 1] != '&'))
            continue;
        const std::size_t value = key + 9;
        const std::size_t end = masked.find('&', value);
        masked.replace(value, (end == std::string::npos ? masked.size() : end) - value, "***");
    }
    return masked;
}

std::string SqlDialect::eitherEngine(const std::string& sqlite, const std::string& server) {
    std::string text(kSqliteStart);
    text += sqlite;
    text += kServerStart;
    text += server;
    text += kServerEnd;
    return text;
}

std::string SqlDialect::toPostgres(const std::string& text) {
    return Translator(text).run();
}

} // namespace DataMag
