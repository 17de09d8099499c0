#include "history/historyquery.h"

namespace {

// A LIKE pattern that finds the text anywhere, with LIKE's own wildcards taken literally
// (escaped with a backslash).
std::string ContainsPattern(const std::string& text) {
    std::string pattern = "%";
    for (const char c : text) {
        if (c == '%' || c == '_' || c == '\\') {
            pattern.push_back('\\');
        }
        pattern.push_back(c);
    }
    pattern.push_back('%');
    return pattern;
}

void AddCondition(std::string& where, const char* condition) {
    where.append(where.empty() ? "WHERE " : " AND ").append(condition);
}

} // namespace

int HistoryQuery::BindTo(SqliteStatement& statement) const {
    int index = 1;
    for (const auto& value : Values) {
        if (const auto* number = std::get_if<std::int64_t>(&value)) {
            statement.Bind(index, *number);
        } else {
            statement.Bind(index, std::get<std::string>(value));
        }
        ++index;
    }
    return index;
}

HistoryQuery QueryFor(const HistoryFilter& filter) {
    HistoryQuery query;
    if (!filter.ProjectFolder.empty()) {
        AddCondition(query.Where, "project_folder = ?");
        query.Values.emplace_back(filter.ProjectFolder);
    }
    if (!filter.Text.empty()) {
        // LIKE ignores the case of the letters A to Z.
        AddCondition(query.Where,
                     "(url LIKE ? ESCAPE '\\' OR file LIKE ? ESCAPE '\\' OR method LIKE ? "
                     "ESCAPE '\\' OR status_text LIKE ? ESCAPE '\\' OR request_text LIKE ? "
                     "ESCAPE '\\')");
        query.Values.insert(query.Values.end(), 5, ContainsPattern(filter.Text));
    }
    if (!filter.Method.empty()) {
        AddCondition(query.Where, "method = ? COLLATE NOCASE");
        query.Values.emplace_back(filter.Method);
    }
    if (filter.Status) {
        AddCondition(query.Where, "status_code BETWEEN ? AND ?");
        query.Values.emplace_back(std::int64_t{filter.Status->From});
        query.Values.emplace_back(std::int64_t{filter.Status->To});
    }
    if (filter.File) {
        AddCondition(query.Where, "file = ?");
        query.Values.emplace_back(*filter.File);
    }
    return query;
}
