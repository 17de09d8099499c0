// OpenAPI descriptions as request files: a request per operation, each sent to a loopback
// recorder with baseUrl pointing at it, and a clear failure for what is no OpenAPI 3 text.
#include "import/openapiimport.h"

#include "httpfile/httpfilesession.h"
#include "text/failure.h"

#include "collectionparts.h"
#include "support/loopbackanswers.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

// A shop with an operation for each way of naming, grouping, signing in and sending a body.
const std::string ShopJson = R"json({
  "openapi": "3.0.3",
  "info": {"title": "Shop", "version": "1"},
  "servers": [
    {"url": "{scheme}://127.0.0.1:{port}/v1/", "variables": {"scheme": {"default": "http"}, "port": {"default": "8080"}}},
    {"url": "https://staging.example.com", "description": "Staging"}
  ],
  "security": [{"bearerAuth": []}],
  "paths": {
    "/users/{id}": {
      "parameters": [{"name": "id", "in": "path", "required": true, "schema": {"type": "integer", "example": 42}}],
      "get": {
        "tags": ["Users"],
        "summary": "Get user",
        "description": "Reads one user.\n@timeout 5",
        "parameters": [
          {"name": "verbose", "in": "query", "schema": {"type": "boolean"}},
          {"name": "fields", "in": "query", "required": true, "schema": {"type": "string", "default": "name,email"}},
          {"name": "X-Trace", "in": "header", "example": "t1"},
          {"name": "X-Debug", "in": "header"},
          {"name": "lang", "in": "cookie", "required": true, "example": "en"},
          {"name": "Accept", "in": "header", "example": "text/html"}
        ],
        "security": [{"basicAuth": []}, {"apiKeyHeader": []}]
      }
    },
    "/users": {
      "post": {
        "tags": ["Users"],
        "operationId": "createUser",
        "requestBody": {"content": {
          "application/xml": {"schema": {"$ref": "#/components/schemas/User"}},
          "application/json": {"schema": {"$ref": "#/components/schemas/User"}}
        }},
        "security": [{"apiKeyHeader": [], "apiKeyQuery": [], "apiKeyCookie": []}]
      }
    },
    "/pets": {
      "post": {
        "tags": ["Pets"],
        "requestBody": {"$ref": "#/components/requestBodies/PetForm"},
        "security": [{"oauth": ["write"]}]
      }
    },
    "/upload": {
      "put": {
        "summary": "Upload",
        "security": [],
        "requestBody": {"content": {"multipart/form-data": {
          "schema": {"type": "object", "properties": {
            "note": {"type": "string", "example": "a b"},
            "file": {"type": "string", "format": "binary"}}},
          "encoding": {"file": {"contentType": "image/png"}}
        }}}
      }
    },
    "/nodes": {
      "post": {
        "summary": "Tree",
        "security": [],
        "requestBody": {"content": {"application/json": {"schema": {"$ref": "#/components/schemas/Node"}}}}
      }
    },
    "/echo": {
      "post": {
        "summary": "Echo text",
        "security": [],
        "requestBody": {"content": {"text/plain": {"example": "hello\nworld"}}}
      }
    },
    "/choices/{kind}": {
      "patch": {
        "summary": "Choose",
        "security": [],
        "parameters": [
          {"name": "kind", "in": "path", "required": true, "schema": {"type": "string"}},
          {"name": "tag", "in": "query", "example": ["a b", "c"]}
        ],
        "requestBody": {"content": {"application/json": {
          "examples": {"first": {"value": {"pick": 1}}, "second": {"value": {"pick": 2}}},
          "schema": {"$ref": "#/components/schemas/Choice"}
        }}}
      }
    },
    "/external": {
      "delete": {
        "summary": "External",
        "security": [],
        "requestBody": {"content": {"application/json": {"schema": {"$ref": "other.yaml#/Thing"}}}},
        "callbacks": {"done": {}}
      }
    },
    "/weird": {
      "get": {"tags": ["../up"], "summary": "../../etc/passwd"}
    }
  },
  "components": {
    "securitySchemes": {
      "bearerAuth": {"type": "http", "scheme": "bearer"},
      "basicAuth": {"type": "http", "scheme": "basic"},
      "apiKeyHeader": {"type": "apiKey", "in": "header", "name": "X-API-Key"},
      "apiKeyQuery": {"type": "apiKey", "in": "query", "name": "api_key"},
      "apiKeyCookie": {"type": "apiKey", "in": "cookie", "name": "session"},
      "oauth": {"type": "oauth2", "flows": {}}
    },
    "requestBodies": {
      "PetForm": {"content": {"application/x-www-form-urlencoded": {"schema": {"$ref": "#/components/schemas/Pet"}}}}
    },
    "schemas": {
      "User": {"type": "object", "properties": {
        "id": {"type": "integer", "readOnly": true},
        "name": {"type": "string", "example": "Ann"},
        "email": {"type": "string", "format": "email"},
        "born": {"type": "string", "format": "date-time"},
        "tags": {"type": "array", "items": {"type": "string"}},
        "active": {"type": "boolean"},
        "role": {"type": "string", "enum": ["admin", "user"]},
        "score": {"type": ["number", "null"]},
        "nick": {"type": "string", "nullable": true},
        "size": {"type": "number"}
      }},
      "Node": {"type": "object", "properties": {
        "name": {"type": "string"},
        "children": {"type": "array", "items": {"$ref": "#/components/schemas/Node"}}
      }},
      "Named": {"properties": {"name": {"type": "string", "default": "Rex & Co"}}},
      "Pet": {"allOf": [{"$ref": "#/components/schemas/Named"}, {"properties": {"kind": {"const": "cat"}}}]},
      "Choice": {"oneOf": [{"type": "integer"}, {"type": "string"}]}
    }
  }
}
)json";

