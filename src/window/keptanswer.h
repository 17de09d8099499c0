#pragma once

#include "format/bodykind.h"
#include "request/headerlist.h"
#include "window/preparedresult.h"

#include <memory>
#include <string>

// An answer as the answer pane keeps it: its result text in a document of the result view,
// and what the other views show of it: the kind of its body, the bytes of a picture or other
// binary body, and the headers.
struct KeptAnswer : AnswerDocument {
    KeptAnswer(EditorDocument document, BodyType type, std::shared_ptr<const std::string> rawBody,
               HeaderList headers, bool hasTrailers)
        : AnswerDocument(std::move(document)), Type(std::move(type)), RawBody(std::move(rawBody)),
          Headers(std::move(headers)), HasTrailers(hasTrailers) {}
    std::size_t Bytes() const override {
        return AnswerDocument::Bytes() + (RawBody ? RawBody->size() : 0);
    }

    BodyType Type;
    std::shared_ptr<const std::string> RawBody;
    HeaderList Headers;
    // Trailer lines follow the body in the result text.
    bool HasTrailers = false;
};
