#include "script/clientapi.h"

const char ClientApiSource[] = R"js(
(function (host, apiName) {
    "use strict";

    // Strings as they are, errors as "TypeError: message", other objects as JSON.
    function describe(value) {
        if (typeof value === "string") {
            return value;
        }
        if (value instanceof Error) {
            return String(value);
        }
        if (value !== null && typeof value === "object") {
            try {
                return JSON.stringify(value);
            } catch (circular) {
                return String(value);
            }
        }
        return String(value);
    }

    // The line of the script that called into this API: the innermost stack frame
    // ("name@source:line") that is not the API's own.
    function callerLine() {
        const frame = new Error().stack.split("\n").find(frame => frame.indexOf(apiName) < 0);
        return frame === undefined ? 0 : Number(frame.slice(frame.lastIndexOf(":") + 1)) || 0;
    }

    // client.assert throws, as the .http scripting API documents, so that the rest of a test
    // (or of the script) does not run. An assertion that no test catches is recorded by the
    // runner as a failed test of its own, named by the message.
    function assertionError(message) {
        const error = new Error(message === undefined ? "assertion failed" : describe(message));
        error.name = "AssertionError";
        error.testName = message === undefined ? "assertion" : error.message;
        return error;
    }

    function failureText(failure) {
        return failure instanceof Error && failure.name === "AssertionError"
            ? failure.message : describe(failure);
    }

    const global = {
        set(name, value) { host.SetGlobal(String(name), describe(value)); },
        get(name) { return host.Global(String(name)); },
        isEmpty() { return !host.HasGlobals(); },
        clear(name) { host.ClearGlobal(String(name)); },
        clearAll() { host.ClearGlobals(); },
    };

    // Tests run after the script's own code, as the .http scripting API documents: a test
    // sees what the script set after registering it.
    function newScope() {
        const tests = [];
        const client = {
            test(name, fn) { tests.push({ name: describe(name), fn: fn, line: callerLine() }); },
            assert(condition, message) {
                if (!condition) {
                    throw assertionError(message);
                }
            },
            log(...values) { host.Log(values.map(describe).join(" ")); },
            exit() { host.Exit(); },
            global: global,
        };
        // Qt's console would write to the program's own error output; a script's console.log
        // belongs in its log like client.log.
        const log = client.log;
        return {
            client: client,
            console: { log: log, info: log, warn: log, error: log, debug: log },
            runTests() {
                for (const test of tests) {
                    host.StartTest();
                    try {
                        test.fn();
                        host.FinishTest(test.name, true, "", test.line);
                    } catch (failure) {
                        host.FinishTest(test.name, false, failureText(failure), test.line);
                    }
                }
            },
        };
    }

    function require() {
        throw new Error(
            "require is not available: scripts cannot load modules, files or the network");
    }

    function headerFields(lines) {
        return lines.filter(line => line.indexOf(":") > 0).map(line => {
            const colon = line.indexOf(":");
            return { name: line.slice(0, colon).trim(), value: line.slice(colon + 1).trim() };
        });
    }

    function sameName(a, b) {
        return String(a).toLowerCase() === String(b).toLowerCase();
    }

    // Scripts get the request as it goes out, so its raw and substituted texts are the same.
    function requestText(text) {
        return { getRaw: () => text, tryGetSubstituted: () => text, toString: () => text };
    }

    function makeRequest(method, url, headerLines, body) {
        const headers = headerFields(headerLines).map(field => ({
            name: field.name,
            value: () => field.value,
            getRawValue: () => field.value,
            tryGetSubstitutedValue: () => field.value,
        }));
        return {
            method: method,
            url: requestText(url),
            body: requestText(body),
            headers: {
                all: () => headers.slice(),
                findByName: name => headers.find(header => sameName(header.name, name)) || null,
            },
            variables: {
                set(name, value) { host.SetRequestVariable(String(name), describe(value)); },
                get(name) { return host.RequestVariable(String(name)); },
            },
        };
    }

    function makeResponse(status, headerLines, mimeType, charset, body) {
        const fields = headerFields(headerLines);
        const valuesOf = name =>
            fields.filter(field => sameName(field.name, name)).map(field => field.value);
        return {
            status: status,
            body: body,
            headers: {
                valueOf: name => {
                    const values = valuesOf(name);
                    return values.length > 0 ? values[0] : null;
                },
                valuesOf: valuesOf,
            },
            contentType: { mimeType: mimeType, charset: charset },
        };
    }

    return {
        newScope: newScope,
        makeRequest: makeRequest,
        makeResponse: makeResponse,
        describe: describe,
        require: require,
    };
})
)js";
