/*
 * Drives an nghttp2 client session over a Connection, one stream at a time. Send clears the
 * per-stream state, submits the request and flushes. ReadHead, ReadBody and Finish loop on
 * Receive, which reads once from the transport, feeds nghttp2 and flushes what it queued. nghttp2
 * reports back through the free callbacks, which forward to the On methods; these filter by the
 * Current stream id and set the flags the loops test. Connection flags such as Ended, PeerGone and
 * GOAWAY outlive a stream and decide reuse.
 */
#include "request/http2session.h"

#include "request/exchangetext.h"
#include "text/failure.h"

#include <algorithm>
#include <cstring>
#include <nghttp2/nghttp2.h>
#include <poll.h>

namespace {

// Large reads and windows: a body of 100 MB should not wait on a WINDOW_UPDATE every 64 KB.
constexpr std::size_t ReadBlock = std::size_t{256} << 10;
// The stream window is 16 MiB and the connection window 32 MiB. The constructor announces the
// first through SETTINGS and sets the second as the local window.
constexpr std::int32_t StreamWindow = std::int32_t{16} << 20;
constexpr std::int32_t ConnectionWindow = std::int32_t{32} << 20;
// What is written in one go while frames are gathered.
constexpr std::size_t WriteBlock = std::size_t{64} << 10;

Http2Session& SessionOf(void* data) {
    return *static_cast<Http2Session*>(data);
}

std::string_view TextOf(const std::uint8_t* bytes, std::size_t length) {
    return {reinterpret_cast<const char*>(bytes), length};
}

std::string CodeName(std::uint32_t code) {
    return nghttp2_http2_strerror(code);
}

std::uint32_t CodeOf(const nghttp2_frame* frame) {
    if (frame->hd.type == NGHTTP2_RST_STREAM) {
        return frame->rst_stream.error_code;
    }
    return frame->hd.type == NGHTTP2_GOAWAY ? frame->goaway.error_code : 0;
}

std::int32_t LastStreamOf(const nghttp2_frame* frame) {
    return frame->hd.type == NGHTTP2_GOAWAY ? frame->goaway.last_stream_id : 0;
}

int OnHeaderCallback(nghttp2_session*, const nghttp2_frame* frame, const std::uint8_t* name,
                     std::size_t nameLength, const std::uint8_t* value, std::size_t valueLength,
                     std::uint8_t, void* data) {
    SessionOf(data).OnHeader(frame->hd.stream_id, TextOf(name, nameLength),
                             TextOf(value, valueLength));
    return 0;
}

int OnFrameReceived(nghttp2_session*, const nghttp2_frame* frame, void* data) {
    SessionOf(data).OnFrame(frame->hd.stream_id, frame->hd.type, frame->hd.flags, frame->hd.length,
                            CodeOf(frame), LastStreamOf(frame), false);
    return 0;
}

int OnFrameSent(nghttp2_session*, const nghttp2_frame* frame, void* data) {
    SessionOf(data).OnFrame(frame->hd.stream_id, frame->hd.type, frame->hd.flags, frame->hd.length,
                            CodeOf(frame), LastStreamOf(frame), true);
    return 0;
}

int OnDataChunk(nghttp2_session*, std::uint8_t, std::int32_t stream, const std::uint8_t* bytes,
                std::size_t length, void* data) {
    SessionOf(data).OnData(stream, TextOf(bytes, length));
    return 0;
}

int OnStreamClosed(nghttp2_session*, std::int32_t stream, std::uint32_t code, void* data) {
    SessionOf(data).OnStreamClose(stream, code);
    return 0;
}

// nghttp2 calls this for each DATA frame it builds. Without the EOF flag it calls again later for
// more, so a body goes out in as many frames as it needs.
ssize_t ReadRequestBodyCallback(nghttp2_session*, std::int32_t, std::uint8_t* buffer,
                                std::size_t length, std::uint32_t* flags, nghttp2_data_source*,
                                void* data) {
    bool last = false;
    const std::size_t copied = SessionOf(data).ReadRequestBody(buffer, length, last);
    if (last) {
        *flags |= NGHTTP2_DATA_FLAG_EOF;
    }
    return static_cast<ssize_t>(copied);
}

std::string FrameName(std::uint8_t type, std::uint8_t flags, std::uint32_t code) {
    switch (type) {
    case NGHTTP2_DATA:
        return "DATA";
    case NGHTTP2_HEADERS:
        return "HEADERS";
    case NGHTTP2_PRIORITY:
        return "PRIORITY";
    case NGHTTP2_RST_STREAM:
        return "RST_STREAM (" + CodeName(code) + ")";
    case NGHTTP2_SETTINGS:
        return (flags & NGHTTP2_FLAG_ACK) != 0 ? "SETTINGS ACK" : "SETTINGS";
    case NGHTTP2_PUSH_PROMISE:
        return "PUSH_PROMISE";
    case NGHTTP2_PING:
        return "PING";
    case NGHTTP2_GOAWAY:
        return "GOAWAY (" + CodeName(code) + ")";
    case NGHTTP2_WINDOW_UPDATE:
        return "WINDOW_UPDATE";
    case NGHTTP2_CONTINUATION:
        return "CONTINUATION";
    default:
        return "frame " + std::to_string(type);
    }
}

[[noreturn]] void ThrowNghttp2(std::string_view action, int error) {
    throw Failure(
        std::string("HTTP/2 ").append(action).append(" failed: ").append(nghttp2_strerror(error)));
}

// Used only for the constructor's call to nghttp2_session_client_new, which copies the table. The
// destructor deletes the table on every way out, including a throw.
struct Callbacks {
    Callbacks() {
        if (nghttp2_session_callbacks_new(&Table) != 0) {
            throw Failure("Could not initialize the HTTP/2 library");
        }
        nghttp2_session_callbacks_set_on_header_callback(Table, OnHeaderCallback);
        nghttp2_session_callbacks_set_on_frame_recv_callback(Table, OnFrameReceived);
        nghttp2_session_callbacks_set_on_frame_send_callback(Table, OnFrameSent);
        nghttp2_session_callbacks_set_on_data_chunk_recv_callback(Table, OnDataChunk);
        nghttp2_session_callbacks_set_on_stream_close_callback(Table, OnStreamClosed);
    }
    ~Callbacks() { nghttp2_session_callbacks_del(Table); }
    Callbacks(const Callbacks&) = delete;
    Callbacks& operator=(const Callbacks&) = delete;

