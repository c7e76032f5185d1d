// What the engine's XML writers write, as text: a writer over a growable
// memory stream handed to the code under test, then the stream's bytes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/XML/XMLWriter.h"

// The whole stream as text; the stream stays the caller's.
inline std::string VelmStreamText(IEosStream* stream)
{
    if (!stream->IsOpen()) {
        EXPECT_EQ(stream->Open(kEosOpenRead), 0);
    }
    unsigned char* bytes = nullptr;
    int64_t length = 0;
    EXPECT_EQ(LoadStream(stream, &bytes, &length), 0);
    std::string text(reinterpret_cast<char*>(bytes), static_cast<size_t>(length));
    delete[] bytes;
    return text;
}

// write(writer) inside an element named root of a part at partPath, without
// declaration; the result code of write goes to *result.
template <class Write>
std::string VelmWrittenXml(const wchar_t* root, Write&& write, int* result = nullptr,
                           const wchar_t* partPath = L"/Doc_0/Document.xml")
{
    IEosStream* stream = nullptr;
    EXPECT_EQ(CreateStream(&stream, 3, nullptr, 0), 0);
    const CWideString path(partPath);
    {
        std::unique_ptr<CXMLWriter> writer(CreateXMLWriter(stream, &path));
        XMLWriterSettings settings;
        settings.noDeclaration = 1;
        settings.noByteOrderMark = 1;
        EXPECT_EQ(writer->WriteDeclaration(&settings), 0);
        EXPECT_EQ(writer->StartElement(root), 0);
        const int written = write(writer.get());
        if (result != nullptr)
            *result = written;
        writer->EndElement(root);
        writer->Close();
    }
    std::string text = VelmStreamText(stream);
    ReleaseStream(&stream);
    return text;
}
