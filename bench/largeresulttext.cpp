#include "largeresulttext.h"

#include <string_view>

namespace {

// One element of the body's array, laid out as the body formatting writes it; every # stands
// for the element's number.
constexpr std::string_view ItemTemplate = R"(  {
    "id" : #,
    "name" : "Item #",
    "price" : #.25,
    "ratio" : -1.5000000000000000E-003,
    "active" : true,
    "parent" : null,
    "tags" : [
      "alpha",
      "beta \"quoted\""
    ],
    "owner" : {
      "login" : "user#",
      "url" : "https://example.com/users/#"
    },
    "description" : "Lorem ipsum dolor sit amet, consectetur adipiscing elit"
  })";

void AppendItem(std::string& text, int id) {
    const std::string number = std::to_string(id);
    for (char c : ItemTemplate) {
        if (c == '#')
            text += number;
        else if (c == '\n')
            text += "\r\n";
        else
            text += c;
    }
}

} // namespace

std::string MakeLargeResultText(std::size_t minimumSize) {
    std::string text = "HTTP 200\r\n"
                       "\r\n"
                       "Content-Type: application/json; charset=utf-8\r\n"
                       "Date: Tue, 14 May 2024 10:00:00 GMT\r\n"
                       "Server: bench\r\n"
                       "Connection: close\r\n"
                       "\r\n"
                       "--- Body ---\r\n"
                       "\r\n"
                       "[\r\n";
    text.reserve(minimumSize + ItemTemplate.size() * 2);
    for (int id = 0; text.size() < minimumSize; ++id) {
        if (id > 0)
            text += ",\r\n";
        AppendItem(text, id);
    }
    text += "\r\n]\r\n";
    return text;
}
