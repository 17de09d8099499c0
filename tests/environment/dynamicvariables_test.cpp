// The dynamic variables of .http files: the forms of both dialects and their shapes, dates at
// a fixed moment in UTC and in local time zones, "%" lookups, random ranges, and unknown forms
// or wrong arguments failing with the flag and staying as written without it.
#include "environment/authtokens.h"
#include "environment/dynamicvariables.h"
#include "environment/variables.h"

#include "support/tempfolder.h"
#include "text/failure.h"

#include <chrono>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// A Wednesday at a month end before a leap day: 2024-01-31T10:20:30.456Z.
const system_clock::time_point FixedNow =
    sys_days{2024y / January / 31} + 10h + 20min + 30s + 456ms;

// Builds the context of the .http dialect. HttpFileForms is the flag under which forms such as
// $random.integer, $datetime and $processEnv resolve, and unknown or malformed placeholders fail.
// The last test shows a context without it leaving them as written. The optional named variables,
// environment name and project folder feed the "%" lookups, $dotenv and $projectRoot.
VariableContext HttpContext(const VariableSet* named = nullptr, std::string environment = {},
                            std::filesystem::path folder = {}) {
    VariableContext context{named, std::move(environment), std::move(folder)};
    context.HttpFileForms = true;
    return context;
}

// The value at the fixed moment; "<as written>" when the placeholder stays as written.
std::string ValueAt(std::string_view inside, const VariableContext& context = HttpContext(),
                    system_clock::time_point now = FixedNow) {
    // DynamicVariableValue takes only the text between the braces and returns no value when the
    // placeholder is to stay as written. Comparing against "<as written>" therefore tells that
    // case apart from any real result, even an empty one.
    return DynamicVariableValue(inside, context, now).value_or("<as written>");
}

// Returns the message of the Failure the action throws, or "<no failure>" when the action
// finishes. Any other exception type passes through and fails the test in gtest itself, so a
// comparison here checks both the type and the exact wording.
std::string FailureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "<no failure>";
}

// The process's time zone, set for the life of the object.
class ScopedTimeZone {
public:
    // tzset makes the C library reread TZ, so local-time conversions after this line use the given
    // POSIX zone rather than the machine's.
    explicit ScopedTimeZone(const char* zone) {
        Zone.emplace("TZ", std::string(zone));
        tzset();
    }
    // Zone is reset explicitly before tzset. As a plain member it would only be destroyed after
    // this body ran, and tzset would then reread the test's zone instead of the one
    // ScopedEnvironment leaves behind.
    ~ScopedTimeZone() {
        Zone.reset();
        tzset();
    }
    // Copies are deleted because each copy would end the same TZ setting again in its own
    // destructor.
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<ScopedEnvironment> Zone;
};

// A version 4 UUID in lowercase hex: the third group starts with 4 and the fourth with 8, 9, a or
// b. A value of any other version, or in capitals, fails regex_match.
const std::string Uuid = "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}";

