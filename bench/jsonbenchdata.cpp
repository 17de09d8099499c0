#include "jsonbenchdata.h"

#include <array>
#include <random>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 8> BenchWords = {
    "alpha",           "caf\xC3\xA9",          "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
    "line\\nbreak",    "say \\\"hi\\\"",       "tab\\tstop",
    "caf\\u00e9 \\/ ", "smile \\ud83d\\ude00",
};

class RecordWriter {
public:
    explicit RecordWriter(std::string& out) : out_(out) {}

    void write(std::size_t index) {
        out_ += "{\"id\":";
        out_ += std::to_string(index);
        out_ += ",\"name\":";
        writeString(3);
        out_ += ",\"price\":";
        writeFloat();
        out_ += ",\"count\":";
        out_ += std::to_string(static_cast<long long>(random_() % 2000001) - 1000000);
        out_ += ",\"active\":";
        out_ += random_() % 2 ? "true" : "false";
        out_ += ",\"owner\":null,\"tags\":[";
        writeString(1);
        out_ += ',';
        writeString(2);
        out_ += "],\"detail\":{\"level\":";
        out_ += std::to_string(random_() % 10);
        out_ += ",\"values\":[";
        writeFloat();
        out_ += ',';
        out_ += std::to_string(random_());
        out_ += ",-1.5e-7,0],\"note\":";
        writeString(6);
        out_ += ",\"empty\":{},\"list\":[]}}";
    }

private:
    void writeString(int words) {
        out_ += '"';
        for (int i = 0; i < words; ++i) {
            if (i > 0) {
                out_ += ' ';
            }
            out_ += BenchWords[random_() % BenchWords.size()];
        }
        out_ += '"';
    }

    void writeFloat() {
        std::uniform_real_distribution<double> distribution(-1e6, 1e6);
        out_ += std::to_string(distribution(random_));
    }

    std::string& out_;
    std::mt19937_64 random_{20261216};
};

} // namespace

std::string MakeBenchJson(std::size_t bytes) {
    std::string json;
    json.reserve(bytes + 1024);
    RecordWriter writer(json);
    json += '[';
    for (std::size_t index = 0; json.size() < bytes; ++index) {
        if (index > 0) {
            json += ',';
        }
        writer.write(index);
    }
    json += ']';
    return json;
}
