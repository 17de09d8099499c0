#pragma once

#include "oauth/tokenanswer.h"

#include <chrono>
#include <compare>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The tokens of one sign-in as a key: its environment, its id, and the fingerprint of its
// filled settings (SettingsFingerprint), so that changed settings sign in anew.
struct TokenKey {
    std::string Environment;
    std::string Id;
    std::string Fingerprint;

    auto operator<=>(const TokenKey&) const = default;
};

// What the Tokens view shows of kept tokens; never a token itself.
struct HeldTokens {
    std::string Id;
    std::string Environment;
    // As the environment files name it: "Client Credentials", ...
    std::string Grant;
    // None: good until forgotten.
    std::optional<std::chrono::system_clock::time_point> Expiry;
    bool HasRefreshToken = false;
};

// The tokens the sign-ins of a window session, or of one korvane-send run, have fetched, in
// memory only. Safe to use from several threads: two requests may need tokens at once.
class TokenStore {
public:
    // How long before its expiry a token is renewed, so that it does not run out on the way.
    static constexpr std::chrono::seconds RenewAhead{30};
    // Tokens to replace those held, null when none are.
    using Renew = std::function<TokenSet(const TokenSet* held)>;

    // The tokens kept for key while they stay good for RenewAhead past `now`; otherwise those
    // `renew` gives, which are kept from then on. One renewal of a key runs at a time: a
    // caller that comes during it waits and takes its tokens. Failure from renew goes to the
    // caller, the tokens held staying as they were.
    TokenSet Obtain(const TokenKey& key, std::string_view grant,
                    std::chrono::system_clock::time_point now, const Renew& renew);

    // The tokens kept, by environment and id.
    std::vector<HeldTokens> List() const;
    // Forgets the tokens of the sign-in `id` of environment, of any settings.
    void Forget(std::string_view environment, std::string_view id);
    void ForgetAll();

private:
    struct Entry {
        // Held while the tokens are renewed.
        std::mutex Renewing;
        // Guarded by the store's Lock.
        std::optional<TokenSet> Tokens;
        std::string Grant;
    };

    mutable std::mutex Lock;
    std::map<TokenKey, std::shared_ptr<Entry>> Entries;
};
