#include "import/boundedyaml.h"

#include "import/boundedjson.h"
#include "text/failure.h"

#include <map>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>
#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/parser.h>

namespace {

using Json = nlohmann::ordered_json;

// An alias stands for its anchor's whole value again: a few lines can name billions of values.
// Collections written by a program use no aliases; a few repeated values are let through.
constexpr std::size_t MaxRepeatedValues = 100'000;

// The words of a failure's message: YAML's own, or JSON's for a document known as JSON.
enum class Words { Yaml, Json };

std::string Nested(Words words, std::string_view how) {
    return std::string("lists and ")
        .append(words == Words::Json ? "objects" : "mappings")
        .append(" nested ")
        .append(how);
}

std::string RepeatsTooMany(Words words) {
    const std::string repeats = std::string("its aliases repeat more than ")
                                    .append(std::to_string(MaxRepeatedValues))
                                    .append(" values");
    return words == Words::Json
               ? std::string("expands to more values than the file holds: ").append(repeats)
               : repeats;
}

// Builds the JSON value from the parser's events, without recursion: a stack of the lists and
// mappings still open. The values the aliases repeat are counted before they are copied, so
// the work stays bounded however the aliases multiply.
class JsonBuilder final : public YAML::EventHandler {
public:
    JsonBuilder(std::string_view source, PlainScalars plainScalars, Words words)
        : Source(source), Plain(plainScalars), MessageWords(words) {}

    Json TakeResult() { return std::move(Root); }

    void OnDocumentStart(const YAML::Mark&) override {}
    void OnDocumentEnd() override {}

    void OnNull(const YAML::Mark&, YAML::anchor_t anchor) override {
        if (!TakeKey("")) {
            Place(nullptr, 1, anchor);
        }
    }

    void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
        const auto found = Anchors.find(anchor);
        if (ExpectsKey() || found == Anchors.end()) {
            Fail("an alias where it cannot stand", mark);
        }
        RepeatedValues += found->second.Size;
        if (RepeatedValues > MaxRepeatedValues) {
            Fail(RepeatsTooMany(MessageWords), mark);
        }
        Place(found->second.Value, found->second.Size, 0);
    }

    void OnScalar(const YAML::Mark&, const std::string& tag, YAML::anchor_t anchor,
                  const std::string& value) override {
        if (TakeKey(value)) {
            return;
        }
        // "?" marks a plain scalar; a quoted or tagged one is text as written.
        Place(tag == "?" ? PlainScalarValue(value, Plain) : Json(value), 1, anchor);
    }

    void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                         YAML::EmitterStyle::value) override {
        Open(Json::array(), anchor, mark);
    }

    void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                    YAML::EmitterStyle::value) override {
        Open(Json::object(), anchor, mark);
    }

    void OnSequenceEnd() override { Close(); }
    void OnMapEnd() override { Close(); }

private:
    struct OpenValue {
        Json Value;
        YAML::anchor_t Anchor = 0;
        std::size_t ValuesBefore = 0;
        // In a mapping: the key read, waiting for its value.
        std::optional<std::string> Key;
    };

    struct Anchored {
        Json Value;
        std::size_t Size = 0;
    };

    bool ExpectsKey() const {
        return !Stack.empty() && Stack.back().Value.is_object() && !Stack.back().Key;
    }

    bool TakeKey(const std::string& key) {
        if (!ExpectsKey()) {
            return false;
        }
        Stack.back().Key = key;
        return true;
    }

    void Open(Json value, YAML::anchor_t anchor, const YAML::Mark& mark) {
        if (ExpectsKey()) {
            Fail("a key that is not text", mark);
        }
        if (Stack.size() >= MaxImportNesting) {
            Fail(Nested(MessageWords, "deeper than ")
                     .append(std::to_string(MaxImportNesting))
                     .append(" levels"),
                 mark);
        }
        Stack.push_back({std::move(value), anchor, Values, std::nullopt});
    }

    void Close() {
        OpenValue closed = std::move(Stack.back());
        Stack.pop_back();
        const std::size_t size = Values - closed.ValuesBefore + 1;
        Values -= size - 1;
        Place(std::move(closed.Value), size, closed.Anchor);
    }

    // Puts a finished value into the list or mapping open around it; `size` counts the
    // values it holds, itself included.
    void Place(Json value, std::size_t size, YAML::anchor_t anchor) {
        Values += size;
        if (anchor != 0) {
            Anchors[anchor] = {value, size};
        }
        if (Stack.empty()) {
            Root = std::move(value);
        } else if (Stack.back().Value.is_object()) {
            Stack.back().Value[*Stack.back().Key] = std::move(value);
            Stack.back().Key.reset();
        } else {
            Stack.back().Value.push_back(std::move(value));
        }
    }

    [[noreturn]] void Fail(const std::string& what, const YAML::Mark& mark) const {
        throw Failure(std::string(Source)
                          .append(": ")
                          .append(what)
                          .append(", at line ")
                          .append(std::to_string(mark.line + 1)));
    }

    std::string_view Source;
    PlainScalars Plain;
    Words MessageWords;
    Json Root;
    std::vector<OpenValue> Stack;
    std::map<YAML::anchor_t, Anchored> Anchors;
    std::size_t Values = 0;
    std::size_t RepeatedValues = 0;
};

Json ParseYaml(std::string_view text, std::string_view source, PlainScalars plainScalars,
               Words words) {
    std::istringstream stream{std::string(text)};
    JsonBuilder builder(source, plainScalars, words);
    try {
        YAML::Parser parser(stream);
        parser.HandleNextDocument(builder);
    } catch (const YAML::DeepRecursion& error) {
        // Its own message says only "bad file".
        throw Failure(std::string(source)
                          .append(": ")
                          .append(Nested(words, "too deeply"))
                          .append(", at line ")
                          .append(std::to_string(error.mark.line + 1)));
    } catch (const YAML::Exception& error) {
        throw Failure(std::string(source)
                          .append(" is not valid YAML: line ")
                          .append(std::to_string(error.mark.line + 1))
                          .append(": ")
                          .append(error.msg));
    } catch (const std::bad_alloc&) {
        throw Failure(std::string(source).append(" is too large to read"));
    }
    return builder.TakeResult();
}

} // namespace

nlohmann::ordered_json ParseBoundedYaml(std::string_view text, std::string_view source,
                                        PlainScalars plainScalars) {
    return ParseYaml(text, source, plainScalars, Words::Yaml);
}

nlohmann::ordered_json ParseJsonOrYaml(std::string_view text, std::string_view source) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && (text[first] == '{' || text[first] == '[')) {
        return ParseBoundedJson(text, source);
    }
    return ParseYaml(text, source, PlainScalars::Typed, Words::Json);
}
