#pragma once

#include "oauth/formfields.h"
#include "oauth/signinsettings.h"
#include "oauth/tokenanswer.h"
#include "request/exchangehop.h"
#include "request/httpexchange.h"
#include "request/requestoptions.h"
#include "text/failure.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What the user is shown of a device sign-in: where to go and the code to enter there.
struct DevicePrompt {
    std::string SignInId;
    std::string UserCode;
    std::string VerificationUri;
    // The address with the code in it; empty when the server gives none.
    std::string VerificationUriComplete;
};

// What a sign-in needs of the program that runs it.
struct SignInHooks {
    // Opens the authorization URL in the user's browser.
    std::function<void(const std::string& url)> OpenBrowser;
    // Shows the code of a device sign-in; the sign-in goes on while it is shown.
    std::function<void(const DevicePrompt&)> ShowDevicePrompt;
    // Waits between two polls of the token URL; throws Failure to stop the sign-in. Null
    // waits on the clock, ended at once by the request's CancelSignal.
    std::function<void(std::chrono::seconds)> Wait;
    // The time tokens expire by; null reads the system clock.
    std::function<std::chrono::system_clock::time_point()> Now;
    // How long the browser sign-in may take until the redirect comes back.
    std::chrono::milliseconds BrowserTimeLimit = std::chrono::minutes(5);
};

// One sign-in as it runs: its settings, how its requests go, the hooks, and the requests it
// made, as they went over the wire with the client's credentials masked.
class SignInRun {
public:
    // `options` as the request that needs the token goes: TLS settings, proxy, timeouts and
    // cancel signal; what belongs to that request alone (its cookies, connections, Digest or
    // AWS sign-in, body) is left out of the sign-in's requests.
    SignInRun(const SignInSettings& settings, const RequestOptions& options,
              const SignInHooks& hooks, std::vector<ExchangeHop>& hops);

    const SignInSettings& Settings() const { return Sign; }
    const SignInHooks& Hooks() const { return Callbacks; }
    const CancelSignal* Cancel() const { return Options.Cancel; }
    // Whether the request was cancelled; its message then goes to the user as it is.
    bool Cancelled() const;

    // POSTs the fields as a form to url, with the client's credentials as the settings say;
    // the answer, whatever its status. Throws Failure naming `step` ("the token request")
    // when no answer came.
    ExchangeResponse Post(const std::string& url, FormFields fields, std::string_view step);
    // A request to the token URL with the custom parameters of token requests: the tokens of
    // a successful answer. Throws Failure naming `step` and the server's answer otherwise.
    TokenSet RequestTokens(FormFields fields, std::string_view step);

    // `Sign-in "id": step failed: why`.
    Failure Failed(std::string_view step, std::string_view why) const;
    // `Sign-in "id": ` and the text.
    Failure Fault(std::string_view text) const;

    void Wait(std::chrono::seconds time) const;
    std::chrono::system_clock::time_point Now() const;

private:
    const SignInSettings& Sign;
    RequestOptions Options;
    const SignInHooks& Callbacks;
    std::vector<ExchangeHop>& Hops;
};

// The fields with the custom parameters that go everywhere and those that go `where`.
FormFields WithCustomParameters(FormFields fields, const SignInSettings& settings,
                                ParameterUse where);
