#include "environment/connectionsettings.h"

namespace fs = std::filesystem;

namespace {

void MakeAbsolute(std::string& file, const fs::path& folder) {
    if (!file.empty()) {
        file = (folder / fs::path(file)).lexically_normal().string();
    }
}

} // namespace

ConnectionSettings WithFilesIn(ConnectionSettings settings, const fs::path& folder) {
    MakeAbsolute(settings.CaCertificate, folder);
    MakeAbsolute(settings.ClientCertificate, folder);
    MakeAbsolute(settings.ClientCertificateKey, folder);
    return settings;
}
