// PDUs from outside this project (python3-gammu, a published +CDS example)
// with the decodings that tool gives; see tests/data/codec/make_vectors.py.
#include "engine/codec/PduCodec.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <vector>

namespace {

std::vector<std::vector<std::string>> readTable(const std::string& name) {
    std::ifstream in(std::string(OSTREL_TEST_DATA_DIR) + "/codec/" + name);
    EXPECT_TRUE(in) << name;
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::stringstream cells(line);
        std::string field;
        while (std::getline(cells, field, '\t'))
            fields.push_back(field);
        rows.push_back(std::move(fields));
    }
    return rows;
}

std::string unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    }
    return out;
}

struct Message {
    std::vector<std::string> pdus;
    std::string sender, time, text;
};

std::map<std::string, Message> deliverVectors() {
    std::map<std::string, Message> messages;
    for (const auto& row : readTable("deliver_vectors.tsv")) {
        EXPECT_EQ(row.size(), 5u);
        if (row.size() != 5)
            continue;
        Message& message = messages[row[0]];
        message.pdus.push_back(row[1]);
        message.sender = row[2];
        message.time = row[3];
        message.text = unescape(row[4]);
    }
    return messages;
}

TEST(Vectors, DeliverPdusDecodeAsGammuDecodesThem) {
    const auto messages = deliverVectors();
    // 7-bit with "@", the extension table, 160 septets, UCS-2 with a surrogate
    // pair and class 0, 8-bit, and two concatenated messages.
    for (const char* id : {"gsm7-at", "gsm7-extension", "gsm7-160", "gsm7-greek", "ucs2",
                           "ucs2-class0", "8bit", "gsm7-long", "ucs2-long16"})
        EXPECT_TRUE(messages.count(id)) << id;
    for (const auto& [id, message] : messages) {
        SCOPED_TRACE(id);
        Engine::ConcatenationStore store;
        // Parts in reverse order: only the last one fed completes the message.
        for (std::size_t i = message.pdus.size(); i-- > 0;) {
            const auto result = Engine::decodeDeliverPdu(message.pdus[i], store,
                                                         Engine::ConcatenationStore::Clock::now());
            ASSERT_FALSE(result.undecodable);
            EXPECT_EQ(result.sender, message.sender);
            EXPECT_TRUE(result.time.valid);
            EXPECT_EQ(result.time.time.toString(), message.time);
            if (i > 0) {
                EXPECT_TRUE(result.partial);
                EXPECT_EQ(result.text, "");
            } else {
                EXPECT_FALSE(result.partial);
                EXPECT_EQ(result.text, message.text);
            }
        }
        EXPECT_EQ(store.pendingMessages(), 0u);
    }
}

TEST(Vectors, StatusReportsDecodeAsGammuDecodesThem) {
    const auto rows = readTable("status_vectors.tsv");
    EXPECT_GE(rows.size(), 4u);
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 4u);
        SCOPED_TRACE(row[0]);
        const auto result = Engine::decodeStatusReportPdu(row[0]);
        ASSERT_FALSE(result.undecodable);
        EXPECT_EQ(result.recipient, row[1]);
        EXPECT_TRUE(result.time.valid);
        EXPECT_EQ(result.time.time.toString(), row[2]);
        EXPECT_EQ(result.status, row[3]);
    }
}

} // namespace

namespace {

std::vector<std::string> splitAtComma(const std::string& joined) {
    std::vector<std::string> parts;
    std::stringstream cells(joined);
    std::string part;
    while (std::getline(cells, part, ','))
        parts.push_back(part);
    return parts;
}

TEST(Vectors, SevenBitSubmitPdusMatchGammusEncoding) {
    const auto rows = readTable("submit7_vectors.tsv");
    std::map<std::string, std::size_t> partCounts;
    Engine::SubmitOptions options;
    options.sevenBitWhenPossible = true;
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 3u);
        SCOPED_TRACE(row[0]);
        const std::string text = unescape(row[1]);
        const auto expected = splitAtComma(row[2]);
        const auto ours = splitAtComma(Engine::encodeSubmitPdus(
            "12345", text, [] { return 0x28; }, options));
        ASSERT_EQ(ours.size(), expected.size());
        partCounts[row[0]] = ours.size();
        EXPECT_EQ(Engine::submitPartCount(text, options), ours.size());
        for (std::size_t i = 0; i < ours.size(); ++i) {
            // Our PDUs ask for a status report (first octet 31, or 71 with a
            // header); from the message reference on they equal gammu's.
            EXPECT_EQ(ours[i].substr(0, 4), ours.size() == 1 ? "0031" : "0071");
            EXPECT_EQ(ours[i].substr(4), expected[i]) << "part " << i + 1;
        }
    }
    // 160 ASCII characters fit one PDU, 161 take two; "€" alone is two septets.
    EXPECT_EQ(partCounts["ascii160"], 1u);
    EXPECT_EQ(partCounts["ascii161"], 2u);
    EXPECT_EQ(partCounts["euro159"], 1u);
    EXPECT_EQ(partCounts["euro160"], 2u);
    EXPECT_EQ(partCounts["threeparts"], 3u);
}

} // namespace
