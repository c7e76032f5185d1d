// The engine's XML event reader over any bytes, read two ways: a whole
// document in one feed must give the events and status of the same bytes
// streamed in one chunk without the final mark and flushed.
#include <cstdint>
#include <string>

#include "Engine/Base/Stream/MemoryStream.h"
#include "Engine/Base/XmlEventReader.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

class CLog final : public CXmlEventReader {
public:
    std::string log;

protected:
    void OnStartElement(const char* name, const char** attributes) override
    {
        log += '<';
        log += name;
        for (size_t i = 0; attributes[i] != nullptr; i += 2) {
            FUZZ_CHECK(attributes[i + 1] != nullptr);
            log += ' ';
            log += attributes[i];
            log += '=';
            log += attributes[i + 1];
        }
        log += '>';
    }
    void OnEndElement(const char* name) override
    {
        log += "</";
        log += name;
        log += '>';
    }
    void OnCharacters(const char* text, size_t length) override
    {
        FUZZ_CHECK(length > 0);
        log.append(text, length);
    }
};

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    // The first byte picks the settings.
    CXmlEventReader::Settings settings;
    settings.replaceControlCharacters = (data[0] & 1) != 0;
    settings.skipUndeclaredEntities = (data[0] & 2) != 0;
    settings.maxDepth = (data[0] & 4) != 0 ? 8 : 0;
    const uint8_t* text = data + 1;
    const size_t length = size - 1;

    CLog whole;
    FUZZ_CHECK(whole.Begin(settings));
    const XmlReadStatus wholeStatus = whole.ReadDocument(text, length);

    std::string copy(reinterpret_cast<const char*>(text), length);
    CEosMemoryStream stream(copy.data(), static_cast<int64_t>(length), static_cast<int64_t>(length));
    FUZZ_CHECK(stream.Open(kEosOpenRead) == 0);
    CLog streamed;
    FUZZ_CHECK(streamed.Begin(settings));
    XmlReadStatus streamStatus = streamed.ReadStream(&stream, length + 1, false, nullptr);
    if (streamStatus == XmlReadStatus::kOk)
        streamStatus = streamed.Flush();
    stream.Close();

    FUZZ_CHECK(wholeStatus == streamStatus);
    if (wholeStatus == XmlReadStatus::kOk)
        FuzzGatePassed();
    FUZZ_CHECK(whole.log == streamed.log);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
