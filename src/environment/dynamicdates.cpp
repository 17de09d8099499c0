#include "environment/dynamicdates.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace {

using namespace std::chrono;

// A moment taken apart in UTC or in the local time zone.
struct DateParts {
    int Year = 1970;
    unsigned Month = 1; // 1 to 12
    unsigned Day = 1;
    unsigned Weekday = 4; // 0 for Sunday
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;
    long OffsetSeconds = 0; // east of UTC
};

std::tm LocalTm(sys_seconds seconds) {
    const std::time_t time = seconds.time_since_epoch().count();
    std::tm parts{};
    localtime_r(&time, &parts);
    return parts;
}

DateParts PartsOf(DateMoment moment, bool local) {
    const sys_seconds seconds = floor<std::chrono::seconds>(moment);
    DateParts parts;
    parts.Millisecond = static_cast<int>((moment - seconds).count());
    if (local) {
        const std::tm tm = LocalTm(seconds);
        parts.Year = tm.tm_year + 1900;
        parts.Month = static_cast<unsigned>(tm.tm_mon + 1);
        parts.Day = static_cast<unsigned>(tm.tm_mday);
        parts.Weekday = static_cast<unsigned>(tm.tm_wday);
        parts.Hour = tm.tm_hour;
        parts.Minute = tm.tm_min;
        parts.Second = tm.tm_sec;
        parts.OffsetSeconds = tm.tm_gmtoff;
        return parts;
    }
    const sys_days day = floor<days>(seconds);
    const year_month_day date(day);
    const hh_mm_ss<std::chrono::seconds> time(seconds - day);
    parts.Year = static_cast<int>(date.year());
    parts.Month = static_cast<unsigned>(date.month());
    parts.Day = static_cast<unsigned>(date.day());
    parts.Weekday = weekday(day).c_encoding();
    parts.Hour = static_cast<int>(time.hours().count());
    parts.Minute = static_cast<int>(time.minutes().count());
    parts.Second = static_cast<int>(time.seconds().count());
    return parts;
}

unsigned DaysInMonth(int year, unsigned month) {
    return static_cast<unsigned>(
        year_month_day_last(std::chrono::year(year), month_day_last(std::chrono::month(month)))
            .day());
}

// Year and month moved by a number of months, the day kept where the month has it and the
// month's last day where it has not.
void AddMonths(int& year, unsigned& month, unsigned& day, long long amount) {
    const long long total = static_cast<long long>(year) * 12 + (month - 1) + amount;
    const long long newYear = total >= 0 ? total / 12 : -((-total + 11) / 12);
    year = static_cast<int>(newYear);
    month = static_cast<unsigned>(total - newYear * 12) + 1;
    day = std::min(day, DaysInMonth(year, month));
}

long long MonthsOf(long long amount, DateUnit unit) {
    return unit == DateUnit::Year ? amount * 12 : amount;
}

DateMoment AddCalendarUtc(DateMoment moment, long long amount, DateUnit unit) {
    if (unit == DateUnit::Week || unit == DateUnit::Day) {
        return moment + days(unit == DateUnit::Week ? amount * 7 : amount);
    }
    const sys_days day = floor<days>(moment);
    const year_month_day date(day);
    int year = static_cast<int>(date.year());
    unsigned month = static_cast<unsigned>(date.month());
    unsigned dayOfMonth = static_cast<unsigned>(date.day());
    AddMonths(year, month, dayOfMonth, MonthsOf(amount, unit));
    const sys_days moved{std::chrono::year(year) / std::chrono::month(month) /
                         std::chrono::day(dayOfMonth)};
    return moved + (moment - day);
}

// In the local calendar the clock time stays: mktime works out what it is in UTC, summer time
// or not, on the new day.
DateMoment AddCalendarLocal(DateMoment moment, long long amount, DateUnit unit) {
    const sys_seconds seconds = floor<std::chrono::seconds>(moment);
    std::tm tm = LocalTm(seconds);
    if (unit == DateUnit::Week || unit == DateUnit::Day) {
        tm.tm_mday += static_cast<int>(unit == DateUnit::Week ? amount * 7 : amount);
    } else {
        int year = tm.tm_year + 1900;
        unsigned month = static_cast<unsigned>(tm.tm_mon + 1);
        unsigned day = static_cast<unsigned>(tm.tm_mday);
        AddMonths(year, month, day, MonthsOf(amount, unit));
        tm.tm_year = year - 1900;
        tm.tm_mon = static_cast<int>(month) - 1;
        tm.tm_mday = static_cast<int>(day);
    }
    tm.tm_isdst = -1;
    const std::time_t moved = std::mktime(&tm);
    return sys_seconds(std::chrono::seconds(moved)) + (moment - seconds);
}

std::string Padded(long long value, std::size_t width) {
    std::string digits = std::to_string(std::llabs(value));
    if (digits.size() < width) {
        digits.insert(0, width - digits.size(), '0');
    }
    return value < 0 ? "-" + digits : digits;
}

std::string ZoneText(long offsetSeconds, bool colon) {
    const long minutes = std::labs(offsetSeconds) / 60;
    return std::string(offsetSeconds < 0 ? "-" : "+") + Padded(minutes / 60, 2) +
           (colon ? ":" : "") + Padded(minutes % 60, 2);
}

