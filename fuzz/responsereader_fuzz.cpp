#include "request/connection.h"
#include "request/responsereader.h"
#include "request/systemerror.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// A server's bytes handed out in pieces of varying size, as the network cuts them; the first
// input byte picks the piece sizes, so that every cut through lines and chunks is reached.
class BytesConnection : public Connection {
public:
    BytesConnection(std::string_view bytes, std::uint8_t cuts) : Rest(bytes), Cuts(cuts | 1) {}

    std::size_t ReadSome(char* buffer, std::size_t size) override {
        Cuts = static_cast<std::uint8_t>(Cuts * 5 + 1);
        const std::size_t piece = std::min({size, Rest.size(), std::size_t{Cuts} + 1});
        std::memcpy(buffer, Rest.data(), piece);
        Rest.remove_prefix(piece);
        return piece;
    }

    bool WriteAll(std::string_view) override { return true; }

private:
    std::string_view Rest;
    std::uint8_t Cuts;
};

} // namespace

// Any bytes may come back from a server. Besides running clean under the sanitizers, a body
// read without error never holds more bytes than arrived, unless it was decoded: then it holds
// no more than the limit, and what it counts and keeps as received did arrive.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    constexpr DecodingLimits Limits{std::size_t{1} << 20, std::size_t{1} << 10};
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (const std::string_view method : {"GET", "HEAD"}) {
        BytesConnection connection(bytes, data[0]);
        ResponseReader reader(connection);
        try {
            const ResponseHead head = reader.ReadHead();
            const ResponseBody body = reader.ReadBody(head, method, Limits);
            const bool decoded = !body.Decoding.From.empty();
            const std::size_t received = decoded ? body.Decoding.ReceivedBytes : body.Bytes.Size();
            if (received > bytes.size() || (!head.Received && received != 0) ||
                (decoded && body.Bytes.Size() > Limits.MaxDecoded) ||
                (body.Received && body.Received->size() != received)) {
                std::abort();
            }
        } catch (const Failure& error) {
            if (error.Message().empty()) {
                std::abort();
            }
        }
    }
    return 0;
}
