#include "request/headerlist.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Lines as a server may send them: blanks around names and values, a line without a colon.
const HeaderList ReceivedLines{"Content-Type : text/plain ", "x-a:1", "folded without colon",
                               "X-A:\t2", "X-AB: 3"};

TEST(HeaderListTest, ValueOfTheFirstLineWithTheName) {
    EXPECT_EQ(ReceivedLines.Value("content-type"), "text/plain");
    EXPECT_EQ(ReceivedLines.Value("X-A"), "1");
    EXPECT_EQ(ReceivedLines.Value("folded without colon"), "");
    EXPECT_EQ(ReceivedLines.Find("x-ab"), 4u);
    EXPECT_EQ(ReceivedLines.Find("X"), HeaderList::npos);
}

TEST(HeaderListTest, ValuesOfEveryLineWithTheName) {
    EXPECT_EQ(ReceivedLines.Values("X-a"), (std::vector<std::string_view>{"1", "2"}));
    EXPECT_TRUE(ReceivedLines.Values("Missing").empty());
}

TEST(HeaderListTest, RemoveTakesEveryLineWithTheNameOnly) {
    HeaderList headers = ReceivedLines;
    headers.Remove("x-A");
    EXPECT_EQ(headers,
              (HeaderList{"Content-Type : text/plain ", "folded without colon", "X-AB: 3"}));
}

} // namespace