// These values are random or taken from the real clock, so each full placeholder is resolved in a
// header and only its shape is matched. regex_match must cover the whole value, so stray text
// around it fails. Ranges of width one pin the value: "$randomInt 1 2" can only give 1 because MAX
// is excluded under the flag, and "\t+7  8" shows that tabs, runs of spaces and a leading plus are
// accepted.
TEST(DynamicVariables, TheFormsOfBothDialectsHaveTheirShapes) {
    // The float pattern also admits a bare "2" for a value printed without a fraction. The
    // $localDatetime patterns accept any sign and offset because this test runs in whatever zone
    // the machine has.
    const std::pair<std::string, std::string> cases[] = {
        {"{{$guid}}", Uuid},
        {"{{$uuid}}", Uuid},
        {"{{ $random.uuid }}", Uuid},
        {"{{$random.uuid()}}", Uuid},
        {"{{$randomInt}}", "[0-9]{1,4}"},
        {"{{$randomInt 1 2}}", "1"},
        {"{{$randomInt -5 -4}}", "-5"},
        {"{{$randomInt\t+7  8}}", "7"},
        {"{{$random.integer(1, 2)}}", "1"},
        {"{{$random.integer( 7 ,8 )}}", "7"},
        {"{{$random.integer(-1,0)}}", "-1"},
        {"{{$random.integer}}", "[0-9]{1,3}"},
        {"{{$random.integer()}}", "[0-9]{1,3}"},
        {"{{$random.float(1.5, 2.5)}}", "[12]\\.[0-9]+|2"},
        {"{{$random.float}}", "[0-9]{1,3}(\\.[0-9]+)?"},
        {"{{$random.alphabetic(12)}}", "[A-Za-z]{12}"},
        {"{{$random.alphanumeric(40)}}", "[A-Za-z0-9_]{40}"},
        {"{{$random.hexadecimal(8)}}", "[0-9a-f]{8}"},
        {"{{$random.email}}", "[a-z0-9]{10}@example\\.com"},
        {"{{$random.email()}}", "[a-z0-9]{10}@example\\.com"},
        {"{{$timestamp}}", "[0-9]{10}"},
        {"{{$timestamp -1 d}}", "[0-9]{10}"},
        {"{{$isoTimestamp}}", "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z"},
        {"{{$datetime iso8601}}",
         "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z"},
        {"{{$datetime rfc1123 1 y}}",
         "[A-Z][a-z]{2}, [0-9]{2} [A-Z][a-z]{2} [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} GMT"},
        {"{{$localDatetime iso8601}}",
         "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[-+][0-9]{2}:[0-9]{2}"},
        {"{{$localDatetime rfc1123}}",
         "[A-Z][a-z]{2}, [0-9]{2} [A-Z][a-z]{2} [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} [-+][0-9]{4}"},
        {"{{$datetime 'YYYY-MM-DD' -1 d}}", "[0-9]{4}-[0-9]{2}-[0-9]{2}"},
        {"{{$localDatetime \"DD MMM YYYY\" 2 w}}", "[0-9]{2} [A-Z][a-z]{2} [0-9]{4}"},
    };
    const VariableContext context = HttpContext();
    for (const auto& [text, pattern] : cases) {
        const std::string value = ResolveVariables(text, context, VariablePlace::Header);
        EXPECT_TRUE(std::regex_match(value, std::regex(pattern))) << text << " -> " << value;
    }
    // Two resolutions of the same $guid must differ, so each placeholder is generated afresh on
    // every call and not kept in the context.
    EXPECT_NE(ResolveVariables("{{$guid}}", context, VariablePlace::Body),
              ResolveVariables("{{$guid}}", context, VariablePlace::Body));
}

// Each of the 200 rounds adds to sets of the distinct results. With two possible values, the
// chance that one never appears is 2 to the power -199, so an exact set comparison checks both
// ends of each range.
TEST(DynamicVariables, RandomRangesAreHonoured) {
    const VariableContext http = HttpContext();
    const VariableContext rest{nullptr, {}, {}};
    std::set<std::string> httpInts, restInts, integers;
    for (int i = 0; i < 200; ++i) {
        httpInts.insert(ValueAt("$randomInt 3 5", http));
        // The context without the flag uses the other dialect's rule, MAX included, so "3 4" there
        // gives the same two values as "3 5" under the flag.
        restInts.insert(ValueAt("$randomInt 3 4", rest));
        integers.insert(ValueAt("$random.integer(-2, 0)", http));
        // $random.float includes its lower bound and excludes its upper one.
        const double value = std::stod(ValueAt("$random.float(0.5, 0.75)", http));
        EXPECT_TRUE(value >= 0.5 && value < 0.75) << value;
        // With no arguments, $random.integer draws whole numbers from 0 to 999.
        const long long number = std::stoll(ValueAt("$random.integer", http));
        EXPECT_TRUE(number >= 0 && number < 1000) << number;
    }
    EXPECT_EQ(httpInts, (std::set<std::string>{"3", "4"})) << "MAX is not included in .http";
    EXPECT_EQ(restInts, (std::set<std::string>{"3", "4"})) << "MAX is included in .rest";
    EXPECT_EQ(integers, (std::set<std::string>{"-2", "-1"}));
    // Ranges at the ends of the 64-bit range have width one, so the value is fixed: the lower
    // bound itself must come back.
    EXPECT_EQ(ValueAt("$randomInt 9223372036854775806 9223372036854775807"), "9223372036854775806");
    EXPECT_EQ(ValueAt("$random.integer(-9223372036854775808, -9223372036854775807)"),
              "-9223372036854775808");
    // The full signed range is wider than the largest 64-bit value, and the test only asks that
    // the result parses back as a long long.
    EXPECT_NO_THROW(
        std::stoll(ValueAt("$random.integer(-9223372036854775808, 9223372036854775807)")));
    // Without the flag, MIN equal to MAX is allowed, here at the lowest 64-bit value.
    EXPECT_EQ(ValueAt("$randomInt -9223372036854775808 -9223372036854775808", rest),
              "-9223372036854775808");
    // The range width 2e308 is beyond the largest double, yet the value must still come out in
    // plain digits with no exponent.
    EXPECT_EQ(ValueAt("$random.float(-1e308, 1e308)").find_first_of("eE"), std::string::npos);
}

