// The per-file answers of a session: replaced, found, following moves, forgotten with
// deletions, and bounded in number and in large answers.
#include "workspace/answerstore.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// A result of the given size, told apart by its status text.
struct KeptSize : AnswerStore::KeptResult {
    // The status text is what tells these results apart, since Bytes() only reports the size given
    // to the constructor.
    explicit KeptSize(std::size_t bytes) : Size(bytes) {}
    std::size_t Bytes() const override { return Size; }
    std::size_t Size;
};

// Builds an answer whose kept result reports exactly `bytes`, which lets tests put answers on
// either side of AnswerStore::LargeAnswer.
AnswerStore::Answer Sized(std::size_t bytes, const std::string& status = "HTTP 200") {
    return {std::make_shared<KeptSize>(bytes), status};
}

// The size equals the label's length, so labelled answers stay small and are told apart by
// StatusText alone.
AnswerStore::Answer Labelled(const std::string& status) {
    return Sized(status.size(), status);
}

TEST(AnswerStore, KeepsTheLastAnswerOfEachFile) {
    AnswerStore store;
    EXPECT_EQ(store.Find("/p/a.rest"), nullptr);
    (void)store.Put("/p/a.rest", Labelled("first"));
    (void)store.Put("/p/b.rest", Labelled("other"));
    // Put returns the answers it removed. Here that is the earlier answer for a.rest, replaced by
    // the new one.
    const std::list<AnswerStore::Answer> replaced = store.Put("/p/a.rest", Labelled("second"));
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(replaced.front().StatusText, "first");

    ASSERT_NE(store.Find("/p/a.rest"), nullptr);
    EXPECT_EQ(store.Find("/p/a.rest")->StatusText, "second");
    EXPECT_EQ(store.Find("/p/b.rest")->StatusText, "other");
}

TEST(AnswerStore, AnswersFollowMovedFilesAndFoldersAndGoWithDeletedOnes) {
    AnswerStore store;
    (void)store.Put("/p/users/list.rest", Labelled("list"));
    (void)store.Put("/p/users/admin/roles.rest", Labelled("roles"));
    (void)store.Put("/p/users-old/x.rest", Labelled("not below users"));
    (void)store.Put("/p/health.rest", Labelled("health"));

    // Only paths inside /p/users move. /p/users-old/x.rest shares the text prefix but not the
    // folder, so it stays where it is.
    store.Move("/p/users", "/p/people");
    store.Move("/p/health.rest", "/p/status.rest");
    EXPECT_EQ(store.Find("/p/users/list.rest"), nullptr);
    EXPECT_EQ(store.Find("/p/people/list.rest")->StatusText, "list");
    EXPECT_EQ(store.Find("/p/people/admin/roles.rest")->StatusText, "roles");
    EXPECT_EQ(store.Find("/p/users-old/x.rest")->StatusText, "not below users");
    EXPECT_EQ(store.Find("/p/status.rest")->StatusText, "health");

    store.Forget("/p/people");
    store.Forget("/p/status.rest");
    EXPECT_EQ(store.Find("/p/people/list.rest"), nullptr);
    EXPECT_EQ(store.Find("/p/people/admin/roles.rest"), nullptr);
    EXPECT_EQ(store.Find("/p/status.rest"), nullptr);
    EXPECT_NE(store.Find("/p/users-old/x.rest"), nullptr);
}

TEST(AnswerStore, KeepsAtMostTwentyAnswersAndOneLargeAnswer) {
    AnswerStore store;
    // The index runs from 0 to MaxAnswers inclusive, one more put than the limit allows, so the
    // oldest answer, 0.rest, is evicted.
    for (int index = 0; index <= static_cast<int>(AnswerStore::MaxAnswers); ++index) {
        (void)store.Put("/p/" + std::to_string(index) + ".rest", Sized(10));
    }
    EXPECT_EQ(store.Find("/p/0.rest"), nullptr) << "the oldest goes";
    EXPECT_NE(store.Find("/p/1.rest"), nullptr);

    (void)store.Put("/p/big1.rest", Sized(AnswerStore::LargeAnswer + 1, "big1"));
    (void)store.Put("/p/small.rest", Sized(AnswerStore::LargeAnswer / 2));
    // After the loop the store is full. big1 and small each push out the oldest small answer. big2
    // then removes big1, the only other large answer, which frees a place, so the returned list
    // holds big1 alone and small, at half of LargeAnswer, stays.
    const std::list<AnswerStore::Answer> dropped =
        store.Put("/p/big2.rest", Sized(AnswerStore::LargeAnswer + 1));
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped.front().StatusText, "big1");
    EXPECT_EQ(store.Find("/p/big1.rest"), nullptr) << "only the newest large answer stays";
    EXPECT_NE(store.Find("/p/big2.rest"), nullptr);
    EXPECT_NE(store.Find("/p/small.rest"), nullptr);
}

} // namespace
