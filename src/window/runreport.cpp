#include "window/runreport.h"

#include <algorithm>

namespace {

struct Counts {
    std::size_t Passed = 0;
    std::size_t Failed = 0;
};

Counts CountTests(const std::vector<RequestRun>& requests) {
    Counts counts;
    for (const RequestRun& request : requests) {
        for (const TestResult& test : request.Tests) {
            ++(test.Passed ? counts.Passed : counts.Failed);
        }
    }
    return counts;
}

} // namespace

bool Passed(const RequestRun& request) {
    return request.Error.empty() && std::ranges::all_of(request.Tests, &TestResult::Passed);
}

QString TestTally(const std::vector<RequestRun>& requests) {
    const Counts counts = CountTests(requests);
    if (counts.Passed + counts.Failed == 0) {
        return {};
    }
    return QStringLiteral("%1 passed, %2 failed").arg(counts.Passed).arg(counts.Failed);
}

QString RunAllSummary(const RunReport& report) {
    const Counts tests = CountTests(report.Requests);
    const auto failed = std::ranges::count_if(
        report.Requests, [](const RequestRun& request) { return !request.Error.empty(); });
    const QString summary = QStringLiteral("tests %1 passed, %2 failed; requests %3 answered, "
                                           "%4 failed")
                                .arg(tests.Passed)
                                .arg(tests.Failed)
                                .arg(std::ssize(report.Requests) - failed)
                                .arg(failed);
    if (report.Requests.size() < report.Planned) {
        return QStringLiteral("Run All cancelled after %1 of %2 requests: %3")
            .arg(report.Requests.size())
            .arg(report.Planned)
            .arg(summary);
    }
    return QStringLiteral("Run All: ") + summary;
}
