// The project model's file and folder operations on a small project in a temporary folder:
// what each does on disk, the refusals the user reads, and that a refused or failed
// operation changes nothing.
#include "workspace/projectmodel.h"

#include "support/tempfolder.h"
#include "text/failure.h"

#include <functional>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Shared layout: two request files under users (one in admin), health.rest at the root, and an
// empty orders folder.
void WriteProject(const TempFolder& project) {
    project.Write("users/list.rest", "GET http://127.0.0.1/users");
    project.Write("users/admin/roles.rest", "GET http://127.0.0.1/roles");
    project.Write("health.rest", "GET http://127.0.0.1/health");
    project.MakeFolder("orders");
}

class ProjectModelTest : public ::testing::Test {
protected:
    void SetUp() override { WriteProject(Project); }

    // Resolves a path relative to the fixture's project.
    fs::path At(const std::string& relative) const { return Project.Path() / relative; }

    TempFolder Project;
};

// Each case runs in its own fresh project, so no change carries over to the next case. The
// expected listing is the one before, minus `removed` plus `added`. Delete operations return the
// path they removed.
TEST(ProjectModel, EachOperationDoesItsChangeAndReturnsTheNewPath) {
    using Root = const fs::path&;
    // `added` and `removed` use Listing's form: folders end in "/", files read "path=content". A
    // new file therefore shows an empty content.
    struct Case {
        const char* what;
        std::function<ProjectChange(Root)> operation;
        const char* newPath;
        std::set<std::string> added;
        std::set<std::string> removed;
    };
    const Case cases[] = {
        {"new file",
         [](Root p) { return CreateRequestFile(p / "orders", "create"); },
         "orders/create.rest",
         {"orders/create.rest="},
         {}},
        {"new folder",
         [](Root p) { return CreateFolder(p / "users", "archive"); },
         "users/archive",
         {"users/archive/"},
         {}},
        {"duplicate",
         [](Root p) { return DuplicateRequestFile(p / "health.rest", "ping"); },
         "ping.rest",
         {"ping.rest=GET http://127.0.0.1/health"},
         {}},
        {"rename file",
         [](Root p) { return RenameRequestFile(p / "health.rest", "status"); },
         "status.rest",
         {"status.rest=GET http://127.0.0.1/health"},
         {"health.rest=GET http://127.0.0.1/health"}},
        {"rename folder",
         [](Root p) { return RenameFolder(p / "users/admin", "staff"); },
         "users/staff",
         {"users/staff/", "users/staff/roles.rest=GET http://127.0.0.1/roles"},
         {"users/admin/", "users/admin/roles.rest=GET http://127.0.0.1/roles"}},
        {"move file",
         [](Root p) { return MoveRequestFile(p / "health.rest", p / "orders"); },
         "orders/health.rest",
         {"orders/health.rest=GET http://127.0.0.1/health"},
         {"health.rest=GET http://127.0.0.1/health"}},
        {"move folder",
         [](Root p) { return MoveFolder(p / "users/admin", p / "orders"); },
         "orders/admin",
         {"orders/admin/", "orders/admin/roles.rest=GET http://127.0.0.1/roles"},
         {"users/admin/", "users/admin/roles.rest=GET http://127.0.0.1/roles"}},
        {"delete file",
         [](Root p) { return DeleteRequestFile(p / "users/list.rest"); },
         "users/list.rest",
         {},
         {"users/list.rest=GET http://127.0.0.1/users"}},
        {"delete folder",
         [](Root p) { return DeleteFolder(p / "users"); },
         "users",
         {},
         {"users/", "users/list.rest=GET http://127.0.0.1/users", "users/admin/",
          "users/admin/roles.rest=GET http://127.0.0.1/roles"}},
    };
    for (const Case& c : cases) {
        TempFolder project;
        WriteProject(project);
        std::set<std::string> expected = Listing(project.Path());

        const ProjectChange change = c.operation(project.Path());

        EXPECT_EQ(change.Refusal, std::nullopt) << c.what;
        EXPECT_EQ(change.Path, project.Path() / c.newPath) << c.what;
        for (const std::string& entry : c.removed) {
            // erase returns 1 only when the entry was there before, which proves that each removed
            // entry really existed.
            EXPECT_EQ(expected.erase(entry), 1u) << c.what << ": " << entry;
        }
        expected.insert(c.added.begin(), c.added.end());
        EXPECT_EQ(Listing(project.Path()), expected) << c.what;
    }
}

// The entries written first make every target name taken. Create, duplicate and rename refusals
// name the full path that is taken, while the two moves give a general sentence.
TEST_F(ProjectModelTest, ATakenNameIsRefusedWithItsMessageAndNothingChanges) {
    Project.Write("orders/health.rest", "GET other");
    Project.MakeFolder("orders/admin");
    Project.Write("users/list_copy.rest", "GET copy");
    struct Case {
        ProjectChange change;
        std::string message;
    };
    // Taken before the cases array, whose initialisers run each operation.
    const std::set<std::string> before = Listing(Project.Path());
    const Case cases[] = {
        {CreateRequestFile(At("users"), "list"),
         "File already exists: " + At("users/list.rest").string()},
        {CreateFolder(At("users"), "admin"),
         "Folder already exists: " + At("users/admin").string()},
        {DuplicateRequestFile(At("users/list.rest"), "list_copy"),
         "File already exists: " + At("users/list_copy.rest").string()},
        {RenameRequestFile(At("users/list.rest"), "list_copy"),
         "File already exists: " + At("users/list_copy.rest").string()},
        {RenameFolder(At("orders"), "users"), "Folder already exists: " + At("users").string()},
        {MoveRequestFile(At("health.rest"), At("orders")),
         "A file with that name already exists in the target folder."},
        {MoveFolder(At("users/admin"), At("orders")),
         "A folder with that name already exists in the target folder."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.change.Refusal, c.message);
    }
    EXPECT_EQ(Listing(Project.Path()), before);
}

