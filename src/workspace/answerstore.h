#pragma once

#include <cstddef>
#include <filesystem>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The last answer of each request file, kept for the session so that selecting a file
// shows what its request last got. Memory stays bounded: at most MaxAnswers files, and of
// the answers larger than LargeAnswer bytes only the newest.
class AnswerStore {
public:
    // Where an answer's result text is kept: the window keeps it in the document that shows
    // it, so that a large answer is held once. The store only weighs it.
    class KeptResult {
    public:
        virtual ~KeptResult() = default;
        virtual std::size_t Bytes() const = 0;
    };

    struct Answer {
        std::shared_ptr<const KeptResult> Result;
        std::string StatusText;
        // For saving the body exactly as received: where it stands in the result text, or,
        // when it was re-indented, its original bytes if they were kept; and a name for the
        // file.
        bool Failed = false;
        std::size_t HeadBytes = 0;
        std::size_t BodyBytes = 0;
        bool BodyReformatted = false;
        std::optional<std::string> OriginalBody = std::nullopt;
        std::string SuggestedName = {};
        // A body decoded from its content codings: which ("gzip"), and the decoded bytes when
        // they were kept.
        std::string DecodedFrom = {};
        std::optional<std::string> DecodedBody = std::nullopt;
        // The status bar's summary of the answer ("200 OK · 184 ms · 12.4 KB") and the colour
        // it is drawn in, shown again whenever the file is selected.
        std::string Outcome = {};
        std::string OutcomeColour = {};

        // The body as received, given the answer's result text; none when there is none or
        // it was not kept.
        std::optional<std::string_view> BodyAsReceived(std::string_view resultText) const;
    };

    static constexpr std::size_t MaxAnswers = 20;
    static constexpr std::size_t LargeAnswer = 10 * 1024 * 1024;

    // Keeps the answer as the file's last one, in place of any earlier one. Returns the
    // answers that made room for it, so that the caller decides when their memory goes.
    [[nodiscard]] std::list<Answer> Put(const std::filesystem::path& file, Answer answer);
    // The file's last answer, or null.
    const Answer* Find(const std::filesystem::path& file) const;
    // The answers of a file that moved, or of every file below a folder that moved, follow it.
    void Move(const std::filesystem::path& from, const std::filesystem::path& to);
    // Drops the answers of a deleted file, or of every file below a deleted folder.
    void Forget(const std::filesystem::path& fileOrFolder);

private:
    struct Entry {
        std::filesystem::path File;
        Answer Kept;
    };
    // Newest first.
    std::list<Entry> Entries;
};
