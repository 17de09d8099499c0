// The history store on a temporary folder: what goes in comes out, lists filter and order,
// bodies are cut, the size stays bounded, entries follow moved files.
#include "history/historystore.h"

#include "support/tempfolder.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

class HistoryStoreTest : public testing::Test {
protected:
    std::unique_ptr<HistoryStore> OpenStore(HistoryLimits limits = {}) {
        auto opened = HistoryStore::Open(Temp.Path() / "history" / "history.db", limits);
        if (const auto* error = std::get_if<std::string>(&opened)) {
            ADD_FAILURE() << *error;
            return nullptr;
        }
        return std::move(std::get<std::unique_ptr<HistoryStore>>(opened));
    }

    static std::int64_t Added(HistoryStore& store, HistoryEntry entry) {
        const auto added = store.Add(std::move(entry));
        if (const auto* error = std::get_if<std::string>(&added)) {
            ADD_FAILURE() << *error;
            return 0;
        }
        return std::get<std::int64_t>(added);
    }

    static std::vector<HistorySummary> Listed(const HistoryStore& store,
                                              const HistoryFilter& filter = {}) {
        auto listed = store.List(filter);
        if (const auto* error = std::get_if<std::string>(&listed)) {
            ADD_FAILURE() << *error;
            return {};
        }
        return std::get<std::vector<HistorySummary>>(listed);
    }

    static std::vector<std::string> ListedUrls(const HistoryStore& store,
                                               const HistoryFilter& filter = {}) {
        std::vector<std::string> urls;
        for (const HistorySummary& summary : Listed(store, filter)) {
            urls.push_back(summary.Url);
        }
        return urls;
    }

    TempFolder Temp;
};

HistoryEntry Entry(std::int64_t sentAt, const std::string& url, const std::string& method = "GET",
                   int status = 200) {
    HistoryEntry entry;
    entry.SentAt = sentAt;
    entry.ProjectFolder = "/p";
    entry.File = "/p/api.rest";
    entry.Method = method;
    entry.Url = url;
    entry.RequestText = method + " " + url;
    entry.StatusCode = status;
    entry.StatusText =
        status == 0 ? "Connect failed." : std::string("HTTP/1.1 ").append(std::to_string(status));
    return entry;
}

TEST_F(HistoryStoreTest, AddedEntryListsLoadsWholeAndGoesWithDelete) {
    HistoryEntry entry = Entry(1700000000123, "https://api.example/users?id=7", "POST", 201);
    entry.File = "/p/users/create.rest";
    entry.RequestText = "POST https://api.example/users?id=7\nContent-Type: application/json\n\n{}";
    entry.SentRequest = "> POST /users?id=7 HTTP/1.1\r\n* total 184.0 ms\r\n";
    entry.StatusText = "HTTP/1.1 201 Created";
    entry.Outcome = "201 Created · 184 ms · 7 B";
    entry.TotalMicros = 184000;
    entry.ResultHead = "HTTP/1.1 201 Created\r\nContent-Length: 7\r\n";
    entry.Body = std::string("{\"a\":\0}", 7);
    entry.BodyBytes = 7;

    std::int64_t id = 0;
    {
        std::unique_ptr<HistoryStore> store = OpenStore();
        id = Added(*store, entry);
        EXPECT_GT(id, 0);
    }
    std::unique_ptr<HistoryStore> store = OpenStore();
    const std::vector<HistorySummary> listed = Listed(*store);
    ASSERT_EQ(listed.size(), 1u);
    const HistorySummary& summary = listed[0];
    EXPECT_EQ(summary.Id, id);
    EXPECT_EQ(summary.SentAt, entry.SentAt);
    EXPECT_EQ(summary.File, entry.File);
    EXPECT_EQ(summary.Method, "POST");
    EXPECT_EQ(summary.Url, entry.Url);
    EXPECT_EQ(summary.StatusCode, 201);
    EXPECT_EQ(summary.StatusText, entry.StatusText);
    EXPECT_EQ(summary.Outcome, entry.Outcome);
    EXPECT_EQ(summary.TotalMicros, 184000);
    EXPECT_EQ(summary.BodyBytes, 7u);

    const std::optional<HistoryEntry> loaded = store->Load(id);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Id, id);
    EXPECT_EQ(loaded->ProjectFolder, entry.ProjectFolder);
    EXPECT_EQ(loaded->RequestText, entry.RequestText);
    EXPECT_EQ(loaded->SentRequest, entry.SentRequest);
    EXPECT_EQ(loaded->ResultHead, entry.ResultHead);
    EXPECT_EQ(loaded->Body, entry.Body) << "a NUL byte stays";
    EXPECT_FALSE(loaded->BodyCut);

    EXPECT_EQ(store->Delete(id), "");
    EXPECT_FALSE(store->Load(id));
    EXPECT_TRUE(Listed(*store).empty());
}

