#include "cli/terminalprompt.h"

#include <cerrno>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

bool WriteText(int descriptor, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = write(descriptor, text.data() + done, text.size() - done);
        if (written < 0 && errno != EINTR) {
            return false;
        }
        done += written < 0 ? 0 : static_cast<std::size_t>(written);
    }
    return true;
}

// One line from the terminal without its line end; none when the input ends first.
std::optional<std::string> ReadLine(int descriptor) {
    std::string line;
    char byte = 0;
    while (true) {
        const ssize_t received = read(descriptor, &byte, 1);
        if (received < 0 && errno == EINTR) {
            continue;
        }
        if (received <= 0) {
            return std::nullopt;
        }
        if (byte == '\n') {
            return line;
        }
        line.push_back(byte);
    }
}

} // namespace

std::optional<std::string> AskOnTerminal(const std::string& question, bool hideTyping) {
    const int terminal = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (terminal < 0) {
        return std::nullopt;
    }
    termios original{};
    const bool hides = hideTyping && tcgetattr(terminal, &original) == 0;
    if (hides) {
        termios hidden = original;
        hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(terminal, TCSAFLUSH, &hidden);
    }
    std::optional<std::string> answer;
    if (WriteText(terminal, question)) {
        answer = ReadLine(terminal);
    }
    if (hides) {
        tcsetattr(terminal, TCSAFLUSH, &original);
        WriteText(terminal, "\n");
    }
    close(terminal);
    return answer;
}

std::optional<std::string> AskPassphraseOnTerminal(const std::string& keyFile) {
    return AskOnTerminal("Passphrase for " + keyFile + ": ", true);
}
