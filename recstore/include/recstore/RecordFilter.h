#pragma once

#include "corekit/DateTime.h"
#include "recstore/CADODatabase.h"

#include <optional>
#include <string>
#include <string_view>

namespace DataMag {

// What a user searches a record list for. Empty texts and unset values do not
// restrict; the texts match anywhere in their column, taken literally (the
// text ignoring ASCII case).
struct RecordFilter {
    std::string number;                    // part of the phone number
    std::string text;                      // part of the message or status text
    std::optional<Common::DateTime> from;  // first time included
    std::optional<Common::DateTime> until; // last time included
    std::optional<int> port;               // exact port
    std::optional<int> state;              // exact DataType

    bool empty() const {
        return number.empty() && text.empty() && !from && !until && !port && !state;
    }
};

// The columns of one table a filter applies to; a null name means the table
// has no such column and that part of the filter is ignored.
struct FilterColumns {
    const char* number = nullptr;
    const char* text = nullptr;
    const char* time = nullptr;
    const char* port = nullptr;
    const char* state = nullptr;
    // The table itself: its number index serves the number part.
    const char* table = nullptr;
};

// A WHERE condition with "?" placeholders and the values bound to them in
// order; "" when it holds every row.
struct SqlCondition {
    std::string where;
    SqlParams params;
};

// The condition of filter on the columns, joined by AND to base (a fixed,
// program-built condition such as "DataType = 2"; may be empty).
SqlCondition buildFilterCondition(const RecordFilter& filter, const FilterColumns& columns,
                                  const std::string& base = {});

// text with "\", "%" and "_" preceded by "\", for LIKE ... ESCAPE '\'.
std::string escapeLike(std::string_view text);

// The columns of the stored tables.
inline constexpr FilterColumns kQueueFilterColumns{"Mobile",  "Message",  "ReceiveTime",
                                                   "ComPort", "DataType", "SmsQueueData"};
// Sent and failed messages: the port is the one that sent or failed them (rows
// written before that was recorded have only their binding).
inline constexpr FilterColumns kSentFilterColumns{
    "Mobile", "Message", "SendTime", "COALESCE(SentPort, ComPort)", "DataType", "SmsQueueData"};
inline constexpr FilterColumns kReplyFilterColumns{"Mobile", "Message", "ReceiveTime",
                                                   nullptr,  nullptr,   "ReceiveMsgData"};
inline constexpr FilterColumns kStatusFilterColumns{"Mobile", "Status", "ReceiveTime",
                                                    nullptr,  nullptr,  "SmsStatus"};
inline constexpr FilterColumns kPrestoreFilterColumns{"Mobile", nullptr, nullptr,
                                                      nullptr,  nullptr, "PreStoreData"};

} // namespace DataMag
