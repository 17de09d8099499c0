#pragma once

#include "history/historyentry.h"

// Entry `index` of a history as the window records it: a few projects and files, mostly small
// JSON bodies, some failures, and a large body now and then.
HistoryEntry BenchHistoryEntry(int index);
