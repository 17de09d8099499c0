#include "cli/markupescape.h"
#include "cli/testreports.h"

#include <cstdio>

namespace {

std::string Seconds(std::chrono::microseconds time) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(time.count()) / 1e6);
    return text;
}

std::string Attribute(std::string_view name, std::string_view value) {
    return std::string(" ").append(name) + "=\"" + EscapeMarkup(value) + "\"";
}

std::string Counts(std::size_t tests, std::size_t failures, std::size_t errors,
                   std::chrono::microseconds time) {
    return Attribute("tests", std::to_string(tests)) +
           Attribute("failures", std::to_string(failures)) +
           Attribute("errors", std::to_string(errors)) + Attribute("time", Seconds(time));
}

std::chrono::microseconds TimeOf(const FileResult& file) {
    std::chrono::microseconds time{0};
    for (const RequestResult& request : file.Requests) {
        time += request.Time;
    }
    return time;
}

std::string TestCase(const FileResult& file, const RequestResult& request, const TestResult& test,
                     unsigned runs) {
    std::string element = "    <testcase" +
                          Attribute("classname", file.Path + " > " + request.Label) +
                          Attribute("name", test.Name + RunSuffix(file.Run, runs)) +
                          Attribute("time", Seconds(test.Time));
    if (test.Passed) {
        return element + "/>\n";
    }
    return element + ">\n      <failure" + Attribute("message", test.Message) + ">" +
           EscapeMarkup(file.Path + ":" + std::to_string(test.Line) + ": " + test.Message) +
           "</failure>\n    </testcase>\n";
}

std::string FailedRequestCase(const FileResult& file, const RequestResult& request, unsigned runs) {
    return "    <testcase" + Attribute("classname", file.Path + " > " + request.Label) +
           Attribute("name", request.Label + RunSuffix(file.Run, runs)) +
           Attribute("time", Seconds(request.Time)) + ">\n      <error" +
           Attribute("message", request.Failure) + ">" +
           EscapeMarkup(file.Path + ":" + std::to_string(request.Line) + ": " + request.Failure) +
           "</error>\n    </testcase>\n";
}

std::string TestSuite(const FileResult& file, unsigned runs) {
    std::string cases;
    std::string log;
    RunCounts counts;
    for (const RequestResult& request : file.Requests) {
        for (const TestResult& test : request.Tests) {
            cases += TestCase(file, request, test, runs);
            ++(test.Passed ? counts.Passed : counts.Failed);
        }
        if (!request.Failure.empty()) {
            cases += FailedRequestCase(file, request, runs);
            ++counts.RequestsFailed;
        }
        for (const std::string& line : request.Log) {
            log += request.Label + ": " + line + "\n";
        }
    }
    const std::size_t tests = counts.Passed + counts.Failed + counts.RequestsFailed;
    std::string suite = "  <testsuite" + Attribute("name", file.Path + RunSuffix(file.Run, runs)) +
                        Counts(tests, counts.Failed, counts.RequestsFailed, TimeOf(file)) + ">\n" +
                        cases;
    if (!log.empty()) {
        suite += "    <system-out>" + EscapeMarkup(log) + "</system-out>\n";
    }
    return suite + "  </testsuite>\n";
}

} // namespace

std::string JunitReport(const RunResult& run) {
    const RunCounts counts = CountResults(run);
    std::chrono::microseconds time{0};
    std::string suites;
    for (const FileResult& file : run.Files) {
        time += TimeOf(file);
        suites += TestSuite(file, run.Runs);
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites" +
           Attribute("name", "korvane-send") +
           Counts(counts.Passed + counts.Failed + counts.RequestsFailed, counts.Failed,
                  counts.RequestsFailed, time) +
           ">\n" + suites + "</testsuites>\n";
}
