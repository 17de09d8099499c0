#include "oauth/devicesignin.h"

#include "oauth/signinrun.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

constexpr char AuthorizationStep[] = "the device authorization request";
constexpr char TokenStep[] = "the token request";
constexpr char DeviceCodeGrant[] = "urn:ietf:params:oauth:grant-type:device_code";
constexpr std::chrono::seconds DefaultInterval{5};
constexpr std::chrono::seconds SlowDownStep{5};

// What the device authorization URL answered.
struct DeviceCode {
    std::string Code;
    DevicePrompt Prompt;
    std::chrono::seconds Interval = DefaultInterval;
    std::optional<std::chrono::system_clock::time_point> Expiry;
};

std::string TextMember(const Json& object, const char* name) {
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::optional<std::chrono::seconds> SecondsMember(const Json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_number()) {
        return std::nullopt;
    }
    // A day at most: the wait is the user's.
    return std::chrono::seconds(std::clamp<long long>(found->get<long long>(), 1, 86400));
}

DeviceCode RequestDeviceCode(SignInRun& run) {
    const SignInSettings& settings = run.Settings();
    FormFields fields;
    if (!settings.Scope.empty()) {
        fields.emplace_back("scope", settings.Scope);
    }
    const ExchangeResponse response =
        run.Post(settings.DeviceAuthUrl,
                 WithCustomParameters(std::move(fields), settings, ParameterUse::AuthRequest),
                 AuthorizationStep);
    const std::string_view body = response.Body.View();
    if (response.StatusCode < 200 || response.StatusCode > 299) {
        throw run.Failed(AuthorizationStep, AnswerProblem(response));
    }
    const Json answer = Json::parse(body, nullptr, false);
    if (!answer.is_object()) {
        throw run.Failed(AuthorizationStep, "the answer is not a JSON object");
    }
    DeviceCode device;
    device.Code = TextMember(answer, "device_code");
    device.Prompt.SignInId = settings.Id;
    device.Prompt.UserCode = TextMember(answer, "user_code");
    // Some servers name it verification_url.
    device.Prompt.VerificationUri = TextMember(answer, "verification_uri");
    if (device.Prompt.VerificationUri.empty()) {
        device.Prompt.VerificationUri = TextMember(answer, "verification_url");
    }
    device.Prompt.VerificationUriComplete = TextMember(answer, "verification_uri_complete");
    if (device.Code.empty() || device.Prompt.UserCode.empty() ||
        device.Prompt.VerificationUri.empty()) {
        throw run.Failed(AuthorizationStep,
                         "the answer lacks device_code, user_code or verification_uri");
    }
    device.Interval = SecondsMember(answer, "interval").value_or(DefaultInterval);
    if (const std::optional<std::chrono::seconds> lifetime = SecondsMember(answer, "expires_in")) {
        device.Expiry = run.Now() + *lifetime;
    }
    return device;
}

} // namespace

TokenSet SignInOnDevice(SignInRun& run) {
    if (!run.Hooks().ShowDevicePrompt) {
        throw run.Failed("the device sign-in", "there is no way to show its code here");
    }
    DeviceCode device = RequestDeviceCode(run);
    run.Hooks().ShowDevicePrompt(device.Prompt);
    for (;;) {
        run.Wait(device.Interval);
        if (device.Expiry && run.Now() >= *device.Expiry) {
            throw run.Failed("the device sign-in", "the code expired before the sign-in was done");
        }
        const FormFields fields{{"grant_type", DeviceCodeGrant}, {"device_code", device.Code}};
        const ExchangeResponse response = run.Post(
            run.Settings().TokenUrl,
            WithCustomParameters(fields, run.Settings(), ParameterUse::TokenRequest), TokenStep);
        const std::string_view body = response.Body.View();
        if (response.StatusCode >= 200 && response.StatusCode <= 299) {
            std::variant<TokenSet, std::string> tokens = ReadTokenAnswer(body, run.Now());
            if (const auto* problem = std::get_if<std::string>(&tokens)) {
                throw run.Failed(TokenStep, *problem);
            }
            return std::get<TokenSet>(std::move(tokens));
        }
        const std::string error = ErrorCode(body);
        if (error == "authorization_pending") {
            continue;
        }
        if (error == "slow_down") {
            device.Interval += SlowDownStep;
            continue;
        }
        const std::string problem = AnswerProblem(response);
        if (error == "access_denied" || error == "expired_token") {
            throw run.Failed("the device sign-in", problem.substr(problem.find(' ') + 1));
        }
        throw run.Failed(TokenStep, problem);
    }
}
