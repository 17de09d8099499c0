// Postman collections as request files: each request goes out as Postman would send it, and
// whatever has no place in a request file is noted.
#include "import/postmancollection.h"

#include "collectionparts.h"
#include "importedwire.h"
#include "support/tempfolder.h"
#include "text/failure.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

// Folders nested two deep; auth from the collection, a folder, a request, turned off and of a
// kind that does not convert; every body mode; variables of the collection overridden by a
// folder; path variables; scripts at the collection and a request.
const std::string Shop = R"({
 "info": {"name": "Shop", "description": {"content": "The shop's API"},
          "schema": "https://schema.getpostman.com/json/collection/v2.1.0/collection.json"},
 "variable": [{"key": "baseUrl", "value": "http://{host}"}, {"key": "version", "value": "1"},
              {"key": "token", "value": "t0k"}, {"key": "old", "value": "x", "disabled": true}],
 "auth": {"type": "bearer", "bearer": [{"key": "token", "value": "{{token}}", "type": "string"}]},
 "event": [{"listen": "prerequest", "script": {"exec": ["pm.variables.set('a', 1);"]}},
           {"listen": "test", "script": {"exec": [""]}}],
 "item": [
  {"name": "Users", "variable": [{"key": "version", "value": "2"}],
   "auth": {"type": "basic", "basic": [{"key": "username", "value": "ann"},
                                       {"key": "password", "value": "secret"}]},
   "item": [
    {"name": "Get user",
     "event": [{"listen": "test", "script": {"exec": ["pm.test('ok', () => {", "});"]}}],
     "request": {"method": "get", "description": "Reads one user.\nBy id.",
      "url": {"raw": "{{baseUrl}}/v{{version}}/users/:id?expand=1",
              "query": [{"key": "expand", "value": "1"},
                        {"key": "debug", "value": "true", "disabled": true}],
              "variable": [{"key": "id", "value": "42"}]},
      "header": [{"key": "Accept", "value": "application/json"},
                 {"key": "X-Debug", "value": "1", "disabled": true}]}},
    {"name": "Admin", "auth": {"type": "noauth"}, "item": [
     {"name": "Create user", "request": {"method": "POST", "url": "{{baseUrl}}/admin/users",
      "body": {"mode": "raw", "raw": "{\"name\": \"ann\"}",
               "options": {"raw": {"language": "json"}}}}},
     {"name": "Sign in", "request": {"method": "POST", "url": "{{baseUrl}}/admin/session",
      "auth": {"type": "oauth2", "oauth2": [{"key": "accessToken", "value": "t"}]}}}]}]},
  {"name": "Forms", "item": [
   {"name": "Login", "request": {"method": "POST", "url": "{{baseUrl}}/login",
    "body": {"mode": "urlencoded", "urlencoded": [{"key": "user", "value": "ann b"},
     {"key": "pass", "value": "a&b=c"}, {"key": "v", "value": "{{version}}"},
     {"key": "remember", "value": "1", "disabled": true}]}}},
   {"name": "Upload", "request": {"method": "POST", "url": "{{baseUrl}}/upload",
    "header": [{"key": "Content-Type", "value": "multipart/form-data"}],
    "body": {"mode": "formdata", "formdata": [{"key": "note", "value": "hi", "type": "text"},
     {"key": "photo", "src": "photo.png", "type": "file", "contentType": "image/png"},
     {"key": "draft", "value": "1", "type": "text", "disabled": true}]}}},
   {"name": "Query", "request": {"method": "POST", "url": "{{baseUrl}}/graphql",
    "body": {"mode": "graphql",
             "graphql": {"query": "query { me { id } }", "variables": "{\"a\": 1}"}}}},
   {"name": "Binary", "request": {"method": "PUT", "url": "{{baseUrl}}/blob",
    "body": {"mode": "file", "file": {"src": "data.bin"}}}},
   {"name": "Odd", "request": {"method": "POST", "url": "{{baseUrl}}/odd",
    "body": {"mode": "vendor", "vendor": {}}}}]},
  {"name": "Keys", "auth": {"type": "apikey", "apikey": [{"key": "key", "value": "X-Api-Key"},
                                                         {"key": "value", "value": "k1"}]},
   "item": [
    {"name": "Header key", "request": {"method": "GET", "url": "{{baseUrl}}/keys"}},
    {"name": "Query key", "request": {"method": "GET", "url": "{{baseUrl}}/keys?a=1",
     "auth": {"type": "apikey", "apikey": [{"key": "key", "value": "api_key"},
              {"key": "value", "value": "k2"}, {"key": "in", "value": "query"}]}}}]},
  {"name": "Ping", "request": "{{baseUrl}}/ping"},
  {"name": "Item", "request": {"method": "DELETE",
   "url": {"protocol": "http", "host": ["{host}"], "path": ["items", ":item"],
           "query": [{"key": "a", "value": "1"}, {"key": "b", "value": "2", "disabled": true}],
           "variable": [{"key": "item", "value": "7"}]}}}
 ]})";

