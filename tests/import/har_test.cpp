// HAR captures as request files: each captured request goes out again as it was captured, and
// whatever of the capture is left out or changed on the way is noted.
#include "import/harimport.h"

#include "collectionparts.h"
#include "importedwire.h"
#include "support/tempfolder.h"
#include "text/failure.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

// One entry of each kind: a browser's HTTP/2 GET with its cookies, a form posted as text, a
// multipart upload whose file the capture leaves out, a JSON body without a Content-Type
// header, and a form given only as fields.
const std::string Capture = R"({"log": {"version": "1.2", "pages": [{"id": "page_1"}],
 "entries": [
  {"pageref": "page_1",
   "request": {"method": "get", "url": "http://{host}/users/42?active=1", "httpVersion": "HTTP/2",
    "headers": [{"name": ":authority", "value": "{host}"}, {"name": ":method", "value": "GET"},
                {"name": "accept", "value": "application/json"}, {"name": "cookie", "value": "sid=1"},
                {"name": "Connection", "value": "keep-alive"}],
    "queryString": [{"name": "active", "value": "1"}],
    "cookies": [{"name": "sid", "value": "1"}]},
   "response": {"status": 200, "content": {"size": 2, "text": "{}"}}, "timings": {"wait": 3}},
  {"request": {"method": "POST", "url": "http://{host}/login", "httpVersion": "HTTP/1.1",
    "headers": [{"name": "Host", "value": "{host}"}, {"name": "Content-Length", "value": "18"},
                {"name": "Content-Type", "value": "application/x-www-form-urlencoded"}],
    "postData": {"mimeType": "application/x-www-form-urlencoded", "text": "user=a&pass=b%20c",
                 "params": [{"name": "user", "value": "a"}, {"name": "pass", "value": "b c"}]}},
   "response": {}},
  {"request": {"method": "POST", "url": "http://{host}/upload", "comment": "Avatar upload",
    "headers": [{"name": "Content-Type", "value": "multipart/form-data; boundary=----B"}],
    "postData": {"mimeType": "multipart/form-data; boundary=----B", "text": "------B...",
                 "params": [{"name": "title", "value": "Me"},
                            {"name": "f", "fileName": "a.png", "contentType": "image/png"}]}}},
  {"request": {"method": "POST", "url": "http://{host}/items/", "headers": [],
    "cookies": [{"name": "a", "value": "1"}, {"name": "b", "value": "2"}],
    "postData": {"mimeType": "application/json", "text": "{\"name\": \"pen\"}"}}},
  {"request": {"method": "PUT", "url": "http://{host}/", "headers": [],
    "postData": {"mimeType": "application/x-www-form-urlencoded",
                 "params": [{"name": "q", "value": "a b&c"}, {"name": "n", "value": "1"}]}}}
 ]}})";

TEST(HarImport, EachEntryIsAFileInCaptureOrder) {
    const ImportedCollection collection = ReadHar(Capture);

    const std::vector<std::string> paths = PathsOf(collection);
    EXPECT_EQ(paths, (std::vector<std::string>{"001 GET users-42.http", "002 POST login.http",
                                               "003 POST upload.http", "004 POST items.http",
                                               "005 PUT {host}.http"}));
    ASSERT_EQ(collection.Files.size(), 5u);
    EXPECT_EQ(collection.Files[2].Text,
              "# Avatar upload\r\n### POST upload\r\nPOST http://{host}/upload\r\n"
              "Content-Type: multipart/form-data; boundary=KorvaneFormBoundary\r\n\r\n"
              "--KorvaneFormBoundary\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\n"
              "Me\r\n--KorvaneFormBoundary\r\n"
              "Content-Disposition: form-data; name=\"f\"; filename=\"a.png\"\r\n"
              "Content-Type: image/png\r\n\r\n< a.png\r\n--KorvaneFormBoundary--\r\n");
    EXPECT_EQ(collection.PublicEnvironment, "");
    EXPECT_EQ(collection.PrivateEnvironment, "");
}

TEST(HarImport, WhatIsLeftOutOrChangedIsNoted) {
    const ImportedCollection collection = ReadHar(Capture);

    const auto notes = NotesOf(collection);
    EXPECT_EQ(
        notes,
        (std::vector<std::pair<std::string, std::string>>{
            {"entry 1: GET users-42", "HTTP/2 pseudo-headers left out: :authority, :method"},
            {"entry 1: GET users-42", "headers left out, the sending writes its own: Connection"},
            {"entry 1: GET users-42", "cookies: already sent in the Cookie header"},
            {"entry 1: GET users-42", "captured over HTTP/2; sent over HTTP/1.1"},
            {"entry 2: POST login",
             "headers left out, the sending writes its own: Host, Content-Length"},
            {"entry 3: POST upload",
             "form field \"f\": the file is not in the capture; put it next to the "
             "request file as \"a.png\""},
            {"entry 3: POST upload",
             "request body: multipart form written again from its fields, with a new "
             "boundary"},
            {"entry 4: POST items", "cookies written as a Cookie header"},
            {"entry 4: POST items", "Content-Type header added from the body's type"},
            {"entry 5: PUT {host}", "request body: form written from its fields"},
            {"entry 5: PUT {host}", "Content-Type header added from the body's type"},
            {"HAR file", "responses, timings and cache data are not imported"},
            {"HAR file", "pages not kept: the requests are numbered in capture order"}}));
}

