#include "support/http2testserver.h"

#include "support/loopbacksocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <nghttp2/nghttp2.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Turns a failed setup step into a std::runtime_error naming that step.
void Check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string("HTTP/2 test server: ") + what + " failed");
    }
}

// The array position is the HTTP/2 frame type code: type 8 gives "WINDOW_UPDATE", and any code
// above 9 gives "UNKNOWN".
const char* FrameName(std::uint8_t type) {
    static const char* const names[] = {"DATA",          "HEADERS",      "PRIORITY", "RST_STREAM",
                                        "SETTINGS",      "PUSH_PROMISE", "PING",     "GOAWAY",
                                        "WINDOW_UPDATE", "CONTINUATION"};
    return type < std::size(names) ? names[type] : "UNKNOWN";
}

// ALPN: "h2" when the client offers it.
int SelectHttp2(SSL*, const unsigned char** out, unsigned char* outLength, const unsigned char* in,
                unsigned int inLength, void*) {
    unsigned char* selected = nullptr;
    // Only a result of 1 (h2 chosen) is acknowledged; otherwise the handshake goes on without a
    // negotiated protocol.
    if (nghttp2_select_next_protocol(&selected, outLength, in, inLength) != 1) {
        return SSL_TLSEXT_ERR_NOACK;
    }
    *out = selected;
    return SSL_TLSEXT_ERR_OK;
}

// Points at the header's own strings without copying them, so the header must outlive the use of
// the field; nghttp2_nv takes non-const pointers, hence the casts.
nghttp2_nv Field(const Http2Header& header) {
    return {reinterpret_cast<std::uint8_t*>(const_cast<char*>(header.Name.data())),
            reinterpret_cast<std::uint8_t*>(const_cast<char*>(header.Value.data())),
            header.Name.size(), header.Value.size(), NGHTTP2_NV_FLAG_NONE};
}

} // namespace

// One accepted connection: its socket (and TLS), its nghttp2 server session and the streams
// it is answering.
class Http2TestServer::Connection {
public:
    // A TLS object is made only when the server has a context. The socket stays owned by the
    // server's Serve loop, which closes it after this object is gone.
    Connection(Http2TestServer& server, int socket, std::size_t index)
        : Server(server), Socket(socket), Index(index) {
        if (server.TlsContext != nullptr) {
            Tls = SSL_new(server.TlsContext.get());
            SSL_set_fd(Tls, socket);
        }
    }
    // Both calls accept null, which covers plain connections and a handshake that failed before a
    // session existed.
    ~Connection() {
        nghttp2_session_del(Session);
        SSL_free(Tls);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void Serve() {
        // A failed TLS handshake ends the connection before any session is made.
        if (Tls != nullptr && SSL_accept(Tls) != 1) {
            return;
        }
        nghttp2_session_callbacks* callbacks = nullptr;
        Check(nghttp2_session_callbacks_new(&callbacks) == 0, "callbacks");
        nghttp2_session_callbacks_set_on_header_callback(callbacks, OnHeader);
        nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, OnFrame);
        nghttp2_session_callbacks_set_on_data_chunk_recv_callback(callbacks, OnData);
        // `this` becomes the session's user data, which Of turns back into the Connection inside
        // each callback.
        nghttp2_session_server_new(&Session, callbacks, this);
        nghttp2_session_callbacks_del(callbacks);
        // The server's SETTINGS frame is only queued here; the first Flush sends it.
        nghttp2_submit_settings(Session, NGHTTP2_FLAG_NONE, nullptr, 0);
        char buffer[16384];
        // Each round first writes queued frames, then feeds one read to the session. The loop ends
        // when the session wants no more I/O, a write fails, a GOAWAY answer set CloseNow, the
        // client closes, or nghttp2 rejects the input.
        while (Flush() && !CloseNow) {
            const std::size_t received = Read(buffer, sizeof buffer);
            if (received == 0 ||
                nghttp2_session_mem_recv(Session, reinterpret_cast<std::uint8_t*>(buffer),
                                         received) < 0) {
                break;
            }
        }
        // Sends frames queued by the last input, such as a GOAWAY.
        Flush();
        if (CloseNow) {
            // The client reads the GOAWAY before the end; what it still sends is taken in, so
            // that closing does not reset the connection under it.
            shutdown(Socket, SHUT_WR);
            // Drains until the client closes or the server stops.
            while (Read(buffer, sizeof buffer) > 0) {
            }
        }
    }

private:
    // Collects one stream's request and holds its scripted body, trailers and Sent, the count of
    // body bytes already handed to nghttp2.
    struct Stream {
        Http2ReceivedRequest Request;
        std::string Body;
        std::size_t Sent = 0;
        std::vector<Http2Header> Trailers;
    };