// FixedNow is Unix second 1706696430: 2024-01-01 is 1704067200, thirty days add 2592000 and
// 10:20:30 adds 37230. Offsets trace from it: -1 d subtracts 86400, and 1 M lands on February 29,
// 29 days later, at 1709202030. The timestamp drops milliseconds, so 456 + 543 ms stays at second
// 30 while 456 + 544 ms reaches 1000 and second 31.
TEST(DynamicVariables, DatesAtAFixedMomentInUtc) {
    const std::pair<std::string, std::string> cases[] = {
        {"$timestamp", "1706696430"},
        {"$timestamp -1 d", "1706610030"},
        {"$timestamp +2 h", "1706703630"},
        {"$timestamp 1 M", "1709202030"},
        {"$timestamp 543 ms", "1706696430"},
        {"$timestamp 544 ms", "1706696431"},
        {"$isoTimestamp", "2024-01-31T10:20:30Z"},
        {"$datetime iso8601", "2024-01-31T10:20:30.456Z"},
        {"$datetime rfc1123", "Wed, 31 Jan 2024 10:20:30 GMT"},
        {"$datetime iso8601 1 d", "2024-02-01T10:20:30.456Z"},
        {"$datetime iso8601 1 M", "2024-02-29T10:20:30.456Z"},
        {"$datetime iso8601 13 M", "2025-02-28T10:20:30.456Z"},
        {"$datetime iso8601 -2 M", "2023-11-30T10:20:30.456Z"},
        {"$datetime iso8601 -1 y", "2023-01-31T10:20:30.456Z"},
        {"$datetime iso8601 1 w", "2024-02-07T10:20:30.456Z"},
        {"$datetime iso8601 -11 h", "2024-01-30T23:20:30.456Z"},
        {"$datetime iso8601 40 m", "2024-01-31T11:00:30.456Z"},
        {"$datetime iso8601 -31 s", "2024-01-31T10:19:59.456Z"},
        {"$datetime iso8601 544 ms", "2024-01-31T10:20:31.000Z"},
        {"$datetime rfc1123 1 d", "Thu, 01 Feb 2024 10:20:30 GMT"},
        {"$datetime \"DD.MM.YYYY\" 1 d", "01.02.2024"},
        {"$datetime 'YYYY YY M MM MMM MMMM D DD d dd ddd dddd'",
         "2024 24 1 01 Jan January 31 31 3 We Wed Wednesday"},
        {"$datetime 'H HH h hh m mm s ss SSS A a Z ZZ'",
         "10 10 10 10 20 20 30 30 456 AM am +00:00 +0000"},
        {"$datetime '[YYYY at] HH[h] T Y YYY Q []'", "YYYY at 10h T Y YYY Q []"},
        {"$datetime 'YYYY-MM-DDTHH:mm:ss'", "2024-01-31T10:20:30"},
        {"$datetime 'h:mm A' 3 h", "1:20 PM"},
        {"$datetime 'hh a' 2 h", "12 pm"},
        {"$datetime 'h A, dddd' 14 h", "12 AM, Thursday"},
    };
    // Month and year offsets keep the day of the month where it exists and otherwise clamp to the
    // month's last day. January 31 plus 1 M is February 29 in 2024, plus 13 M is February 28 in
    // 2025, and minus 2 M is November 30. In formats, d is the weekday number with Wednesday as 3,
    // text in brackets is copied, and T, Y, YYY, Q and an empty [] stay as written. The 12-hour
    // clock runs 12, 1 … 11: 13:20 gives "1:20 PM", noon "12 pm" and 00:20 "12 AM".
    for (const auto& [inside, expected] : cases) {
        EXPECT_EQ(ValueAt(inside), expected) << inside;
    }
    // From a leap day, whole years clamp to February 28 unless the target year is also a leap
    // year, so +4 y keeps February 29 in 2028. Likewise, -7 h from 06:00 crosses midnight into
    // February 28.
    const system_clock::time_point leapDay = sys_days{2024y / February / 29} + 6h;
    EXPECT_EQ(ValueAt("$datetime 'YYYY-MM-DD' 1 y", HttpContext(), leapDay), "2025-02-28");
    EXPECT_EQ(ValueAt("$datetime 'YYYY-MM-DD' -12 M", HttpContext(), leapDay), "2023-02-28");
    EXPECT_EQ(ValueAt("$datetime 'YYYY-MM-DD' 4 y", HttpContext(), leapDay), "2028-02-29");
    EXPECT_EQ(ValueAt("$datetime 'YYYY-MM-DD HH:mm' -7 h", HttpContext(), leapDay),
              "2024-02-28 23:00");
    // The farthest offsets.
    EXPECT_EQ(ValueAt("$datetime 'YYYY-MM-DD' 10000 y"), "12024-01-31");
    // -120000 M is 10000 years back, and the year is written with a minus sign as 2024 - 10000 =
    // -7976.
    EXPECT_EQ(ValueAt("$datetime 'YYYY-MM-DD' -120000 M"), "-7976-01-31");
    // 315569520000000 ms is 3652425 days of 86400 s, exactly 10000 Gregorian years, the limit the
    // offsets may reach. 1706696430 - 315569520000 gives -313862823570.
    EXPECT_EQ(ValueAt("$timestamp -315569520000000 ms"), "-313862823570");
    // UTC0 makes the local calendar equal to UTC, so the local results at these extremes match the
    // $datetime ones. 3652425 d lands on the same date 10000 years on.
    const ScopedTimeZone utc("UTC0");
    EXPECT_EQ(ValueAt("$localDatetime 'YYYY-MM-DD' -10000 y"), "-7976-01-31");
    EXPECT_EQ(ValueAt("$localDatetime 'YYYY-MM-DD' 3652425 d"), "12024-01-31");
}

