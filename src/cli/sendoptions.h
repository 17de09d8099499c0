#pragma once

#include <string>
#include <vector>

// What the command line of korvane-send asks for.
struct SendOptions {
    enum class Action { Send, Help, Version, UsageError };
    Action Todo = Action::Send;
    // The request file; "-" for standard input.
    std::string Input = "-";
    // For UsageError: the one-line message.
    std::string Problem;
};

SendOptions ParseSendOptions(const std::vector<std::string>& arguments);
