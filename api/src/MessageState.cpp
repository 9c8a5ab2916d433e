/*
 * Maps queue rows to the API's state names and those names back to DataType codes.
 */
#include "api/QueueRow.h"

namespace Api {

std::string_view messageState(const QueueRow& row) {
    // A claim outranks dataType: type 0 with claimPort 4 is sending, not waiting.
    if (row.claimPort && *row.claimPort != 0)
        return "sending";
    switch (row.dataType) {
    case 0:
        return "waiting";
    case 1:
        return "stopped";
    case 3:
        return "sent";
    default:
        return "failed";
    }
}

int dataTypeOfState(std::string_view state) {
    if (state == "waiting")
        return 0;
    if (state == "stopped")
        return 1;
    if (state == "failed")
        return 2;
    if (state == "sent")
        return 3;
    // Not a DataType; ApiStore::messages filters on the claim instead.
    if (state == "sending")
        return -1;
    return -2;
}

} // namespace Api
