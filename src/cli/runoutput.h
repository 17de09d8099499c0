#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Writes all of `bytes` to the descriptor; false when it cannot.
bool WriteAll(int descriptor, std::string_view bytes);

// Where the run of one file writes its standard output and standard error: straight through,
// or held, in the order written, until Release, so that files sent side by side still show
// their text file after file.
class RunOutput {
public:
    explicit RunOutput(bool hold) : Hold(hold) {}

    // False once standard output could not be written.
    bool Out(std::string_view text);
    void Err(std::string_view text);
    // Writes what was held; false when standard output could not be written.
    bool Release();

private:
    void Keep(int descriptor, std::string_view text);

    bool Hold;
    bool OutLost = false;
    std::vector<std::pair<int, std::string>> Held;
};