// Each operation targets an entry of the other kind. The expected "Could not ..." messages,
// instead of the "already exists" ones, show that the refusal comes from the move itself.
TEST_F(ProjectModelTest, AMoveNeverReplacesAnEntryOfTheOtherKind) {
    // A folder where the renamed file should go, a file where the moved folder should go:
    // neither passes the name check of its own kind, and the move itself must refuse them.
    Project.MakeFolder("status.rest");
    Project.Write("orders/admin", "a file named like the folder");
    const std::set<std::string> before = Listing(Project.Path());

    EXPECT_EQ(RenameRequestFile(At("health.rest"), "status").Refusal, "Could not rename file.");
    EXPECT_EQ(MoveFolder(At("users/admin"), At("orders")).Refusal, "Could not move folder.");
    EXPECT_EQ(RenameFolder(At("users"), "health.rest").Refusal, "Could not rename folder.");
    EXPECT_EQ(MoveRequestFile(At("health.rest"), At("orders/admin")).Refusal,
              "Could not move file.");
    EXPECT_EQ(Listing(Project.Path()), before);
}

// Only CreateFolder names the path in its refusal; the others give a fixed sentence.
TEST_F(ProjectModelTest, OperationsOnEntriesThatAreGoneAreRefused) {
    const struct {
        ProjectChange change;
        std::string message;
    } cases[] = {
        {CreateFolder(At("gone"), "sub"), "Could not create folder: " + At("gone/sub").string()},
        {DuplicateRequestFile(At("gone.rest"), "copy"), "Could not duplicate file."},
        {RenameRequestFile(At("gone.rest"), "other"), "Could not rename file."},
        {RenameFolder(At("gone"), "other"), "Could not rename folder."},
        {MoveRequestFile(At("gone.rest"), At("orders")), "Could not move file."},
        {MoveFolder(At("gone"), At("orders")), "Could not move folder."},
        {DeleteRequestFile(At("gone.rest")), "Could not delete file."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.change.Refusal, c.message);
    }
    // The refused duplicate left no copy behind.
    EXPECT_FALSE(fs::exists(At("copy.rest")));
}

// The optional last argument is called after the name check and before the move on disk.
TEST_F(ProjectModelTest, AFolderMoveLetsTheCallerSaveOnlyOnceTheTargetIsFree) {
    Project.MakeFolder("orders/admin");
    int saves = 0;
    const auto save = [&saves] { ++saves; };

    // The target name is taken, so the move is refused before the save is called.
    EXPECT_TRUE(MoveFolder(At("users/admin"), At("orders"), save).Refusal);
    EXPECT_TRUE(RenameFolder(At("orders"), "users", save).Refusal);
    EXPECT_EQ(saves, 0) << "refused before the save";

    // The source is missing, yet the save has already run when the move fails, so the count rises
    // to 1.
    EXPECT_EQ(MoveFolder(At("gone"), At("orders"), save).Refusal, "Could not move folder.");
    EXPECT_EQ(saves, 1) << "saved before the move that then failed";

    const auto failingSave = [] { throw Failure("Unable to create file"); };
    // An exception thrown by the save comes out of RenameFolder, and the folder has not moved.
    EXPECT_THROW(RenameFolder(At("users"), "people", failingSave), Failure);
    EXPECT_TRUE(fs::is_directory(At("users"))) << "a failed save stops the move";
}

// When the parent folder is missing, CreateRequestFile throws Failure with the system's reason,
// whereas CreateFolder in the same case returns a refusal. The ".rest" extension is added before
// the write.
TEST_F(ProjectModelTest, ANewFileThatCannotBeWrittenThrowsTheFileSystemsMessage) {
    try {
        CreateRequestFile(At("gone"), "x");
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(std::string(failure.what()), "Unable to create file \"" +
                                                   At("gone/x.rest").string() +
                                                   "\": No such file or directory");
    }
}

TEST_F(ProjectModelTest, HttpFilesKeepTheirExtensionThroughRenameAndDuplicate) {
    Project.Write("api.http", "### one\nGET http://127.0.0.1/");

    // ".rest" is used unless an extension is passed; duplicate and rename keep the source file's
    // own extension.
    EXPECT_EQ(CreateRequestFile(At("orders"), "batch", ".http").Path, At("orders/batch.http"));
    EXPECT_EQ(DuplicateRequestFile(At("api.http"), "api2").Path, At("api2.http"));
    EXPECT_EQ(RenameRequestFile(At("api.http"), "service").Path, At("service.http"));
    EXPECT_EQ(ReadBytes(At("service.http")), "### one\nGET http://127.0.0.1/");
}

} // namespace
