#include "window/declaredcharset.h"

#include "request/headerlist.h"
#include "text/asciitext.h"

#include <QByteArray>
#include <QStringDecoder>

namespace {

// The charset parameter of a Content-Type value, unquoted; empty when there is none.
std::string CharsetOf(std::string_view contentType) {
    std::size_t at = 0;
    while ((at = contentType.find(';', at)) != std::string_view::npos) {
        ++at;
        std::string_view parameter = contentType.substr(at);
        parameter = TrimControls(parameter.substr(0, parameter.find(';')));
        if (parameter.size() < 8 || !EqualsIgnoringAsciiCase(parameter.substr(0, 8), "charset=")) {
            continue;
        }
        std::string_view value = TrimControls(parameter.substr(8));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        return std::string(value);
    }
    return {};
}

} // namespace

std::optional<std::string> BodyInUtf8(const HeaderList& headers, std::string_view body) {
    const std::string charset = CharsetOf(headers.Value("Content-Type"));
    if (charset.empty() || EqualsIgnoringAsciiCase(charset, "utf-8") ||
        EqualsIgnoringAsciiCase(charset, "utf8") || EqualsIgnoringAsciiCase(charset, "us-ascii")) {
        return std::nullopt;
    }
    QStringDecoder decoder(charset.c_str());
    if (!decoder.isValid()) {
        return std::nullopt;
    }
    const QString text = decoder(QByteArrayView(body.data(), static_cast<qsizetype>(body.size())));
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}