TEST_F(HistoryStoreTest, ListsNewestFirstUpToTheLimit) {
    std::unique_ptr<HistoryStore> store = OpenStore();
    Added(*store, Entry(2000, "/second"));
    Added(*store, Entry(1000, "/first"));
    Added(*store, Entry(3000, "/third"));
    Added(*store, Entry(3000, "/third-added-later"));
    EXPECT_EQ(ListedUrls(*store),
              (std::vector<std::string>{"/third-added-later", "/third", "/second", "/first"}));
    HistoryFilter two;
    two.Limit = 2;
    EXPECT_EQ(ListedUrls(*store, two), (std::vector<std::string>{"/third-added-later", "/third"}));
}

TEST_F(HistoryStoreTest, FiltersPickTheirEntries) {
    std::unique_ptr<HistoryStore> store = OpenStore();
    Added(*store, Entry(1, "/users/100%_done"));
    Added(*store, Entry(2, "/orders", "post", 404));
    HistoryEntry failed = Entry(3, "/health", "GET", 0);
    failed.File = "/p/Health Checks.rest";
    Added(*store, failed);
    HistoryEntry other = Entry(4, "/users/1000", "DELETE", 204);
    other.ProjectFolder = "/q";
    other.File = "/q/api.rest";
    other.RequestText = "DELETE /users/1000\nX-Trace: Needle";
    Added(*store, other);

    const auto filter = [](auto change) {
        HistoryFilter filter;
        change(filter);
        return filter;
    };
    const struct {
        const char* name;
        HistoryFilter filter;
        std::vector<std::string> urls;
    } cases[] = {
        {"everything", {}, {"/users/1000", "/health", "/orders", "/users/100%_done"}},
        {"project", filter([](HistoryFilter& f) { f.ProjectFolder = "/q"; }), {"/users/1000"}},
        {"project is exact", filter([](HistoryFilter& f) { f.ProjectFolder = "/"; }), {}},
        {"text in url",
         filter([](HistoryFilter& f) { f.Text = "USERS"; }),
         {"/users/1000", "/users/100%_done"}},
        {"percent is literal",
         filter([](HistoryFilter& f) { f.Text = "0%"; }),
         {"/users/100%_done"}},
        {"underscore is literal", filter([](HistoryFilter& f) { f.Text = "0_"; }), {}},
        {"text in file", filter([](HistoryFilter& f) { f.Text = "health checks"; }), {"/health"}},
        {"text in method", filter([](HistoryFilter& f) { f.Text = "delete"; }), {"/users/1000"}},
        {"text in status",
         filter([](HistoryFilter& f) { f.Text = "connect FAILED"; }),
         {"/health"}},
        {"text in request", filter([](HistoryFilter& f) { f.Text = "needle"; }), {"/users/1000"}},
        {"method ignores case", filter([](HistoryFilter& f) { f.Method = "POST"; }), {"/orders"}},
        {"method is exact", filter([](HistoryFilter& f) { f.Method = "POS"; }), {}},
        {"2xx",
         filter([](HistoryFilter& f) { f.Status = HistoryFilter::StatusRange::Class(2); }),
         {"/users/1000", "/users/100%_done"}},
        {"4xx",
         filter([](HistoryFilter& f) { f.Status = HistoryFilter::StatusRange::Class(4); }),
         {"/orders"}},
        {"failed",
         filter([](HistoryFilter& f) { f.Status = HistoryFilter::StatusRange::Failed(); }),
         {"/health"}},
        {"file",
         filter([](HistoryFilter& f) { f.File = "/p/api.rest"; }),
         {"/orders", "/users/100%_done"}},
        {"together",
         filter([](HistoryFilter& f) {
             f.ProjectFolder = "/p";
             f.Text = "users";
             f.Status = HistoryFilter::StatusRange::Class(2);
         }),
         {"/users/100%_done"}},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(ListedUrls(*store, testCase.filter), testCase.urls) << testCase.name;
    }
}

