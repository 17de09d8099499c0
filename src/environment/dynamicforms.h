#pragma once

#include "environment/dynamicdates.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// How the resolver reads the inside of a dynamic placeholder (see dynamicvariables.h for the
// forms). Internal to the environment library.

// What a dynamic placeholder asks for, its arguments checked: read without randomness or a
// clock, so that the editor can check a placeholder as sending would.
struct DynamicForm {
    enum class Kind {
        Uuid,
        Timestamp,
        IsoTimestamp,
        Integer,
        Float,
        Text,
        Email,
        Date,
        ProcessEnv,
        Dotenv,
        ProjectRoot,
        AccessToken,
        IdToken
    };
    enum class DateStyle { Rfc1123, Iso8601, Custom };

    Kind What = Kind::Uuid;
    // The placeholder as the messages name it: "{{$processEnv %key}}".
    std::string Written;
    // Integer: from Low to High, both included. Float: from FloatLow, FloatHigh not included.
    long long Low = 0;
    long long High = 0;
    double FloatLow = 0;
    double FloatHigh = 0;
    // Text: Length characters from Alphabet.
    std::string_view Alphabet;
    std::size_t Length = 0;
    // Timestamp and Date: the offset from now; Date: how it is written, and where.
    long long OffsetAmount = 0;
    DateUnit OffsetUnit = DateUnit::Millisecond;
    DateStyle Style = DateStyle::Iso8601;
    std::string Format;
    bool Local = false;
    // ProcessEnv and Dotenv: the name looked up, or with Indirect the variable that holds it.
    std::string Name;
    bool Indirect = false;
};

// A form, or the message of why the placeholder would fail; neither when it stays as written.
struct ParsedForm {
    std::optional<DynamicForm> Form;
    std::string Problem;
};

// The form of a placeholder's inside, or the message of why sending it would fail. Neither for
// what is no "$" form, and without httpFileForms for any form a .rest file does not know.
ParsedForm ParseDynamicForm(std::string_view inside, bool httpFileForms);
