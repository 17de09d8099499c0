#pragma once

#include <cstdint>
#include <string_view>

// A server on 127.0.0.1, on a port the system picks, for one connection that the test drives
// step by step: it writes the next bytes only when told to, so a test sees what a client does
// with each piece before the next one exists. Nothing runs on a thread of its own: Accept
// takes the connection the client has made (the system completes it), and Send writes at
// once into the client's receive buffer.
class SteppedServer {
public:
    SteppedServer();
    ~SteppedServer();
    SteppedServer(const SteppedServer&) = delete;
    SteppedServer& operator=(const SteppedServer&) = delete;

    std::uint16_t port() const { return Port; }
    // Blocks until a client has connected and takes its connection.
    void Accept();
    // Writes all of `bytes` to the connection.
    void Send(std::string_view bytes);
    // Closes the connection: the end of a body that has no length.
    void Close();

private:
    int Listener = -1;
    int Client = -1;
    std::uint16_t Port = 0;
};
