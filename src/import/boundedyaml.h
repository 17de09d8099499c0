#pragma once

#include "import/yamlplainscalar.h"

#include <nlohmann/json.hpp>
#include <string_view>

// The YAML of another tool's file, read within the bounds that ParseBoundedJson keeps: no
// nesting it holds can run the reader or the code that walks the result out of stack, and no
// alias can make a few lines stand for billions of values.

// YAML text as the JSON value it stands for, mappings in the order written, plain scalars
// read as `plainScalars` says; aliases are expanded. Throws Failure, its message starting
// with `source` and naming the line, when the text is not YAML, nests deeper than
// MaxImportNesting, or its aliases repeat more than a hundred thousand values.
nlohmann::ordered_json ParseBoundedYaml(std::string_view text, std::string_view source,
                                        PlainScalars plainScalars);

// A JSON or YAML text (JSON when its first character that is not blank, after a byte order
// mark, is '{' or '['; YAML otherwise, its plain scalars Typed) as JSON. Its messages call
// mappings objects in either form, as ParseBoundedJson does: a fault in a document known as
// JSON reads the same whichever form was written.
nlohmann::ordered_json ParseJsonOrYaml(std::string_view text, std::string_view source);
