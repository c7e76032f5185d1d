/*
 * Converts between XML property lists and CValue trees. For reading, pugixml parses the bytes,
 * ReadPlist checks the plist root and its single value, and Reader descends by element name, with
 * Array and Dictionary calling back into Value one level deeper. Reader's parsing methods return
 * false on failure and keep the first error code in status, which ReadPlist returns. Writer walks
 * the tree by value kind and appends to one string; a false from any level makes WritePlist drop
 * the text. Either way the caller ends up with the whole result or an empty one.
 */
#include "Platform/Foundation/PlistCodec.h"

#include "Engine/Base/Crypto/Base64Codec.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/FoundationResult.h"
#include "Platform/Foundation/Text.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace pf {

namespace {

// ---- reading ----

struct Reader {
    const CPlistLimits& limits;
    int status = kOk;

    // Returns false so that callers can write return Fail(code). The first code stays: a caller
    // that reports kFormatError after an inner failure does not overwrite the inner code.
    bool Fail(int code)
    {
        if (status == kOk)
            status = code;
        return false;
    }

    // Scratch text for leaves whose content comes in several pieces.
    std::string scratch;

    // The text content of a leaf element: its character data, with no child
    // elements allowed. The document is parsed with the first run of
    // character data kept as the element's value (a node fewer per leaf);
    // the view is into the document, or into scratch when the content is
    // split (CDATA beside text, comments between).
    bool LeafText(const pugi::xml_node& node, std::string_view& out)
    {
        // For text a, then CDATA b, then text c, the value is a and the children are b and c,
        // giving abc. A view into scratch holds until the next LeafText call, so callers must use
        // it up or copy it first.
        out = node.value();
        pugi::xml_node child = node.first_child();
        if (!child)
            return true;
        scratch.assign(out);
        for (; child; child = child.next_sibling()) {
            const pugi::xml_node_type type = child.type();
            if (type == pugi::node_pcdata || type == pugi::node_cdata)
                scratch += child.value();
            else if (type == pugi::node_element)
                return Fail(kFormatError);
        }
        out = scratch;
        return true;
    }

    bool Text(const pugi::xml_node& node, std::u16string& out)
    {
        std::string_view utf8;
        if (!LeafText(node, utf8))
            return false;
        bool ascii = true;
        // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and
        // pass as ASCII.
        for (unsigned char c : utf8)
            ascii = ascii && c < 0x80;
        if (ascii) {
            out.assign(utf8.begin(), utf8.end());
            return true;
        }
        // pugixml does not check that the bytes are valid UTF-8, so broken sequences are caught
        // here.
        std::optional<std::u16string> text = FromUTF8Strict(utf8);
        if (!text)
            return Fail(kFormatError);
        out = std::move(*text);
        return true;
    }

    static std::string_view Trim(std::string_view s)
    {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
            s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
            s.remove_suffix(1);
        return s;
    }