// The same description in YAML, block and flow styles mixed.
const std::string ShopYaml = R"yaml(openapi: 3.0.3
info: {title: Shop, version: "1"}
servers:
  - url: "{scheme}://127.0.0.1:{port}/v1/"
    variables:
      scheme: {default: http}
      port: {default: "8080"}
  - url: https://staging.example.com
    description: Staging
security:
  - bearerAuth: []
paths:
  /users/{id}:
    parameters:
      - {name: id, in: path, required: true, schema: {type: integer, example: 42}}
    get:
      tags: [Users]
      summary: Get user
      description: |-
        Reads one user.
        @timeout 5
      parameters:
        - {name: verbose, in: query, schema: {type: boolean}}
        - {name: fields, in: query, required: true, schema: {type: string, default: "name,email"}}
        - {name: X-Trace, in: header, example: t1}
        - {name: X-Debug, in: header}
        - {name: lang, in: cookie, required: true, example: en}
        - {name: Accept, in: header, example: text/html}
      security:
        - basicAuth: []
        - apiKeyHeader: []
  /users:
    post:
      tags: [Users]
      operationId: createUser
      requestBody:
        content:
          application/xml:
            schema: {$ref: "#/components/schemas/User"}
          application/json:
            schema: {$ref: "#/components/schemas/User"}
      security:
        - {apiKeyHeader: [], apiKeyQuery: [], apiKeyCookie: []}
  /pets:
    post:
      tags: [Pets]
      requestBody: {$ref: "#/components/requestBodies/PetForm"}
      security:
        - oauth: [write]
  /upload:
    put:
      summary: Upload
      security: []
      requestBody:
        content:
          multipart/form-data:
            schema:
              type: object
              properties:
                note: {type: string, example: a b}
                file: {type: string, format: binary}
            encoding:
              file: {contentType: image/png}
  /nodes:
    post:
      summary: Tree
      security: []
      requestBody:
        content:
          application/json:
            schema: {$ref: "#/components/schemas/Node"}
  /echo:
    post:
      summary: Echo text
      security: []
      requestBody:
        content:
          text/plain:
            example: "hello\nworld"
  /choices/{kind}:
    patch:
      summary: Choose
      security: []
      parameters:
        - {name: kind, in: path, required: true, schema: {type: string}}
        - {name: tag, in: query, example: [a b, c]}
      requestBody:
        content:
          application/json:
            examples:
              first: {value: {pick: 1}}
              second: {value: {pick: 2}}
            schema: {$ref: "#/components/schemas/Choice"}
  /external:
    delete:
      summary: External
      security: []
      requestBody:
        content:
          application/json:
            schema: {$ref: "other.yaml#/Thing"}
      callbacks: {done: {}}
  /weird:
    get: {tags: [../up], summary: ../../etc/passwd}