TEST(DynamicVariables, LocalDatesKeepTheClockOfTheLocalCalendar) {
    {
        // A POSIX zone for Central Europe, with the sign written reversed: UTC+1, and +2 from the
        // last Sunday of March to the last Sunday of October. So 10:20:30 UTC reads 11:20:30
        // locally.
        const ScopedTimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
        // Month and day offsets move the local calendar date, while $datetime in the last case
        // stays at 10:20 UTC whatever the zone.
        const std::pair<std::string, std::string> cases[] = {
            {"$localDatetime iso8601", "2024-01-31T11:20:30+01:00"},
            {"$localDatetime rfc1123", "Wed, 31 Jan 2024 11:20:30 +0100"},
            {"$localDatetime 'Z ZZ'", "+01:00 +0100"},
            {"$localDatetime iso8601 1 M", "2024-02-29T11:20:30+01:00"},
            // Summer time starts on March 31: a day on keeps the clock, 24 hours do not.
            {"$localDatetime iso8601 2 M", "2024-03-31T11:20:30+02:00"},
            {"$localDatetime iso8601 60 d", "2024-03-31T11:20:30+02:00"},
            {"$localDatetime iso8601 1440 h", "2024-03-31T12:20:30+02:00"},
            {"$datetime iso8601 60 d", "2024-03-31T10:20:30.456Z"},
        };
        for (const auto& [inside, expected] : cases) {
            EXPECT_EQ(ValueAt(inside), expected) << inside;
        }
    }
    {
        // UTC+14: 10:20 UTC is already 00:20 on February 1 locally. So a month on is March 1
        // locally, while the same offset in UTC gives February 29, and the timestamp is unchanged.
        const ScopedTimeZone kiritimati("<+14>-14");
        EXPECT_EQ(ValueAt("$localDatetime 'YYYY-MM-DD HH:mm Z'"), "2024-02-01 00:20 +14:00");
        EXPECT_EQ(ValueAt("$localDatetime 'YYYY-MM-DD' 1 M"), "2024-03-01")
            << "a month on from February 1 in local time";
        EXPECT_EQ(ValueAt("$datetime 'YYYY-MM-DD' 1 M"), "2024-02-29");
        EXPECT_EQ(ValueAt("$timestamp"), "1706696430") << "a timestamp has no time zone";
    }
    {
        // A half-hour zone: 10:20:30 plus 5:30 is 15:50:30, and the offset prints with its
        // minutes.
        const ScopedTimeZone india("<+0530>-5:30");
        EXPECT_EQ(ValueAt("$localDatetime iso8601"), "2024-01-31T15:50:30+05:30");
    }
    {
        // Five hours behind UTC: 10:20 less 6 hours is 04:20 UTC, which is 23:20 on the previous
        // local day.
        const ScopedTimeZone newYork("<-05>5");
        EXPECT_EQ(ValueAt("$localDatetime 'YYYY-MM-DD HH:mm ZZ' -6 h"), "2024-01-30 23:20 -0500");
    }
}