    // Takes an optional sign, then decimal or 0x hexadecimal digits; -0x10 gives -16. A bare 0x
    // stays decimal, stops at the x and fails, and a second sign fails because from_chars accepts
    // none for an unsigned type.
    bool Integer(std::string_view s, CValue& out)
    {
        s = Trim(s);
        bool negative = false;
        if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
            negative = s[0] == '-';
            s.remove_prefix(1);
        }
        int base = 10;
        if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
            base = 16;
            s.remove_prefix(2);
        }
        uint64_t magnitude = 0;
        const auto r = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
        if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
            return Fail(kFormatError);
        // The magnitude of a negative number may reach 2^63, one more than the largest int64_t.
        // Subtracting from 0 in unsigned arithmetic wraps, so 2^63 becomes the bit pattern of
        // -2^63 with no signed overflow.
        if (negative) {
            if (magnitude > (uint64_t(1) << 63))
                return Fail(kFormatError);
            out = CValue::Integer(static_cast<int64_t>(0 - magnitude));
        } else {
            out = CValue::Unsigned(magnitude);
        }
        return true;
    }

    bool Real(std::string_view s, CValue& out)
    {
        s = Trim(s);
        // from_chars takes a leading minus but no plus. Comparing r.ptr with the end below refuses
        // trailing text: 1.5x stops at the x.
        if (!s.empty() && s[0] == '+')
            s.remove_prefix(1);
        double v = 0;
        const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        if (s.empty() || r.ptr != s.data() + s.size() ||
            (r.ec != std::errc() && r.ec != std::errc::result_out_of_range))
            return Fail(kFormatError);
        out = CValue::Real(v);
        return true;
    }

    bool Data(std::string_view s, CValue& out)
    {
        // Line breaks and indentation are dropped; most writers put some in.
        std::string compact;
        const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
        if (std::any_of(s.begin(), s.end(), isSpace)) {
            compact.reserve(s.size());
            for (char c : s) {
                if (!isSpace(c))
                    compact.push_back(c);
            }
            // s now views compact, which is declared outside this branch so that it lives until
            // the decoding is done.
            s = compact;
        }
        if (s.empty()) {
            out = CValue::Data({});
            return true;
        }
        // Base64 comes in groups of four characters, so a length of 8 passes and 7 fails. The
        // upper bound keeps the cast to the decoder's int length from overflowing.
        if (s.size() % 4 != 0 || s.size() > static_cast<size_t>(INT32_MAX))
            return Fail(kFormatError);
        for (char c : s) {
            const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                            c == '/' || c == '=';
            if (!ok)
                return Fail(kFormatError);
        }
        unsigned char* bytes = nullptr;
        int length = 0;
        if (CBase64Codec().Decode(s.data(), static_cast<int>(s.size()), &bytes, &length) != 0 || length < 0)
            return Fail(kFormatError);
        // The decoder hands over a new[] buffer; it is copied, then released here.
        CData data(bytes, bytes + length);
        delete[] bytes;
        out = CValue::Data(std::move(data));
        return true;
    }

    bool Date(std::string_view s, CValue& out)
    {
        s = Trim(s);
        // yyyy-mm-ddThh:mm:ssZ
        int parts[6] = {};
        const size_t widths[6] = {4, 2, 2, 2, 2, 2};
        const char separators[6] = {'-', '-', 'T', ':', ':', 'Z'};
        size_t pos = 0;
        // Each pass reads one fixed-width field and the separator after it, so pos runs 5, 8, 11,
        // 14, 17, 20. The length check comes first, so that the separator can be read without
        // passing the end.
        for (int i = 0; i < 6; ++i) {
            if (pos + widths[i] + 1 > s.size())
                return Fail(kFormatError);
            const auto r = std::from_chars(s.data() + pos, s.data() + pos + widths[i], parts[i]);
            if (r.ec != std::errc() || r.ptr != s.data() + pos + widths[i] || s[pos + widths[i]] != separators[i])
                return Fail(kFormatError);
            pos += widths[i] + 1;
        }
        // All 20 characters must be used up. Second 60 lets a leap second through; timegm carries
        // 23:59:60 into 00:00:00 of the next day.
        if (pos != s.size() || parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || parts[2] > 31 || parts[3] > 23 ||
            parts[4] > 59 || parts[5] > 60)
            return Fail(kFormatError);
        struct tm t {};
        // tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2. timegm
        // reads the fields as UTC, where mktime would apply the local time zone.
        t.tm_year = parts[0] - 1900;
        t.tm_mon = parts[1] - 1;
        t.tm_mday = parts[2];
        t.tm_hour = parts[3];
        t.tm_min = parts[4];
        t.tm_sec = parts[5];
        out = CValue::Date(static_cast<double>(timegm(&t)));
        return true;
    }

    bool Value(const pugi::xml_node& node, int depth, CValue& out)
    {
        // The root value is at depth 1, so with a maxDepth of 512 the 513th level fails. This
        // bounds the recursion through Array and Dictionary, and with it the use of the stack.
        if (depth > limits.maxDepth)
            return Fail(kTooDeep);
        const char* name = node.name();
        std::string_view text;
        if (std::strcmp(name, "string") == 0) {
            std::u16string s;
            if (!Text(node, s))
                return false;
            out = CValue::Text(std::move(s));
            return true;
        }
        // Collections are handled before the common LeafText call below, which refuses child
        // elements.
        if (std::strcmp(name, "dict") == 0)
            return Dictionary(node, depth, out);
        if (std::strcmp(name, "array") == 0)
            return Array(node, depth, out);
        if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
            if (!LeafText(node, text) || !Trim(text).empty())
                return Fail(kFormatError);
            out = CValue::Boolean(name[0] == 't');
            return true;
        }
        if (!LeafText(node, text))
            return false;
        if (std::strcmp(name, "integer") == 0)
            return Integer(text, out);
        if (std::strcmp(name, "real") == 0)
            return Real(text, out);
        if (std::strcmp(name, "data") == 0)
            return Data(text, out);
        if (std::strcmp(name, "date") == 0)
            return Date(text, out);
        // Unknown names end here, and so does a key element found where a value belongs.
        return Fail(kFormatError);
    }

    bool Array(const pugi::xml_node& node, int depth, CValue& out)
    {
        // Text before the first child is embedded in the element's own value, not in a child node,
        // so the loops below would miss it.
        if (!Trim(node.value()).empty())
            return Fail(kFormatError);
        CArray items;
        size_t count = 0;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
            count += child.type() == pugi::node_element;
        items.reserve(count);
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) {
                if (!IgnorableNode(child))
                    return Fail(kFormatError);
                continue;
            }
            CValue item;
            if (!Value(child, depth + 1, item))
                return false;
            items.push_back(std::move(item));
        }
        out = CValue::Array(std::move(items));
        return true;
    }

    bool Dictionary(const pugi::xml_node& node, int depth, CValue& out)
    {
        if (!Trim(node.value()).empty())
            return Fail(kFormatError);
        CDictionary entries;
        std::u16string key;
        bool haveKey = false;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) {
                if (!IgnorableNode(child))
                    return Fail(kFormatError);
                continue;
            }
            // Elements must alternate between key and value; haveKey says which comes next.
            if (!haveKey) {
                if (std::strcmp(child.name(), "key") != 0 || !Text(child, key))
                    return Fail(kFormatError);
                haveKey = true;
                continue;
            }
            // The shortcut below needs a key strictly above the last one. For keys a, c, b, c the
            // first two are appended, b is inserted between them, and the second c replaces the
            // value of the first, where emplace_hint would keep the old one.
            CValue item;
            if (!Value(child, depth + 1, item))
                return false;
            // Written lists have their keys in order: each goes at the end.
            if (entries.empty() || std::prev(entries.end())->first < key)
                entries.emplace_hint(entries.end(), std::move(key), std::move(item));
            else
                entries.insert_or_assign(std::move(key), std::move(item));
            key.clear();
            haveKey = false;
        }
        if (haveKey)
            return Fail(kFormatError);
        out = CValue::Dictionary(std::move(entries));
        return true;
    }

    // White space and comments may stand between the elements of a
    // collection; any other text is damage.
    static bool IgnorableNode(const pugi::xml_node& node)
    {
        if (node.type() == pugi::node_comment || node.type() == pugi::node_pi)
            return true;
        return Trim(node.value()).empty();
    }
};