constexpr const char* MonthNames[] = {"January",   "February", "March",    "April",
                                      "May",       "June",     "July",     "August",
                                      "September", "October",  "November", "December"};
constexpr const char* WeekdayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                        "Thursday", "Friday", "Saturday"};

// The value of a token of one letter repeated `count` times; none when Day.js has no such
// token, which then stands as written.
std::optional<std::string> TokenValue(char letter, std::size_t count, const DateParts& parts) {
    const std::string month = MonthNames[parts.Month - 1];
    const std::string weekday = WeekdayNames[parts.Weekday];
    const int hour12 = parts.Hour % 12 == 0 ? 12 : parts.Hour % 12;
    switch (letter) {
    case 'Y':
        if (count == 4) {
            return Padded(parts.Year, 4);
        }
        if (count == 2) {
            return Padded(std::abs(parts.Year) % 100, 2);
        }
        return std::nullopt;
    case 'M':
        return count == 4 ? month : count == 3 ? month.substr(0, 3) : Padded(parts.Month, count);
    case 'D':
        return Padded(parts.Day, count);
    case 'd':
        return count == 4   ? weekday
               : count == 3 ? weekday.substr(0, 3)
               : count == 2 ? weekday.substr(0, 2)
                            : std::to_string(parts.Weekday);
    case 'H':
        return Padded(parts.Hour, count);
    case 'h':
        return Padded(hour12, count);
    case 'm':
        return Padded(parts.Minute, count);
    case 's':
        return Padded(parts.Second, count);
    case 'Z':
        return ZoneText(parts.OffsetSeconds, count == 1);
    default:
        return std::nullopt;
    }
}

// How many times a letter may repeat in one token; 0 for letters that start none.
std::size_t LongestToken(char letter) {
    switch (letter) {
    case 'Y':
    case 'M':
    case 'd':
        return 4;
    case 'D':
    case 'H':
    case 'h':
    case 'm':
    case 's':
    case 'Z':
        return 2;
    default:
        return 0;
    }
}

} // namespace

std::optional<DateUnit> ParseDateUnit(std::string_view text) {
    if (text == "y") {
        return DateUnit::Year;
    }
    if (text == "M") {
        return DateUnit::Month;
    }
    if (text == "w") {
        return DateUnit::Week;
    }
    if (text == "d") {
        return DateUnit::Day;
    }
    if (text == "h") {
        return DateUnit::Hour;
    }
    if (text == "m") {
        return DateUnit::Minute;
    }
    if (text == "s") {
        return DateUnit::Second;
    }
    if (text == "ms") {
        return DateUnit::Millisecond;
    }
    return std::nullopt;
}

bool DateOffsetInRange(long long amount, DateUnit unit) {
    constexpr long long Years = 10000;
    constexpr long long Days = Years * 146097 / 400; // days in 10,000 Gregorian years
    constexpr long long Limits[] = {
        Years,     Years * 12,     Days / 7,         Days,
        Days * 24, Days * 24 * 60, Days * 24 * 3600, Days * 24 * 3600 * 1000};
    const long long limit = Limits[static_cast<int>(unit)];
    return amount >= -limit && amount <= limit;
}

DateMoment AddDateOffset(DateMoment moment, long long amount, DateUnit unit, bool local) {
    switch (unit) {
    case DateUnit::Hour:
        return moment + hours(amount);
    case DateUnit::Minute:
        return moment + minutes(amount);
    case DateUnit::Second:
        return moment + seconds(amount);
    case DateUnit::Millisecond:
        return moment + milliseconds(amount);
    default:
        return local ? AddCalendarLocal(moment, amount, unit)
                     : AddCalendarUtc(moment, amount, unit);
    }
}

std::string FormatDate(DateMoment moment, std::string_view format, bool local) {
    const DateParts parts = PartsOf(moment, local);
    std::string text;
    std::size_t at = 0;
    while (at < format.size()) {
        const char letter = format[at];
        if (letter == '[') {
            const std::size_t close = format.find(']', at + 1);
            if (close != std::string_view::npos && close > at + 1) {
                text.append(format.substr(at + 1, close - at - 1));
                at = close + 1;
                continue;
            }
        } else if (letter == 'A' || letter == 'a') {
            const bool morning = parts.Hour < 12;
            text.append(letter == 'A' ? (morning ? "AM" : "PM") : (morning ? "am" : "pm"));
            ++at;
            continue;
        } else if (format.substr(at, 3) == "SSS") {
            text.append(Padded(parts.Millisecond, 3));
            at += 3;
            continue;
        } else if (const std::size_t longest = LongestToken(letter); longest > 0) {
            std::size_t count = 1;
            while (count < longest && at + count < format.size() && format[at + count] == letter) {
                ++count;
            }
            if (std::optional<std::string> value = TokenValue(letter, count, parts)) {
                text.append(*value);
            } else {
                text.append(format.substr(at, count));
            }
            at += count;
            continue;
        }
        text.push_back(letter);
        ++at;
    }
    return text;
}
