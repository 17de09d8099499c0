// YAML of other tools' files as JSON: the reader's caller chooses whether plain scalars stay
// text or are typed as YAML 1.2 reads them; quoted ones are text either way.
#include "import/boundedyaml.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using Json = nlohmann::ordered_json;

struct ScalarCase {
    std::string Yaml;
    Json AsText;
    Json Typed;
};

TEST(BoundedYaml, PlainScalarsAreReadAsTheCallerChooses) {
    const ScalarCase cases[] = {
        {"v: 3.0", "3.0", 3.0},
        {"v: 10", "10", 10},
        {"v: -7", "-7", -7},
        {"v: 0x1F", "0x1F", 31},
        {"v: 0o17", "0o17", 15},
        {"v: 1e3", "1e3", 1000.0},
        {"v: .inf", ".inf", ".inf"},
        {"v: true", true, true},
        {"v: TRUE", "TRUE", true},
        {"v: False", "False", false},
        {"v: ~", nullptr, nullptr},
        {"v: Null", nullptr, nullptr},
        {"v:", nullptr, nullptr},
        {"v: '10'", "10", "10"},
        {"v: \"true\"", "true", "true"},
        {"v: !!str 10", "10", "10"},
        {"v: 1.2.3", "1.2.3", "1.2.3"},
    };
    for (const ScalarCase& scalar : cases) {
        EXPECT_EQ(ParseBoundedYaml(scalar.Yaml, "file", PlainScalars::AsText)["v"], scalar.AsText)
            << scalar.Yaml;
        EXPECT_EQ(ParseBoundedYaml(scalar.Yaml, "file", PlainScalars::Typed)["v"], scalar.Typed)
            << scalar.Yaml;
    }
}

TEST(BoundedYaml, AliasesRepeatTheirAnchorsValueAndKeysStayText) {
    const Json read =
        ParseBoundedYaml("a: &x {n: 1, 200: [b, ~]}\nc: *x\n", "file", PlainScalars::Typed);

    EXPECT_EQ(read.dump(), R"({"a":{"n":1,"200":["b",null]},"c":{"n":1,"200":["b",null]}})");
}

TEST(BoundedYaml, JsonOrYamlReadsEitherForm) {
    EXPECT_EQ(ParseJsonOrYaml("\xEF\xBB\xBF {\"a\": [1, \"x\"]}", "file").dump(),
              R"({"a":[1,"x"]})");
    EXPECT_EQ(ParseJsonOrYaml("a: [1, x]\n", "file").dump(), R"({"a":[1,"x"]})");
}

} // namespace