TEST(HarImport, EachRequestGoesOutAsCaptured) {
    const ImportedCollection collection = ReadHar(Capture);
    TempFolder folder;
    folder.Write("a.png", "\x89PNG\r\n");
    const std::vector<std::string> wires = {
        "GET /users/42?active=1 HTTP/1.1\r\nHost: {host}\r\naccept: application/json\r\n"
        "cookie: sid=1\r\nConnection: close\r\n\r\n",
        "POST /login HTTP/1.1\r\nHost: {host}\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 17\r\n"
        "Connection: close\r\n\r\nuser=a&pass=b%20c",
        "POST /upload HTTP/1.1\r\nHost: {host}\r\n"
        "Content-Type: multipart/form-data; boundary=KorvaneFormBoundary\r\n"
        "Content-Length: 216\r\nConnection: close\r\n\r\n"
        "--KorvaneFormBoundary\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\n"
        "Me\r\n--KorvaneFormBoundary\r\n"
        "Content-Disposition: form-data; name=\"f\"; filename=\"a.png\"\r\n"
        "Content-Type: image/png\r\n\r\n\x89PNG\r\n\r\n--KorvaneFormBoundary--",
        "POST /items/ HTTP/1.1\r\nHost: {host}\r\nCookie: a=1; b=2\r\n"
        "Content-Type: application/json\r\nContent-Length: 15\r\nConnection: close\r\n\r\n"
        "{\"name\": \"pen\"}",
        "PUT / HTTP/1.1\r\nHost: {host}\r\nContent-Type: application/x-www-form-urlencoded\r\n"
        "Content-Length: 15\r\nConnection: close\r\n\r\nq=a%20b%26c&n=1"};
    ASSERT_EQ(collection.Files.size(), wires.size());
    for (std::size_t index = 0; index < wires.size(); ++index) {
        EXPECT_EQ(WireOf(collection.Files[index], folder.Path()), wires[index])
            << collection.Files[index].Path;
    }
}

TEST(HarImport, NamesFromUrlsStayInTheFolder) {
    const ImportedCollection collection = ReadHar(R"({"log": {"entries": [
      {"request": {"method": "GET", "url": "http://h/../../etc/passwd"}},
      {"request": {"method": "GET", "url": "http://h/.."}},
      {"request": {"method": "GET /x", "url": "http://h/"}},
      {"request": {"method": "GET", "url": "http://h/a\r\nX: 1"}},
      {"request": {"method": "POST", "url": "http://h/",
        "headers": [{"name": "X-A", "value": "1\r\nX-B: 2"}],
        "postData": {"mimeType": "multipart/form-data",
          "params": [{"name": "f", "fileName": "../../../home/me/.ssh/id_rsa"}]}}}]}})");

    const std::vector<std::string> paths = PathsOf(collection);
    EXPECT_EQ(paths, (std::vector<std::string>{"001 GET ..-..-etc-passwd.http", "002 GET.http",
                                               "005 POST h.http"}));
    ASSERT_EQ(collection.Files.size(), 3u);
    EXPECT_NE(collection.Files[2].Text.find("\r\n< -..-..-home-me-.ssh-id_rsa\r\n"),
              std::string::npos);
    EXPECT_EQ(collection.Files[2].Text.find("X-B"), std::string::npos);
    std::vector<std::string> where;
    for (const ImportNote& note : collection.Notes) {
        where.push_back(note.Where + ": " + note.What.substr(0, note.What.find(':')));
    }
    EXPECT_EQ(where, (std::vector<std::string>{"entry 3: left out", "entry 4: left out",
                                               "entry 5: POST h: header \"X-A\" left out",
                                               "entry 5: POST h: form field \"f\"",
                                               "entry 5: POST h: request body"}));
}

TEST(HarImport, ThousandEntriesKeepTheirOrder) {
    std::string har = R"({"log": {"entries": [)";
    for (int index = 0; index < 1000; ++index) {
        har += std::string(index == 0 ? "" : ",") +
               R"({"request": {"method": "GET", "url": "http://h/x"}})";
    }
    const ImportedCollection collection = ReadHar(har + "]}}");

    ASSERT_EQ(collection.Files.size(), 1000u);
    EXPECT_EQ(collection.Files.front().Path, "0001 GET x.http");
    EXPECT_EQ(collection.Files.back().Path, "1000 GET x.http");
}

TEST(HarImport, TextThatIsNoCaptureIsRefusedNamingWhere) {
    const std::map<std::string, std::string> cases = {
        {R"({"log": {"entries": [{"request": )",
         "HAR file is not valid JSON: parse error at line 1, column 34"},
        {R"({"info": {"name": "Postman"}, "item": []})",
         "HAR file: no \"log.entries\" list; not a HAR capture"},
        {R"([1, 2])", "HAR file: no \"log.entries\" list; not a HAR capture"},
        {"{\"log\":\n" + std::string(100000, '['),
         "HAR file: lists and objects nested deeper than 512 levels, at line 2"},
    };
    for (const auto& [text, message] : cases) {
        try {
            ReadHar(text);
            ADD_FAILURE() << "no failure for " << text.substr(0, 40);
        } catch (const Failure& failure) {
            EXPECT_TRUE(failure.Message().starts_with(message)) << failure.Message();
        }
    }
}

} // namespace
