#pragma once

#include "support/testcertificates.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <openssl/types.h>

// What the server does on one connection.
struct ScriptedAnswer {
    ScriptedAnswer(std::string bytes) : Bytes(std::move(bytes)) {}
    ScriptedAnswer(const char* bytes) : Bytes(bytes) {}
    // Writes `bytes` after reading the request, then aborts the connection (TCP reset).
    static ScriptedAnswer ResetAfter(std::string bytes);
    // Aborts the connection as soon as the first bytes of the request have arrived.
    static ScriptedAnswer ResetWhileReceiving();
    // Writes `bytes` as soon as the first bytes of the request have arrived and closes the
    // connection with the rest unread, which makes the client's upload fail.
    static ScriptedAnswer AnswerBeforeReading(std::string bytes);
    // Writes `bytes` after reading the request and ends a TLS connection without close_notify.
    static ScriptedAnswer EndWithoutCloseNotify(std::string bytes);

    // The raw bytes written back; empty closes the connection without a word.
    std::string Bytes;
    bool ReadWholeRequest = true;
    bool AnswerEarly = false;
    bool Reset = false;
    bool SkipCloseNotify = false;
};

// An HTTP or HTTPS server on 127.0.0.1, on a port the system picks, that answers with scripted
// raw bytes and records every byte each connection brought. Connections are served one after
// the other on a thread of the server's own.
//
// A TLS handshake that fails leaves the connection open until the client closes it, so that
// the client reads the server's alert rather than a reset.
//
// For each connection it reads the request (the head up to the empty line and as many body
// bytes as its Content-Length says), writes the connection's answer, closes its sending side
// and records whatever else the client sends until the client closes; or, as scripted, aborts
// the connection instead.
class LoopbackServer {
public:
    // Connection n gets answers[n]; once they run out, the last one again.
    explicit LoopbackServer(std::vector<ScriptedAnswer> answers);
    // The same over TLS, presenting `identity`.
    LoopbackServer(std::vector<ScriptedAnswer> answers, const ServerIdentity& identity);
    // The same, and a client must present a certificate that `clientAuthority` issued.
    LoopbackServer(std::vector<ScriptedAnswer> answers, const ServerIdentity& identity,
                   const TestCertificateAuthority& clientAuthority);
    // A server that accepts, reads and never answers; each connection stays open until the
    // client closes it.
    static std::unique_ptr<LoopbackServer> Silent();
    // The same as the first constructor, on ::1 instead of 127.0.0.1 (see CanBindIpv6Loopback).
    static std::unique_ptr<LoopbackServer> OnIpv6Loopback(std::vector<ScriptedAnswer> answers);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::uint16_t port() const { return Port; }
    // "http://127.0.0.1:PORT" ("[::1]" on ::1, https for TLS) followed by `path`.
    std::string Url(std::string_view path = "/") const;

    // Blocks until connection n (counted from 0) has ended; every byte the client sent on it.
    std::string Request(std::size_t connection);
    // Blocks until connection n has ended; the host name the client sent with TLS (SNI).
    std::string ServerName(std::size_t connection);
    // Blocks until connection n has brought at least one byte.
    void WaitForRequestStart(std::size_t connection);
    // Stops serving and counts the connections made, the ones still waiting to be accepted
    // included.
    std::size_t StopAndCountConnections();

private:
    struct Record {
        std::string Bytes;
        std::string ServerName;
        bool Ended = false;
    };
    class Channel;

    LoopbackServer(std::vector<ScriptedAnswer> answers, const ServerIdentity* identity,
                   bool neverAnswer, const TestCertificateAuthority* clientAuthority = nullptr,
                   bool onIpv6 = false);
    void Serve();
    void ServeConnection(int socket, std::size_t index);
    // Blocks until connection n has ended.
    const Record& EndedRecord(std::unique_lock<std::mutex>& guard, std::size_t connection);
    void Keep(std::size_t index, std::string_view bytes);
    void Stop();

    std::vector<ScriptedAnswer> Answers;
    bool NeverAnswer = false;
    std::shared_ptr<SSL_CTX> TlsContext;
    bool OnIpv6 = false;
    int Listener = -1;
    int StopSignal = -1;
    std::uint16_t Port = 0;

    std::mutex Lock;
    std::condition_variable Changed;
    std::vector<Record> Records;
    std::thread Worker;
};

// A listener whose accept queue is full: a new connection attempt to its port gets no answer,
// so connect() hangs until its timeout.
class StalledListener {
public:
    StalledListener();
    ~StalledListener();
    StalledListener(const StalledListener&) = delete;
    StalledListener& operator=(const StalledListener&) = delete;

    std::uint16_t port() const { return Port; }

private:
    int Listener = -1;
    int Filler = -1;
    std::uint16_t Port = 0;
};

// A port on 127.0.0.1 that was bound a moment ago and is closed now: connecting is refused.
std::uint16_t ClosedPort();

// Whether a server can listen on ::1 here; a test of IPv6 skips where it cannot.
bool CanBindIpv6Loopback();