// "%NAME" first takes the value of the named variable and then looks that value up. So %keyName
// reads API_KEY from the .env in the project folder, and %envName reads the process variable set
// just below.
TEST(DynamicVariables, PercentLooksTheNameUpInTheVariables) {
    TempFolder project;
    project.Write(".env", "API_KEY=from-dotenv\nOTHER=other value\n");
    // Set for the test's scope so $processEnv and $env. have a known value to find.
    const ScopedEnvironment process("KORVANE_TEST_INDIRECT", std::string("from-process"));
    // The third field of "broken" is the message any lookup through it fails with, as the failures
    // below show.
    const VariableSet named{{"keyName", {"API_KEY", false}},
                            {"envName", {"KORVANE_TEST_INDIRECT", true}},
                            {"missingKey", {"NOT_IN_DOTENV", false}},
                            {"broken", {"", false, "Variable \"broken\" is broken"}}};
    const VariableContext dev = HttpContext(&named, "dev", project.Path());
    const std::pair<std::string, std::string> cases[] = {
        {"$dotenv API_KEY", "from-dotenv"},
        {"$dotenv %keyName", "from-dotenv"},
        {"$dotenv   OTHER", "other value"},
        {"$processEnv KORVANE_TEST_INDIRECT", "from-process"},
        {"$processEnv %envName", "from-process"},
        {"$env.KORVANE_TEST_INDIRECT", "from-process"},
        {"$projectRoot", project.Path().string()},
    };
    for (const auto& [inside, expected] : cases) {
        EXPECT_EQ(ValueAt(inside, dev), expected) << inside;
        // Well-formed placeholders raise no problem in the editor's check, even though their
        // results come from files and the process.
        EXPECT_FALSE(DynamicVariableProblem(inside, true)) << inside;
    }
    // The plain {{keyName}} in the same text yields the variable's own value, API_KEY, so only the
    // "%" form looks that value up again.
    EXPECT_EQ(ResolveVariables("{{$dotenv %keyName}}-{{keyName}}", dev, VariablePlace::Url),
              "from-dotenv-API_KEY");

    // These fail only at send time, each naming what is missing: an undefined named variable names
    // the environment, and a name absent from .env names the file's full path.
    const std::pair<std::string, std::string> failures[] = {
        {"$processEnv %nothing",
         "{{$processEnv %nothing}} needs variable \"nothing\", which is not defined in "
         "environment \"dev\""},
        {"$dotenv %broken", "Variable \"broken\" is broken"},
        {"$dotenv %missingKey",
         "Variable \"NOT_IN_DOTENV\" is not defined in " + (project.Path() / ".env").string()},
        {"$env.KORVANE_NOT_SET_ANYWHERE",
         "Environment variable \"KORVANE_NOT_SET_ANYWHERE\" is not set"},
    };
    for (const auto& [inside, expected] : failures) {
        EXPECT_EQ(FailureOf([&, &inside = inside] { ValueAt(inside, dev); }), expected) << inside;
        // DynamicVariableProblem is given only the inside text and the flag, not the context, so
        // it cannot know what is defined.
        EXPECT_FALSE(DynamicVariableProblem(inside, true)) << "only sending can tell: " << inside;
    }
    // Without an environment, the message says how to get the name: choose an environment or
    // define it in the file.
    EXPECT_EQ(FailureOf([] { ValueAt("$processEnv %nothing", HttpContext()); }),
              "{{$processEnv %nothing}} needs {{nothing}}, which is not defined: choose an "
              "environment (or define @nothing in the file)");
    // $projectRoot fails outright when the context has no folder, rather than giving an empty
    // path.
    EXPECT_EQ(FailureOf([] { ValueAt("$projectRoot", HttpContext()); }),
              "{{$projectRoot}} needs a project folder: open one");
}

