#include "cli/testresults.h"

RunCounts CountResults(const RunResult& run) {
    RunCounts counts;
    for (const FileResult& file : run.Files) {
        for (const RequestResult& request : file.Requests) {
            ++counts.Requests;
            counts.RequestsFailed += request.Failure.empty() ? 0 : 1;
            for (const TestResult& test : request.Tests) {
                ++(test.Passed ? counts.Passed : counts.Failed);
            }
        }
    }
    return counts;
}

std::string RunSuffix(unsigned run, unsigned runs) {
    return runs > 1 ? " (run " + std::to_string(run) + ")" : "";
}

std::string SummaryText(const RunCounts& counts) {
    std::string text =
        std::to_string(counts.Passed) + " passed, " + std::to_string(counts.Failed) + " failed";
    if (counts.RequestsFailed > 0) {
        text += ", " + std::to_string(counts.RequestsFailed) +
                (counts.RequestsFailed == 1 ? " request failed" : " requests failed");
    }
    return text;
}

std::string MillisecondsText(std::chrono::microseconds time) {
    return std::to_string((time.count() + 500) / 1000) + " ms";
}
