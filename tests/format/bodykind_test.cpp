// The kind of a body from its declared type and its first bytes.
#include "format/bodykind.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using namespace std::string_literals;

const std::string Png = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s;
const std::string Jpeg = "\xFF\xD8\xFF\xE0\0\x10JFIF\0"s;
// A file header and the size of a BITMAPINFOHEADER.
const std::string Bmp = "BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0"s;
// One picture of 16 x 16.
const std::string Ico = "\0\0\1\0\1\0\x10\x10\0\0\1\0\x20\0\x68\x04"s;

struct KindCase {
    const char* name;
    std::string contentType;
    std::string body;
    BodyKind kind;
    std::string imageFormat = {};
};

void PrintTo(const KindCase& kindCase, std::ostream* os) {
    *os << kindCase.name;
}

std::string CaseName(const testing::TestParamInfo<KindCase>& info) {
    return info.param.name;
}

class BodyKindTest : public testing::TestWithParam<KindCase> {};

TEST_P(BodyKindTest, ClassifiesTheBody) {
    const KindCase& kindCase = GetParam();
    EXPECT_EQ(ClassifyBody(kindCase.contentType, kindCase.body),
              (BodyType{kindCase.kind, kindCase.imageFormat}));
}

INSTANTIATE_TEST_SUITE_P(
    DeclaredType, BodyKindTest,
    testing::Values(
        KindCase{"Json", "application/json", "not json at all", BodyKind::Json},
        KindCase{"JsonWithParametersAnyCase", " Application/JSON ; charset=UTF-8", "{}",
                 BodyKind::Json},
        KindCase{"PlusJson", "application/problem+json", "{}", BodyKind::Json},
        KindCase{"VendorPlusJson", "application/vnd.api+json;charset=utf-8", "", BodyKind::Json},
        KindCase{"Xml", "application/xml", "<a/>", BodyKind::Xml},
        KindCase{"TextXml", "text/xml; charset=iso-8859-1", "<a/>", BodyKind::Xml},
        KindCase{"PlusXml", "application/atom+xml", "<feed/>", BodyKind::Xml},
        KindCase{"Html", "TEXT/HTML; charset=utf-8", "hello", BodyKind::Html},
        KindCase{"TextPlainOverJsonBytes", "text/plain", "{\"a\":1}", BodyKind::Text},
        KindCase{"TextCsv", "text/csv", "a,b\n1,2\n", BodyKind::Text},
        KindCase{"TextInUtf16", "text/plain; charset=utf-16le", "h\0i\0"s, BodyKind::Text},
        KindCase{"JavaScript", "application/javascript", "[1]", BodyKind::Text},
        KindCase{"Pdf", "application/pdf", "%PDF-1.4\n", BodyKind::Binary},
        KindCase{"Zip", "application/zip", "PK\3\4", BodyKind::Binary},
        KindCase{"Audio", "audio/mpeg", "ID3", BodyKind::Binary},
        KindCase{"DeclaredPng", "image/png", Png, BodyKind::Image, "PNG"},
        KindCase{"PngAnyCase", "Image/PNG; q=1", Png, BodyKind::Image, "PNG"},
        KindCase{"DeclaredPngOfGarbage", "image/png", "garbage", BodyKind::Image, "PNG"},
        KindCase{"DeclaredPngOfJpegBytes", "image/png", Jpeg, BodyKind::Image, "JPEG"},
        KindCase{"Jpeg", "image/jpeg", "", BodyKind::Image, "JPEG"},
        KindCase{"Gif", "image/gif", "", BodyKind::Image, "GIF"},
        KindCase{"WebP", "image/webp", "", BodyKind::Image, "WebP"},
        KindCase{"Svg", "image/svg+xml", "<svg/>", BodyKind::Image, "SVG"},
        KindCase{"Bmp", "image/bmp", "", BodyKind::Image, "BMP"},
        KindCase{"Icon", "image/x-icon", "", BodyKind::Image, "ICO"},
        KindCase{"MicrosoftIcon", "image/vnd.microsoft.icon", "", BodyKind::Image, "ICO"},
        KindCase{"OtherPicture", "image/avif", "", BodyKind::Image, "AVIF"}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Bytes, BodyKindTest,
    testing::Values(
        KindCase{"Empty", "", "", BodyKind::Text},
        KindCase{"Object", "", " \r\n\t{\"a\": 1}", BodyKind::Json},
        KindCase{"ArrayAfterByteOrderMark", "", "\xEF\xBB\xBF[1, 2]", BodyKind::Json},
        KindCase{"XmlDeclaration", "", "<?xml version=\"1.0\"?><a/>", BodyKind::Xml},
        KindCase{"Doctype", "", "\n<!DOCTYPE html>\n<html>", BodyKind::Html},
        KindCase{"DoctypeAnyCase", "", "<!doctype HTML><p>", BodyKind::Html},
        KindCase{"HtmlTag", "", "<HTML lang=\"en\">", BodyKind::Html},
        KindCase{"HtmlAfterComment", "", "<!-- made by hand --><html>", BodyKind::Html},
        KindCase{"HtmlPrefixIsNotHtml", "", "<htmlx>", BodyKind::Text},
        KindCase{"PlainText", "", "Hello, world.\n", BodyKind::Text},
        KindCase{"Utf8Text", "",
                 "Gr\xC3\xBC\xC3\x9F"
                 "e \xE2\x82\xAC \xF0\x9F\x98\x80",
                 BodyKind::Text},
        KindCase{"TerminalColours", "", "\x1B[31mred\x1B[0m", BodyKind::Text},
        KindCase{"Nul", "", "text\0text"s, BodyKind::Binary},
        KindCase{"InvalidUtf8", "", "caf\xE9 noir", BodyKind::Binary},
        KindCase{"OverlongUtf8", "", "\xC0\xAF", BodyKind::Binary},
        KindCase{"Surrogate", "", "\xED\xA0\x80", BodyKind::Binary},
        KindCase{"ManyControls", "", "a\1b\2c\3", BodyKind::Binary},
        KindCase{"SampleCutsASequence", "", std::string(BodySampleSize - 1, 'a') + "\xE2\x82\xAC",
                 BodyKind::Text},
        KindCase{"JsonTypeNamesNoKindSoBytesDecide", "application/x-thing", "{}", BodyKind::Json},
        KindCase{"OctetStreamOfText", "application/octet-stream", "plain", BodyKind::Text},
        KindCase{"OctetStreamOfBinary", "application/octet-stream", "\x01\x02\x03\xFF",
                 BodyKind::Binary},
        KindCase{"CharsetMakesText", "application/x-thing; charset=iso-8859-1", "caf\xE9 noir",
                 BodyKind::Text},
        KindCase{"PngSignature", "", Png, BodyKind::Image, "PNG"},
        KindCase{"PngSignatureInOctetStream", "application/octet-stream", Png, BodyKind::Image,
                 "PNG"},
        KindCase{"JpegSignature", "", Jpeg, BodyKind::Image, "JPEG"},
        KindCase{"Gif87a", "", "GIF87a\1\0\1\0", BodyKind::Image, "GIF"},
        KindCase{"Gif89a", "", "GIF89a\1\0\1\0", BodyKind::Image, "GIF"},
        KindCase{"WebPSignature", "", "RIFF\x24\0\0\0WEBPVP8 "s, BodyKind::Image, "WebP"},
        KindCase{"RiffOfSound", "", "RIFF\x24\0\0\0WAVEfmt "s, BodyKind::Binary},
        KindCase{"BmpSignature", "", Bmp, BodyKind::Image, "BMP"},
        KindCase{"TextStartingWithBM", "", "BMW cars are listed below.", BodyKind::Text},
        KindCase{"IcoSignature", "", Ico, BodyKind::Image, "ICO"},
        KindCase{"TiffSignature", "", "II*\0\x08\0\0\0"s, BodyKind::Image, "TIFF"},
        KindCase{"SvgElement", "", "  <svg xmlns=\"http://www.w3.org/2000/svg\">", BodyKind::Image,
                 "SVG"},
        KindCase{"SvgAfterDeclarationAndDoctype", "",
                 "<?xml version=\"1.0\"?>\n<!-- drawn -->\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG "
                 "1.1//EN\">\n<svg>",
                 BodyKind::Image, "SVG"},
        KindCase{"SvgPrefixIsNotSvg", "", "<svgx/>", BodyKind::Text}),
    CaseName);

TEST(BodyKind, LooksOnlyAtTheFirstBytes) {
    // A NUL beyond the sample does not make a text binary.
    const std::string body = std::string(BodySampleSize, 'a') + "\0"s;
    EXPECT_EQ(ClassifyBody("", body).Kind, BodyKind::Text);
    EXPECT_EQ(ClassifyBody("", body.substr(1)).Kind, BodyKind::Binary);
}

TEST(BodyKind, NamesThePictureOfBytes) {
    EXPECT_EQ(ImageFormatOfBytes(Png), "PNG");
    EXPECT_EQ(ImageFormatOfBytes("<svg/>"), "SVG");
    EXPECT_EQ(ImageFormatOfBytes("{}"), "");
    EXPECT_EQ(ImageFormatOfBytes(""), "");
}

} // namespace
