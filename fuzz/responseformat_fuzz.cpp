#include "format/responseformat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

// Any bytes may arrive as a response body. Besides running clean under the sanitizers,
// the result must be the body itself or a layout that formats to itself again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const std::string formatted = FormatResponseBody(body);
    if (formatted != body && FormatResponseBody(formatted) != formatted) {
        std::abort();
    }
    return 0;
}
