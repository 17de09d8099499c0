#include "request/headerlist.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Lines as a server may send them: blanks around names and values, a line without a colon.
const HeaderList kReceived{"Content-Type : text/plain ", "x-a:1", "folded without colon", "X-A:\t2",
                           "X-AB: 3"};

TEST(HeaderListTest, ValueOfTheFirstLineWithTheName) {
    EXPECT_EQ(kReceived.Value("content-type"), "text/plain");
    EXPECT_EQ(kReceived.Value("X-A"), "1");
    EXPECT_EQ(kReceived.Value("folded without colon"), "");
    EXPECT_EQ(kReceived.Find("x-ab"), 4u);
    EXPECT_EQ(kReceived.Find("X"), HeaderList::npos);
}

TEST(HeaderListTest, ValuesOfEveryLineWithTheName) {
    EXPECT_EQ(kReceived.Values("X-a"), (std::vector<std::string_view>{"1", "2"}));
    EXPECT_TRUE(kReceived.Values("Missing").empty());
}

TEST(HeaderListTest, RemoveTakesEveryLineWithTheNameOnly) {
    HeaderList headers = kReceived;
    headers.Remove("x-A");
    EXPECT_EQ(headers,
              (HeaderList{"Content-Type : text/plain ", "folded without colon", "X-AB: 3"}));
}

} // namespace