    nghttp2_session_callbacks* Table = nullptr;
};

} // namespace

Http2Session::Http2Session(std::unique_ptr<Connection> link, std::string label, bool priorKnowledge)
    : Transport(std::move(link)), Label(std::move(label)), PriorKnowledge(priorKnowledge),
      ReadBuffer(ReadBlock) {
    const Callbacks callbacks;
    if (nghttp2_session_client_new(&Session, callbacks.Table, this) != 0) {
        throw Failure("Could not initialize the HTTP/2 library");
    }
    // No server push: the client sends one request at a time and wants only its answer.
    const nghttp2_settings_entry settings[] = {
        {NGHTTP2_SETTINGS_ENABLE_PUSH, 0},
        {NGHTTP2_SETTINGS_INITIAL_WINDOW_SIZE, static_cast<std::uint32_t>(StreamWindow)}};
    if (const int error =
            nghttp2_submit_settings(Session, NGHTTP2_FLAG_NONE, settings, std::size(settings));
        error != 0) {
        ThrowNghttp2("settings", error);
    }
    // Stream id 0 means the connection. This raises the connection-level receive window, whereas
    // the settings above set only each stream's initial window.
    nghttp2_session_set_local_window_size(Session, NGHTTP2_FLAG_NONE, 0, ConnectionWindow);
}

Http2Session::~Http2Session() {
    nghttp2_session_del(Session);
}