// ---- writing ----

struct Writer {
    std::string& out;

    // Appends text as XML character data. A failure may leave partial text in out, so the caller
    // has to discard it, as WritePlist does.
    bool Escaped(std::u16string_view text)
    {
        size_t i = 0;
        for (; i < text.size(); ++i) {
            const char16_t c = text[i];
            if (c < 0x80) {
                switch (c) {
                case u'&':
                    out += "&amp;";
                    break;
                case u'<':
                    out += "&lt;";
                    break;
                case u'>':
                    out += "&gt;";
                    break;
                // A carriage return would read back as a line feed.
                case u'\r':
                    out += "&#13;";
                    break;
                default:
                    if (c < 0x20 && c != u'\t' && c != u'\n')
                        return false;
                    out.push_back(static_cast<char>(c));
                }
                continue;
            }
            if (c == 0xFFFE || c == 0xFFFF)
                return false;
            // Everything from here to the next ASCII character at once.
            size_t end = i;
            // Steps over whole surrogate pairs, so ToUTF8 is not given half of one; a lone
            // surrogate fails. For a, é, €, b the run starts at 1 and ends at 3, two units are
            // converted, and i = 2 lets the loop's ++i land on b.
            while (end < text.size() && text[end] >= 0x80) {
                const char16_t u = text[end];
                if (u == 0xFFFE || u == 0xFFFF)
                    return false;
                if (u >= 0xD800 && u <= 0xDBFF) {
                    if (end + 1 >= text.size() || text[end + 1] < 0xDC00 || text[end + 1] > 0xDFFF)
                        return false;
                    ++end;
                } else if (u >= 0xDC00 && u <= 0xDFFF) {
                    return false;
                }
                ++end;
            }
            out += ToUTF8(text.substr(i, end - i));
            i = end - 1;
        }
        return true;
    }

