#include "cli/sendoptions.h"

SendOptions ParseSendOptions(const std::vector<std::string>& arguments) {
    SendOptions options;
    bool inputGiven = false;
    for (const std::string& argument : arguments) {
        if (argument == "--help") {
            options.Todo = SendOptions::Action::Help;
            return options;
        }
        if (argument == "--version") {
            options.Todo = SendOptions::Action::Version;
            return options;
        }
        if (argument.starts_with("-") && argument != "-") {
            options.Todo = SendOptions::Action::UsageError;
            options.Problem = "unknown option '" + argument + "' (try --help)";
            return options;
        }
        if (inputGiven) {
            options.Todo = SendOptions::Action::UsageError;
            options.Problem = "only one request file can be sent at a time (try --help)";
            return options;
        }
        options.Input = argument;
        inputGiven = true;
    }
    return options;
}