components:
  securitySchemes:
    bearerAuth: {type: http, scheme: bearer}
    basicAuth: {type: http, scheme: basic}
    apiKeyHeader: {type: apiKey, in: header, name: X-API-Key}
    apiKeyQuery: {type: apiKey, in: query, name: api_key}
    apiKeyCookie: {type: apiKey, in: cookie, name: session}
    oauth: {type: oauth2, flows: {}}
  requestBodies:
    PetForm:
      content:
        application/x-www-form-urlencoded:
          schema: {$ref: "#/components/schemas/Pet"}
  schemas:
    User:
      type: object
      properties:
        id: {type: integer, readOnly: true}
        name: {type: string, example: Ann}
        email: {type: string, format: email}
        born: {type: string, format: date-time}
        tags: {type: array, items: {type: string}}
        active: {type: boolean}
        role: {type: string, enum: [admin, user]}
        score: {type: [number, "null"]}
        nick: {type: string, nullable: true}
        size: {type: number}
    Node:
      type: object
      properties:
        name: {type: string}
        children: {type: array, items: {$ref: "#/components/schemas/Node"}}
    Named:
      properties:
        name: {type: string, default: Rex & Co}
    Pet:
      allOf:
        - $ref: "#/components/schemas/Named"
        - properties: {kind: {const: cat}}
    Choice:
      oneOf: [{type: integer}, {type: string}]
)yaml";

const ImportedFile& FileAt(const ImportedCollection& collection, const std::string& path) {
    for (const ImportedFile& file : collection.Files) {
        if (file.Path == path) {
            return file;
        }
    }
    throw std::runtime_error("no file " + path);
}

bool HasNote(const ImportedCollection& collection, const std::string& where,
             const std::string& what) {
    for (const ImportNote& note : collection.Notes) {
        if (note.Where == where && note.What == what) {
            return true;
        }
    }
    return false;
}

// The bytes the file's one request puts on the wire, with baseUrl and the sign-in variables
// given by the environment and the recorder's address standing as "{host}".
std::string WireOf(const ImportedFile& file, const TempFolder& folder) {
    LoopbackServer server({OkAnswer("")});
    const VariableSet environment = {
        {"baseUrl", {WithHost("http://{host}", server), false}},
        {"username", {"u", false}},
        {"password", {"p", true}},
        {"token", {"t", true}},
        {"X-API-Key", {"k", true}},
        {"api_key", {"q", true}},
        {"session", {"s", true}},
        {"kind", {"fish", false}},
    };
    const HttpFile parsed = ParseHttpFile(file.Text);
    if (parsed.Requests.size() != 1u) {
        ADD_FAILURE() << file.Path << " holds " << parsed.Requests.size() << " requests";
        return {};
    }
    HttpFileSession session;
    const HttpFileSendContext context{folder.Path(), &environment, "default", folder.Path(),
                                      nullptr,       nullptr,      {}};
    const HttpFileOutcome outcome = SendHttpFileRequest(parsed, 0, session, context);
    EXPECT_EQ(outcome.Parts.ErrorText, "") << file.Path;
    std::string wire = server.Request(0);
    const std::string host = WithHost("{host}", server);
    for (std::size_t at; (at = wire.find(host)) != std::string::npos;) {
        wire.replace(at, host.size(), "{host}");
    }
    return wire;
}