    static Connection& Of(void* data) { return *static_cast<Connection*>(data); }

    // operator[] creates the stream on its first header; pseudo-headers, regular headers and any
    // trailers all land in one list, in order.
    static int OnHeader(nghttp2_session*, const nghttp2_frame* frame, const std::uint8_t* name,
                        std::size_t nameLength, const std::uint8_t* value, std::size_t valueLength,
                        std::uint8_t, void* data) {
        Of(data).Streams[frame->hd.stream_id].Request.Headers.push_back(
            {std::string(reinterpret_cast<const char*>(name), nameLength),
             std::string(reinterpret_cast<const char*>(value), valueLength)});
        return 0;
    }

    static int OnData(nghttp2_session*, std::uint8_t, std::int32_t stream,
                      const std::uint8_t* bytes, std::size_t length, void* data) {
        Of(data).Streams[stream].Request.Body.append(reinterpret_cast<const char*>(bytes), length);
        return 0;
    }

    // Logs every received frame type. A request counts as ended on END_STREAM, carried by HEADERS
    // when there is no body or by the last DATA frame, so the request is complete before Answer
    // runs.
    static int OnFrame(nghttp2_session*, const nghttp2_frame* frame, void* data) {
        Connection& connection = Of(data);
        connection.Server.KeepFrame(connection.Index, FrameName(frame->hd.type));
        const bool requestEnds =
            (frame->hd.type == NGHTTP2_HEADERS || frame->hd.type == NGHTTP2_DATA) &&
            (frame->hd.flags & NGHTTP2_FLAG_END_STREAM) != 0;
        if (requestEnds) {
            connection.Answer(frame->hd.stream_id);
        }
        return 0;
    }

    // nghttp2 calls this repeatedly, each time allowing up to `length` bytes. A 40000-byte body
    // with length 16384 goes out as 16384, 16384 and 7232 bytes, with EOF on the third call; an
    // empty body signals EOF at once. With trailers, NO_END_STREAM lets the trailer HEADERS carry
    // END_STREAM instead.
    static ssize_t ReadBody(nghttp2_session* session, std::int32_t id, std::uint8_t* buffer,
                            std::size_t length, std::uint32_t* flags, nghttp2_data_source*,
                            void* data) {
        Stream& stream = Of(data).Streams[id];
        const std::size_t count = std::min(length, stream.Body.size() - stream.Sent);
        std::memcpy(buffer, stream.Body.data() + stream.Sent, count);
        stream.Sent += count;
        if (stream.Sent == stream.Body.size()) {
            *flags |= NGHTTP2_DATA_FLAG_EOF;
            if (!stream.Trailers.empty()) {
                std::vector<nghttp2_nv> fields;
                for (const Http2Header& header : stream.Trailers) {
                    fields.push_back(Field(header));
                }
                *flags |= NGHTTP2_DATA_FLAG_NO_END_STREAM;
                nghttp2_submit_trailer(session, id, fields.data(), fields.size());
            }
        }
        return static_cast<ssize_t>(count);
    }

    void Answer(std::int32_t id) {
        Stream& stream = Streams[id];
        // Connection index and stream id are stamped before the request is copied to the server's
        // list.
        stream.Request.Connection = Index;
        stream.Request.Stream = id;
        Server.Keep(stream.Request);
        const Http2Answer& answer = Server.NextAnswer();
        switch (answer.What) {
        case Http2Answer::Kind::Reply: {
            // :status goes first, since pseudo-headers must precede regular fields.
            std::vector<Http2Header> headers = {{":status", std::to_string(answer.Status)}};
            headers.insert(headers.end(), answer.Headers.begin(), answer.Headers.end());
            stream.Body = answer.Body;
            stream.Trailers = answer.Trailers;
            std::vector<nghttp2_nv> fields;
            for (const Http2Header& header : headers) {
                fields.push_back(Field(header));
            }
            // No data source is set: ReadBody finds the body through the stream id.
            nghttp2_data_provider body{};
            body.read_callback = ReadBody;
            // nghttp2 copies the fields: `headers` may go.
            nghttp2_submit_response(Session, id, fields.data(), fields.size(), &body);
            break;
        }
        case Http2Answer::Kind::Reset:
            // Resets the stream with the scripted code; no response is sent.
            nghttp2_submit_rst_stream(Session, NGHTTP2_FLAG_NONE, id, answer.Code);
            break;
        case Http2Answer::Kind::GoAway:
            // The last stream id is this request's when it counts as processed. Otherwise it is
            // the previous client stream, two lower: id 5 gives 3, and id 1 gives max(-1, 0) = 0.
            nghttp2_submit_goaway(Session, NGHTTP2_FLAG_NONE,
                                  answer.Processed ? id : std::max(id - 2, 0), answer.Code, nullptr,
                                  0);
            CloseNow = true;
            break;
        // Hold sends nothing, leaving the stream open.
        case Http2Answer::Kind::Hold:
            break;
        }
    }