    void Indent(int depth) { out.append(static_cast<size_t>(depth), '\t'); }

    // Each call writes its own leading tabs and final line break, so callers add neither. Kinds
    // with no plist element reach the default and fail the whole write.
    bool Value(const CValue& value, int depth)
    {
        Indent(depth);
        switch (value.Kind()) {
        case EValueKind::kBoolean:
            out += value.AsBool() ? "<true/>\n" : "<false/>\n";
            return true;
        case EValueKind::kInteger: {
            out += "<integer>";
            out += value.AsUTF8();
            out += "</integer>\n";
            return true;
        }
        case EValueKind::kReal:
            out += "<real>";
            out += value.AsUTF8();
            out += "</real>\n";
            return true;
        case EValueKind::kText:
            out += "<string>";
            if (!Escaped(*value.TextValue()))
                return false;
            out += "</string>\n";
            return true;
        case EValueKind::kData: {
            const CData& data = *value.DataBytes();
            if (data.empty()) {
                out += "<data></data>\n";
                return true;
            }
            // Base64 turns 3 bytes into 4 characters. The largest size let through, 1073741823
            // bytes, gives 1431655764 characters, which still fits an int length; a size near
            // INT32_MAX would not.
            if (data.size() > static_cast<size_t>(INT32_MAX / 2))
                return false;
            char* text = nullptr;
            int length = 0;
            if (CBase64Codec().EncodeToBuffer(data.data(), static_cast<int>(data.size()), &text, &length) != 0)
                return false;
            out += "<data>";
            out.append(text, static_cast<size_t>(length));
            delete[] text;
            out += "</data>\n";
            return true;
        }
        case EValueKind::kDate: {
            // Rounds down, not toward zero: -0.5 becomes -1, which is 1969-12-31T23:59:59Z. The
            // range check is a negated condition so that NaN, for which the comparisons are false,
            // is refused before the cast to time_t.
            const double seconds = std::floor(value.DateValue()->seconds);
            // Four-digit years only: what the reader and other readers take.
            if (!(seconds >= -62135596800.0 && seconds <= 253402300799.0))
                return false;
            const time_t t = static_cast<time_t>(seconds);
            struct tm parts {};
            if (!gmtime_r(&t, &parts))
                return false;
            // Years before 1000 keep four digits (strftime's %Y would not),
            // as the reader and other readers expect.
            char buffer[40];
            std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900,
                          parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
            out += "<date>";
            out += buffer;
            out += "</date>\n";
            return true;
        }
        case EValueKind::kArray: {
            const CArray& items = *value.ArrayItems();
            if (items.empty()) {
                out += "<array/>\n";
                return true;
            }
            out += "<array>\n";
            for (const CValue& item : items) {
                if (!Value(item, depth + 1))
                    return false;
            }
            // The opening tag was indented on entry; the closing tag stands on a line of its own
            // and needs the tabs again.
            Indent(depth);
            out += "</array>\n";
            return true;
        }
        case EValueKind::kDictionary: {
            const CDictionary& entries = *value.DictionaryEntries();
            if (entries.empty()) {
                out += "<dict/>\n";
                return true;
            }
            out += "<dict>\n";
            for (const auto& [key, item] : entries) {
                Indent(depth + 1);
                out += "<key>";
                if (!Escaped(key))
                    return false;
                out += "</key>\n";
                if (!Value(item, depth + 1))
                    return false;
            }
            Indent(depth);
            out += "</dict>\n";
            return true;
        }
        default:
            return false;
        }
    }
};

} // namespace

