#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Name and value pairs in the application/x-www-form-urlencoded form: the bodies of the
// requests a sign-in sends, the query of the authorization URL and that of the redirect back.
using FormFields = std::vector<std::pair<std::string, std::string>>;

// "name=value&name=value", each side encoded.
std::string FormText(const FormFields& fields);

// The fields of "name=value&..." with "+" read as a space and %XX decoded; an escape that is
// not one stays as written, and a pair without "=" is a name with an empty value.
FormFields ReadFormText(std::string_view text);

// The value of the first field named `name`; none when there is none.
std::optional<std::string> FieldValue(const FormFields& fields, std::string_view name);
