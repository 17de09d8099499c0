#pragma once

#include "cli/sendoptions.h"

#include <string>
#include <variant>
#include <vector>

// The files a run sends, in the order given: each FILE as named ("-" for standard input), each
// FOLDER replaced by the .http files below it sorted by path. Symbolic links to folders are
// not followed, so that no link can lead the walk round in a loop. The problem, naming the
// folder, when a folder cannot be read or holds no .http file.
std::variant<std::vector<std::string>, std::string>
ListRunFiles(const std::vector<std::string>& inputs);

// Whether the inputs name a folder, which stands for any number of files.
bool NamesAFolder(const std::vector<std::string>& inputs);

// The files of one shard: those of `files` sorted by path whose place, counted from 0, leaves
// slice.Index - 1 when divided by slice.Count. The shards of one count share out every file
// once, the same way on every machine.
std::vector<std::string> ShardOf(std::vector<std::string> files, SendOptions::Shard slice);
