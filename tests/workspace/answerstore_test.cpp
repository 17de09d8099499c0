// The per-file answers of a session: replaced, found, following moves, forgotten with
// deletions, and bounded in number and in large answers.
#include "workspace/answerstore.h"

#include <gtest/gtest.h>
#include <string>

namespace {

AnswerStore::Answer Sized(std::size_t bytes, const std::string& status = "HTTP 200") {
    return {std::string(bytes, 'x'), status};
}

TEST(AnswerStore, KeepsTheLastAnswerOfEachFile) {
    AnswerStore store;
    EXPECT_EQ(store.Find("/p/a.rest"), nullptr);
    store.Put("/p/a.rest", {"first", "HTTP 200"});
    store.Put("/p/b.rest", {"other", "HTTP 404"});
    store.Put("/p/a.rest", {"second", "HTTP 201"});

    ASSERT_NE(store.Find("/p/a.rest"), nullptr);
    EXPECT_EQ(store.Find("/p/a.rest")->ResultText, "second");
    EXPECT_EQ(store.Find("/p/a.rest")->StatusText, "HTTP 201");
    EXPECT_EQ(store.Find("/p/b.rest")->ResultText, "other");
}

TEST(AnswerStore, AnswersFollowMovedFilesAndFoldersAndGoWithDeletedOnes) {
    AnswerStore store;
    store.Put("/p/users/list.rest", {"list", ""});
    store.Put("/p/users/admin/roles.rest", {"roles", ""});
    store.Put("/p/users-old/x.rest", {"not below users", ""});
    store.Put("/p/health.rest", {"health", ""});

    store.Move("/p/users", "/p/people");
    store.Move("/p/health.rest", "/p/status.rest");
    EXPECT_EQ(store.Find("/p/users/list.rest"), nullptr);
    EXPECT_EQ(store.Find("/p/people/list.rest")->ResultText, "list");
    EXPECT_EQ(store.Find("/p/people/admin/roles.rest")->ResultText, "roles");
    EXPECT_EQ(store.Find("/p/users-old/x.rest")->ResultText, "not below users");
    EXPECT_EQ(store.Find("/p/status.rest")->ResultText, "health");

    store.Forget("/p/people");
    store.Forget("/p/status.rest");
    EXPECT_EQ(store.Find("/p/people/list.rest"), nullptr);
    EXPECT_EQ(store.Find("/p/people/admin/roles.rest"), nullptr);
    EXPECT_EQ(store.Find("/p/status.rest"), nullptr);
    EXPECT_NE(store.Find("/p/users-old/x.rest"), nullptr);
}

TEST(AnswerStore, KeepsAtMostTwentyAnswersAndOneLargeAnswer) {
    AnswerStore store;
    for (int index = 0; index <= static_cast<int>(AnswerStore::MaxAnswers); ++index) {
        store.Put("/p/" + std::to_string(index) + ".rest", Sized(10));
    }
    EXPECT_EQ(store.Find("/p/0.rest"), nullptr) << "the oldest goes";
    EXPECT_NE(store.Find("/p/1.rest"), nullptr);

    store.Put("/p/big1.rest", Sized(AnswerStore::LargeAnswer + 1));
    store.Put("/p/small.rest", Sized(AnswerStore::LargeAnswer / 2));
    store.Put("/p/big2.rest", Sized(AnswerStore::LargeAnswer + 1));
    EXPECT_EQ(store.Find("/p/big1.rest"), nullptr) << "only the newest large answer stays";
    EXPECT_NE(store.Find("/p/big2.rest"), nullptr);
    EXPECT_NE(store.Find("/p/small.rest"), nullptr);
}

} // namespace
