/*
 * Builds a small PDF in memory, has the qpdf command encrypt it, and collects what a test compares
 * against: the encrypted bytes, the file key and qpdf's JSON of the objects. MakeQpdfEncrypted
 * drives this and fills a QpdfFile, repeating the work when chance made a file unfit for
 * comparison. Afterwards ObjectText, RawStreamData and RawHexString cut stored data out of bytes
 * by way of the cross-reference table, while FindObject and StreamData look in the JSON. These
 * lookups therefore need a file that was made successfully.
 */
#include "support/pdf/QpdfFixture.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>

#include "support/common/HexBytes.h"
#include "support/common/ScratchFolder.h"

const char kQpdfSampleContent[] = "BT /F1 12 Tf 20 100 Td (Hello secret world) Tj ET";
const char kQpdfSampleMetadata[] =
    "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'/><?xpacket end='r'?>";
// Goes between plain parentheses in the Info dictionary, so it must hold no backslash and no
// unbalanced parenthesis.
const char kQpdfSampleTitle[] = "A secret title";

// Must stay equal to the first /ID string in QpdfSampleDocument: below revision 5 the file key is
// hashed from it, so with another ID the u and key values of those rows would no longer fit.
const char kQpdfVectorId[] = "0102030405060708090a0b0c0d0e0f00";

// Each key has keyBits / 4 hex digits: 10 for 40 bits, 64 for 256. R3 and R4 share o but not u and
// key, because leaving the metadata in clear text enters the key computation of revision 4.
const QpdfEncryptVector kQpdfVectors[4] = {
    {"R2", 1, 2, 40, true, "94e8094419662a774442fb072e3d9f19e9d130ec09a4d0061e78fe920f7ab62f",
     "7b268f4b74f7e0f566deea7d0e20e6b0b63cb1d21e406598cb222585def83b1c", "", "", "42094c39cb"},
    {"R3", 2, 3, 128, true, "0ba3835f88f90388e74e54584125ce142be0de24c6b0d37746e075b891756671",
     "15d419df8b311a1def34b0c66d0f99dc0122456a91bae5134273a6db134c87c4", "", "", "16ecf553e27868145bbae97fad188888"},
    {"R4 cleartext metadata", 4, 4, 128, false, "0ba3835f88f90388e74e54584125ce142be0de24c6b0d37746e075b891756671",
     "5504bc0bb495568213a8a91a70fa6a1d0122456a91bae5134273a6db134c87c4", "", "", "ca6c8a031b231c0d2bc89795f2f1848f"},
    {"R5", 5, 5, 256, true,
     "cfcb911c8cbf164a99292672aa042bd3f6e0cc4a2673acd1fe7198caf11c3eb95525c2b3d3cbee37068edc8e77670474",
     "07b4c984dd9722bd2a7f1456af66b8e745eb0eaa6a7610a07c657e8dbc2a4a9be9652b55de9573e59a71100bc286078c",
     "0fbb2bf01c0dddea0a6eb96703c1881ee6cea24e18702560ee7a35bf3b479cdd",
     "dd84d9c1eae071dc158751f3cae3caf13296c8d972a52aa499478fb564c643db",
     "7f22d8217e5f0b551b78a859d4f3cde259016e1a5faac3f4cf9e078091668410"},
};

