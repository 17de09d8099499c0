/*
 * Keeps tokens per TokenKey behind two kinds of lock. The store-wide Lock guards the map and each
 * entry's tokens, while each entry's own Renewing mutex makes renewals of one key run one at a
 * time without holding up other keys.
 */
#include "oauth/tokenstore.h"

TokenSet TokenStore::Obtain(const TokenKey& key, std::string_view grant,
                            std::chrono::system_clock::time_point now, const Renew& renew) {
    std::shared_ptr<Entry> entry;
    {
        const std::lock_guard<std::mutex> guard(Lock);
        std::shared_ptr<Entry>& slot = Entries[key];
        if (!slot) {
            slot = std::make_shared<Entry>();
        }
        entry = slot;
    }
    // Taken before the tokens are read, so a caller that arrives during a renewal waits, then
    // finds the renewed tokens and returns them.
    const std::lock_guard<std::mutex> renewing(entry->Renewing);
    std::optional<TokenSet> held;
    {
        const std::lock_guard<std::mutex> guard(Lock);
        held = entry->Tokens;
    }
    // With RenewAhead at 30 seconds, a token that expires in 40 seconds is reused, and one that
    // expires in 20 seconds is renewed.
    if (held && (!held->Expiry || *held->Expiry - RenewAhead > now)) {
        return *held;
    }
    // Lock is not held while renew runs; if renew throws, entry->Tokens stays as it was.
    TokenSet renewed = renew(held ? &*held : nullptr);
    const std::lock_guard<std::mutex> guard(Lock);
    entry->Tokens = renewed;
    entry->Grant = grant;
    return renewed;
}

std::vector<HeldTokens> TokenStore::List() const {
    const std::lock_guard<std::mutex> guard(Lock);
    std::vector<HeldTokens> held;
    for (const auto& [key, entry] : Entries) {
        if (entry->Tokens) {
            held.push_back({key.Id, key.Environment, entry->Grant, entry->Tokens->Expiry,
                            !entry->Tokens->RefreshToken.empty()});
        }
    }
    return held;
}

void TokenStore::Forget(std::string_view environment, std::string_view id) {
    const std::lock_guard<std::mutex> guard(Lock);
    std::erase_if(Entries, [&](const auto& kept) {
        return kept.first.Environment == environment && kept.first.Id == id;
    });
}

void TokenStore::ForgetAll() {
    const std::lock_guard<std::mutex> guard(Lock);
    Entries.clear();
}
