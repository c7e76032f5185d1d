/*
 * Answers a browser's requests for the wifi transfer's file list, upload progress, downloads,
 * deletes and uploads. The handler makes a FileResource on its stack, gives it the delegate and
 * calls handleRequest, which picks an action by method and path. Code that talks to the screen
 * first locks the weak delegate and holds that pointer while it calls, so the screen cannot vanish
 * half way. Downloads and deletes go through RegularFileName; uploads check their name in
 * actionNew and leave the move to the screen.
 */
#include "Classes/WifiTransfer/FileResource.h"

#include "Platform/Net/HttpHeaders.h"
#include "Platform/Net/Url.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdio>
#include <vector>

namespace {

bool SameNoCase(std::string_view a, std::string_view b) { return pf::EqualsIgnoringAsciiCase(a, b); }

// Splits at every "/" and keeps empty pieces: "/files/a.txt" gives "", "files" and "a.txt", so a
// leading slash puts the first real name at index 1. The pieces are views into path, which must
// outlive them.
std::vector<std::string_view> PathPieces(std::string_view path)
{
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        pieces.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos)
            return pieces;
        // After a trailing slash start equals the path's length; substr allows that and yields one
        // last empty piece.
        start = slash + 1;
    }
}

// The platform's text of a missing object, as the list and the progress
// have always shown it.
constexpr const char* kMissingText = "(null)";

std::string TextOrMissing(const std::string& text) { return text.empty() ? kMissingText : text; }

} // namespace

bool FileResource::canHandle(std::string_view path)
{
    if (path.find('/') == std::string_view::npos)
        return false;
    const std::vector<std::string_view> pieces = PathPieces(path);
    if (pieces.size() < 2)
        return false;
    // Without a "." find gives npos and substr keeps the whole piece.
    const std::string_view second = pieces[1].substr(0, pieces[1].find('.'));
    return SameNoCase(second, "files") || SameNoCase(second, "progress");
}

// Keeps references to the connection's request and parameters, so the resource must not outlive
// the connection.
FileResource::FileResource(pf::CHttpConnection& connection)
    : m_connection(connection), m_request(connection.Request()), m_parameters(connection.Parameters())
{
}

bool FileResource::IsPlainName(std::string_view name)
{
    // The explicit length 3 makes the NUL part of the set; a view built from the bare literal
    // would end before it.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// Works in two passes: the first escapes quotes, backslashes and control characters, the second
// replaces the angle brackets. The opening quote is already in the text during the second pass,
// the closing one is added at the end.
std::string FileResource::JsonString(std::string_view text)
{
    std::string out = "\"";
    for (const char ch : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fall under the 0x20
        // test below; unsigned, they pass through unchanged.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += ch;
            }
        }
    }
    // Pages insert names as text; "<" and ">" are escaped all the same, so
    // that an answer opened as a page shows no markup either.
    std::string safe;
    safe.reserve(out.size() + 1);
    for (const char ch : out) {
        if (ch == '<')
            safe += "\\u003c";
        else if (ch == '>')
            safe += "\\u003e";
        else
            safe += ch;
    }
    return safe + "\"";
}

// Goes by the ending alone, case ignored, so "A.EPUB" counts as an EPUB; an unknown ending gives
// an empty string.
std::string FileResource::ContentTypeOf(std::string_view name)
{
    auto ends = [name](std::string_view suffix) {
        // The size test comes first because the subtraction is unsigned and would wrap for a name
        // shorter than the suffix.
        return name.size() >= suffix.size() && SameNoCase(name.substr(name.size() - suffix.size()), suffix);
    };
    if (ends(".epub"))
        return "application/epub+zip";
    if (ends(".txt"))
        return "text/plain";
    if (ends(".velm"))
        return "application/x-velm";
    return {};
}

void FileResource::handleRequest()
{
    const std::string& method = m_request.method;
    const std::string& path = m_request.path;
    const std::vector<std::string_view> pieces = PathPieces(path);
    // A name is one piece after the folder's: "/files/NAME".
    const bool named = pieces.size() == 3 && !pieces[2].empty();
    if (method == "GET") {
        // The whole path is compared here, so "/files/" is not the list: its third piece is empty,
        // named is false and it ends in the 404.
        if (SameNoCase(path, "/files"))
            actionList();
        else if (SameNoCase(path, "/progress"))
            getProgress();
        else if (named)
            actionShow(std::string(pieces[2]));
        else
            m_connection.RespondStatus(404, true);
        return;
    }
    if (method == "POST") {
        // HTML forms can send only GET and POST, so a delete arrives as a POST with the parameter
        // "_method" set to "delete".
        const auto verb = m_parameters.find("_method");
        if (verb != m_parameters.end() && SameNoCase(verb->second, "delete")) {
            if (named)
                actionDelete(std::string(pieces[2]));
            else
                m_connection.RespondStatus(404, true);
            return;
        }
        // A POST without that parameter is treated as an upload whatever its path; actionNew looks
        // only at the parameters.
        actionNew();
        return;
    }
    pf::CHttpServerResponse answer;
    answer.status = 405;
    answer.headers.emplace_back("Allow", "GET, POST");
    answer.closeAfter = true;
    m_connection.Respond(std::move(answer));
}