void Http2Session::Send(const Http2Request& request) {
    // All state of the previous stream is cleared, so Sent and Received list only frames exchanged
    // from this stream's start.
    Status = 0;
    Headers = {};
    Trailers = {};
    HeadDone = StreamEnded = StreamClosed = false;
    CloseCode = 0;
    Pending.clear();
    PendingStart = 0;
    Sent.clear();
    Received.clear();
    RequestBody = request.Body;
    RequestBodySent = 0;

    std::vector<nghttp2_nv> fields;
    fields.reserve(request.Fields.size());
    // The pairs point into the strings of request.Fields. The casts only fit nghttp2's non-const
    // pointer fields.
    for (const Http2Field& field : request.Fields) {
        fields.push_back({reinterpret_cast<std::uint8_t*>(const_cast<char*>(field.Name.data())),
                          reinterpret_cast<std::uint8_t*>(const_cast<char*>(field.Value.data())),
                          field.Name.size(), field.Value.size(), NGHTTP2_NV_FLAG_NONE});
    }
    nghttp2_data_provider body{};
    body.read_callback = ReadRequestBodyCallback;
    // With a body, nghttp2 pulls it through ReadRequestBodyCallback into DATA frames; without one,
    // the HEADERS frame carries END_STREAM. The result is the new stream id, or a negative nghttp2
    // error code.
    const std::int32_t stream =
        nghttp2_submit_request(Session, nullptr, fields.data(), fields.size(),
                               request.Body != nullptr ? &body : nullptr, this);
    if (stream < 0) {
        ThrowNghttp2("request", stream);
    }
    Current = stream;
    // Frames beyond the server's flow-control window stay queued. Later Receive calls flush them
    // once a WINDOW_UPDATE arrives.
    Flush();
}

std::optional<ResponseHead> Http2Session::ReadHead() {
    while (!HeadDone) {
        // Refusal is checked before ThrowIfStopped. A stream the server turned away then yields
        // none, so the caller can retry it on a new connection instead of getting a Failure.
        if (Refused()) {
            return std::nullopt;
        }
        ThrowIfStopped(false);
        Receive();
    }
    ResponseHead head;
    head.Received = true;
    head.StatusCode = Status;
    head.StatusLine = "HTTP/2 " + std::to_string(Status);
    head.HeaderLines = Headers;
    return head;
}

std::size_t Http2Session::ReadBody(char* buffer, std::size_t size) {
    // OnData fills Pending with body bytes. The loop reads again only when all buffered bytes are
    // handed out and END_STREAM has not come, so a result of 0 means the stream ended.
    while (PendingStart == Pending.size() && !StreamEnded) {
        ThrowIfStopped(true);
        Receive();
    }
    const std::size_t count = std::min(size, Pending.size() - PendingStart);
    std::memcpy(buffer, Pending.data() + PendingStart, count);
    PendingStart += count;
    if (PendingStart == Pending.size()) {
        Pending.clear();
        PendingStart = 0;
    }
    return count;
}

HeaderList Http2Session::Finish() {
    while (!StreamEnded) {
        ThrowIfStopped(true);
        Receive();
    }
    // Body bytes nobody read are dropped. Trailers holds the header lines that came after the
    // final head.
    Pending.clear();
    PendingStart = 0;
    return Trailers;
}

void Http2Session::Abandon() {
    if (!StreamClosed && !Ended && !PeerGone) {
        nghttp2_submit_rst_stream(Session, NGHTTP2_FLAG_NONE, Current, NGHTTP2_CANCEL);
        Flush();
    }
}

std::string Http2Session::RefusalMessage() const {
    if (GoawayReceived) {
        return "The server closed the HTTP/2 connection (GOAWAY: " + CodeName(GoawayCode) +
               ") without processing the request";
    }
    return "The server refused the HTTP/2 stream: " + CodeName(CloseCode);
}

bool Http2Session::CanCarryAnother() const {
    // Client stream ids cannot exceed 2^31 - 1, so a connection whose next id has reached that
    // value takes no new stream. want_read is 0 once nghttp2 has no more to read on the session.
    return !Ended && !PeerGone && !GoawayReceived && nghttp2_session_want_read(Session) != 0 &&
           nghttp2_session_get_next_stream_id(Session) < (std::uint32_t{1} << 31) - 1;
}