// A sign-in's tokens come from the source the sender gives; without one, the placeholder says
// where the sign-in is configured.
TEST(DynamicVariables, AuthTokensComeFromTheTokenSource) {
    // The fake source builds each token from its kind and id, so the results show which kind each
    // form asks for: $auth.token the access kind, $auth.idToken the other.
    struct FixedTokens : AuthTokenSource {
        std::string Token(std::string_view id, Kind kind) override {
            return std::string(kind == Kind::Access ? "access-" : "id-").append(id);
        }
    } tokens;
    VariableContext context = HttpContext();
    context.Tokens = &tokens;
    EXPECT_EQ(ValueAt("$auth.token(\"api\")", context), "access-api");
    // Both double and single quotes are accepted around the id.
    EXPECT_EQ(ValueAt("$auth.idToken('web')", context), "id-web");
    // The default context has no token source, so the failure names where the sign-in "api" would
    // be configured.
    EXPECT_EQ(FailureOf([] { ValueAt("$auth.token(\"api\")"); }),
              "{{$auth.token(\"api\")}} needs a sign-in under \"Security\" > \"Auth\" > \"api\" "
              "in the chosen environment");
    // An unquoted id fails even with a source present, and the message shows the quoted form.
    EXPECT_EQ(FailureOf([&] { ValueAt("$auth.token(api)", context); }),
              "{{$auth.token(api)}} needs the id of a sign-in of the environment: "
              "$auth.token(\"id\")");
}