    // Writes what nghttp2 has ready; false when the connection is over.
    bool Flush() {
        // mem_send hands out queued bytes chunk by chunk until it returns 0.
        while (true) {
            const std::uint8_t* data = nullptr;
            const ssize_t length = nghttp2_session_mem_send(Session, &data);
            if (length < 0) {
                return false;
            }
            if (length == 0) {
                // Returning false here ends Serve's loop once the session has nothing left to do.
                return nghttp2_session_want_read(Session) != 0 ||
                       nghttp2_session_want_write(Session) != 0;
            }
            if (!Write(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length))) {
                return false;
            }
        }
    }

    // 0 when the client has closed, the connection failed or the server is stopping.
    std::size_t Read(char* buffer, std::size_t size) {
        // Bytes already decrypted inside TLS are invisible to poll, so the socket is only waited
        // on when none are pending.
        if ((Tls == nullptr || SSL_pending(Tls) == 0) && !WaitForBytes()) {
            return 0;
        }
        if (Tls != nullptr) {
            std::size_t received = 0;
            return SSL_read_ex(Tls, buffer, size, &received) == 1 ? received : 0;
        }
        const ssize_t received = recv(Socket, buffer, size, 0);
        return received > 0 ? static_cast<std::size_t>(received) : 0;
    }

    bool Write(const char* bytes, std::size_t size) {
        if (Tls != nullptr) {
            std::size_t sent = 0;
            // With default settings, SSL_write_ex reports success only once the whole buffer is
            // written.
            return SSL_write_ex(Tls, bytes, size, &sent) == 1;
        }
        while (size > 0) {
            const ssize_t sent = send(Socket, bytes, size, MSG_NOSIGNAL);
            if (sent <= 0) {
                return false;
            }
            bytes += sent;
            size -= static_cast<std::size_t>(sent);
        }
        return true;
    }

    // True only when the socket is readable and no stop was signalled; a hangup counts as
    // readable, and the following read returns 0.
    bool WaitForBytes() {
        pollfd waits[2] = {{Socket, POLLIN, 0}, {Server.StopSignal, POLLIN, 0}};
        while (poll(waits, 2, -1) < 0) {
            if (errno != EINTR) {
                return false;
            }
        }
        return waits[1].revents == 0;
    }

    Http2TestServer& Server;
    int Socket;
    // Position of this connection in the server's Frames and Ended lists.
    std::size_t Index;
    SSL* Tls = nullptr;
    nghttp2_session* Session = nullptr;
    // Keyed by stream id; entries are never removed while the connection lives.
    std::map<std::int32_t, Stream> Streams;
    bool CloseNow = false;
};

Http2Answer Http2Answer::Reply(int status, std::vector<Http2Header> headers, std::string body,
                               std::vector<Http2Header> trailers) {
    Http2Answer answer;
    answer.Status = status;
    answer.Headers = std::move(headers);
    answer.Body = std::move(body);
    answer.Trailers = std::move(trailers);
    return answer;
}

Http2Answer Http2Answer::Reset(std::uint32_t code) {
    Http2Answer answer;
    answer.What = Kind::Reset;
    answer.Code = code;
    return answer;
}

Http2Answer Http2Answer::GoAway(std::uint32_t code, bool processed) {
    Http2Answer answer;
    answer.What = Kind::GoAway;
    answer.Code = code;
    answer.Processed = processed;
    return answer;
}

Http2Answer Http2Answer::Hold() {
    Http2Answer answer;
    answer.What = Kind::Hold;
    return answer;
}

// First header whose name matches exactly; an empty result does not tell a missing header from an
// empty one.
std::string Http2ReceivedRequest::Value(std::string_view name) const {
    for (const Http2Header& header : Headers) {
        if (header.Name == name) {
            return header.Value;
        }
    }
    return {};
}

Http2TestServer::Http2TestServer(std::vector<Http2Answer> answers)
    : Http2TestServer(std::move(answers), nullptr) {}

Http2TestServer::Http2TestServer(std::vector<Http2Answer> answers, const ServerIdentity& identity)
    : Http2TestServer(std::move(answers), &identity) {}

