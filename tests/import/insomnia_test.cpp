// Insomnia collections as request files: every request goes out as Insomnia would send it,
// folders become folders, environments the environment files, and whatever has no place in a
// request file is noted.
#include "import/insomniaimport.h"

#include "collectionparts.h"
#include "importedwire.h"
#include "support/tempfolder.h"
#include "text/failure.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using Notes = std::vector<std::pair<std::string, std::string>>;

// An export: a folder with its own variable, sign-in and header around two requests, and at
// the top a form, an upload, a GraphQL query, a path parameter and a WebSocket request.
const std::string Export = R"({"_type": "export", "__export_format": 4, "resources": [
 {"_id": "wrk_1", "_type": "workspace", "name": "Shop", "parentId": null},
 {"_id": "env_base", "_type": "environment", "parentId": "wrk_1", "name": "Base Environment",
  "data": {"base": "http://{host}", "token": "t0k", "db": {"port": 5432}}},
 {"_id": "env_dev", "_type": "environment", "parentId": "env_base", "name": "Dev",
  "data": {"user": "ann"}},
 {"_id": "env_mine", "_type": "environment", "parentId": "env_base", "name": "Mine",
  "isPrivate": true, "data": {"user": "me"}},
 {"_id": "fld_users", "_type": "request_group", "parentId": "wrk_1", "name": "Users",
  "environment": {"page": 2}, "authentication": {"type": "bearer", "token": "{{ _.token }}"},
  "headers": [{"name": "X-Client", "value": "shop"}]},
 {"_id": "req_list", "_type": "request", "parentId": "fld_users", "name": "List users",
  "description": "All users,\npaged.", "method": "GET", "url": "{{ _.base }}/users",
  "parameters": [{"name": "page", "value": "{{ _.page }}"}, {"name": "q", "value": "a b"},
                 {"name": "debug", "value": "1", "disabled": true}],
  "headers": [{"name": "X-Trace", "value": "{% uuid 'v4' %}"},
              {"name": "X-Old", "value": "1", "disabled": true}, {"name": "", "value": ""}],
  "authentication": {}, "preRequestScript": "insomnia.environment.set('a', 1);",
  "settingFollowRedirects": "off"},
 {"_id": "req_create", "_type": "request", "parentId": "fld_users", "name": "Create user",
  "method": "post", "url": "{{base}}/users",
  "body": {"mimeType": "application/json", "text": "{\"name\": \"{{ _.user }}\"}"},
  "authentication": {"type": "basic", "username": "{{ _.user }}", "password": "pw"},
  "afterResponseScript": "insomnia.test('ok', () => {});"},
 {"_id": "req_login", "_type": "request", "parentId": "wrk_1", "name": "Login", "method": "POST",
  "url": "{{ _.base }}/login",
  "headers": [{"name": "Content-Type", "value": "application/x-www-form-urlencoded"}],
  "body": {"mimeType": "application/x-www-form-urlencoded",
           "params": [{"name": "user", "value": "{{ _.user }}"}, {"name": "pass", "value": "p&w"},
                      {"name": "remember", "value": "1", "disabled": true}]},
  "authentication": {"type": "apikey", "key": "api_key", "value": "k1", "addTo": "queryParams"}},
 {"_id": "req_upload", "_type": "request", "parentId": "wrk_1", "name": "Upload",
  "method": "POST", "url": "{{ _.base }}/upload",
  "headers": [{"name": "Content-Type", "value": "multipart/form-data"}],
  "body": {"mimeType": "multipart/form-data",
           "params": [{"name": "title", "value": "Me"},
                      {"name": "f", "type": "file", "fileName": "/home/me/a.png"}]},
  "authentication": {"type": "oauth2", "grantType": "client_credentials"}},
 {"_id": "req_query", "_type": "request", "parentId": "wrk_1", "name": "Query", "method": "POST",
  "url": "{{ _.base }}/graphql",
  "body": {"mimeType": "application/graphql",
           "text": "{\"query\":\"query Me($id: ID) { me(id: $id) { name } }\",\"variables\":{\"id\":\"{{ _.user }}\"},\"operationName\":\"Me\"}"}},
 {"_id": "req_get", "_type": "request", "parentId": "wrk_1", "name": "Get user", "method": "GET",
  "url": "{{ _.base }}/users/:id", "pathParameters": [{"name": "id", "value": "7"}],
  "authentication": {"type": "apikey", "key": "X-Key", "value": "k2"}},
 {"_id": "ws_1", "_type": "websocket_request", "parentId": "wrk_1", "name": "Live",
  "url": "ws://{host}/live"},
 {"_id": "jar_1", "_type": "cookie_jar", "parentId": "wrk_1", "name": "Default Jar",
  "cookies": [{"key": "sid", "value": "1", "domain": "example.com"}]},
 {"_id": "uts_1", "_type": "unit_test_suite", "parentId": "wrk_1", "name": "Checks"}
]})";

