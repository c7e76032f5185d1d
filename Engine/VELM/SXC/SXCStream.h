// Stream type 4: a decorator that shows a part stored as binary XML as its
// XML text, and writes XML text back as binary XML. The codec works on
// files, so every decoding and encoding goes through a pair of temporary
// files ("src" the XML side, "des" the binary side) in the temporary folder;
// both are created exclusively under an unpredictable number and removed on
// every path. A reader decodes the whole part at its first read into one
// block; a writer keeps every written byte and each flush encodes all of
// them, replacing the inner stream's content.
#pragma once

#include <cstdint>
#include <memory>

#include "Engine/Base/Stream/StreamDecorator.h"
#include "Engine/Base/WideString.h"

class CSXCCodec;

class CEosSXCStream : public CEosStreamDecorator {
public:
    // Takes *inner as the decorator base does. Throws std::invalid_argument
    // for a null schema path or folder, an empty schema path or folder (an
    // empty folder is first replaced by the engine's temporary folder), or
    // when the codec holder cannot be made.
    CEosSXCStream(IEosStream** inner, const wchar_t* schemaPath, const wchar_t* tempFolder);
    ~CEosSXCStream() override;

    int GetType() override;
    IEosStream* Clone() override;

    void ResetCodec() override;
    int DecodeBlock() override;
    int EncodeBlock(bool final) override;
    bool KeepsDecodedData() override { return true; }
    bool EncodesWholeStream() override { return true; }

private:
    CWideString m_schemaPath;
    CWideString m_tempFolder;
    std::unique_ptr<CSXCCodec*> m_codec;
    std::unique_ptr<unsigned char[]> m_decoded;
    int64_t m_decodedLength = 0;
};

// Registers type 4 with the stream factory (idempotent).
void RegisterSXCStreamType();
