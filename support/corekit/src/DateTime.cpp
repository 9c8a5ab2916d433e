#include "corekit/DateTime.h"

#include <cstdio>

namespace Common {

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second)
    : year_(year), month_(month), day_(day), hour_(hour), minute_(minute), second_(second),
      status_(fieldsInRange(year, month, day, hour, minute, second) ? Status::Valid
                                                                    : Status::Invalid) {}

bool DateTime::fieldsInRange(int year, int month, int day, int hour, int minute, int second) {
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int maxDay = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    return day <= maxDay;
}

DateTime DateTime::now() {
    return fromTimeT(std::time(nullptr));
}

DateTime DateTime::null() {
    DateTime d;
    d.status_ = Status::Null;
    return d;
}

DateTime DateTime::invalid() {
    DateTime d;
    d.status_ = Status::Invalid;
    return d;
}

DateTime DateTime::fromTimeT(std::time_t t) {
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr)
        return invalid();
    return DateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::optional<DateTime> DateTime::fromString(std::string_view text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    const std::string buf(text);
    const int n =
        std::sscanf(buf.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail);
    if (n != 6 && n != 3)
        return std::nullopt;
    if (n == 3 && buf.size() != 10)
        return std::nullopt;
    DateTime result(y, mo, d, h, mi, s);
    if (!result.isValid())
        return std::nullopt;
    return result;
}

std::optional<std::time_t> DateTime::toTimeT() const {
    if (!isValid())
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = year_ - 1900;
    tm.tm_mon = month_ - 1;
    tm.tm_mday = day_;
    tm.tm_hour = hour_;
    tm.tm_min = minute_;
    tm.tm_sec = second_;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

std::string DateTime::toString() const {
    if (!isValid())
        return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year_, month_, day_, hour_,
                  minute_, second_);
    return buf;
}

} // namespace Common
