/*
 * Builds the annotations and custom objects for a write benchmark in two parallel forms, engine
 * objects and plain UTF-8 texts, and writes either form into a document the caller has already
 * opened. One loop fills both forms from the same strings, so entry i of the texts describes
 * annotation i and custom object i. The engine path reads only the objects and the libxml2 path
 * only the texts. Both write the annotations first and the custom objects after them, and both
 * stop at the first failing call. Neither closes the caller's surrounding element.
 */
#include "bench/VelmAnnotWriteParts.h"


#include <cstdio>

#include "Engine/Base/Charset.h"
#include "Engine/Base/Stream/DynamicMemoryStream.h"
#include "Engine/VELM/XML/XMLWriter.h"

namespace {

constexpr int kCount = 10000;
// Has to equal the length of the propertyType and propertyData arrays in the header, which are
// indexed up to this count.
constexpr int kProperties = 5;
// Chosen by i % 5, so the five kinds appear 2,000 times each. The chain of type names further down
// must cover the same numbers, because anything it doesn't test for becomes "Watermark".
constexpr int32_t kTypes[] = {10, 12, 2, 6, 13};

// Passes each wchar_t on as one code point, which fits the 32-bit wchar_t of Linux.
std::string Utf8(const std::wstring& text)
{
    std::string out;
    for (const wchar_t c : text)
        AppendUTF8(out, static_cast<uint32_t>(c));
    return out;
}

} // namespace

std::unique_ptr<VelmAnnotWriteInput> MakeVelmAnnotWriteInput()
{
    auto input = std::make_unique<VelmAnnotWriteInput>();
    input->annots.reserve(kCount);
    input->objects.reserve(kCount);
    // Resized, not reserved, because entries are filled in place through a reference. The vector
    // doesn't grow afterwards, so that reference stays valid for the whole loop body.
    input->texts.resize(kCount);
    for (int i = 0; i < kCount; ++i) {
        VelmAnnotWriteTexts& t = input->texts[static_cast<size_t>(i)];
        auto annot = std::make_unique<CXEKAnnot>();
        annot->type = kTypes[i % 5];
        const std::wstring creator = L"Reader " + std::to_wstring(i % 97);
        // The ampersand needs escaping in XML and the accented letters take two bytes each in
        // UTF-8, so writing a remark covers both cases. The angle brackets in the info text add
        // more escaping.
        const std::wstring remark = L"Remark on unit " + std::to_wstring(i) + L": see p. 12 & \u00e9t\u00e9";
        const std::wstring associate = L"assoc-" + std::to_wstring(i);
        const std::wstring info = L"info <" + std::to_wstring(i % 13) + L">";
        annot->creator = creator.c_str();
        annot->flag = i % 32;
        // The step of 61 gives each annotation its own number. The largest, 1368609939 for i =
        // 9999, still fits a 32-bit integer.
        annot->lastModDate = CXEKAnnot::FormatModDate(1368000000 + i * 61);
        annot->remark = remark.c_str();
        annot->associate = associate.c_str();
        annot->customInfomation = info.c_str();
        t.type = annot->type == 10 ? "Stamp" : annot->type == 12 ? "Attachment" : annot->type == 2 ? "Note"
                                                                 : annot->type == 6 ? "Highlight" : "Watermark";
        t.creator = Utf8(creator);
        t.flag = annot->flag;
        // Taken from the annotation's already formatted date, so the reference writes exactly the
        // same characters without knowing the format.
        t.date = Utf8(annot->lastModDate.GetString());
        t.remark = Utf8(remark);
        t.associate = Utf8(associate);
        t.info = Utf8(info);
        if (annot->type == 10) {
            annot->galleries = new XEKGalleryRecord();
            // The signature starts at 1000 and is never 0, since the reference reads 0 as having
            // no signature.
            annot->galleries->signature = 1000 + i;
            t.signature = 1000 + i;
        } else if (annot->type == 12) {
            annot->galleries = new XEKGalleryRecord();
            const std::wstring path = L"/Doc_0/Attach/File" + std::to_wstring(i) + L".bin";
            annot->galleries->attachment.SetPath(path.c_str());
            // The model gets the absolute path while the reference text leaves out the leading
            // "/Doc_0/": "/Doc_0/Attach/File1.bin" is written as "Attach/File1.bin".
            t.attachment = "Attach/File" + std::to_string(i) + ".bin";
        }
        // Moving empties the local pointer, so this has to follow the last use of annot.
        input->annots.push_back(std::move(annot));

        auto object = std::make_unique<CXEKCustomObject>();
        object->Init(L"Layout Studio", L"4.2.1");
        t.appName = "Layout Studio";
        t.appVersion = "4.2.1";
        for (int k = 0; k < kProperties; ++k) {
            const std::wstring type = L"key" + std::to_wstring(k);
            // Names the object and the property, so the data differ throughout: object 7, property
            // 2 holds "value 7/2" under "key2".
            const std::wstring data = L"value " + std::to_wstring(i) + L"/" + std::to_wstring(k);
            object->SetProperty(type.c_str(), data.c_str());
            t.propertyType[k] = Utf8(type);
            t.propertyData[k] = Utf8(data);
        }
        input->objects.push_back(std::move(object));
    }
    return input;
}

