// A history database that is not one, is damaged, is newer or is locked: Open and Add say so
// in one line and never throw or hang.
#include "history/historystore.h"

#include "support/tempfolder.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;

namespace {

std::unique_ptr<HistoryStore> Opened(const fs::path& path) {
    auto opened = HistoryStore::Open(path);
    if (const auto* error = std::get_if<std::string>(&opened)) {
        ADD_FAILURE() << *error;
        return nullptr;
    }
    return std::move(std::get<std::unique_ptr<HistoryStore>>(opened));
}

HistoryEntry Entry(const std::string& url) {
    HistoryEntry entry;
    entry.Method = "GET";
    entry.Url = url;
    entry.Body = std::string(20000, 'x');
    entry.BodyBytes = entry.Body.size();
    return entry;
}

// A real history database of some pages, closed.
void WriteDatabase(const fs::path& path) {
    std::unique_ptr<HistoryStore> store = Opened(path);
    for (int index = 0; index < 20; ++index) {
        ASSERT_TRUE(std::holds_alternative<std::int64_t>(store->Add(Entry("/"))));
    }
}

TEST(HistoryFailures, OpenSaysInOneLineWhyTheHistoryIsOff) {
    TempFolder temp;
    // Keeps what a case needs open while the store is opened.
    std::unique_ptr<SqliteConnection> holder;
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* reason;
    } cases[] = {
        {"garbage", [](const fs::path& path) { WriteFile(path, std::string(8192, '\x5a')); },
         "file is not a database"},
        {"truncated",
         [](const fs::path& path) {
             WriteDatabase(path);
             fs::resize_file(path, fs::file_size(path) / 2);
         },
         ""},
        {"newer",
         [](const fs::path& path) {
             WriteDatabase(path);
             SqliteConnection(path.string(), 0).Execute("PRAGMA user_version = 99");
         },
         "written by a newer version of Korvane (99)"},
        {"folder in the way", [](const fs::path& path) { WriteFile(path.parent_path(), "x"); }, ""},
        {"locked",
         [&holder](const fs::path& path) {
             fs::create_directories(path.parent_path());
             holder = std::make_unique<SqliteConnection>(path.string(), 0);
             holder->Execute("PRAGMA journal_mode = DELETE; CREATE TABLE other(x); "
                             "BEGIN EXCLUSIVE; INSERT INTO other VALUES(1)");
         },
         "database is locked"},
    };
    for (const auto& testCase : cases) {
        const fs::path path = temp.Path() / testCase.name / "history.db";
        testCase.make(path);
        const auto opened = HistoryStore::Open(path);
        ASSERT_TRUE(std::holds_alternative<std::string>(opened)) << testCase.name;
        const std::string& error = std::get<std::string>(opened);
        const std::string start =
            std::string("History is off: ").append(path.string()).append(": ");
        EXPECT_TRUE(error.starts_with(start)) << error;
        EXPECT_TRUE(error.ends_with(testCase.reason)) << error;
        EXPECT_GT(error.size(), start.size()) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        holder.reset();
    }
}

TEST(HistoryFailures, AddFailsWhileAnotherConnectionWritesAndWorksAfterIt) {
    TempFolder temp;
    const fs::path path = temp.Path() / "history.db";
    std::unique_ptr<HistoryStore> store = Opened(path);
    ASSERT_TRUE(std::holds_alternative<std::int64_t>(store->Add(Entry("/before"))));

    SqliteConnection other(path.string(), 0);
    other.Execute("BEGIN EXCLUSIVE");
    const auto locked = store->Add(Entry("/during"));
    ASSERT_TRUE(std::holds_alternative<std::string>(locked));
    EXPECT_EQ(std::get<std::string>(locked), "History entry not saved: database is locked");
    const auto listed = store->List({});
    ASSERT_TRUE(std::holds_alternative<std::vector<HistorySummary>>(listed))
        << "reading goes on while another connection writes";
    EXPECT_EQ(std::get<std::vector<HistorySummary>>(listed).size(), 1u);

    other.Execute("ROLLBACK");
    EXPECT_TRUE(std::holds_alternative<std::int64_t>(store->Add(Entry("/after"))));
    EXPECT_EQ(std::get<std::vector<HistorySummary>>(store->List({})).size(), 2u);
}

} // namespace
