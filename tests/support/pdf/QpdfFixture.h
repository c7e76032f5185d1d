// Encrypted PDF files made by qpdf at test time, and qpdf's own view of
// them. A small document of ours (catalog, page, content stream, Info with a
// title, an XMP metadata stream; an ID whose first string ends in a zero
// byte) is encrypted with the qpdf options a test gives, written without
// object streams or compression so that each object's raw bytes can be cut
// out of the file by its offset in the cross-reference table. qpdf's JSON of
// the same file (values and stream data decrypted, filters not applied) is
// what the engine's results are compared with.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class ScratchFolder;

// The plain document.
std::string QpdfSampleDocument();
// The document's page content and metadata, as stored in it.
extern const char kQpdfSampleContent[];
extern const char kQpdfSampleMetadata[];
extern const char kQpdfSampleTitle[];

// Runs a command-line tool with args (each passed as one argument, its
// error output dropped); the standard output lands in output when given.
// The exit status, or -1 when the tool cannot run.
int RunTool(const std::string& tool, const std::vector<std::string>& args, std::string* output = nullptr);
// RunTool for qpdf.
int RunQpdf(const std::vector<std::string>& args, std::string* output = nullptr);

class QpdfFile {
public:
    std::string path;
    std::string bytes;
    // qpdf's objects: "obj:N G R" -> {"value": ...} or {"stream": {"dict",
    // "data" (base64)}}, and "trailer" -> {"value": ...}.
    nlohmann::json objects;
    // The file key qpdf derived from the password, lower-case hex.
    std::string keyHex;

    // The bytes between "N 0 obj" and its "endobj"; "" when the table has no
    // such object.
    std::string ObjectText(int number) const;
    // The stored bytes of stream object number (its direct Length); "" when
    // there is none.
    std::string RawStreamData(int number) const;
    // The first string literal of object number's text written as
    // "/key <hex>", decoded; "" when there is none.
    std::string RawHexString(int number, const std::string& key) const;
    // The number of the first object whose value (or stream dictionary) has
    // key with value, or any value when value is null; -1 when none has.
    int FindObject(const std::string& key, const nlohmann::json& value = nullptr) const;
    // Stream object number's data as qpdf decoded it (decryption only).
    std::string StreamData(int number) const;
};

// Encrypt dictionaries qpdf wrote for the sample with user password "user"
// and owner password "owner", P -4, and the file keys it derived (hex). The
// first ID string (kQpdfVectorId) ends in a zero byte.
struct QpdfEncryptVector {
    const char* name;
    int version;  // V
    int revision; // R
    int keyBits;
    bool encryptMetadata;
    const char* o;
    const char* u;
    const char* oe; // "" below revision 5
    const char* ue;
    const char* key;
};
extern const char kQpdfVectorId[];
extern const QpdfEncryptVector kQpdfVectors[4];

// Writes the sample to folder, encrypts it into folder/name with
// encryptArgs (qpdf options that follow "--encrypt"), and reads qpdf's view
// of it opened with password. False with a message in error on failure.
bool MakeQpdfEncrypted(const ScratchFolder& folder, const std::string& name,
                       const std::vector<std::string>& encryptArgs, const std::string& password, QpdfFile& out,
                       std::string& error);