TEST_F(HistoryStoreTest, LongBodyKeepsItsEndsAndItsSize) {
    HistoryLimits limits;
    limits.MaxBody = 10;
    std::unique_ptr<HistoryStore> store = OpenStore(limits);
    HistoryEntry longer = Entry(1, "/long");
    longer.Body = "abcdefghijklmnopqrstuvwxyz";
    longer.BodyBytes = longer.Body.size();
    HistoryEntry fits = Entry(2, "/fits");
    fits.Body = "0123456789";
    fits.BodyBytes = fits.Body.size();

    const std::optional<HistoryEntry> cut = store->Load(Added(*store, longer));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->Body, "abcdevwxyz");
    EXPECT_EQ(cut->BodyBytes, 26u);
    EXPECT_EQ(cut->KeptBodyStart, 5u);
    EXPECT_TRUE(cut->BodyCut);
    EXPECT_EQ(Listed(*store).back().BodyBytes, 26u);

    const std::optional<HistoryEntry> whole = store->Load(Added(*store, fits));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->Body, "0123456789");
    EXPECT_FALSE(whole->BodyCut);
}

TEST_F(HistoryStoreTest, GrowthBoundDropsTheOldestFirst) {
    // Each entry takes a little over 1,000 bytes: three fit in 4,000, four do not.
    HistoryLimits limits;
    limits.MaxDatabaseBytes = 4000;
    std::unique_ptr<HistoryStore> store = OpenStore(limits);
    std::vector<std::int64_t> ids;
    for (const std::int64_t sentAt : {5, 1, 3, 2, 4}) {
        HistoryEntry entry = Entry(sentAt, std::string("/").append(std::to_string(sentAt)));
        entry.Body = std::string(1000, 'x');
        ids.push_back(Added(*store, entry));
    }
    EXPECT_EQ(ListedUrls(*store), (std::vector<std::string>{"/5", "/4", "/3"}));

    HistoryEntry huge = Entry(6, "/huge");
    huge.Body = std::string(5000, 'x');
    const std::int64_t hugeId = Added(*store, huge);
    EXPECT_EQ(ListedUrls(*store), (std::vector<std::string>{"/huge"}))
        << "the entry just added stays even when it alone is over the bound";
    EXPECT_TRUE(store->Load(hugeId));
    EXPECT_FALSE(store->Load(ids[0]));
}

TEST_F(HistoryStoreTest, DeleteAllOfAProjectOrOfEverything) {
    std::unique_ptr<HistoryStore> store = OpenStore();
    Added(*store, Entry(1, "/p1"));
    HistoryEntry other = Entry(2, "/q1");
    other.ProjectFolder = "/q";
    Added(*store, other);
    EXPECT_EQ(store->DeleteAll("/p"), "");
    EXPECT_EQ(ListedUrls(*store), (std::vector<std::string>{"/q1"}));
    EXPECT_EQ(store->DeleteAll(""), "");
    EXPECT_TRUE(Listed(*store).empty());
}

TEST_F(HistoryStoreTest, EntriesFollowARenamedFileOrFolder) {
    std::unique_ptr<HistoryStore> store = OpenStore();
    const auto add = [&](const std::string& file) {
        HistoryEntry entry = Entry(1, file);
        entry.File = file;
        Added(*store, entry);
    };
    add("/p/users/list.rest");
    add("/p/users/admin/roles.rest");
    add("/p/users-old/x.rest");
    add("/p/users.rest");
    add("/p/health.rest");

    EXPECT_EQ(store->MoveFile("/p/users/", "/p/people"), "");
    EXPECT_EQ(store->MoveFile("/p/health.rest", "/p/status.rest"), "");
    std::vector<std::string> files;
    for (const HistorySummary& summary : Listed(*store)) {
        files.push_back(summary.File);
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files,
              (std::vector<std::string>{"/p/people/admin/roles.rest", "/p/people/list.rest",
                                        "/p/status.rest", "/p/users-old/x.rest", "/p/users.rest"}));
}

TEST_F(HistoryStoreTest, ListsAndLoadsWhileAnotherThreadAdds) {
    std::unique_ptr<HistoryStore> store = OpenStore();
    const std::int64_t first = Added(*store, Entry(0, "/0"));
    constexpr std::size_t Adds = 40;
    std::atomic<bool> done = false;
    std::thread writer([&store, &done] {
        for (std::size_t index = 1; index <= Adds; ++index) {
            HistoryEntry entry = Entry(static_cast<std::int64_t>(index), "/more");
            entry.Body = std::string(64 * 1024, 'b');
            EXPECT_TRUE(std::holds_alternative<std::int64_t>(store->Add(entry)));
        }
        done = true;
    });
    std::size_t seen = 0;
    while (!done) {
        const std::size_t listed = Listed(*store).size();
        EXPECT_GE(listed, seen) << "an entry went missing";
        seen = listed;
        EXPECT_TRUE(store->Load(first));
    }
    writer.join();
    EXPECT_EQ(Listed(*store).size(), Adds + 1);
}

} // namespace
