#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What an answer's body is, for choosing how to show it.
enum class BodyKind { Text, Json, Xml, Html, Image, Binary };

struct BodyType {
    BodyKind Kind = BodyKind::Binary;
    // For a picture: "PNG", "JPEG", "GIF", "WebP", "SVG", "BMP", "ICO", "TIFF", or for another
    // declared picture type its name in capitals ("AVIF"); empty for the other kinds.
    std::string ImageFormat = {};

    bool operator==(const BodyType&) const = default;
};

// ClassifyBody looks at no more than this many of the body's first bytes.
inline constexpr std::size_t BodySampleSize = 4096;

// The kind of a body, from its Content-Type value (empty when there is none; parameters and
// letter case do not matter) and its first bytes (the whole body will do).
// A type that names a kind decides: JSON (application/json, anything +json), XML
// (application/xml, text/xml, +xml), HTML (text/html), any other text/*, a picture (image/*,
// which stays a picture even when its bytes are not one, so that the view can say so) and
// the usual binary types (application/pdf, archives, audio, video, fonts). Without a type,
// with application/octet-stream or one that names no kind, the bytes decide: a picture's
// signature, then for valid UTF-8 without NUL and with few control characters JSON when it
// starts with { or [, XML with <?xml, HTML with <!doctype html or <html, else text; anything
// else is binary.
BodyType ClassifyBody(std::string_view contentType, std::string_view firstBytes);

// The picture format whose signature the bytes start with (as BodyType names it), or empty.
std::string_view ImageFormatOfBytes(std::string_view firstBytes);
