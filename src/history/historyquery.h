#pragma once

#include "history/historyfilter.h"
#include "history/sqlitestatement.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// The SQL condition that picks a filter's entries, with the values of its parameters in the
// order of their "?" marks.
struct HistoryQuery {
    std::string Where;
    std::vector<std::variant<std::int64_t, std::string>> Values;

    // Binds the values from the first parameter on; returns the next parameter's number.
    int BindTo(SqliteStatement& statement) const;
};

HistoryQuery QueryFor(const HistoryFilter& filter);
