#include "cli/markupescape.h"
#include "cli/testreports.h"

namespace {

// The page's own style: the report opens anywhere, with nothing else to fetch.
constexpr std::string_view Style =
    "body{font-family:system-ui,sans-serif;margin:2em;color:#1f2328}"
    "h3{margin-top:2em;border-bottom:1px solid #d0d7de}"
    "table{border-collapse:collapse;margin:.3em 0 1em}"
    "th,td{padding:.2em .7em;text-align:left;vertical-align:top;border-bottom:1px solid #eaeef2}"
    "pre{background:#f6f8fa;padding:.5em;white-space:pre-wrap}"
    ".summary{font-size:1.3em;font-weight:bold}"
    ".pass{color:#1a7f37}.fail{color:#cf222e}"
    ".where,.time{color:#59636e;font-family:monospace}";

std::string Where(const FileResult& file, int line) {
    return "<span class=\"where\">" + EscapeMarkup(file.Path + ":" + std::to_string(line)) +
           "</span> ";
}

// Every failed test and failed request, where it stands and why.
std::string Failures(const RunResult& run) {
    std::string items;
    for (const FileResult& file : run.Files) {
        const std::string suffix = RunSuffix(file.Run, run.Runs);
        for (const RequestResult& request : file.Requests) {
            for (const TestResult& test : request.Tests) {
                if (!test.Passed) {
                    items += "<li class=\"fail\">" + Where(file, test.Line) +
                             EscapeMarkup(request.Label + " > " + test.Name + suffix + ": " +
                                          test.Message) +
                             "</li>\n";
                }
            }
            if (!request.Failure.empty()) {
                items += "<li class=\"fail\">" + Where(file, request.Line) +
                         EscapeMarkup(request.Label + suffix + ": " + request.Failure) + "</li>\n";
            }
        }
    }
    return items.empty() ? "" : "<h2>Failures</h2>\n<ul>\n" + items + "</ul>\n";
}

std::string TestRow(const TestResult& test) {
    return std::string(test.Passed ? "<tr class=\"pass\"><td>PASS"
                                   : "<tr class=\"fail\"><td>FAIL") +
           "</td><td>" + EscapeMarkup(test.Name) + "</td><td>" + std::to_string(test.Line) +
           "</td><td class=\"time\">" + MillisecondsText(test.Time) + "</td><td>" +
           EscapeMarkup(test.Message) + "</td></tr>\n";
}

std::string RequestSection(const FileResult& file, const RequestResult& request) {
    const std::string answer =
        request.StatusCode != 0 ? "HTTP " + std::to_string(request.StatusCode) : "no answer";
    std::string section = "<h4>" + Where(file, request.Line) + EscapeMarkup(request.Label) +
                          " <span class=\"time\">" + answer + ", " +
                          MillisecondsText(request.Time) + "</span></h4>\n";
    if (!request.Failure.empty()) {
        section += "<p class=\"fail\">" + EscapeMarkup(request.Failure) + "</p>\n";
    }
    if (!request.Tests.empty()) {
        section += "<table>\n<tr><th>Result</th><th>Test</th><th>Line</th><th>Time</th>"
                   "<th>Message</th></tr>\n";
        for (const TestResult& test : request.Tests) {
            section += TestRow(test);
        }
        section += "</table>\n";
    }
    if (!request.Log.empty()) {
        std::string log;
        for (const std::string& line : request.Log) {
            log += line + "\n";
        }
        section += "<pre>" + EscapeMarkup(log) + "</pre>\n";
    }
    return section;
}

} // namespace

std::string HtmlReport(const RunResult& run) {
    const std::string summary = EscapeMarkup(SummaryText(CountResults(run)));
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<title>korvane-send: " +
                       summary + "</title>\n<style>" + std::string(Style) +
                       "</style>\n</head>\n<body>\n<h1>korvane-send test report</h1>\n"
                       "<p class=\"summary\">" +
                       summary + "</p>\n" + Failures(run) + "<h2>Files</h2>\n";
    for (const FileResult& file : run.Files) {
        page +=
            "<section>\n<h3>" + EscapeMarkup(file.Path + RunSuffix(file.Run, run.Runs)) + "</h3>\n";
        for (const RequestResult& request : file.Requests) {
            page += RequestSection(file, request);
        }
        page += "</section>\n";
    }
    return page + "</body>\n</html>\n";
}
