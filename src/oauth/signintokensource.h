#pragma once

#include "environment/authtokens.h"
#include "environment/environments.h"
#include "environment/variables.h"
#include "oauth/signinrun.h"
#include "oauth/tokenstore.h"
#include "request/exchangehop.h"
#include "request/requestoptions.h"

#include <string>
#include <string_view>
#include <vector>

// Where the placeholders {{$auth.token("id")}} and {{$auth.idToken("id")}} of one request get
// their tokens: the chosen environment's sign-ins, their tokens kept in the session's store.
// The senders make one for each request and give it to the resolver as VariableContext::Tokens.
class SignInTokenSource : public AuthTokenSource {
public:
    // `entries` are the chosen environment's sign-ins ("" for none chosen); `variables` fill
    // their settings: the request's own variables (its Tokens are not used). The sign-ins'
    // requests go with the TLS settings, proxy, timeouts and cancel signal of `options`.
    // `entries`, `variables`' set and `store` must outlive it.
    SignInTokenSource(std::string environment, const AuthEntries& entries,
                      const VariableContext& variables, const RequestOptions& options,
                      SignInHooks hooks, TokenStore& store);

    std::string Token(std::string_view id, Kind kind) override;

    // The requests the sign-ins sent, in order, the client's credentials masked: to be shown
    // before the request's own.
    const std::vector<ExchangeHop>& Hops() const { return SignInHops; }

private:
    std::string Environment;
    const AuthEntries& Entries;
    VariableContext Variables;
    RequestOptions Options;
    SignInHooks Hooks;
    TokenStore& Store;
    std::vector<ExchangeHop> SignInHops;
};
