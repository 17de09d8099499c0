#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// The dates of the dynamic variables {{$timestamp}}, {{$isoTimestamp}}, {{$datetime}} and
// {{$localDatetime}}: a moment moved by an offset, and written in one of the formats of the
// .http dialects. Each function takes the moment it works on, so that tests can pass a fixed
// one; the local time zone is the process's (TZ).
using DateMoment = std::chrono::sys_time<std::chrono::milliseconds>;

// The units of an offset, as the dialects write them: y, M, w, d, h, m, s and ms.
enum class DateUnit { Year, Month, Week, Day, Hour, Minute, Second, Millisecond };
std::optional<DateUnit> ParseDateUnit(std::string_view text);

// Whether an offset stays within 10,000 years: the farthest a moment may be moved.
bool DateOffsetInRange(long long amount, DateUnit unit);

// The moment moved by an offset within range. Years, months, weeks and days count in the
// calendar of UTC, or of the local time zone when `local`: a month on from January 31 is the
// last day of February, and a day on keeps the local clock time across a change to or from
// summer time. Hours and shorter units are exact lengths of time.
DateMoment AddDateOffset(DateMoment moment, long long amount, DateUnit unit, bool local);

// The moment written in a format of Day.js tokens, the syntax of the .http dialects: YYYY and
// YY (year), MMMM, MMM, MM and M (month), DD and D (day of the month), dddd, ddd, dd and d
// (weekday, Sunday being 0), HH, H, hh and h (hour, 24 and 12), mm and m, ss and s, SSS
// (milliseconds), A and a (AM or PM), Z and ZZ (offset from UTC as +01:00 and +0100); text in
// [brackets] is taken as written, and so is every other character. In UTC, or in the local
// time zone when `local`. Names are English.
std::string FormatDate(DateMoment moment, std::string_view format, bool local);
