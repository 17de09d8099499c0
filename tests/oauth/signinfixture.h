#pragma once

#include "authorizationserver.h"
#include "environment/jsonoutline.h"
#include "oauth/signintokensource.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Sign-ins against an AuthorizationServer: entries written as JSON with {{authBase}} for the
// server, a clock that only the injected waits move, and the store of one session.
class SignInFixture : public testing::Test {
protected:
    // The sign-ins of an "Auth" object, such as {"api": {"Type": "OAuth2", ...}}.
    static AuthEntries EntriesOf(std::string_view json) {
        std::variant<JsonOutline, JsonOutlineError> outline = ReadJsonOutline(json, 4);
        EXPECT_TRUE(std::holds_alternative<JsonOutline>(outline)) << json;
        AuthEntries entries;
        for (JsonMember& member : std::get<JsonOutline>(outline).Members) {
            entries[member.Name] = std::move(member.Value);
        }
        return entries;
    }

    // A token answer: {"access_token": ..., "expires_in": ..., "refresh_token": ...}.
    static std::string TokenJson(std::string_view access, int expiresIn = 3600,
                                 std::string_view refresh = "") {
        std::string json = std::string(R"({"access_token":")")
                               .append(access)
                               .append(R"(","token_type":"Bearer","expires_in":)")
                               .append(std::to_string(expiresIn));
        if (!refresh.empty()) {
            json.append(R"(,"refresh_token":")").append(refresh).append("\"");
        }
        return json.append("}");
    }

    // Answers each path with its answers in turn, the last one again once they run out.
    static AuthorizationServer::Handler
    InTurn(std::map<std::string, std::vector<ServerAnswer>> answers) {
        auto script = std::make_shared<std::map<std::string, std::vector<ServerAnswer>>>(answers);
        auto counts = std::make_shared<std::map<std::string, std::size_t>>();
        return [script, counts](const ReceivedRequest& request) {
            const std::string path = request.Target.substr(0, request.Target.find('?'));
            const auto found = script->find(path);
            if (found == script->end()) {
                return ServerAnswer{404, R"({"error":"not_found"})"};
            }
            std::size_t& count = (*counts)[path];
            const std::size_t index = std::min(count++, found->second.size() - 1);
            return found->second[index];
        };
    }

    SignInHooks Hooks() {
        SignInHooks hooks;
        hooks.Wait = [this](std::chrono::seconds time) {
            Waits.push_back(time);
            Clock += time;
        };
        hooks.Now = [this] { return Clock; };
        hooks.OpenBrowser = Browser;
        hooks.ShowDevicePrompt = [this](const DevicePrompt& prompt) { Prompts.push_back(prompt); };
        return hooks;
    }

    // The token of the sign-in `id` of entries, as {{$auth.token("id")}} of a request gets it
    // in environment "dev" with authBase the server's address; its sign-in requests in Hops.
    std::string TokenOf(const AuthEntries& entries, const AuthorizationServer& server,
                        std::string_view id = "api",
                        AuthTokenSource::Kind kind = AuthTokenSource::Kind::Access) {
        Variables["authBase"] = {server.Url(""), false, {}};
        const VariableContext context{&Variables, "dev", {}, true, nullptr};
        SignInTokenSource source("dev", entries, context, Options, Hooks(), Store);
        try {
            std::string token = source.Token(id, kind);
            Hops = source.Hops();
            return token;
        } catch (const Failure&) {
            Hops = source.Hops();
            throw;
        }
    }

    // The message of the Failure that getting the token ends with.
    std::string FailureOf(const AuthEntries& entries, const AuthorizationServer& server) {
        try {
            TokenOf(entries, server);
        } catch (const Failure& failure) {
            return failure.Message();
        }
        ADD_FAILURE() << "no failure";
        return {};
    }

    VariableSet Variables;
    RequestOptions Options;
    TokenStore Store;
    std::chrono::system_clock::time_point Clock{std::chrono::hours(24 * 365 * 50)};
    std::vector<std::chrono::seconds> Waits;
    std::vector<ExchangeHop> Hops;
    std::function<void(const std::string&)> Browser;
    std::vector<DevicePrompt> Prompts;
};