TEST(PostmanImport, FoldersBecomeFoldersAndEachRequestAFile) {
    const ImportedCollection collection = ReadPostmanCollection(Shop);

    EXPECT_EQ(PathsOf(collection),
              (std::vector<std::string>{
                  "Users/Get user.http", "Users/Admin/Create user.http", "Users/Admin/Sign in.http",
                  "Forms/Login.http", "Forms/Upload.http", "Forms/Query.http", "Forms/Binary.http",
                  "Forms/Odd.http", "Keys/Header key.http", "Keys/Query key.http", "Ping.http",
                  "Item.http"}));
    ASSERT_EQ(collection.Files.size(), 12u);
    EXPECT_EQ(collection.Files[0].Text,
              "# Reads one user.\r\n# By id.\r\n@baseUrl = http://{host}\r\n@version = 2\r\n"
              "@token = t0k\r\n@id = 42\r\n# Pre-request script (not converted):\r\n"
              "# pm.variables.set('a', 1);\r\n# Test script (not converted):\r\n"
              "# pm.test('ok', () => {\r\n# });\r\n### Get user\r\n"
              "GET {{baseUrl}}/v{{version}}/users/{{id}}?expand=1\r\n"
              "Accept: application/json\r\n# X-Debug: 1\r\nAuthorization: Basic ann:secret\r\n");
    EXPECT_EQ(collection.Files[11].Text,
              "@baseUrl = http://{host}\r\n@version = 1\r\n@token = t0k\r\n@item = 7\r\n"
              "# Pre-request script (not converted):\r\n# pm.variables.set('a', 1);\r\n"
              "### Item\r\nDELETE http://{host}/items/{{item}}?a=1\r\n"
              "Authorization: Bearer {{token}}\r\n");
    EXPECT_EQ(collection.PublicEnvironment, "");
    EXPECT_EQ(collection.PrivateEnvironment, "");
}

TEST(PostmanImport, WhatIsLeftOutOrChangedIsNoted) {
    const ImportedCollection collection = ReadPostmanCollection(Shop);

    EXPECT_EQ(NotesOf(collection),
              (std::vector<std::pair<std::string, std::string>>{
                  {"collection: variable \"old\"", "disabled variable left out"},
                  {"collection", "pre-request script not converted"},
                  {"collection", "description not converted"},
                  {"Users / Get user", "test script not converted"},
                  {"Users / Get user", "disabled query parameter \"debug\" left out"},
                  {"Users / Get user: header \"X-Debug\"", "disabled header kept as a comment"},
                  {"Users / Admin / Sign in: auth", "OAuth 2.0 sign-in not converted"},
                  {"Forms / Login: body", "disabled field \"remember\" left out"},
                  {"Forms / Upload: body",
                   "file \"photo.png\" is read relative to the request file's folder"},
                  {"Forms / Upload: body", "disabled field \"draft\" left out"},
                  {"Forms / Upload: body", "Content-Type \"multipart/form-data\" replaced by "
                                           "\"multipart/form-data; boundary=KorvaneFormBoundary\""},
                  {"Forms / Binary: body",
                   "file \"data.bin\" is read relative to the request file's folder"},
                  {"Forms / Odd: body", "body of the unknown mode \"vendor\" left out"},
                  {"Item", "disabled query parameter \"b\" left out"}}));
}