// The message for each wrong placeholder, the same from sending and from the editor's check.
TEST(DynamicVariables, UnknownFormsAndWrongArgumentsFailWithTheFlag) {
    // Shared tails of the usage messages; each case below appends one to the placeholder as it
    // appears in the failure.
    const std::string randomInt =
        " needs two whole numbers, MIN below MAX: $randomInt MIN MAX, MAX not included";
    const std::string integer =
        " needs two whole numbers, from below to: $random.integer(from, to), to not included";
    const std::string real =
        " needs two numbers, from below to: $random.float(from, to), to not included";
    const std::string timestamp = " takes only an offset: $timestamp [offset unit], offset a "
                                  "whole number and unit one of y, M, w, d, h, m, s, ms";
    const std::string datetime =
        " needs a format and an optional offset: $datetime rfc1123|iso8601|\"format\"|'format' "
        "[offset unit], offset a whole number and unit one of y, M, w, d, h, m, s, ms";
    // The reported placeholder drops the outer spaces but keeps the inner ones, as " $foo  1 "
    // shows. Names and units are case-sensitive, so $randomint and unit D are unknown. Numbers
    // beyond 64 bits, inf and nan count as wrong, lengths run from 1 to 100000, and 10001 y or
    // -120001 M exceed the 10000-year limit.
    const std::pair<std::string, std::string> cases[] = {
        {"$foo", "{{$foo}} is not a known dynamic variable"},
        {" $foo  1 ", "{{$foo  1}} is not a known dynamic variable"},
        {"$randomint 1 2", "{{$randomint 1 2}} is not a known dynamic variable"},
        {"$random.name.firstName", "{{$random.name.firstName}} is not a known dynamic variable"},
        {"$random.numeric(3)", "{{$random.numeric(3)}} is not a known dynamic variable"},
        {"$aadToken new", "{{$aadToken new}} is not a known dynamic variable"},
        {"$exampleServer", "{{$exampleServer}} is not a known dynamic variable"},
        {"$env", "{{$env}} is not a known dynamic variable"},
        {"$", "{{$}} is not a known dynamic variable"},
        {"$guid 1", "{{$guid 1}} takes no arguments"},
        {"$uuid()", "{{$uuid()}} takes no arguments"},
        {"$isoTimestamp 1 d", "{{$isoTimestamp 1 d}} takes no arguments"},
        {"$random.email(3)", "{{$random.email(3)}} takes no arguments"},
        {"$random.uuid x", "{{$random.uuid x}} takes no arguments"},
        {"$randomInt 5 5", "{{$randomInt 5 5}}" + randomInt},
        {"$randomInt 5 1", "{{$randomInt 5 1}}" + randomInt},
        {"$randomInt 1.5 3", "{{$randomInt 1.5 3}}" + randomInt},
        {"$randomInt 1", "{{$randomInt 1}}" + randomInt},
        {"$randomInt(1, 2)", "{{$randomInt(1, 2)}}" + randomInt},
        {"$random.integer(9, 1)", "{{$random.integer(9, 1)}}" + integer},
        {"$random.integer(1, 1)", "{{$random.integer(1, 1)}}" + integer},
        {"$random.integer(1)", "{{$random.integer(1)}}" + integer},
        {"$random.integer(1, x)", "{{$random.integer(1, x)}}" + integer},
        {"$random.integer(1, 2", "{{$random.integer(1, 2}}" + integer},
        {"$random.integer(1,, 2)", "{{$random.integer(1,, 2)}}" + integer},
        {"$random.integer(1, 2) 3", "{{$random.integer(1, 2) 3}}" + integer},
        {"$random.integer 1 2", "{{$random.integer 1 2}}" + integer},
        {"$random.integer(1, 99999999999999999999)",
         "{{$random.integer(1, 99999999999999999999)}}" + integer},
        {"$random.float(2, 1)", "{{$random.float(2, 1)}}" + real},
        {"$random.float(1, inf)", "{{$random.float(1, inf)}}" + real},
        {"$random.float(nan, 1)", "{{$random.float(nan, 1)}}" + real},
        {"$random.alphabetic(0)",
         "{{$random.alphabetic(0)}} needs a length from 1 to 100000: $random.alphabetic(length)"},
        {"$random.alphabetic()",
         "{{$random.alphabetic()}} needs a length from 1 to 100000: $random.alphabetic(length)"},
        {"$random.hexadecimal(100001)", "{{$random.hexadecimal(100001)}} needs a length from 1 "
                                        "to 100000: $random.hexadecimal(length)"},
        {"$random.alphanumeric(-1)", "{{$random.alphanumeric(-1)}} needs a length from 1 to "
                                     "100000: $random.alphanumeric(length)"},
        {"$timestamp 1", "{{$timestamp 1}}" + timestamp},
        {"$timestamp 1 x", "{{$timestamp 1 x}}" + timestamp},
        {"$timestamp one d", "{{$timestamp one d}}" + timestamp},
        {"$timestamp 1 D", "{{$timestamp 1 D}}" + timestamp},
        {"$timestamp 1 d 2", "{{$timestamp 1 d 2}}" + timestamp},
        {"$timestamp 10001 y", "{{$timestamp 10001 y}} has an offset of more than 10000 years"},
        {"$datetime iso8601 -120001 M",
         "{{$datetime iso8601 -120001 M}} has an offset of more than 10000 years"},
        {"$datetime", "{{$datetime}}" + datetime},
        {"$datetime iso", "{{$datetime iso}}" + datetime},
        {"$datetime 'YYYY", "{{$datetime 'YYYY}}" + datetime},
        {"$datetime 'YYYY'x", "{{$datetime 'YYYY'x}}" + datetime},
        {"$datetime ''", "{{$datetime ''}}" + datetime},
        {"$datetime iso8601 1", "{{$datetime iso8601 1}}" + datetime},
        {"$localDatetime rfc1123 1 q",
         "{{$localDatetime rfc1123 1 q}} needs a format and an optional offset: $localDatetime "
         "rfc1123|iso8601|\"format\"|'format' [offset unit], offset a whole number and unit one "
         "of y, M, w, d, h, m, s, ms"},
        {"$processEnv", "{{$processEnv}} needs one variable name: $processEnv [%]NAME"},
        {"$processEnv %", "{{$processEnv %}} needs one variable name: $processEnv [%]NAME"},
        {"$processEnv A B", "{{$processEnv A B}} needs one variable name: $processEnv [%]NAME"},
        {"$dotenv", "{{$dotenv}} needs one variable name: $dotenv [%]NAME"},
        {"$env.", "{{$env.}} needs one variable name and nothing else: $env.NAME"},
        {"$env.A B", "{{$env.A B}} needs one variable name and nothing else: $env.NAME"},
        {"$projectRoot x", "{{$projectRoot x}} takes no arguments"},
    };
    const VariableContext context = HttpContext();
    // Each case is checked twice, through sending and through the editor's check on the bare
    // inside text, and both must give the same message.
    for (const auto& [inside, expected] : cases) {
        // Wrapped in braces so ResolveVariables meets the placeholder as it would in a request
        // body.
        const std::string text = "{{" + inside + "}}";
        EXPECT_EQ(FailureOf([&] { ResolveVariables(text, context, VariablePlace::Body); }),
                  expected)
            << inside;
        EXPECT_EQ(DynamicVariableProblem(inside, true).value_or("<none>"), expected) << inside;
    }
}

