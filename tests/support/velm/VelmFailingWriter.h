// An XML writer over a growable memory stream that refuses its n-th call,
// with a chosen code, so that a test can walk a VELM writer through every
// step that can fail and see the code it answers and what stayed written.
#pragma once

#include <memory>
#include <string>

#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/XML/XMLWriter.h"
#include "support/velm/VelmXmlOut.h"

class CVelmFailingWriter final : public CXMLWriter {
public:
    // failAt 0: no call fails.
    CVelmFailingWriter(IEosStream* stream, const CWideString* path, int failAt, int code = 1)
        : CXMLWriter(stream, path), m_failAt(failAt), m_code(code)
    {
    }

    int StartElement(const wchar_t* name) override { return Step() ? m_code : CXMLWriter::StartElement(name); }
    int EndElement(const wchar_t* name) override { return Step() ? m_code : CXMLWriter::EndElement(name); }
    int WriteTextW(const wchar_t* text, int length, int escapeMode) override
    {
        return Step() ? m_code : CXMLWriter::WriteTextW(text, length, escapeMode);
    }
    int WriteString(const CWideString& text) override { return Step() ? m_code : CXMLWriter::WriteString(text); }
    int WriteBool(int value) override { return Step() ? m_code : CXMLWriter::WriteBool(value); }
    int WriteInt(int32_t value) override { return Step() ? m_code : CXMLWriter::WriteInt(value); }
    int WriteReal(double value) override { return Step() ? m_code : CXMLWriter::WriteReal(value); }
    int WriteLong(int32_t value) override { return Step() ? m_code : CXMLWriter::WriteLong(value); }
    int WritePoint(const double* point) override { return Step() ? m_code : CXMLWriter::WritePoint(point); }
    int StartAttribute(const wchar_t* name) override { return Step() ? m_code : CXMLWriter::StartAttribute(name); }
    int EndAttribute() override { return Step() ? m_code : CXMLWriter::EndAttribute(); }

    // Calls counted so far, the failing one included.
    int Calls() const { return m_calls; }
    // Counts from here on and refuses the failAt-th call (0: none).
    void Arm(int failAt)
    {
        m_failAt = failAt;
        m_calls = 0;
    }

private:
    bool Step() { return ++m_calls == m_failAt; }

    int m_failAt;
    int m_code;
    int m_calls = 0;
};

struct VelmFailingWrite {
    int result = 0;
    std::string text;
    // The writer's calls made by write.
    int calls = 0;
};

// write(writer) inside an element named root, the writer refusing its
// failAt-th call after the root was opened; the text is what reached the
// stream once the root was closed.
template <class Write>
VelmFailingWrite VelmWriteFailingAt(const wchar_t* root, int failAt, Write&& write, int code = 1,
                                    const wchar_t* partPath = L"/Doc_0/Res.xml")
{
    IEosStream* stream = nullptr;
    EXPECT_EQ(CreateStream(&stream, 3, nullptr, 0), 0);
    const CWideString path(partPath);
    VelmFailingWrite out;
    {
        CVelmFailingWriter writer(stream, &path, 0, code);
        XMLWriterSettings settings;
        settings.noDeclaration = 1;
        settings.noByteOrderMark = 1;
        EXPECT_EQ(writer.WriteDeclaration(&settings), 0);
        EXPECT_EQ(writer.StartElement(root), 0);
        writer.Arm(failAt);
        out.result = write(&writer);
        out.calls = writer.Calls();
        writer.Arm(0);
        writer.EndElement(root);
        writer.Close();
    }
    out.text = VelmStreamText(stream);
    ReleaseStream(&stream);
    return out;
}
