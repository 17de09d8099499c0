#include "settings/programdata.h"

#include "support/tempfolder.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

TEST(ProgramDataPath, LiesBesideTheProgramElseInTheInstalledDataFolderElseTwoLevelsUp) {
    TempFolder temp;
    const fs::path program = temp.Path() / "prefix" / "bin";
    fs::create_directories(program);
    EXPECT_EQ(ProgramDataPath(program, "demo"), program / "demo") << "none exists";

    // From the last choice to the first: each place that appears wins over those before it.
    const fs::path places[] = {
        temp.Path() / "demo",
        temp.Path() / "prefix" / "share" / "korvane" / "demo",
        program / "demo",
    };
    for (const fs::path& place : places) {
        fs::create_directories(place);
        EXPECT_EQ(ProgramDataPath(program, "demo"), place);
    }
}

TEST(ProgramDataPath, LooksForTheWholePathNotJustItsFirstFolder) {
    TempFolder temp;
    const fs::path program = temp.Path() / "prefix" / "bin";
    fs::create_directories(program / "help");
    const fs::path installed = temp.Path() / "prefix" / "share" / "korvane" / "help" / "index.html";
    WriteFile(installed, "<html></html>");
    EXPECT_EQ(ProgramDataPath(program, fs::path("help") / "index.html"), installed);
}

} // namespace
