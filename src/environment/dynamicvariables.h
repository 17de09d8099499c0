#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

struct VariableContext;

// The dynamic variables: placeholders whose inside starts with "$" and whose value is made when
// the request is sent.
//
// Always known, in .rest and .http files alike: {{$uuid}}, {{$timestamp}}, {{$isoTimestamp}},
// {{$randomInt}} (0 to 1000), {{$randomInt MIN MAX}} (both included), {{$processEnv NAME}} and
// {{$dotenv NAME}}; any other "$" form stays as written.
//
// With context.HttpFileForms, the forms of both dialects of the shared .http format (the REST
// Client of an editor extension, the HTTP Client of an IDE family) as their documentation gives
// them, and any other "$" form is an error:
//   {{$guid}}, {{$uuid}}, {{$random.uuid}}
//   {{$randomInt}} (0 to 1000), {{$randomInt MIN MAX}} (MAX not included)
//   {{$random.integer(from, to)}} and {{$random.float(from, to)}} (to not included; 0 to 1000
//   without arguments), {{$random.alphabetic(length)}}, {{$random.alphanumeric(length)}}
//   (letters, digits and "_"), {{$random.hexadecimal(length)}}, {{$random.email}}
//   {{$timestamp [offset unit]}}, {{$isoTimestamp}}
//   {{$datetime rfc1123|iso8601|"format"|'format' [offset unit]}}, in UTC, and
//   {{$localDatetime ...}} the same in the local time zone (see dynamicdates.h for the units
//   and the format tokens)
//   {{$processEnv [%]NAME}} and {{$dotenv [%]NAME}}: with "%", NAME is a variable of the
//   environment or the file whose value is the name looked up
//   {{$env.NAME}}: a variable of the process environment
//   {{$projectRoot}}: the project folder
// Arguments are separated by blanks, or by commas inside the parentheses of the $random.
// forms. Forms that need data Korvane does not have (fake names and addresses, tokens from an
// identity provider, an IDE's example server) are unknown.

// The value of a "$" placeholder's inside (without the braces), taken at `now`; none when it
// stays as written. Throws Failure with the message the user reads when the form is unknown
// or its arguments are wrong (only with context.HttpFileForms, or a $randomInt whose numbers
// are wrong), or when what it names is missing: an unset process variable, a name missing
// from the .env file, a "%" variable that is not defined. ResolveVariables passes the clock's
// now; tests pass a fixed moment.
std::optional<std::string> DynamicVariableValue(std::string_view inside,
                                                const VariableContext& context,
                                                std::chrono::system_clock::time_point now);

// Why a "$" placeholder's inside would make sending fail, whatever the environment and the
// clock: the message of an unknown form or of wrong arguments, the same that sending throws,
// for the editor to underline. None for anything else, a placeholder that is no "$" form or
// whose problem (an unset process variable, say) can only show when sending included.
std::optional<std::string> DynamicVariableProblem(std::string_view inside, bool httpFileForms);
