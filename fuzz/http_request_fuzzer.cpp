// The HTTP server's reading of a request: the input is a request head and,
// when its type is multipart, a body fed to the multipart reader in pieces
// whose sizes the first byte chooses. A head that parses must keep its
// promises (a length inside the input, a path that starts the target), and
// the streamed first part must be the same whatever the piece size.
#include <algorithm>
#include <string>
#include <string_view>

#include "Platform/Net/HttpRequestParser.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

struct PartRead {
    std::string name;
    std::string fileName;
    std::string data;
    bool ok = true;
    bool complete = false;
};

PartRead ReadParts(const std::string& boundary, std::string_view body, size_t piece)
{
    PartRead read;
    pf::CMultipartReader::Listener listener;
    listener.partHeader = [&read](const std::string& name, const std::string& fileName) {
        read.name = name;
        read.fileName = fileName;
        return true;
    };
    listener.partData = [&read](const char* data, size_t size) {
        read.data.append(data, size);
        return true;
    };
    pf::CMultipartReader reader(boundary, listener, 4096);
    for (size_t at = 0; at < body.size() && read.ok; at += piece)
        read.ok = reader.Feed(body.data() + at, std::min(piece, body.size() - at));
    read.complete = reader.PartComplete();
    return read;
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t piece = 1 + data[0] % 64;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    pf::CHttpRequestHead head;
    size_t headLength = 0;
    const pf::EHeadParse parsed = pf::ParseRequestHead(input, 8192, head, headLength);
    if (parsed != pf::EHeadParse::kDone)
        return 0;
    FuzzGatePassed();
    FUZZ_CHECK(headLength <= input.size() && headLength <= 8192);
    FUZZ_CHECK(head.target.compare(0, head.path.size(), head.path) == 0);
    FUZZ_CHECK(head.version == "HTTP/1.1");
    const std::string_view body = input.substr(headLength);
    pf::HttpParameters parameters;
    pf::ParseUrlEncodedBody(body, parameters);
    for (const auto& [key, value] : parameters)
        FUZZ_CHECK(key.find('&') == std::string::npos && value.find('&') == std::string::npos);
    const std::string boundary = pf::MultipartBoundary(head.Header("Content-Type"));
    if (boundary.empty())
        return 0;
    const PartRead whole = ReadParts(boundary, body, body.size() + 1);
    const PartRead pieces = ReadParts(boundary, body, piece);
    FUZZ_CHECK(whole.ok == pieces.ok);
    if (whole.ok && whole.complete) {
        FUZZ_CHECK(pieces.complete);
        FUZZ_CHECK(whole.data == pieces.data);
        FUZZ_CHECK(whole.name == pieces.name && whole.fileName == pieces.fileName);
    }
    return 0;
}

}  // namespace ORVIA_UNITY_ID
