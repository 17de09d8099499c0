#include "cli/testreports.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

double Milliseconds(std::chrono::microseconds time) {
    return static_cast<double>(time.count()) / 1000;
}

Json TestJson(const TestResult& test) {
    Json json{{"name", test.Name},
              {"line", test.Line},
              {"status", test.Passed ? "passed" : "failed"},
              {"timeMs", Milliseconds(test.Time)}};
    if (!test.Passed) {
        json["message"] = test.Message;
    }
    return json;
}

std::string RequestStatus(const RequestResult& request) {
    if (!request.Failure.empty()) {
        return "error";
    }
    const bool allPassed =
        std::ranges::all_of(request.Tests, [](const TestResult& test) { return test.Passed; });
    return allPassed ? "passed" : "failed";
}

Json RequestJson(const RequestResult& request) {
    Json json{{"label", request.Label},
              {"line", request.Line},
              {"status", RequestStatus(request)},
              {"httpStatus", request.StatusCode},
              {"timeMs", Milliseconds(request.Time)}};
    if (!request.Failure.empty()) {
        json["error"] = request.Failure;
    }
    json["log"] = request.Log;
    json["tests"] = Json::array();
    for (const TestResult& test : request.Tests) {
        json["tests"].push_back(TestJson(test));
    }
    return json;
}

} // namespace

std::string JsonReport(const RunResult& run) {
    const RunCounts counts = CountResults(run);
    Json report{{"summary",
                 {{"passed", counts.Passed},
                  {"failed", counts.Failed},
                  {"requests", counts.Requests},
                  {"requestsFailed", counts.RequestsFailed},
                  {"runs", run.Runs}}},
                {"files", Json::array()}};
    for (const FileResult& file : run.Files) {
        Json requests = Json::array();
        for (const RequestResult& request : file.Requests) {
            requests.push_back(RequestJson(request));
        }
        report["files"].push_back(
            {{"path", file.Path}, {"run", file.Run}, {"requests", std::move(requests)}});
    }
    // Names, messages and logs may hold bytes that are not UTF-8: they become U+FFFD.
    return report.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}
