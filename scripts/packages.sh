# Debian packages the build, the tests, the window and the Debian package need; sourced by
# the other scripts.
KORVANE_PACKAGES=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-declarative-dev qt6-svg-dev libqt6svg6 qt6-image-formats-plugins qt6-qpa-plugins libqscintilla2-qt6-dev
    libssl-dev libnghttp2-dev libsqlite3-dev libyaml-cpp-dev nlohmann-json3-dev zlib1g-dev libbrotli-dev googletest libgtest-dev libbenchmark-dev
    fonts-dejavu-core curl nginx-light
    dpkg-dev desktop-file-utils appstream shared-mime-info libxml2-utils groff-base
)

# Installs whatever of the given packages is missing, with one apt-get update first.
install_missing_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
