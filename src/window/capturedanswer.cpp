#include "window/capturedanswer.h"

#include "request/requestworker.h"

#include <string_view>

namespace {

void KeepBody(std::string_view body, std::size_t limit, CapturedAnswer& captured) {
    captured.BodyBytes = body.size();
    if (body.size() <= limit) {
        captured.KeptBody = body;
        captured.KeptBodyStart = body.size();
        return;
    }
    captured.KeptBodyStart = limit / 2;
    captured.KeptBody.reserve(limit);
    captured.KeptBody.append(body.substr(0, captured.KeptBodyStart))
        .append(body.substr(body.size() - (limit - captured.KeptBodyStart)));
    captured.BodyCut = true;
}

} // namespace

CapturedAnswer CaptureAnswer(const RequestOutcomeParts& parts, std::size_t keptBodyLimit) {
    CapturedAnswer captured;
    captured.Hops = parts.Hops;
    captured.Total = parts.Total;
    captured.StatusText = parts.StatusText;
    captured.ErrorText = parts.ErrorText;
    if (!parts.ErrorText.empty() || parts.Hops.empty()) {
        return captured;
    }
    const std::string_view body = parts.ResultBody.View();
    captured.Type = ClassifyBody(parts.Hops.back().ResponseHeaders.Value("Content-Type"),
                                 body.substr(0, BodySampleSize));
    captured.ResultHead = parts.ResultHead;
    KeepBody(body, keptBodyLimit, captured);
    if (captured.Type.Kind == BodyKind::Image || captured.Type.Kind == BodyKind::Binary) {
        captured.Bytes = std::make_shared<const std::string>(body);
    }
    return captured;
}