void FileResource::actionList()
{
    const auto screen = delegate();
    if (!screen) {
        m_connection.RespondStatus(404, true);
        return;
    }
    std::string text = "[";
    // The id is the index in the screen's list, not a running count: if entry 1 is null, the ids
    // sent are 0, 2 and so on.
    for (int i = 0; i < screen->numberOfFiles(); ++i) {
        const WebFileInfoPtr info = screen->fileNameAtIndex(i);
        if (!info)
            continue;
        text += "{\"name\":" + JsonString(info->strFileName) +
                ", \"modification\":" + JsonString(TextOrMissing(info->strModification)) +
                ", \"size\":" + JsonString(TextOrMissing(info->strFileSize)) + ", \"id\":" + std::to_string(i) + "},";
    }
    // With no entry the text is just "[" and gets its bracket appended; otherwise the comma after
    // the last entry is overwritten, which keeps the JSON valid.
    if (text.size() < 2)
        text += "]";
    else
        text.back() = ']';
    m_connection.RespondText(std::move(text));
}

void FileResource::getProgress()
{
    const auto screen = delegate();
    if (!screen) {
        m_connection.RespondStatus(404, true);
        return;
    }
    const WebFileInfoPtr info = screen->getCurUploadFileInfo();
    float progress = screen->getProgressFloat();
    // Written as a negation so that NaN, which fails every comparison, becomes 0 as well as a
    // negative value.
    if (!(progress >= 0))
        progress = 0;
    // Six decimals whatever the process's locale.
    char fraction[64];
    // 0.5 becomes "0.500000". Even the largest float needs only 39 digits, a point and six
    // decimals, which fits the buffer. to_chars writes no NUL, so the text's end is done.ptr.
    const auto done =
        std::to_chars(fraction, fraction + sizeof fraction, static_cast<double>(progress), std::chars_format::fixed, 6);
    const std::string name = info ? info->strFileName : kMissingText;
    const std::string size = info ? TextOrMissing(info->strFileSize) : kMissingText;
    m_connection.RespondText("{\"fileName\":" + JsonString(name) + ",\"size\":" + JsonString(size) +
                             ",\"progress\":" + std::string(fraction, done.ptr) + "}");
}

// Fills path as a by-product, possibly even when the answer is empty, so callers must test the
// returned name before they use the path.
std::string FileResource::RegularFileName(const std::string& escapedName, std::string& path) const
{
    // Decoding comes before the check: "a%2Fb" holds no slash until it is decoded to "a/b", which
    // IsPlainName then refuses.
    const std::string name = pf::PercentDecodeBytes(escapedName);
    const auto screen = delegate();
    if (!screen || !IsPlainName(name))
        return {};
    path = screen->filePathForFileName(name);
    // The entry itself, not what a link points to: a link placed in the
    // folder must not serve or lose a file elsewhere.
    struct stat st {};
    if (path.empty() || lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return name;
}

void FileResource::actionShow(const std::string& escapedName)
{
    std::string path;
    const std::string name = RegularFileName(escapedName, path);
    if (name.empty() || m_request.method != "GET") {
        m_connection.RespondStatus(404, true);
        return;
    }
    m_connection.RespondFile(path, ContentTypeOf(name), true);
}

void FileResource::actionDelete(const std::string& escapedName)
{
    // RegularFileName would also return empty without a screen; testing here first lets a closed
    // screen answer 503 instead of 404.
    const auto screen = delegate();
    if (!screen) {
        m_connection.RespondStatus(503, true);
        return;
    }
    std::string path;
    const std::string name = RegularFileName(escapedName, path);
    if (name.empty()) {
        m_connection.RespondStatus(404, true);
        return;
    }
    // The call returns nothing, so the redirect follows whether or not the file was removed.
    screen->fileShouldDelete(name);
    m_connection.RespondRedirect("/");
}

void FileResource::RespondRefusal(int status, std::string_view reason)
{
    pf::CHttpServerResponse answer;
    answer.status = status;
    answer.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
    answer.headers.emplace_back("Cache-Control", "private, max-age=0, must-revalidate");
    answer.body = std::string(reason);
    answer.closeAfter = true;
    m_connection.Respond(std::move(answer));
}

void FileResource::actionNew()
{
    const auto screen = delegate();
    if (!screen) {
        m_connection.RespondStatus(503, true);
        return;
    }
    const auto file = m_parameters.find("newfile");
    const auto temporary = m_parameters.find("tmpfilename");
    // Only the server sets "tmpfilename", and only for a file part; a
    // request without one uploaded nothing.
    if (file == m_parameters.end() || temporary == m_parameters.end() || temporary->second.empty()) {
        RespondRefusal(400, "no file was sent");
        return;
    }
    // The delegate's contract promises plain names, so this must precede newFileDidUpload.
    if (!IsPlainName(file->second)) {
        RespondRefusal(400, "the file name is not a plain name");
        return;
    }
    // The switch has no default: a new result needs its own case, or its request would get no
    // answer.
    switch (screen->newFileDidUpload(file->second, temporary->second)) {
    // An ignored upload looks to the browser like a stored one: both lead back to the start page.
    case EWebUploadResult::kTaken:
    case EWebUploadResult::kIgnored:
        m_connection.RespondRedirect("/");
        return;
    case EWebUploadResult::kBadName:
        RespondRefusal(400, "the name belongs to a folder or a link");
        return;
    case EWebUploadResult::kNotAccepted:
        RespondRefusal(415, "this kind of file is not taken here");
        return;
    case EWebUploadResult::kNotMoved:
        RespondRefusal(500, "the file could not be stored");
        return;
    }
}

bool FileResourceHandler::CanHandle(const std::string& /*method*/, const std::string& path)
{
    return FileResource::canHandle(path);
}

void FileResourceHandler::Handle(pf::CHttpConnection& connection)
{
    FileResource resource(connection);
    // Must come before handleRequest; without a delegate the actions take the screen to be gone.
    resource.setDelegate(m_delegate);
    resource.handleRequest();
}
