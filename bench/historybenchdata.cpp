#include "historybenchdata.h"

#include <string>

namespace {

// A JSON answer of about the given size.
std::string JsonBody(int index, std::size_t bytes) {
    std::string body = "{\"items\":[";
    for (int item = 0; body.size() < bytes; ++item) {
        body.append(R"({"id":)")
            .append(std::to_string(index * 100 + item))
            .append(R"(,"name":"Product )")
            .append(std::to_string(item))
            .append(R"(","price":19.99,"tags":["new","sale"]},)");
    }
    body.back() = ']';
    return body.append("}");
}

} // namespace

HistoryEntry BenchHistoryEntry(int index) {
    static const char* const resources[] = {"orders", "users", "products", "invoices", "carts"};
    static const char* const methods[] = {"GET", "GET", "POST", "PUT", "DELETE"};
    const std::string resource = resources[index % 5];
    HistoryEntry entry;
    entry.SentAt = 1700000000000 + index * 1000LL;
    entry.ProjectFolder = index % 3 == 0 ? "/home/dev/shop-api" : "/home/dev/billing";
    entry.File =
        entry.ProjectFolder + "/" + resource + "/request" + std::to_string(index % 40) + ".rest";
    entry.Method = methods[index % 5];
    entry.Url = "https://api.shop.example/v2/" + resource + "/" + std::to_string(index) +
                "?page=" + std::to_string(index % 7) + "&expand=items";
    entry.RequestText = entry.Method + " " + entry.Url +
                        "\nAccept: application/json\nAuthorization: Bearer ***\n"
                        "X-Request-Id: {{$uuid}}\n";
    entry.SentRequest = "> " + entry.Method + " /v2/" + resource + " HTTP/1.1\r\n" +
                        "> Host: api.shop.example\r\n> Accept: application/json\r\n"
                        "> Authorization: Bearer ***\r\n< HTTP/1.1 200 OK\r\n"
                        "* Connected to 203.0.113.7:443\r\n"
                        "* lookup 1.2 ms, connect 20.1 ms, TLS 31.0 ms, first byte 80.4 ms, "
                        "download 2.0 ms\r\n* total 134.7 ms\r\n";
    const bool failed = index % 50 == 7;
    entry.StatusCode = failed ? 0 : index % 10 == 3 ? 404 : 200;
    entry.StatusText = failed                    ? "Connect to api.shop.example:443 failed."
                       : entry.StatusCode == 404 ? "HTTP/1.1 404 Not Found"
                                                 : "HTTP/1.1 200 OK";
    entry.TotalMicros = 134700 + index % 1000;
    if (!failed) {
        entry.ResultHead = entry.StatusText +
                           "\r\nContent-Type: application/json\r\nDate: Tue, 14 Nov 2023 "
                           "22:13:20 GMT\r\nServer: shop\r\n";
        entry.Body = JsonBody(index, index % 1000 == 500 ? 1024 * 1024 : 2048);
    }
    entry.BodyBytes = entry.Body.size();
    entry.Outcome = std::to_string(entry.StatusCode) + " · 134 ms · " +
                    std::to_string(entry.BodyBytes / 1024) + " KB";
    return entry;
}