// Without the flag, .http forms, unknown names and wrong arguments stay exactly as written inside
// surrounding text. The editor's check in that dialect reports nothing for them.
TEST(DynamicVariables, WithoutTheFlagOnlyTheRestFormsResolve) {
    const VariableContext rest{nullptr, {}, {}};
    const std::string asWritten[] = {
        "$foo",
        "$guid",
        "$random.integer(1, 9)",
        "$datetime iso8601",
        "$timestamp -1 d",
        "$localDatetime",
        "$isoTimestamp 1",
        "$uuid 1",
        "$processEnv",
        "$processEnv A B",
        "$env.HOME",
        "$randomInt 1 2 3",
        "$random.uuid",
        "$projectRoot",
        "$randomInt 1",
    };
    for (const std::string& inside : asWritten) {
        const std::string text = "a {{" + inside + "}} b";
        EXPECT_EQ(ResolveVariables(text, rest, VariablePlace::Body), text) << inside;
        EXPECT_FALSE(DynamicVariableProblem(inside, false)) << inside;
    }
    // $randomInt with wrong numbers is reported even without the flag, in that dialect's wording.
    // A leading plus counts as wrong here, though the .http dialect accepts it.
    EXPECT_EQ(DynamicVariableProblem("$randomInt 5 1", false),
              "{{$randomInt MIN MAX}} needs two whole numbers, MIN not above MAX");
    EXPECT_EQ(DynamicVariableProblem("$randomInt +1 2", false),
              "{{$randomInt MIN MAX}} needs two whole numbers, MIN not above MAX");
    // In this dialect MIN equal to MAX is allowed and gives that value. $timestamp and
    // $isoTimestamp resolve at the fixed moment as in the other dialect.
    EXPECT_EQ(ValueAt("$randomInt 5 5", rest), "5");
    EXPECT_EQ(ValueAt("$timestamp", rest), "1706696430");
    EXPECT_EQ(ValueAt("$isoTimestamp", rest), "2024-01-31T10:20:30Z");
    // The same wrong range under the flag uses the .http wording, with the placeholder written
    // out.
    EXPECT_EQ(DynamicVariableProblem("$randomInt 5 1", true),
              "{{$randomInt 5 1}} needs two whole numbers, MIN below MAX: $randomInt MIN MAX, MAX "
              "not included");
    // Texts without a leading "$" are not dynamic variables in either dialect, including a
    // response path with "$." inside.
    for (const std::string_view inside : {"baseUrl", "a b", " ", "x.response.body.$.id"}) {
        EXPECT_FALSE(DynamicVariableProblem(inside, true)) << inside;
        EXPECT_FALSE(DynamicVariableProblem(inside, false)) << inside;
    }
}

} // namespace
