#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

// A sign-in to fill in, as a new environment file member: "Security" > "Auth" > "auth-id" with
// the settings of the client credentials grant left empty.
struct TextInsertion {
    std::size_t At = 0;
    std::string Text;
};

// Where and what to insert into an environment file's text to give `environment` a sign-in
// template: right after the opening brace of its object. The message the user reads when the
// text is not an environment file, does not define the environment, or the environment has a
// "Security" member already.
std::variant<TextInsertion, std::string> SignInTemplateFor(std::string_view fileText,
                                                           std::string_view environment);
