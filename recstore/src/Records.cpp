#include "recstore/Records.h"

namespace DataMag {

SmsInfoData::SmsInfoData() {
    // One clock read for both times, so they always agree.
    const DateTime now = DateTime::now();
    SendTime = now;
    ReceiveTime = now;
}

} // namespace DataMag