TEST(InsomniaImport, ExportBecomesFoldersOfRequestFiles) {
    const ImportedCollection collection = ReadInsomnia(Export);

    EXPECT_EQ(
        PathsOf(collection),
        (std::vector<std::string>{"Users/List users.http", "Users/Create user.http", "Login.http",
                                  "Upload.http", "Query.http", "Get user.http"}));
    ASSERT_FALSE(collection.Files.empty());
    EXPECT_EQ(collection.Files[0].Text,
              "# All users,\r\n# paged.\r\n@page = 2\r\n# Pre-request script (not converted):\r\n"
              "# insomnia.environment.set('a', 1);\r\n### List users\r\n"
              "GET {{base}}/users?page={{page}}&q=a%20b\r\nX-Client: shop\r\n"
              "X-Trace: {% uuid 'v4' %}\r\n# X-Old: 1\r\nAuthorization: Bearer {{token}}\r\n");
    EXPECT_EQ(collection.PublicEnvironment, R"({
  "$shared": {
    "base": "http://{host}",
    "token": "t0k",
    "db.port": 5432
  },
  "Dev": {
    "user": "ann"
  }
})");
    EXPECT_EQ(collection.PrivateEnvironment, "{\n  \"Mine\": {\n    \"user\": \"me\"\n  }\n}");
}

TEST(InsomniaImport, WhatHasNoPlaceIsNoted) {
    EXPECT_EQ(
        NotesOf(ReadInsomnia(Export)),
        (Notes{{"Users", "folder variables written as file variables of each request in it"},
               {"Users", "folder sign-in written into each request in it that has none"},
               {"Users", "folder headers written into each request in it"},
               {"Users / List users", "Pre-request script not converted; kept as comment lines"},
               {"Users / List users", "query parameter \"debug\" switched off; left out"},
               {"Users / List users", "{% uuid 'v4' %} left as written; it is not filled in"},
               {"Users / List users", "header \"X-Old\" switched off; kept as a comment"},
               {"Users / List users", "setting \"follow redirects: off\" not converted"},
               {"Users / Create user", "Test script not converted; kept as comment lines"},
               {"Users / Create user", "Content-Type header added from the body's type"},
               {"Login", "form field \"remember\" switched off; left out"},
               {"Upload", "OAuth 2.0 sign-in not converted"},
               {"Upload", "form field \"f\": put the file \"/home/me/a.png\" next to the request "
                          "file as \"a.png\""},
               {"Query", "GraphQL operation name \"Me\" not sent"},
               {"Live", "WebSocket request not imported"},
               {"environment \"Mine\"", "private: its values are in the private environment file"},
               {"cookie jar \"Default Jar\"", "cookies not imported"},
               {"Insomnia file", "1 \"unit_test_suite\" resources not imported"}}));
}

// The bytes each file of the collection sends with the environment "Dev".
void ExpectWires(const ImportedCollection& collection, const std::vector<std::string>& wires) {
    TempFolder folder;
    folder.Write("a.png", "\x89PNG\r\n");
    ASSERT_EQ(collection.Files.size(), wires.size());
    for (std::size_t index = 0; index < wires.size(); ++index) {
        EXPECT_EQ(WireOf(collection.Files[index], folder.Path(), &collection, "Dev"), wires[index])
            << collection.Files[index].Path;
    }
}

