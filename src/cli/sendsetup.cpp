#include "cli/sendsetup.h"

#include "cli/runoutput.h"
#include "cli/terminalprompt.h"
#include "request/tlscontextsettings.h"

#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The environment's connection settings, its files taken relative to the project folder, with
// the options' values over them. An encrypted key's passphrase is asked for on the terminal.
ConnectionSettings ConnectionFor(const SendOptions& options, const ConnectionSettings& environment,
                                 const fs::path& projectFolder) {
    ConnectionSettings settings =
        options.Environment ? WithFilesIn(environment, projectFolder) : ConnectionSettings();
    if (options.CaCertificate) {
        settings.CaCertificate = *options.CaCertificate;
    }
    if (options.Insecure) {
        settings.VerifyHostCertificate = false;
    }
    if (options.ClientCertificate) {
        // The environment's key belongs to the environment's certificate.
        settings.ClientCertificate = *options.ClientCertificate;
        settings.ClientCertificateKey.clear();
        settings.HasCertificatePassphrase = false;
    }
    if (options.ClientCertificateKey) {
        settings.ClientCertificateKey = *options.ClientCertificateKey;
    }
    if (options.Proxy) {
        settings.Proxy = *options.Proxy;
    }
    if (!settings.ClientCertificate.empty() &&
        (settings.HasCertificatePassphrase || KeyNeedsPassphrase(settings.KeyFile()))) {
        settings.Passphrase = AskPassphraseOnTerminal(settings.KeyFile());
    }
    return settings;
}

std::string UnknownEnvironment(const std::string& name, const Environments& environments) {
    std::string offered;
    for (const std::string& offeredName : environments.Names) {
        offered += (offered.empty() ? "" : ", ") + offeredName;
    }
    return "unknown environment '" + name + "'" +
           (offered.empty() ? " (no environment files found)" : " (offered: " + offered + ")");
}

} // namespace

std::variant<const SendSetup*, std::string> SendSetups::For(const fs::path& requestFolder) {
    fs::path projectFolder = requestFolder;
    const Environments none;
    const Environments* environments = &none;
    if (!Options.EnvironmentFiles.empty()) {
        environments = &Loaded({});
    } else if (const std::optional<fs::path> found = FindEnvironmentFolder(requestFolder)) {
        projectFolder = *found;
        environments = &Loaded(*found);
    }
    if (const auto made = Made.find(projectFolder); made != Made.end()) {
        return &made->second;
    }
    SendSetup setup{projectFolder, std::nullopt, {}, {}};
    if (Options.Environment) {
        std::variant<ChosenEnvironment, EnvironmentFailure> selected =
            SelectEnvironment(*environments, *Options.Environment);
        if (auto* chosen = std::get_if<ChosenEnvironment>(&selected)) {
            setup.Environment = std::move(*chosen);
        } else if (const EnvironmentFailure& failure = std::get<EnvironmentFailure>(selected);
                   failure.Why == EnvironmentFailure::Cause::FileNotRead) {
            setup.EnvironmentError = "Error: " + failure.Text;
        } else {
            return UnknownEnvironment(*Options.Environment, *environments);
        }
    }
    if (setup.EnvironmentError.empty()) {
        setup.Connection = ConnectionFor(
            Options, setup.Environment ? setup.Environment->Connection : ConnectionSettings(),
            projectFolder);
    }
    return &Made.emplace(projectFolder, std::move(setup)).first->second;
}

const Environments& SendSetups::Loaded(const fs::path& environmentFolder) {
    if (const auto loaded = LoadedEnvironments.find(environmentFolder);
        loaded != LoadedEnvironments.end()) {
        return loaded->second;
    }
    Environments environments =
        environmentFolder.empty()
            ? LoadEnvironmentFiles(std::vector<fs::path>(Options.EnvironmentFiles.begin(),
                                                         Options.EnvironmentFiles.end()))
            : LoadEnvironments(environmentFolder);
    for (const std::string& problem : environments.Problems) {
        WriteAll(STDERR_FILENO, "korvane-send: " + problem + "\n");
    }
    return LoadedEnvironments.emplace(environmentFolder, std::move(environments)).first->second;
}
