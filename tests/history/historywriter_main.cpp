// Adds entries with large bodies to the history database named on the command line until it
// is killed, writing "committed ID" after each entry: the test kills it in the middle of a
// write and then checks the database.
#include "history/historystore.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvane_history_writer DATABASE\n");
        return 2;
    }
    auto opened = HistoryStore::Open(argv[1]);
    if (const auto* error = std::get_if<std::string>(&opened)) {
        std::fprintf(stderr, "%s\n", error->c_str());
        return 1;
    }
    HistoryStore& store = *std::get<std::unique_ptr<HistoryStore>>(opened);
    for (std::int64_t index = 0;; ++index) {
        HistoryEntry entry;
        entry.SentAt = index;
        entry.Method = "POST";
        entry.Url = std::string("http://127.0.0.1/upload/").append(std::to_string(index));
        entry.StatusCode = 200;
        entry.Body = std::string(3 * 1024 * 1024, static_cast<char>('a' + index % 26));
        entry.BodyBytes = entry.Body.size();
        const auto added = store.Add(std::move(entry));
        if (const auto* error = std::get_if<std::string>(&added)) {
            std::fprintf(stderr, "%s\n", error->c_str());
            return 1;
        }
        std::printf("committed %lld\n", static_cast<long long>(std::get<std::int64_t>(added)));
        std::fflush(stdout);
    }
}