TEST(InsomniaImport, EachRequestGoesOutAsInsomniaSendsIt) {
    ExpectWires(
        ReadInsomnia(Export),
        {"GET /users?page=2&q=a%20b HTTP/1.1\r\nHost: {host}\r\nX-Client: shop\r\n"
         "X-Trace: {% uuid 'v4' %}\r\nAuthorization: Bearer t0k\r\nConnection: close\r\n\r\n",
         "POST /users HTTP/1.1\r\nHost: {host}\r\nX-Client: shop\r\n"
         "Authorization: Basic YW5uOnB3\r\nContent-Type: application/json\r\n"
         "Content-Length: 15\r\nConnection: close\r\n\r\n{\"name\": \"ann\"}",
         "POST /login?api_key=k1 HTTP/1.1\r\nHost: {host}\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 19\r\n"
         "Connection: close\r\n\r\nuser=ann&pass=p%26w",
         "POST /upload HTTP/1.1\r\nHost: {host}\r\n"
         "Content-Type: multipart/form-data; boundary=KorvaneFormBoundary\r\n"
         "Content-Length: 191\r\nConnection: close\r\n\r\n"
         "--KorvaneFormBoundary\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\n"
         "Me\r\n--KorvaneFormBoundary\r\n"
         "Content-Disposition: form-data; name=\"f\"; filename=\"a.png\"\r\n\r\n"
         "\x89PNG\r\n\r\n--KorvaneFormBoundary--",
         "POST /graphql HTTP/1.1\r\nHost: {host}\r\nContent-Type: application/json\r\n"
         "Content-Length: 79\r\nConnection: close\r\n\r\n"
         "{\"query\":\"query Me($id: ID) { me(id: $id) { name } "
         "}\",\"variables\":{\"id\":\"ann\"}}",
         "GET /users/7 HTTP/1.1\r\nHost: {host}\r\nX-Key: k2\r\nConnection: close\r\n\r\n"});
}

// A collection file: a folder with a variable around a request, a request at the top and a
// gRPC request; a cookie jar and a section this program does not know beside them.
const std::string CollectionFile = R"(type: collection.insomnia.rest/5.0
name: Shop
meta:
  id: wrk_1
collection:
  - name: Orders
    meta:
      id: fld_1
      description: Orders of the shop
    environment:
      limit: 5
    children:
      - url: "{{ _.base }}/orders"
        name: List orders
        meta:
          id: req_1
          description: Newest first
        method: GET
        parameters:
          - name: limit
            value: "{{ _.limit }}"
        headers:
          - name: Accept
            value: application/json
          - name: X-Debug
            value: "1"
            disabled: true
        authentication:
          type: bearer
          token: "{{ _.token }}"
          prefix: Token
        scripts:
          afterResponse: |-
            insomnia.test("ok", () => {});
        settings:
          cookies:
            send: false
            store: true
  - url: "{{ _.base }}/ping"
    name: Ping
    meta:
      id: req_2
    method: HEAD
  - name: Stream
    meta:
      id: greq_1
    url: "{host}"
    protoMethodName: /shop.Orders/Watch
cookieJar:
  name: Default Jar
  meta:
    id: jar_1
  cookies:
    - key: sid
      value: "1"
environments:
  name: Base Environment
  meta:
    id: env_1
  data:
    base: http://{host}
    token: t0k
  subEnvironments:
    - name: Dev
      meta:
        id: env_2
      data:
        limit: 10
plugins:
  - name: shop-tags
)";

TEST(InsomniaImport, CollectionFileReadsLikeAnExport) {
    const ImportedCollection collection = ReadInsomnia(CollectionFile);

    EXPECT_EQ(PathsOf(collection),
              (std::vector<std::string>{"Orders/List orders.http", "Ping.http"}));
    ASSERT_FALSE(collection.Files.empty());
    EXPECT_EQ(collection.Files[0].Text,
              "# Newest first\r\n@limit = 5\r\n# Test script (not converted):\r\n"
              "# insomnia.test(\"ok\", () => {});\r\n### List orders\r\n"
              "GET {{base}}/orders?limit={{limit}}\r\nAccept: application/json\r\n"
              "# X-Debug: 1\r\nAuthorization: Token {{token}}\r\n");
    EXPECT_EQ(collection.PublicEnvironment,
              "{\n  \"$shared\": {\n    \"base\": \"http://{host}\",\n    \"token\": \"t0k\"\n"
              "  },\n  \"Dev\": {\n    \"limit\": \"10\"\n  }\n}");
    EXPECT_EQ(collection.PrivateEnvironment, "");
    EXPECT_EQ(NotesOf(collection),
              (Notes{{"Orders", "folder variables written as file variables of each request in it"},
                     {"Orders", "folder description not kept"},
                     {"Orders / List orders", "Test script not converted; kept as comment lines"},
                     {"Orders / List orders", "header \"X-Debug\" switched off; kept as a comment"},
                     {"Orders / List orders", "setting \"send: off\" not converted"},
                     {"Stream", "gRPC request not imported"},
                     {"cookie jar", "cookies not imported"},
                     {"Insomnia file", "\"plugins\" not imported"}}));
    // The folder's variable wins over the environment's, as in Insomnia.
    ExpectWires(collection,
                {"GET /orders?limit=5 HTTP/1.1\r\nHost: {host}\r\nAccept: application/json\r\n"
                 "Authorization: Token t0k\r\nConnection: close\r\n\r\n",
                 "HEAD /ping HTTP/1.1\r\nHost: {host}\r\nConnection: close\r\n\r\n"});
}