bool Http2Session::StillUsable() {
    try {
        pollfd wait{Transport->Descriptor(), POLLIN, 0};
        // A poll with zero timeout takes in only bytes already waiting, so checking a pooled
        // connection never blocks. A Failure during that check means the connection is not reused.
        while (CanCarryAnother() && poll(&wait, 1, 0) > 0) {
            Receive();
        }
    } catch (const Failure&) {
        return false;
    }
    return CanCarryAnother();
}

std::string Http2Session::FramesSent() const {
    return Summary(Sent);
}

std::string Http2Session::FramesReceived() const {
    return Summary(Received);
}

void Http2Session::OnHeader(std::int32_t stream, std::string_view name, std::string_view value) {
    // Headers for any other stream are ignored, for example those of an earlier stream whose
    // answer was abandoned.
    if (stream != Current) {
        return;
    }
    if (HeadDone) {
        Trailers.Append(std::string(name).append(": ").append(value));
    } else if (name == ":status") {
        // A new head begins: an interim (1xx) one before it is passed over.
        Status = 0;
        Headers = {};
        for (const char digit : value) {
            Status = Status * 10 + (digit - '0');
        }
    } else {
        Headers.Append(std::string(name).append(": ").append(value));
    }
}

void Http2Session::OnFrame(std::int32_t stream, std::uint8_t type, std::uint8_t flags,
                           std::size_t length, std::uint32_t code, std::int32_t lastStream,
                           bool sent) {
    // Each frame in either direction is logged for FramesSent and FramesReceived; its length
    // counts only for DATA. Only received frames change state.
    std::vector<Frame>& frames = sent ? Sent : Received;
    frames.push_back({FrameName(type, flags, code), type == NGHTTP2_DATA ? length : 0});
    if (sent) {
        return;
    }
    // A GOAWAY is recorded whatever stream id it carries, because it concerns the whole
    // connection. GoawayLastStream is the highest stream id the server says it may have processed.
    if (type == NGHTTP2_GOAWAY) {
        GoawayReceived = true;
        GoawayLastStream = lastStream;
        GoawayCode = code;
    }
    if (stream != Current) {
        return;
    }
    // 101 is no answer HTTP/2 can give; the other 1xx are interim.
    if (type == NGHTTP2_HEADERS && !HeadDone && (Status < 100 || Status > 199)) {
        HeadDone = true;
    }
    // END_STREAM can come on the head itself (an answer with no body), on the trailers or on the
    // last DATA frame.
    if ((type == NGHTTP2_HEADERS || type == NGHTTP2_DATA) &&
        (flags & NGHTTP2_FLAG_END_STREAM) != 0) {
        StreamEnded = true;
    }
}

void Http2Session::OnData(std::int32_t stream, std::string_view bytes) {
    if (stream == Current) {
        Pending.append(bytes);
    }
}

void Http2Session::OnStreamClose(std::int32_t stream, std::uint32_t code) {
    if (stream == Current) {
        StreamClosed = true;
        CloseCode = code;
    }
}

// RequestBody is non-null here, because Send passes the data provider only when the request has a
// body. An empty body gives a count of 0 with last set, so one empty DATA frame ends the stream.
std::size_t Http2Session::ReadRequestBody(std::uint8_t* buffer, std::size_t size, bool& last) {
    const std::size_t count = std::min(size, RequestBody->size() - RequestBodySent);
    std::memcpy(buffer, RequestBody->data() + RequestBodySent, count);
    RequestBodySent += count;
    last = RequestBodySent == RequestBody->size();
    return count;
}

void Http2Session::Flush() {
    std::string out;
    // Each nghttp2_session_mem_send call hands out one chunk of serialized frames, and 0 when
    // nothing is left. Chunks are gathered up to WriteBlock before each write.
    while (true) {
        const std::uint8_t* data = nullptr;
        const ssize_t length = nghttp2_session_mem_send(Session, &data);
        if (length < 0) {
            ThrowNghttp2("send", static_cast<int>(length));
        }
        out.append(TextOf(data, static_cast<std::size_t>(length)));
        // For example, five 20 KB chunks go out as one 80 KB write after the fourth, then the last
        // 20 KB alone when the next call returns 0.
        if (out.size() >= WriteBlock || (length == 0 && !out.empty())) {
            // A server that went away may have answered already: what it sent is still read.
            if (!PeerGone && !Transport->WriteAll(out)) {
                PeerGone = true;
            }
            out.clear();
        }
        if (length == 0) {
            return;
        }
    }
}

