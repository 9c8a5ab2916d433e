#pragma once

#include <compare>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace Common {

// A local date and time with one-second resolution and a status, the way the
// database and the pages see time. The text form is "YYYY-MM-DD HH:MM:SS".
class DateTime {
public:
    enum class Status { Valid, Invalid, Null };

    // The zero date 1899-12-30 00:00:00, valid.
    DateTime() = default;
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

    static DateTime now();
    static DateTime null();
    static DateTime invalid();
    static DateTime fromTimeT(std::time_t t);
    // Parses "YYYY-MM-DD HH:MM:SS" (or "YYYY-MM-DD"); nullopt for anything else.
    static std::optional<DateTime> fromString(std::string_view text);

    Status status() const { return status_; }
    bool isValid() const { return status_ == Status::Valid; }
    bool isNull() const { return status_ == Status::Null; }

    int year() const { return year_; }
    int month() const { return month_; }
    int day() const { return day_; }
    int hour() const { return hour_; }
    int minute() const { return minute_; }
    int second() const { return second_; }

    // Local time as seconds since the epoch; nullopt when not valid.
    std::optional<std::time_t> toTimeT() const;
    // "YYYY-MM-DD HH:MM:SS" for a valid value, "" otherwise.
    std::string toString() const;

    friend bool operator==(const DateTime&, const DateTime&) = default;

private:
    static bool fieldsInRange(int year, int month, int day, int hour, int minute, int second);

    int year_ = 1899;
    int month_ = 12;
    int day_ = 30;
    int hour_ = 0;
    int minute_ = 0;
    int second_ = 0;
    Status status_ = Status::Valid;
};

} // namespace Common
