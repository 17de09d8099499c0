#pragma once

#include "environment/variables.h"
#include "httpfile/httpfile.h"

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// How large a file variable's value may grow while its placeholders are filled in, and how
// large a text of the request may grow: variables that repeat each other double at every
// level.
inline constexpr std::size_t MaxFileVariableValue = std::size_t{1} << 20;
inline constexpr std::size_t MaxFilledRequestText = std::size_t{64} << 20;

// Fills in the file variables that texts use, directly or through the values of other file
// variables, each once and the variables its value uses first, putting their values into
// `named`. `context.Named` is `named`, which holds the environment's values and `given` to
// begin with; the file variables of a name in `given` are left alone (what the run gives
// wins). `fillAnswers` replaces the placeholders of a value that read answers of requests.
class FileVariableResolver {
public:
    FileVariableResolver(const std::vector<FileVariable>& variables, const VariableSet& given,
                         const VariableContext& context, VariableSet& named,
                         std::function<std::string(std::string_view)> fillAnswers);

    // Resolves the file variables that `text` uses. Throws Failure naming the variable's line
    // when a value cannot be filled in, grows past MaxFileVariableValue, or when variables use
    // each other in a cycle.
    void Need(std::string_view text);

private:
    void Resolve(const FileVariable& variable);

    const VariableSet& Given;
    const VariableContext& Context;
    VariableSet& Named;
    std::function<std::string(std::string_view)> FillAnswers;
    std::map<std::string, const FileVariable*, std::less<>> ByName;
    // The variables being resolved, each waiting for the next.
    std::vector<const FileVariable*> Pending;
    std::set<std::string, std::less<>> Done;
};

// Throws Failure naming the largest variable when filling in the placeholders of `text` from
// `named` would make it larger than MaxFilledRequestText.
void CheckFilledSize(std::string_view text, const VariableSet& named);