void Http2Session::Receive() {
    const std::size_t received = Transport->ReadSome(ReadBuffer.data(), ReadBuffer.size());
    // A read of 0 bytes means the transport ended. The read loops see Ended through ThrowIfStopped
    // before their next Receive.
    if (received == 0) {
        Ended = true;
        return;
    }
    const std::string_view bytes(ReadBuffer.data(), received);
    // Only the first bytes of a prior-knowledge connection are checked. A server that answers in
    // HTTP/1 starts its reply with a status line "HTTP/".
    if (!AnyReceived && PriorKnowledge && bytes.starts_with("HTTP/")) {
        throw Failure("The server at " + Label +
                      " does not speak HTTP/2 with prior knowledge: it answered in HTTP/1");
    }
    AnyReceived = true;
    const ssize_t used = nghttp2_session_mem_recv(
        Session, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    // Frames nghttp2 queued while handling the bad input go out before the throw.
    if (used < 0) {
        Flush();
        ThrowNghttp2("receive", static_cast<int>(used));
    }
    // Acknowledgements and window updates that nghttp2 queued while taking in frames are sent
    // here, before the next read waits.
    Flush();
}

void Http2Session::ThrowIfStopped(bool answered) const {
    // The checks go from most to least specific: a stream reset with an error code, a plain close
    // of the stream, a GOAWAY on a connection that ended, a prior-knowledge server that sent
    // nothing, and any other end of the connection.
    if (StreamClosed && CloseCode != NGHTTP2_NO_ERROR) {
        throw Failure("The server reset the stream: " + CodeName(CloseCode));
    }
    if (StreamClosed) {
        throw Failure(answered ? "The server closed the HTTP/2 stream before the end of the answer"
                               : "The server closed the HTTP/2 stream without answering");
    }
    if (GoawayReceived && (Ended || PeerGone)) {
        throw Failure("The server closed the HTTP/2 connection (GOAWAY: " + CodeName(GoawayCode) +
                      (answered ? ") before the end of the answer" : ") before answering"));
    }
    if (Ended && PriorKnowledge && !AnyReceived) {
        throw Failure("The server at " + Label +
                      " closed the connection without speaking HTTP/2 (prior knowledge)");
    }
    if (Ended) {
        throw Failure(answered ? "The server closed the HTTP/2 connection before the end of "
                                 "the answer"
                               : "The server closed the HTTP/2 connection without answering");
    }
}

// A stream counts as refused only while no final head has come. That means either REFUSED_STREAM,
// or a GOAWAY whose last stream id is below the current one, such as last 3 with Current 5.
bool Http2Session::Refused() const {
    if (HeadDone) {
        return false;
    }
    if (StreamClosed && CloseCode == NGHTTP2_REFUSED_STREAM) {
        return true;
    }
    return GoawayReceived && GoawayLastStream < Current;
}

std::string Http2Session::Summary(const std::vector<Frame>& frames) {
    std::string text;
    // Runs of frames with the same name are merged, with a count and, for DATA, the summed payload
    // size. Three 16 KB DATA frames give "DATA x3" followed by SizeText of 48 KB.
    for (std::size_t first = 0; first < frames.size();) {
        std::size_t next = first;
        std::size_t dataBytes = 0;
        while (next < frames.size() && frames[next].Name == frames[first].Name) {
            dataBytes += frames[next].DataBytes;
            ++next;
        }
        text.append(text.empty() ? "" : ", ").append(frames[first].Name);
        if (next - first > 1) {
            text.append(" x").append(std::to_string(next - first));
        }
        if (frames[first].Name == "DATA") {
            text.append(" (").append(SizeText(dataBytes)).append(")");
        }
        first = next;
    }
    return text;
}