TEST(PostmanImport, EachRequestGoesOutAsTheCollectionSays) {
    const ImportedCollection collection = ReadPostmanCollection(Shop);
    TempFolder folder;
    folder.Write("photo.png", "\x89PNG\r\n");
    folder.Write("data.bin", std::string("\0\1bin", 5));
    const std::string end = "Connection: close\r\n\r\n";
    const std::string bearer = "Authorization: Bearer t0k\r\n";
    const std::vector<std::string> wires = {
        "GET /v2/users/42?expand=1 HTTP/1.1\r\nHost: {host}\r\nAccept: application/json\r\n"
        "Authorization: Basic YW5uOnNlY3JldA==\r\n" +
            end,
        "POST /admin/users HTTP/1.1\r\nHost: {host}\r\nContent-Type: application/json\r\n"
        "Content-Length: 15\r\n" +
            end + "{\"name\": \"ann\"}",
        "POST /admin/session HTTP/1.1\r\nHost: {host}\r\n" + end,
        "POST /login HTTP/1.1\r\nHost: {host}\r\n" + bearer +
            "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 31\r\n" + end +
            "user=ann%20b&pass=a%26b%3Dc&v=1",
        "POST /upload HTTP/1.1\r\nHost: {host}\r\n"
        "Content-Type: multipart/form-data; boundary=KorvaneFormBoundary\r\n" +
            bearer + "Content-Length: 223\r\n" + end +
            "--KorvaneFormBoundary\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\n"
            "hi\r\n--KorvaneFormBoundary\r\n"
            "Content-Disposition: form-data; name=\"photo\"; filename=\"photo.png\"\r\n"
            "Content-Type: image/png\r\n\r\n\x89PNG\r\n\r\n--KorvaneFormBoundary--",
        "POST /graphql HTTP/1.1\r\nHost: {host}\r\n" + bearer +
            "Content-Type: application/json\r\nContent-Length: 51\r\n" + end +
            "{\"query\":\"query { me { id } }\",\"variables\":{\"a\":1}}",
        "PUT /blob HTTP/1.1\r\nHost: {host}\r\n" + bearer + "Content-Length: 5\r\n" + end +
            std::string("\0\1bin", 5),
        "POST /odd HTTP/1.1\r\nHost: {host}\r\n" + bearer + end,
        "GET /keys HTTP/1.1\r\nHost: {host}\r\nX-Api-Key: k1\r\n" + end,
        "GET /keys?a=1&api_key=k2 HTTP/1.1\r\nHost: {host}\r\n" + end,
        "GET /ping HTTP/1.1\r\nHost: {host}\r\n" + bearer + end,
        "DELETE /items/7?a=1 HTTP/1.1\r\nHost: {host}\r\n" + bearer + end};
    ASSERT_EQ(collection.Files.size(), wires.size());
    for (std::size_t index = 0; index < wires.size(); ++index) {
        EXPECT_EQ(WireOf(collection.Files[index], folder.Path()), wires[index])
            << collection.Files[index].Path;
    }
}