std::string QpdfSampleDocument()
{
    // Both stream lengths are computed from these strings, so /Length follows a changed sample
    // text; the present content gives /Length 49.
    const std::string content = kQpdfSampleContent;
    const std::string metadata = kQpdfSampleMetadata;
    // The position in this list fixes the object number, index 0 being object 1. The references
    // between the objects and in the trailer are written out by hand, so a new object belongs at
    // the end.
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R /Metadata 6 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        std::string("<< /Title (") + kQpdfSampleTitle + ") /Author (Orvia) >>",
        "<< /Type /Metadata /Subtype /XML /Length " + std::to_string(metadata.size()) + " >>\nstream\n" + metadata +
            "\nendstream",
    };
    std::string out = "%PDF-1.7\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so that it points at the object's number. The
        // header line has 9 bytes, which puts object 1 at offset 9.
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    // Entry 0 is the head of the free list, so six objects make 7 entries, the same number as
    // /Size.
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    char entry[32];
    for (size_t offset : offsets) {
        // Each entry takes exactly 20 bytes, including the blank before the newline, since readers
        // may compute an entry's place from its number. Offset 9 becomes 0000000009 00000 n.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        out += entry;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R /Info 5 0 R /ID [<0102030405060708090a0b0c0d0e0f00><0102030405060708090a0b0c0d0e0f10>]"
           " >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

namespace {

// Makes one shell word of arg. A quote inside closes the quoted part, adds an escaped quote and
// opens a new part: it's becomes 'it'\''s'. An empty argument becomes '' and so is still passed,
// as an empty password needs.
std::string Quote(const std::string& arg)
{
    std::string out = "'";
    for (char c : arg) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// Offsets of the classic cross-reference table at the end of a file.
std::vector<long> XrefOffsets(const std::string& bytes)
{
    std::vector<long> offsets;
    // The last startxref counts, since an updated file can hold earlier ones.
    const size_t startxref = bytes.rfind("startxref");
    if (startxref == std::string::npos)
        return offsets;
    // 9 is the length of the word startxref; strtol skips the line break before the number.
    const long xref = std::strtol(bytes.c_str() + startxref + 9, nullptr, 10);
    if (xref < 0 || size_t(xref) >= bytes.size() || bytes.compare(size_t(xref), 4, "xref") != 0)
        return offsets;
    std::istringstream in(bytes.substr(size_t(xref) + 4));
    // The two numbers after xref, 0 and 7 in the sample's own table. Only this first subsection is
    // read.
    long first = 0, count = 0;
    in >> first >> count;
    for (long i = 0; i < count && in; ++i) {
        std::string offset, generation, type;
        in >> offset >> generation >> type;
        // Keeps the index equal to the object number when the subsection does not begin at 0. The
        // value -1 stands for such gaps and for free entries.
        while (long(offsets.size()) < first + i)
            offsets.push_back(-1);
        offsets.push_back(type == "n" ? std::strtol(offset.c_str(), nullptr, 10) : -1);
    }
    return offsets;
}

std::string ReadQpdfFile(const std::string& path) { return ScratchFolder::ReadFile(path); }

} // namespace

int RunQpdf(const std::vector<std::string>& args, std::string* output) { return RunTool("qpdf", args, output); }

int RunTool(const std::string& tool, const std::vector<std::string>& args, std::string* output)
{
    // The tool's name goes to the shell unquoted, unlike the arguments.
    std::string command = tool;
    for (const std::string& a : args)
        command += " " + Quote(a);
    command += " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    std::string text;
    char buffer[4096];
    size_t got;
    // Read to the end before pclose, so that a tool with much output neither blocks on a full pipe
    // nor loses its reader.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, got);
    const int status = pclose(pipe);
    // Replaces what output held, which lets a caller use one string for several runs.
    if (output != nullptr)
        *output = text;
    // A shell that does not find the tool exits with 127, and that number is returned as it is; -1
    // stands for a failed popen or a shell that did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string QpdfFile::ObjectText(int number) const
{
    const std::vector<long> offsets = XrefOffsets(bytes);
    if (number < 0 || size_t(number) >= offsets.size() || offsets[size_t(number)] < 0)
        return "";
    const size_t start = size_t(offsets[size_t(number)]);
    // Only generation 0 is looked for. Comparing the header makes sure that the offset really
    // leads to this object.
    const std::string header = std::to_string(number) + " 0 obj";
    if (bytes.compare(start, header.size(), header) != 0)
        return "";
    const size_t body = start + header.size();
    const size_t end = bytes.find("endobj", body);
    return end == std::string::npos ? "" : bytes.substr(body, end - body);
}

std::string QpdfFile::RawStreamData(int number) const
{
    const std::string text = ObjectText(number);
    std::smatch m;
    if (!std::regex_search(text, m, std::regex("/Length (\\d+)")))
        return "";
    const size_t length = std::stoul(m[1]);
    size_t data = text.find("stream");
    if (data == std::string::npos)
        return "";
    data += 6;
    // Only one line break after the keyword is skipped, CR LF counting as one: encrypted data can
    // itself begin with such a byte.
    if (text.compare(data, 2, "\r\n") == 0)
        data += 2;
    else if (text[data] == '\n' || text[data] == '\r')
        data += 1;
    // A Length that reaches past the object's text gives an empty result, not a shortened stream.
    return data + length <= text.size() ? text.substr(data, length) : "";
}

std::string QpdfFile::RawHexString(int number, const std::string& key) const
{
    const std::string text = ObjectText(number);
    std::smatch m;
    // key becomes part of the pattern as given, slash included. The blank and the < after it keep
    // /O from matching /OE.
    if (!std::regex_search(text, m, std::regex(key + " <([0-9a-fA-F]*)>")))
        return "";
    const std::vector<unsigned char> raw = HexBytes(m[1]);
    return std::string(raw.begin(), raw.end());
}

int QpdfFile::FindObject(const std::string& key, const nlohmann::json& value) const
{
    // The JSON library keeps keys sorted as text, so obj:10 0 R comes before obj:2 0 R, and the
    // first match is the first in that order.
    for (const auto& [name, object] : objects.items()) {
        int number = 0, generation = 0;
        if (std::sscanf(name.c_str(), "obj:%d %d R", &number, &generation) != 2)
            continue;
        const nlohmann::json* dict = nullptr;
        if (object.contains("value") && object["value"].is_object())
            dict = &object["value"];
        else if (object.contains("stream"))
            dict = &object["stream"]["dict"];
        // Keys carry their slash here, as in /Type. For a stream the dictionary is searched, not
        // the data.
        if (dict != nullptr && dict->contains(key) && (value.is_null() || (*dict)[key] == value))
            return number;
    }
    return -1;
}

std::string QpdfFile::StreamData(int number) const
{
    const std::string name = "obj:" + std::to_string(number) + " 0 R";
    if (!objects.contains(name) || !objects[name].contains("stream"))
        return "";
    const std::string base64 = objects[name]["stream"].value("data", "");
    std::string out;
    int bits = 0;
    unsigned value = 0;
    for (char c : base64) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else
            continue;
        // Six bits come in per character and a byte goes out once eight are there. For TW the
        // values 19 and 22 make 1238 in 12 bits; shifted right by 4 that is 77, the letter M.
        // Older bits run off the top of value unused, and padding characters were passed over
        // above.
        value = (value << 6) | unsigned(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((value >> bits) & 0xFF);
        }
    }
    return out;
}

namespace {

// Whether every string of the Encrypt dictionary and of the trailer's ID
// stands in qpdf's JSON as its bytes ("b:hex"). qpdf gives a string as text
// ("u:") when its bytes happen to begin with a byte-order mark (FE FF, FF FE,
// EF BB BF), converted to UTF-8 and not always reversibly; the salts, hashes
// and the second ID string qpdf makes at random do so now and then.
bool SecurityStringsAreBytes(const nlohmann::json& objects)
{
    if (!objects.contains("trailer") || !objects["trailer"].contains("value"))
        return false;
    const nlohmann::json& trailer = objects["trailer"]["value"];
    std::vector<const nlohmann::json*> strings;
    if (trailer.contains("/ID")) {
        for (const nlohmann::json& id : trailer["/ID"])
            strings.push_back(&id);
    }
    // The JSON gives /Encrypt as a reference such as 7 0 R; with obj: in front it is the key of
    // the dictionary's own entry.
    if (trailer.contains("/Encrypt") && trailer["/Encrypt"].is_string()) {
        const std::string name = "obj:" + trailer["/Encrypt"].get<std::string>();
        if (objects.contains(name) && objects[name].contains("value")) {
            for (const auto& [key, value] : objects[name]["value"].items())
                strings.push_back(&value);
        }
    }
    for (const nlohmann::json* value : strings) {
        if (value->is_string() && value->get<std::string>().rfind("u:", 0) == 0)
            return false;
    }
    return true;
}

// kMakeAgain is kept apart from kFailed because only a result of chance is worth another attempt.
enum class MadeFile { kMade, kFailed, kMakeAgain };

MadeFile MakeQpdfEncryptedOnce(const ScratchFolder& folder, const std::string& name,
                               const std::vector<std::string>& encryptArgs, const std::string& password, QpdfFile& out,
                               std::string& error)
{
    const std::string plain = folder.WriteFile(name + ".plain.pdf", QpdfSampleDocument());
    out.path = folder.Join(name);
    // Without object streams qpdf writes the classic table that XrefOffsets reads; the next two
    // options keep it from changing the streams' filters.
    std::vector<std::string> args = {"--allow-weak-crypto", "--object-streams=disable", "--compress-streams=n",
                                     "--decode-level=none", "--encrypt"};
    args.insert(args.end(), encryptArgs.begin(), encryptArgs.end());
    // The -- ends the encryption options; the input and output paths follow it.
    args.insert(args.end(), {"--", plain, out.path});
    // Exit status 3 means warnings only (weak crypto).
    int status = RunQpdf(args);
    if (status != 0 && status != 3) {
        error = "qpdf could not encrypt (status " + std::to_string(status) + ")";
        return MadeFile::kFailed;
    }
    out.bytes = ReadQpdfFile(out.path);

    std::string text;
    status = RunQpdf({"--password=" + password, "--show-encryption-key", "--show-encryption", out.path}, &text);
    std::smatch m;
    // The key line decides whether this run succeeded; its status only goes into the message.
    if (!std::regex_search(text, m, std::regex("Encryption key = ([0-9a-f]+)"))) {
        error = "no key in qpdf --show-encryption (status " + std::to_string(status) + "):\n" + text;
        return MadeFile::kFailed;
    }
    out.keyHex = m[1];

    status = RunQpdf({"--password=" + password, "--json=2", "--json-key=qpdf", "--json-stream-data=inline",
                      "--decode-level=none", out.path},
                     &text);
    // Exceptions are turned off, so text that is not JSON gives a discarded value, which the next
    // line tests.
    nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.contains("qpdf") || json["qpdf"].size() < 2) {
        error = "qpdf --json gave no objects (status " + std::to_string(status) + ")";
        return MadeFile::kFailed;
    }
    // The qpdf member is an array whose second element holds the objects.
    out.objects = json["qpdf"][1];
    if (!SecurityStringsAreBytes(out.objects)) {
        error = "qpdf shows a string of the Encrypt dictionary or the ID as text";
        return MadeFile::kMakeAgain;
    }
    return MadeFile::kMade;
}

} // namespace

bool MakeQpdfEncrypted(const ScratchFolder& folder, const std::string& name,
                       const std::vector<std::string>& encryptArgs, const std::string& password, QpdfFile& out,
                       std::string& error)
{
    // A file whose random strings qpdf shows as text is made again (with
    // new random strings), so that the result does not depend on chance.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const MadeFile made = MakeQpdfEncryptedOnce(folder, name, encryptArgs, password, out, error);
        if (made != MadeFile::kMakeAgain)
            return made == MadeFile::kMade;
    }
    // Eight unfit files in a row count as failure, and error keeps the message of the last one.
    return false;
}