int ReadPlist(std::string_view bytes, CValue& out, const CPlistLimits& limits)
{
    // Cleared first, so each early return below leaves a null value.
    out = CValue();
    // An oversized input is refused before pugixml makes its own copy of it.
    if (bytes.size() > limits.maxBytes)
        return kTooLarge;
    if (bytes.substr(0, 6) == "bplist")
        return kNotSupported;
    pugi::xml_document doc;
    // No DOCTYPE handling beyond skipping it: pugixml expands only XML's own
    // entities and character references and never loads anything.
    const unsigned options = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_ws_pcdata_single |
                             pugi::parse_embed_pcdata;
    // parse_ws_pcdata_single keeps white space that is an element's whole content, so a string of
    // two spaces survives, while indentation between elements is dropped. load_buffer works on a
    // copy, so bytes stays as it was and LeafText's views into the document last as long as doc.
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.data(), bytes.size(), options, pugi::encoding_utf8);
    if (!parsed)
        return kFormatError;
    pugi::xml_node root = doc.document_element();
    if (!root || std::strcmp(root.name(), "plist") != 0 || !Reader::Trim(root.value()).empty())
        return kFormatError;
    pugi::xml_node valueNode;
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) {
            if (!Reader::IgnorableNode(child))
                return kFormatError;
            continue;
        }
        // A second value is an error, as is none at all.
        if (valueNode)
            return kFormatError;
        valueNode = child;
    }
    if (!valueNode)
        return kFormatError;
    Reader reader{limits, kOk, {}};
    // Read into a local, so a failure deep in the tree leaves out null, not half filled.
    CValue value;
    if (!reader.Value(valueNode, 1, value))
        return reader.status == kOk ? kFormatError : reader.status;
    out = std::move(value);
    return kOk;
}

int ReadPlistFile(const std::string& path, CValue& out, const CPlistLimits& limits)
{
    out = CValue();
    std::string bytes;
    const int result = ReadWholeFile(path, limits.maxBytes, bytes);
    if (result != kOk)
        return result;
    return ReadPlist(bytes, out, limits);
}

CValue ReadPlistFile(const std::string& path)
{
    CValue value;
    // The result code can be dropped: the other overload nulls value before it does anything else,
    // so a failed read gives null.
    ReadPlistFile(path, value);
    return value;
}

int WritePlist(const CValue& value, std::string& out)
{
    // assign replaces whatever the caller had in out. The root value follows at depth 0, so it
    // gets no tabs.
    out.assign("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n");
    Writer writer{out};
    if (!writer.Value(value, 0)) {
        out.clear();
        return kNotRepresentable;
    }
    out += "</plist>\n";
    return kOk;
}

int WritePlistFile(const CValue& value, const std::string& path)
{
    std::string bytes;
    // The whole text is built before the file is touched, so an unrepresentable value leaves the
    // old file as it is.
    const int result = WritePlist(value, bytes);
    if (result != kOk)
        return result;
    return WriteFileAtomically(path, bytes);
}

} // namespace pf