int VelmAnnotWriteOurs(CXMLWriter* writer, const VelmAnnotWriteInput& input)
{
    for (const auto& annot : input.annots) {
        if (writer->StartElement(L"Annot") != 0)
            return 1;
        // The input is const, but a unique_ptr does not pass that on to its object, so a non-const
        // EnsureElement can be called here. A nonzero code from the companion is returned
        // unchanged, whereas a failed start or end tag gives 1.
        if (const int result = annot->EnsureElement()->Write(writer, 16, 0x102); result != 0)
            return result;
        if (writer->EndElement(L"Annot") != 0)
            return 1;
    }
    for (const auto& object : input.objects) {
        if (writer->StartElement(L"CustomObject") != 0)
            return 1;
        if (const int result = object->Write(writer); result != 0)
            return result;
        if (writer->EndElement(L"CustomObject") != 0)
            return 1;
    }
    return 0;
}

namespace {

#define XW(x) (reinterpret_cast<const xmlChar*>(x))

// Empty text writes no element and counts as success, so an absent value leaves no empty tag
// behind.
bool TextElement(xmlTextWriterPtr w, const char* name, const std::string& text)
{
    return text.empty() || xmlTextWriterWriteElement(w, XW(name), XW(text.c_str())) >= 0;
}

} // namespace

int VelmAnnotWriteRef(xmlTextWriterPtr w, const VelmAnnotWriteInput& input)
{
    for (const VelmAnnotWriteTexts& t : input.texts) {
        // The libxml2 calls return a negative number on failure. The chain runs left to right and
        // stops at the first failure, and its order is the output order: attributes must come
        // before the child elements, because the first child closes the start tag.
        if (xmlTextWriterStartElement(w, XW("Annot")) < 0 ||
            xmlTextWriterWriteAttribute(w, XW("Type"), XW(t.type)) < 0 ||
            xmlTextWriterWriteAttribute(w, XW("Creator"), XW(t.creator.c_str())) < 0 ||
            xmlTextWriterWriteFormatAttribute(w, XW("Flag"), "%d", t.flag) < 0 ||
            xmlTextWriterWriteAttribute(w, XW("LastModDate"), XW(t.date.c_str())) < 0 ||
            !TextElement(w, "Remark", t.remark) || !TextElement(w, "Associate", t.associate) ||
            !TextElement(w, "CustomInfomation", t.info))
            return -1;
        // Only types 10 and 12 set one of these values, so two annotations in five get a Galleries
        // element.
        if (t.signature != 0 || !t.attachment.empty()) {
            if (xmlTextWriterStartElement(w, XW("Galleries")) < 0)
                return -1;
            // An entry holds either a signature or an attachment. A nonzero signature is tested
            // first and would win if both were set.
            if (t.signature != 0 ? xmlTextWriterWriteFormatElement(w, XW("Signature"), "%d", t.signature) < 0
                                 : xmlTextWriterWriteElement(w, XW("Attachment"), XW(t.attachment.c_str())) < 0)
                return -1;
            if (xmlTextWriterEndElement(w) < 0)
                return -1;
        }
        if (xmlTextWriterEndElement(w) < 0)
            return -1;
    }
    // A second pass over the same entries, so the custom objects follow the last annotation as
    // they do in VelmAnnotWriteOurs.
    for (const VelmAnnotWriteTexts& t : input.texts) {
        if (xmlTextWriterStartElement(w, XW("CustomObject")) < 0 ||
            xmlTextWriterWriteAttribute(w, XW("AppName"), XW(t.appName.c_str())) < 0 ||
            xmlTextWriterWriteAttribute(w, XW("AppVersion"), XW(t.appVersion.c_str())) < 0)
            return -1;
        for (int k = 0; k < kProperties; ++k)
            if (xmlTextWriterStartElement(w, XW("Property")) < 0 ||
                xmlTextWriterWriteAttribute(w, XW("Type"), XW(t.propertyType[k].c_str())) < 0 ||
                xmlTextWriterWriteAttribute(w, XW("Data"), XW(t.propertyData[k].c_str())) < 0 ||
                xmlTextWriterEndElement(w) < 0)
                return -1;
        if (xmlTextWriterEndElement(w) < 0)
            return -1;
    }
    return 0;
}

#undef XW
