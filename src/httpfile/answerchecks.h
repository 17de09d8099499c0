#pragma once

#include "httpfile/httpfile.h"
#include "httpfile/requestscripts.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

// What a check reads of an answer.
struct CheckedAnswer {
    int Status = 0;
    // "Name: value" lines.
    std::vector<std::string> HeaderLines;
    std::string_view Body;
    // From sending to the last byte.
    std::chrono::milliseconds Duration{0};
};

// Evaluates the text of a "??" line against the answer; the result's Name is the text as
// written, its Message empty when the check passed.
//
// A check is SUBJECT OPERATOR [VALUE]. The subject is one of
//   status             the status code
//   header NAME        the first value of the header, the name in any case
//   body               the whole body
//   body $.path        the value the JSON path selects in the body (a string without quotes)
//   duration           milliseconds from sending to the last byte
// and the operator one of
//   == != < <= > >=    numbers when both sides read as numbers; == and != compare other
//                      values as text, the others need numbers
//   includes contains startsWith endsWith
//                      text
//   matches            an ECMAScript regular expression found anywhere in the value
//   exists             the header is there, the path selects something (the other subjects
//                      always exist)
//   isNumber isString isBoolean isArray
//                      the JSON type of a body path's value; for the other subjects, which are
//                      text: isNumber when it reads as a number, isString always, isBoolean
//                      when it is "true" or "false", isArray never
// A "!" before a word operator negates it ("!exists", "!includes"). exists and the type checks
// take no value; the others take the rest of the line, double or single quotes around it
// removed. A missing header or a path that selects nothing fails every check but "!exists".
TestResult EvaluateCheck(const AnswerCheck& check, const CheckedAnswer& answer);
