#include "comparebenchdata.h"

std::string MakeRecordsJson(std::size_t bytes, bool changed) {
    std::string json = "[";
    std::size_t value = 0;
    // The value written next: a number, changed when it is a 1000th one.
    const auto number = [&](std::size_t n) {
        ++value;
        return std::to_string(changed && value % 1000 == 0 ? n + 7 : n);
    };
    for (std::size_t record = 0; json.size() < bytes; ++record) {
        if (changed && record % 3000 == 2999) {
            value += 6;
            continue;
        }
        const std::string id = number(record);
        json.append(R"({"id":)").append(id);
        json.append(R"(,"name":"user )").append(number(record * 31 % 9973)).append("\"");
        json.append(R"(,"score":)").append(number(record % 101));
        json.append(R"(,"tags":["a",)").append(number(record % 7)).append("]");
        json.append(R"(,"address":{"street":"Main )").append(number(record % 500));
        json.append(R"(","zip":)").append(number(10000 + record % 90000)).append("}},");
        if (changed && record % 4000 == 3999) {
            json.append(R"({"id":"new","name":"inserted","tags":[]},)");
        }
    }
    json.back() = ']';
    return json;
}
