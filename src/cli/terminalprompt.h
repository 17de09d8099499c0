#pragma once

#include <optional>
#include <string>

// Asks `question` on the controlling terminal and reads one line, the typing not echoed when
// `hideTyping`; none when there is no terminal to ask on or the input ends first.
std::optional<std::string> AskOnTerminal(const std::string& question, bool hideTyping);

// Asks for the passphrase of `keyFile` on the controlling terminal, the typing not echoed.
std::optional<std::string> AskPassphraseOnTerminal(const std::string& keyFile);