// Version 2.0 writes auth parameters as an object, headers as "Name: value" lines and path
// variables by "id"; Postman's API wraps a collection as {"collection": ...}.
TEST(PostmanImport, OlderAndWrappedCollectionsGoOutTheSame) {
    const std::string older = R"({
     "info": {"name": "Old",
              "schema": "https://schema.getpostman.com/json/collection/v2.0.0/collection.json"},
     "auth": {"type": "basic", "basic": {"username": "u", "password": "p"}},
     "item": [
      {"name": "Note",
       "event": [{"listen": "prerequest",
                  "script": {"exec": "@proxy http://127.0.0.1:9\n# @no-log\n### x"}}],
       "request": {"method": "Patch", "header": "X-A: 1\nX-B: two", "description": "A note.",
        "url": {"raw": "http://{host}/notes/:id", "variable": [{"id": "id", "value": "5"}]},
        "body": {"mode": "raw", "raw": "a=1"}}},
      {"name": "Keyed", "request": {"method": "GET", "url": "http://{host}/k",
        "auth": {"type": "apikey", "apikey": {"key": "X-Key", "value": "v", "in": "header"}}}},
      {"name": "Token", "request": {"method": "GET", "url": "http://{host}/t",
        "auth": {"type": "bearer", "bearer": {"token": "abc"}}}},
      {"name": "Digest", "request": {"method": "GET", "url": "http://{host}/d",
        "auth": {"type": "digest", "digest": {"username": "u"}}}}]})";
    const std::string wrapped = R"({"collection": {
     "info": {"name": "Api",
              "schema": "https://schema.getpostman.com/json/collection/v2.1.0/collection.json"},
     "item": [{"name": "Ping", "request": "http://{host}/p"}]}})";
    const std::string end = "Connection: close\r\n\r\n";
    const std::map<std::string, std::string> olderWires = {
        {"Note.http", "PATCH /notes/5 HTTP/1.1\r\nHost: {host}\r\nX-A: 1\r\nX-B: two\r\n"
                      "Authorization: Basic dTpw\r\nContent-Length: 3\r\n" +
                          end + "a=1"},
        {"Keyed.http", "GET /k HTTP/1.1\r\nHost: {host}\r\nX-Key: v\r\n" + end},
        {"Token.http", "GET /t HTTP/1.1\r\nHost: {host}\r\nAuthorization: Bearer abc\r\n" + end},
        {"Digest.http", "GET /d HTTP/1.1\r\nHost: {host}\r\n" + end}};
    TempFolder folder;

    const ImportedCollection olderCollection = ReadPostmanCollection(older);
    std::map<std::string, std::string> wires;
    for (const ImportedFile& file : olderCollection.Files) {
        wires[file.Path] = WireOf(file, folder.Path());
    }
    EXPECT_EQ(wires, olderWires);
    EXPECT_EQ(NotesOf(olderCollection), (std::vector<std::pair<std::string, std::string>>{
                                            {"Note", "pre-request script not converted"},
                                            {"Digest: auth", "Digest sign-in not converted"}}));

    const ImportedCollection wrappedCollection = ReadPostmanCollection(wrapped);
    ASSERT_EQ(PathsOf(wrappedCollection), std::vector<std::string>{"Ping.http"});
    EXPECT_EQ(WireOf(wrappedCollection.Files[0], folder.Path()),
              "GET /p HTTP/1.1\r\nHost: {host}\r\n" + end);
}

TEST(PostmanImport, BodyLinesARequestFileReadsOtherwiseAreNoted) {
    const std::string collection = R"({"info": {"schema":
      "https://schema.getpostman.com/json/collection/v2.1.0/collection.json"},
     "item": [{"name": "Raw", "request": {"method": "POST", "url": "http://h/",
       "body": {"mode": "raw", "raw": "<a>\n< b.txt\n### next\n?? status\nend\n"}}}]})";

    EXPECT_EQ(NotesOf(ReadPostmanCollection(collection)),
              (std::vector<std::pair<std::string, std::string>>{
                  {"Raw: body", "line 2 starts with \"<\", which a request file does not send "
                                "as text"},
                  {"Raw: body", "line 3 starts with \"###\", which a request file does not "
                                "send as text"},
                  {"Raw: body", "line 4 starts with \"??\", which a request file does not send "
                                "as text"},
                  {"Raw: body", "line breaks at the end of the body left out"}}));
}

