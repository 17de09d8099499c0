#pragma once

#include <optional>
#include <string>

// Asks for the passphrase of `keyFile` on the controlling terminal, the typing not echoed;
// none when there is no terminal to ask on or the input ends first.
std::optional<std::string> AskPassphraseOnTerminal(const std::string& keyFile);