std::string Wire(std::string_view requestLine, std::string_view headers,
                 std::string_view body = "") {
    std::string wire =
        std::string(requestLine) + " HTTP/1.1\r\nHost: {host}\r\n" + std::string(headers);
    if (!body.empty()) {
        wire += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    return wire + "Connection: close\r\n\r\n" + std::string(body);
}

TEST(OpenApiImport, YamlGivesWhatJsonGives) {
    const ImportedCollection fromJson = ReadOpenApi(ShopJson);
    const ImportedCollection fromYaml = ReadOpenApi(ShopYaml);

    ASSERT_EQ(fromYaml.Files.size(), fromJson.Files.size());
    for (std::size_t index = 0; index < fromJson.Files.size(); ++index) {
        EXPECT_EQ(fromYaml.Files[index].Path, fromJson.Files[index].Path);
        EXPECT_EQ(fromYaml.Files[index].Text, fromJson.Files[index].Text);
    }
    EXPECT_EQ(fromYaml.PublicEnvironment, fromJson.PublicEnvironment);
    ASSERT_EQ(fromYaml.Notes.size(), fromJson.Notes.size());
    for (std::size_t index = 0; index < fromJson.Notes.size(); ++index) {
        EXPECT_EQ(fromYaml.Notes[index].Where, fromJson.Notes[index].Where);
        EXPECT_EQ(fromYaml.Notes[index].What, fromJson.Notes[index].What);
    }
}

TEST(OpenApiImport, OperationsBecomeFilesInTheFoldersOfTheirTags) {
    const ImportedCollection collection = ReadOpenApi(ShopJson);

    const std::vector<std::string> paths = PathsOf(collection);
    EXPECT_EQ(paths, (std::vector<std::string>{"Users/Get user.http", "Users/createUser.http",
                                               "Pets/POST -pets.http", "Upload.http", "Tree.http",
                                               "Echo text.http", "Choose.http", "External.http",
                                               "-up/-..-etc-passwd.http"}));
    EXPECT_EQ(nlohmann::json::parse(collection.PublicEnvironment),
              nlohmann::json::parse(R"({"default": {"baseUrl": "http://127.0.0.1:8080/v1"},
                                        "Staging": {"baseUrl": "https://staging.example.com"}})"));
    EXPECT_EQ(collection.PrivateEnvironment, "");
}

TEST(OpenApiImport, ParametersBecomeVariablesQueryHeadersAndComments) {
    const ImportedCollection collection = ReadOpenApi(ShopJson);

    EXPECT_EQ(FileAt(collection, "Users/Get user.http").Text,
              "# Reads one user.\r\n"
              "# > @timeout 5\r\n"
              "@id = 42\r\n"
              "# optional query: verbose\r\n"
              "# optional header: X-Debug\r\n"
              "### Get user\r\n"
              "GET {{baseUrl}}/users/{{id}}?fields=name%2Cemail\r\n"
              "X-Trace: t1\r\n"
              "Authorization: Basic {{username}}:{{password}}\r\n"
              "Cookie: lang=en\r\n");
}

TEST(OpenApiImport, WhatIsNotConvertedIsNoted) {
    const ImportedCollection collection = ReadOpenApi(ShopJson);

    const std::pair<std::string, std::string> expected[] = {
        {"GET /users/{id}", "description lines starting with '@' quoted with \"> \""},
        {"GET /users/{id}", "header parameter Accept left out: the media type and sign-in give it"},
        {"GET /users/{id}", "alternative sign-in apiKeyHeader not used"},
        {"POST /users: request body", "media type application/xml not used"},
        {"POST /pets", "OAuth 2.0 sign-in not converted"},
        {"PUT /upload: request body", "file part \"file\" reads ./file: put the file there"},
        {"POST /nodes: request body", "recursive schema #/components/schemas/Node cut off with {}"},
        {"PATCH /choices/{kind}", "no example for path parameter kind: give {{kind}} a value"},
        {"PATCH /choices/{kind}: request body", "examples not used: second"},
        {"DELETE /external: request body",
         "external reference other.yaml#/Thing not followed; {} in its place"},
        {"DELETE /external", "callbacks not converted"},
    };
    for (const auto& [where, what] : expected) {
        EXPECT_TRUE(HasNote(collection, where, what)) << where << ": " << what;
    }
    EXPECT_EQ(collection.Notes.size(), std::size(expected));
}

struct WireCase {
    const char* Path;
    std::string Wire;
};

class OpenApiOnTheWireTest : public testing::TestWithParam<WireCase> {};

TEST_P(OpenApiOnTheWireTest, RecorderReceivesTheOperation) {
    const ImportedCollection collection = ReadOpenApi(ShopJson);
    TempFolder folder;
    folder.Write("file", "\x89PNG");

    EXPECT_EQ(WireOf(FileAt(collection, GetParam().Path), folder), GetParam().Wire);
}

INSTANTIATE_TEST_SUITE_P(
    Shop, OpenApiOnTheWireTest,
    testing::Values(
        WireCase{"Users/Get user.http",
                 Wire("GET /users/42?fields=name%2Cemail",
                      "X-Trace: t1\r\nAuthorization: Basic dTpw\r\nCookie: lang=en\r\n")},
        WireCase{"Users/createUser.http",
                 Wire("POST /users?api_key=q",
                      "X-API-Key: k\r\nCookie: session=s\r\nContent-Type: application/json\r\n",
                      "{\r\n  \"name\": \"Ann\",\r\n  \"email\": \"user@example.com\",\r\n"
                      "  \"born\": \"2024-01-01T00:00:00Z\",\r\n  \"tags\": [\r\n    \"string\"\r\n"
                      "  ],\r\n  \"active\": true,\r\n  \"role\": \"admin\",\r\n  \"score\": 0,\r\n"
                      "  \"nick\": \"string\",\r\n  \"size\": 0\r\n}")},
        WireCase{"Pets/POST -pets.http",
                 Wire("POST /pets", "Content-Type: application/x-www-form-urlencoded\r\n",
                      "name=Rex%20%26%20Co&kind=cat")},
        WireCase{"Upload.http",
                 Wire("PUT /upload",
                      "Content-Type: multipart/form-data; boundary=KorvaneFormBoundary\r\n",
                      "--KorvaneFormBoundary\r\nContent-Disposition: form-data; name=\"note\"\r\n"
                      "\r\na b\r\n--KorvaneFormBoundary\r\nContent-Disposition: form-data; "
                      "name=\"file\"; filename=\"file\"\r\nContent-Type: image/png\r\n\r\n"
                      "\x89PNG\r\n--KorvaneFormBoundary--")},
        WireCase{"Tree.http",
                 Wire("POST /nodes", "Content-Type: application/json\r\n",
                      "{\r\n  \"name\": \"string\",\r\n  \"children\": [\r\n    {}\r\n  ]\r\n}")},
        WireCase{"Echo text.http",
                 Wire("POST /echo", "Content-Type: text/plain\r\n", "hello\r\nworld")},
        WireCase{"Choose.http",
                 Wire("PATCH /choices/fish?tag=a%20b&tag=c", "Content-Type: application/json\r\n",
                      "{\r\n  \"pick\": 1\r\n}")},
        WireCase{"External.http",
                 Wire("DELETE /external", "Content-Type: application/json\r\n", "{}")},
        WireCase{"-up/-..-etc-passwd.http", Wire("GET /weird", "Authorization: Bearer t\r\n")}),
    [](const testing::TestParamInfo<WireCase>& info) {
        return "Operation" + std::to_string(info.index);
    });

// OpenAPI 3.1: type arrays, const, schema examples as a list, a server variable without a
// default and webhooks; references that lead in a circle, schemas nested deep or wide.
TEST(OpenApiImport, SchemasOf31AndHostileSchemasGiveExamples) {
    std::string deep = R"({"type": "string"})";
    for (int level = 0; level < 100; ++level) {
        deep = R"({"type": "object", "properties": {"a": )" + deep + "}}";
    }
    std::string wide;
    for (int level = 0; level < 10; ++level) {
        std::string properties;
        for (int property = 0; property < 10; ++property) {
            properties += std::string(properties.empty() ? "" : ", ") + "\"p" +
                          std::to_string(property) + "\": {\"$ref\": \"#/components/schemas/W" +
                          std::to_string(level + 1) + "\"}";
        }
        wide += "\"W" + std::to_string(level) + "\": {\"properties\": {" + properties + "}}, ";
    }
    const std::string source =
        R"({"openapi": "3.1.0", "servers": [{"url": "https://{region}.example.com"}],
            "webhooks": {"ping": {}},
            "paths": {"/a": {"post": {"requestBody": {"content": {"application/json": {"schema":
              {"properties": {"n": {"type": ["null", "integer"]}, "c": {"const": "x"},
                              "e": {"type": "string", "examples": ["first", "second"]},
                              "loop": {"$ref": "#/components/schemas/Loop"},
                              "deep": )" +
        deep + R"(, "wide": {"$ref": "#/components/schemas/W0"}}}}}}}}},
            "components": {"schemas": {)" +
        wide + R"("W10": {"type": "integer"},
              "Loop": {"$ref": "#/components/schemas/Loop2"},
              "Loop2": {"$ref": "#/components/schemas/Loop"}}}})";

    const ImportedCollection collection = ReadOpenApi(source);

    ASSERT_EQ(collection.Files.size(), 1u);
    const std::string& text = collection.Files[0].Text;
    const std::size_t body = text.find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos);
    const nlohmann::ordered_json example = nlohmann::ordered_json::parse(text.substr(body));
    EXPECT_EQ(example["n"], 0);
    EXPECT_EQ(example["c"], "x");
    EXPECT_EQ(example["e"], "first");
    EXPECT_EQ(example["loop"], nlohmann::ordered_json::object());
    EXPECT_EQ(
        nlohmann::json::parse(collection.PublicEnvironment),
        nlohmann::json::parse(R"({"default": {"baseUrl": "https://{{region}}.example.com"}})"));
    const std::pair<std::string, std::string> expected[] = {
        {"servers 1", "server variable \"region\" has no default; left as {{region}}"},
        {"webhooks", "1 webhooks not converted: the server sends them"},
        {"POST /a: request body",
         "references that lead in a circle at #/components/schemas/Loop2; {} in its place"},
        {"POST /a: request body", "schema nested deeper than 32 levels cut off with {}"},
        {"POST /a: request body", "example cut off with {} after 10000 values"},
    };
    for (const auto& [where, what] : expected) {
        EXPECT_TRUE(HasNote(collection, where, what)) << where << ": " << what;
    }
}

std::string Repeated(std::string_view text, int times) {
    std::string repeated;
    for (int time = 0; time < times; ++time) {
        repeated += text;
    }
    return repeated;
}

// Mappings nested by indentation, one blank deeper each.
std::string BlockNesting(int levels) {
    std::string yaml;
    for (int level = 0; level < levels; ++level) {
        yaml += std::string(static_cast<std::size_t>(level), ' ') + "a:\n";
    }
    return yaml;
}

// Nine levels of ten aliases each: a billion values once expanded.
std::string ManyAliases() {
    std::string yaml = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
    for (int level = 1; level < 10; ++level) {
        const std::string previous = "*a" + std::to_string(level - 1);
        yaml += "a" + std::to_string(level) + ": &a" + std::to_string(level) + " [" +
                Repeated(previous + ", ", 9) + previous + "]\n";
    }
    return yaml;
}

TEST(OpenApiImport, BadInputFailsNamingWhatItIs) {
    const std::pair<std::string, std::string> cases[] = {
        {R"({"openapi": "3.0.0", "paths": {)",
         "OpenAPI description is not valid JSON: parse error at line 1, column 32"},
        {"openapi: 3.0.0\npaths:\n  /a: {get: [x\n",
         "OpenAPI description is not valid YAML: line 4"},
        {R"({"swagger": "2.0", "paths": {}})",
         "A Swagger 2.0 description: only OpenAPI 3.0 and 3.1 can be imported"},
        {R"({"info": {"name": "c"}, "item": []})",
         "Not an OpenAPI description: it has no \"openapi\" member"},
        {"openapi: 2.5\n", "OpenAPI 2.5 cannot be imported; only 3.0 and 3.1 can"},
        {"[1, 2]", "Not an OpenAPI description: its top level is not an object"},
        {"", "Not an OpenAPI description: its top level is not an object"},
        {Repeated("[", 600),
         "OpenAPI description: lists and objects nested deeper than 512 levels, at line 1"},
        {"a: " + Repeated("[", 600) + Repeated("]", 600),
         "OpenAPI description: lists and objects nested too deeply, at line 1"},
        {BlockNesting(600),
         "OpenAPI description: lists and objects nested too deeply, at line 499"},
        {"a: " + Repeated("{b: ", 5000), "OpenAPI description: lists and objects nested too"},
        {ManyAliases(), "OpenAPI description: expands to more values than the file holds"},
    };
    for (const auto& [source, message] : cases) {
        try {
            ReadOpenApi(source);
            ADD_FAILURE() << "no failure for " << source.substr(0, 80);
        } catch (const Failure& failure) {
            EXPECT_TRUE(failure.Message().starts_with(message))
                << failure.Message() << "\nexpected: " << message;
            EXPECT_EQ(failure.Message().find('\n'), std::string::npos) << failure.Message();
        }
    }
}

TEST(OpenApiImport, PlainYamlVersionNumberIsRead) {
    const ImportedCollection collection =
        ReadOpenApi("openapi: 3.1\nservers: [{url: 'http://h'}]\npaths:\n  /a:\n    head: {}\n");

    ASSERT_EQ(collection.Files.size(), 1u);
    EXPECT_EQ(collection.Files[0].Path, "HEAD -a.http");
    EXPECT_EQ(collection.Files[0].Text, "### HEAD /a\r\nHEAD {{baseUrl}}/a\r\n");
}

} // namespace
