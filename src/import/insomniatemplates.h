#pragma once

#include <string>
#include <string_view>
#include <vector>

// Text of an Insomnia request with its template syntax turned into placeholders of request
// files: "{{ _.name }}" and "{{ name }}" become "{{name}}". Template tags ("{% uuid %}",
// "{% response ... %}") and expressions ("{{ _.a | upper }}") have no counterpart; they stay
// as written and are listed.
struct InsomniaTemplateText {
    std::string Text;
    // Each tag or expression that stays as written, as it stands in the text.
    std::vector<std::string> LeftAsWritten;
};

InsomniaTemplateText FromInsomniaTemplate(std::string_view text);