TEST(PostmanImport, NamesStayInsideTheDestination) {
    const ImportedCollection collection = ReadPostmanCollection(R"({"info": {"schema":
      "https://schema.getpostman.com/json/collection/v2.1.0/collection.json"},
     "item": [
      {"name": "../../etc", "item": [{"name": "..", "request": "http://h/"},
                                     {"name": "a/b", "request": "http://h/"},
                                     {"name": "A\\B", "request": "http://h/"}]},
      {"name": "", "item": [{"name": "Get\nuser", "request": "http://h/"}]},
      {"name": "..", "item": []},
      {"name": 5, "request": {"method": [], "url": {"raw": 7}, "header": {"a": 1},
                              "body": {"mode": "raw", "raw": null}}},
      3, null]})");

    EXPECT_EQ(PathsOf(collection),
              (std::vector<std::string>{"-..-etc/request.http", "-..-etc/a-b.http",
                                        "-..-etc/A-B 2.http", "folder/Get-user.http", "5.http"}));
    ASSERT_EQ(collection.Files.size(), 5u);
    EXPECT_NE(collection.Files[3].Text.find("### Get user\r\n"), std::string::npos);
    EXPECT_EQ(NotesOf(collection),
              (std::vector<std::pair<std::string, std::string>>{
                  {"Get\nuser", "line breaks replaced by blanks"},
                  {"collection", "entry that is neither a request nor a folder left out"},
                  {"collection", "entry that is neither a request nor a folder left out"}}));
}

TEST(PostmanImport, EnvironmentsGoToTheEnvironmentFiles) {
    ImportedCollection collection;
    AddPostmanEnvironment(R"({"name": "Local", "_postman_variable_scope": "environment",
      "values": [{"key": "baseUrl", "value": "http://localhost", "enabled": true},
                 {"key": "password", "value": "s3", "type": "secret", "enabled": true},
                 {"key": "off", "value": "1", "enabled": false}]})",
                          collection);
    AddPostmanEnvironment(R"({"name": "Local", "values": [{"key": "baseUrl", "value": "t"}]})",
                          collection);

    EXPECT_EQ(collection.PublicEnvironment,
              "{\n  \"Local\": {\n    \"baseUrl\": \"http://localhost\"\n  },\n"
              "  \"Local 2\": {\n    \"baseUrl\": \"t\"\n  }\n}\n");
    EXPECT_EQ(collection.PrivateEnvironment,
              "{\n  \"Local\": {\n    \"password\": \"s3\"\n  }\n}\n");
    EXPECT_EQ(NotesOf(collection),
              (std::vector<std::pair<std::string, std::string>>{
                  {"environment Local: off", "disabled variable left out"},
                  {"environment Local", "a second environment of that name, added as Local 2"}}));
}

TEST(PostmanImport, TextThatIsNoCollectionIsRefusedNamingWhy) {
    const std::string schema =
        R"("https://schema.getpostman.com/json/collection/v1.0.0/collection.json")";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"info": {"schema": ")", "Postman collection is not valid JSON: "},
        {R"({"log": {"entries": []}})",
         "Not a Postman collection v2.0 or v2.1: no info.schema names one"},
        {R"({"info": {"schema": )" + schema + "}}",
         "Not a Postman collection v2.0 or v2.1: its schema is " + schema.substr(1, 67)},
        {"[1, 2]", "Not a Postman collection v2.0 or v2.1"},
        {"{\"item\":\n" + std::string(100000, '['),
         "Postman collection: lists and objects nested deeper than 512 levels, at line 2"},
        {R"({"info": {"schema": ")" + std::string(100 << 20, 'x'),
         "Postman collection: 100 MB is more than the 64 MB an import reads"},
    };
    for (const auto& [text, message] : cases) {
        try {
            ReadPostmanCollection(text);
            ADD_FAILURE() << "no failure for " << text.substr(0, 40);
        } catch (const Failure& failure) {
            EXPECT_TRUE(failure.Message().starts_with(message)) << failure.Message();
        }
    }
}

TEST(PostmanImport, TextThatIsNoEnvironmentIsRefused) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"name": "x", "values": [)", "Postman environment is not valid JSON: "},
        {R"({"name": "x"})", "Not a Postman environment: it has no \"values\" list"},
        {std::string(100000, '['),
         "Postman environment: lists and objects nested deeper than 512 levels, at line 1"},
    };
    for (const auto& [text, message] : cases) {
        ImportedCollection collection;
        try {
            AddPostmanEnvironment(text, collection);
            ADD_FAILURE() << "no failure for " << text.substr(0, 40);
        } catch (const Failure& failure) {
            EXPECT_TRUE(failure.Message().starts_with(message)) << failure.Message();
        }
    }
}

} // namespace