Http2TestServer::Http2TestServer(std::vector<Http2Answer> answers, const ServerIdentity* identity)
    : Answers(std::move(answers)) {
    // At least one answer is required, because NextAnswer indexes Answers.size() - 1.
    Check(!Answers.empty(), "an answer");
    if (identity != nullptr) {
        TlsContext = ServerTlsContext(*identity);
        // Connections are then offered h2 through ALPN.
        SSL_CTX_set_alpn_select_cb(TlsContext.get(), SelectHttp2, nullptr);
    }
    Listener = BoundLoopbackSocket(0);
    Check(listen(Listener, 16) == 0, "listen");
    Port = PortOf(Listener);
    StopSignal = eventfd(0, EFD_CLOEXEC);
    Check(StopSignal >= 0, "eventfd");
    Worker = std::thread([this] { Serve(); });
}

Http2TestServer::~Http2TestServer() {
    Stop();
    close(Listener);
    close(StopSignal);
}

std::string Http2TestServer::Url(std::string_view path) const {
    return std::string(TlsContext != nullptr ? "https" : "http")
        .append("://127.0.0.1:")
        .append(std::to_string(Port))
        .append(path);
}

std::vector<Http2ReceivedRequest> Http2TestServer::Requests(std::size_t count) {
    std::unique_lock<std::mutex> guard(Lock);
    // After a stop, this returns what has arrived: asking for 3 when 2 came gives 2.
    Changed.wait(guard, [&] { return Received.size() >= count || Stopped; });
    return {Received.begin(),
            Received.begin() + static_cast<std::ptrdiff_t>(std::min(count, Received.size()))};
}

std::vector<std::string> Http2TestServer::FramesOf(std::size_t connection) {
    std::unique_lock<std::mutex> guard(Lock);
    Changed.wait(guard,
                 [&] { return (connection < Ended.size() && Ended[connection]) || Stopped; });
    return connection < Frames.size() ? Frames[connection] : std::vector<std::string>();
}

std::size_t Http2TestServer::StopAndCountConnections() {
    Stop();
    const std::lock_guard<std::mutex> guard(Lock);
    return Accepted;
}

void Http2TestServer::Serve() {
    while (true) {
        pollfd waits[2] = {{Listener, POLLIN, 0}, {StopSignal, POLLIN, 0}};
        // Interrupted polls retry; other poll errors fall through to the checks below.
        if (poll(waits, 2, -1) < 0 && errno == EINTR) {
            continue;
        }
        if (waits[1].revents != 0) {
            return;
        }
        const int socket = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) {
            continue;
        }
        // The index and its Frames and Ended entries are reserved under the lock before the
        // Connection exists, so KeepFrame can always index them.
        std::size_t index = 0;
        {
            const std::lock_guard<std::mutex> guard(Lock);
            index = Accepted++;
            Frames.emplace_back();
            Ended.push_back(false);
        }
        {
            // The inner scope frees the session and TLS object before the socket is closed.
            Connection connection(*this, socket, index);
            connection.Serve();
        }
        close(socket);
        // Marked only after the close, which wakes FramesOf.
        EndConnection(index);
    }
}

void Http2TestServer::Stop() {
    // The joinable check lets Stop run twice, as StopAndCountConnections and then the destructor
    // do: the second call skips the write and join but still sets Stopped.
    if (Worker.joinable()) {
        const std::uint64_t one = 1;
        // The eventfd is never read, so it stays readable; every later poll, including a
        // Connection's WaitForBytes, sees the stop.
        Check(write(StopSignal, &one, sizeof one) == sizeof one, "write");
        Worker.join();
    }
    const std::lock_guard<std::mutex> guard(Lock);
    Stopped = true;
    Changed.notify_all();
}

const Http2Answer& Http2TestServer::NextAnswer() {
    const std::lock_guard<std::mutex> guard(Lock);
    // Once the list is used up, the last answer repeats: with two answers, the third request gets
    // Answers[1].
    return Answers[std::min(AnswersGiven++, Answers.size() - 1)];
}

void Http2TestServer::Keep(Http2ReceivedRequest request) {
    const std::lock_guard<std::mutex> guard(Lock);
    Received.push_back(std::move(request));
    Changed.notify_all();
}

void Http2TestServer::KeepFrame(std::size_t connection, std::string frame) {
    const std::lock_guard<std::mutex> guard(Lock);
    // No notify here; FramesOf is woken by EndConnection.
    Frames[connection].push_back(std::move(frame));
}

void Http2TestServer::EndConnection(std::size_t connection) {
    const std::lock_guard<std::mutex> guard(Lock);
    Ended[connection] = true;
    Changed.notify_all();
}
