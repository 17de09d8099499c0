#include "workspace/answerstore.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

std::size_t SizeOf(const AnswerStore::Answer& answer) {
    return (answer.Result ? answer.Result->Bytes() : 0) + answer.StatusText.size() +
           (answer.OriginalBody ? answer.OriginalBody->size() : 0) +
           (answer.DecodedBody ? answer.DecodedBody->size() : 0);
}

// Whether path is the entry itself or lies below it.
bool IsAtOrBelow(const fs::path& path, const fs::path& entry) {
    const auto [stop, rest] = std::mismatch(entry.begin(), entry.end(), path.begin(), path.end());
    return stop == entry.end();
}

} // namespace

std::optional<std::string_view>
AnswerStore::Answer::BodyAsReceived(std::string_view resultText) const {
    if (Failed) {
        return std::nullopt;
    }
    if (OriginalBody) {
        return std::string_view(*OriginalBody);
    }
    if (BodyReformatted || HeadBytes + BodyBytes > resultText.size()) {
        return std::nullopt;
    }
    return resultText.substr(HeadBytes, BodyBytes);
}

std::list<AnswerStore::Answer> AnswerStore::Put(const fs::path& file, Answer answer) {
    std::list<Entry> dropped;
    const auto drop = [&](auto shouldGo) {
        for (auto entry = Entries.begin(); entry != Entries.end();) {
            const auto next = std::next(entry);
            if (shouldGo(*entry)) {
                dropped.splice(dropped.end(), Entries, entry);
            }
            entry = next;
        }
    };
    drop([&file](const Entry& entry) { return entry.File == file; });
    if (SizeOf(answer) > LargeAnswer) {
        drop([](const Entry& entry) { return SizeOf(entry.Kept) > LargeAnswer; });
    }
    Entries.push_front({file, std::move(answer)});
    if (Entries.size() > MaxAnswers) {
        dropped.splice(dropped.end(), Entries, std::prev(Entries.end()));
    }
    std::list<Answer> answers;
    for (Entry& entry : dropped) {
        answers.push_back(std::move(entry.Kept));
    }
    return answers;
}

const AnswerStore::Answer* AnswerStore::Find(const fs::path& file) const {
    const auto found = std::find_if(Entries.begin(), Entries.end(),
                                    [&file](const Entry& entry) { return entry.File == file; });
    return found == Entries.end() ? nullptr : &found->Kept;
}

void AnswerStore::Move(const fs::path& from, const fs::path& to) {
    for (Entry& entry : Entries) {
        if (entry.File == from) {
            entry.File = to;
        } else if (IsAtOrBelow(entry.File, from)) {
            entry.File = to / entry.File.lexically_relative(from);
        }
    }
}

void AnswerStore::Forget(const fs::path& fileOrFolder) {
    Entries.remove_if(
        [&fileOrFolder](const Entry& entry) { return IsAtOrBelow(entry.File, fileOrFolder); });
}
