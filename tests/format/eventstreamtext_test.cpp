// An event stream shown as it arrives: each event marked with its time, however the pieces
// split it.
#include "format/eventstreamtext.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(EventStreamText, MarksEachEventOnceWhereverThePiecesSplitIt) {
    const std::string stream = "data: one\n\nevent: two\r\ndata: 2\r\n\r\n: note\n\ndata: x\n";
    const std::string marked = "[t] data: one\n\n[t] event: two\r\ndata: 2\r\n\r\n[t] : note\n\n"
                               "[t] data: x\n";
    for (std::size_t size = 1; size <= stream.size(); ++size) {
        EventStreamPlace place;
        std::string shown;
        for (std::size_t at = 0; at < stream.size(); at += size) {
            shown += WithEventTimes(std::string_view(stream).substr(at, size), "t", place);
        }
        EXPECT_EQ(shown, marked) << "pieces of " << size;
    }
}

TEST(EventStreamText, ToldByItsFirstField) {
    for (const char* first : {"data: 1", "event: x", "id: 7", "retry: 10", ": ping"}) {
        EXPECT_TRUE(LooksLikeEventStream(first)) << first;
    }
    for (const char* first : {"{\"a\": 1}", "hello", "", " data: 1"}) {
        EXPECT_FALSE(LooksLikeEventStream(first)) << first;
    }
}

} // namespace
