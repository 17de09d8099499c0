#pragma once

#include "cli/sendoptions.h"
#include "environment/environments.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>

// What the request files of one folder are sent with.
struct SendSetup {
    // Where the environment files were found, else the request file's folder: where
    // {{$dotenv NAME}} looks for its .env file.
    std::filesystem::path ProjectFolder;
    // The environment --env chose; none without --env.
    std::optional<ChosenEnvironment> Environment;
    // Set when an environment file could not be read: every request fails with it, as in the
    // window, rather than go out without the values that file would give.
    std::string EnvironmentError;
    // The environment's connection settings with the options' values over them.
    ConnectionSettings Connection;
};

// The setups of the folders of a run, each made once: its environment files read (their
// problems written to standard error), the environment chosen, an encrypted key's passphrase
// asked for on the terminal. Not synchronised: made before the sending starts.
class SendSetups {
public:
    explicit SendSetups(const SendOptions& options) : Options(options) {}

    // The setup of a request file in `requestFolder`; the problem when --env names an
    // environment that its environment files do not offer.
    std::variant<const SendSetup*, std::string> For(const std::filesystem::path& requestFolder);

private:
    const Environments& Loaded(const std::filesystem::path& environmentFolder);

    const SendOptions& Options;
    // By the folder of the environment files; the empty path for those of --env-file.
    std::map<std::filesystem::path, Environments> LoadedEnvironments;
    // By project folder.
    std::map<std::filesystem::path, SendSetup> Made;
};
