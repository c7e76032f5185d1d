// Res parts bound from XML and written back: the fixture of the tests whose
// resources must come back unchanged through the writer, per format version
// and profile.
#pragma once

#include <memory>
#include <string>

#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "support/velm/VelmBookFixture.h"
#include "support/velm/VelmXmlOut.h"
#include "tools/gen/books/VelmResPart.h"

class VelmResRoundTripTest : public VelmBookTest {
protected:
    // A part bound from the XML at the path with the version's schemas; the
    // log entries of the binding in *log when given.
    std::unique_ptr<CXEKResourcePart> LoadPart(const std::string& xml, int32_t version, int32_t profile = 16,
                                               std::wstring* log = nullptr, const wchar_t* path = L"/Doc_0/Res.xml")
    {
        Write(path, xml);
        m_context.SetFormat(version, profile);
        auto part = std::make_unique<CXEKResourcePart>(nullptr, path);
        part->SetContext(&m_context);
        const int before = m_context.GetDiagLog().GetCount();
        EXPECT_EQ(part->Load(), 0);
        if (log != nullptr)
            *log = DescribeFrom(before);
        return part;
    }

    // The part's Res XML as its companion writes it.
    static std::string Written(CXEKResourcePart& part, int32_t profile, int32_t version, int* result = nullptr)
    {
        IEosStream* stream = nullptr;
        EXPECT_EQ(CreateStream(&stream, 3, nullptr, 0), 0);
        const int written = part.EnsureElement()->WriteRes(stream, profile, version);
        if (result != nullptr)
            *result = written;
        else
            EXPECT_EQ(written, 0);
        std::string text = VelmStreamText(stream);
        ReleaseStream(&stream);
        return text;
    }

    // Bound, written and bound again at the version and profile.
    std::unique_ptr<CXEKResourcePart> RoundTrip(const std::string& body, int32_t version, int32_t profile,
                                                std::string* text = nullptr)
    {
        auto first = LoadPart(VelmResPartXml(body), version, profile);
        const std::string written = Written(*first, profile, version);
        if (text != nullptr)
            *text = written;
        return LoadPart(written, version, profile, nullptr, L"/Doc_0/Res2.xml");
    }

    template <class T>
    static T* Find(const CXEKResourcePart& part, int32_t id, int kind)
    {
        return dynamic_cast<T*>(part.FindResource(id, kind));
    }
};
