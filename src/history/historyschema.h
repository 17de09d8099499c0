#pragma once

#include "history/sqliteconnection.h"

// Readies a newly opened history database for the writing connection: the write-ahead log,
// a quick check for damage, and the tables of the current version, created in a new file.
// Throws Failure for a damaged file and for one written by a newer version of the program.
void PrepareHistoryDatabase(SqliteConnection& db);