TEST(InsomniaImport, NamesStayInTheFolderAndLoopsEnd) {
    std::string chain;
    for (int level = 1; level <= 40; ++level) {
        chain += R"({"_id": "deep_)" + std::to_string(level) +
                 R"(", "_type": "request_group", "name": "d", "parentId": "deep_)" +
                 std::to_string(level - 1) + "\"},";
    }
    const ImportedCollection collection = ReadInsomnia(R"({"_type": "export", "resources": [
      {"_id": "wrk", "_type": "workspace"},
      {"_id": "g", "_type": "request_group", "parentId": "wrk", "name": "../../etc"},
      {"_id": "r1", "_type": "request", "parentId": "g", "name": "a/b", "url": "http://h/"},
      {"_id": "r2", "_type": "request", "parentId": "wrk", "name": "..", "url": "http://h/"},
      {"_id": "r3", "_type": "request", "parentId": "wrk", "name": "Same", "url": "http://h/"},
      {"_id": "r4", "_type": "request", "parentId": "wrk", "name": "same", "url": "http://h/"},
      {"_id": "r5", "_type": "request", "parentId": "wrk", "name": "x\n### y", "url": "http://h/\nX: 1"},
      {"_id": "loop1", "_type": "request_group", "parentId": "loop2", "name": "L1"},
      {"_id": "loop2", "_type": "request_group", "parentId": "loop1", "name": "L2"},
      )" + chain + R"({"_id": "deep_0", "_type": "request_group", "parentId": "wrk", "name": "d"},
      {"_id": "r6", "_type": "request", "parentId": "deep_40", "name": "bottom", "url": "http://h/"}
    ]})");

    EXPECT_EQ(PathsOf(collection), (std::vector<std::string>{"-..-etc/a-b.http", "request.http",
                                                             "Same.http", "same 2.http"}));
    std::vector<std::string> leftOut;
    for (const ImportNote& note : collection.Notes) {
        if (note.What.starts_with("left out")) {
            leftOut.push_back(note.Where);
        }
    }
    EXPECT_EQ(leftOut.size(), 12u);
    EXPECT_EQ(leftOut.front(), "x\n### y");
    std::string deepest = "d";
    for (int level = 1; level <= 32; ++level) {
        deepest += " / d";
    }
    EXPECT_EQ(leftOut[1], deepest);
}

TEST(InsomniaImport, TextThatIsNoCollectionIsRefusedNamingWhere) {
    std::string bomb = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
    for (int level = 1; level < 9; ++level) {
        const std::string previous = "*a" + std::to_string(level - 1);
        bomb += "a" + std::to_string(level) + ": &a" + std::to_string(level) + " [";
        for (int copy = 0; copy < 10; ++copy) {
            bomb += (copy == 0 ? "" : ", ") + previous;
        }
        bomb += "]\n";
    }
    const std::pair<std::string, std::string> cases[] = {
        {R"({"_type": "export", "resources": [)",
         "Insomnia file is not valid JSON: parse error at line 1, column 35"},
        {"type: collection.insomnia.rest/5.0\ncollection:\n  - name: [Orders\n",
         "Insomnia file is not valid YAML: line 4: end of sequence flow not found"},
        {R"({"info": {"name": "Postman"}, "item": []})", "Insomnia file: neither an export"},
        {"openapi: 3.0.0\ninfo:\n  title: Shop\n", "Insomnia file: neither an export"},
        {"just text", "Insomnia file: neither an export"},
        {R"({"_type": "export", "resources": 5})",
         "Insomnia file: an export without a \"resources\" list"},
        {R"({"_type": "export", "resources":)" + std::string(100000, '['),
         "Insomnia file: lists and objects nested deeper than 512 levels, at line 1"},
        {"a: " + std::string(100000, '[') + std::string(100000, ']'),
         "Insomnia file: lists and mappings nested too deeply, at line 1"},
        {"a: " + std::string(600, '[') + std::string(600, ']'),
         "Insomnia file: lists and mappings nested"},
        {bomb, "Insomnia file: its aliases repeat more than 100000 values"},
    };
    for (const auto& [text, message] : cases) {
        try {
            ReadInsomnia(text);
            ADD_FAILURE() << "no failure for " << text.substr(0, 40);
        } catch (const Failure& failure) {
            EXPECT_TRUE(failure.Message().starts_with(message)) << failure.Message();
        }
    }
}

} // namespace
