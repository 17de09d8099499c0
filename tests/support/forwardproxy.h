#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A forward HTTP proxy on 127.0.0.1 that records the head of every request it gets. A plain
// request ("GET http://127.0.0.1:PORT/path") goes on to that server in origin form without
// Proxy-Authorization; CONNECT opens a tunnel to a server on 127.0.0.1 ("localhost" is taken
// as 127.0.0.1). Connections are served one after the other on a thread of the proxy's own.
class ForwardProxy {
public:
    enum class Behaviour {
        // Forwards and tunnels as a proxy does.
        Forward,
        // Reads the request's head, writes the scripted answer and closes.
        Answer,
        // Closes each connection as soon as it is accepted, reading nothing.
        CloseAtOnce
    };
    ForwardProxy() : ForwardProxy(Behaviour::Forward, {}) {}
    ForwardProxy(Behaviour behaviour, std::string answer);
    ~ForwardProxy();
    ForwardProxy(const ForwardProxy&) = delete;
    ForwardProxy& operator=(const ForwardProxy&) = delete;

    std::uint16_t port() const { return Port; }
    // "http://" + credentials + "127.0.0.1:PORT".
    std::string Url(const std::string& credentials = {}) const;
    // Blocks until the head of the request on connection n (counted from 0) has arrived.
    std::string ReceivedHead(std::size_t connection);

private:
    void Serve();
    void ServeConnection(int client);
    // Reads the head of a request; none when the connection ends first.
    std::optional<std::string> ReadHead(int client);
    void Relay(int client, int server, const std::string& toServer);

    Behaviour Todo;
    std::string Answer;
    int Listener = -1;
    int StopSignal = -1;
    std::uint16_t Port = 0;
    std::mutex Lock;
    std::condition_variable Changed;
    std::vector<std::string> Heads;
    std::thread Worker;
};
