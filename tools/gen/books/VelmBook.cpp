/*
 * Turns a book description into a VELM package through the engine's own writer classes.
 * WriteVelmBook opens the package, gives the root an entry and metadata for each document and,
 * where asked, a security part, writes that document's parts, and saves the root and then the
 * package last. WriteDocumentParts takes either the caller's pages or generated ones, and the
 * caller's pages get IDs above the highest one found in their parts. BuildVelmBook and
 * PackVelmParts write into a temporary file and hand back its bytes. The first code that is not 0
 * ends the work and is returned.
 */
#include "tools/gen/books/VelmBook.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <unistd.h>

#include "Engine/Base/WideString.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Document/DocInfo.h"
#include "Engine/VELM/Document/PackageRoot.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/Security/SecurityPart.h"
#include "tools/gen/books/VelmMiniBook.h"
#include "tools/gen/books/VelmResPart.h"

namespace {

constexpr int kDigestSha1 = 2;
constexpr int kEncryptAesCtr = 4;

std::string VersionText(int version) { return version == 0x100 ? "1.0" : version == 0x101 ? "1.1" : "1.2"; }

// The process ID keeps names apart between processes and the counter between calls, so two books
// built in turn get two files. An empty TMPDIR counts as unset.
std::string TempPath()
{
    static int counter = 0;
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/orvia-velm-book-" + std::to_string(getpid()) +
           "-" + std::to_string(++counter) + ".velm";
}

// Turns each byte into one wide character without decoding, so the text has to be ASCII.
std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Owns the package from its creation on. Declared first in the functions below, it is destroyed
// last, so the package outlives the context that was given its pointer.
struct PackageHolder {
    std::unique_ptr<CVPKPackage> package;
    int Make(const std::string& path, int version, int profile)
    {
        const VPKPackageParams params{L"/tmp", L"/tmp/", 0, 0, 0};
        CVPKPackage* made = nullptr;
        // Ownership is taken before the result is looked at, so a package handed out along with an
        // error is freed as well; success without a package is reported as 8.
        int result = CreatePackage(1, &params, &made);
        package.reset(made);
        if (result != 0 || made == nullptr)
            return result != 0 ? result : 8;
        return package->Create(CWideString(Widen(path).c_str()), profile, version, 4, 0);
    }
};

// The file is removed whether or not it could be read. A missing file and an empty one both leave
// out empty, which gives 1, so 0 means at least one byte.
int ReadBack(const std::string& path, std::vector<uint8_t>& out)
{
    std::ifstream in(path, std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return out.empty() ? 1 : 0;
}

void FillInfo(CXEKDocInfo& info, const VelmBookDoc& doc, int n)
{
    info.docID = (doc.docID.empty() ? VelmBookDocID(n) : doc.docID).c_str();
    info.title = doc.title.c_str();
    info.author = doc.author.c_str();
    info.subject = doc.subject.c_str();
    info.keywords = doc.keywords.c_str();
    info.modDate = doc.modDate.c_str();
    info.docType = doc.docType.c_str();
    CXEKDocInfoElement* element = info.EnsureElement();
    // The creator record is made when either the name or the creation date is there. The modifier
    // record reuses the creator's name and is made only inside this branch: a document with
    // modDate alone gets info.modDate but no modifier record.
    if (!doc.creator.empty() || !doc.creationDate.empty()) {
        XEKStringRecord4 record;
        record.text[0] = doc.creator.c_str();
        record.text[1] = doc.creationDate.c_str();
        record.text[2] = L"1.0";
        element->SetCreatorInfo(record);
        if (!doc.modDate.empty()) {
            XEKStringRecord4 modifier;
            modifier.text[0] = doc.creator.c_str();
            modifier.text[1] = doc.modDate.c_str();
            modifier.text[2] = L"1.0";
            element->SetModifierInfo(modifier);
        }
    }
    for (const auto& item : doc.custom)
        element->AddCustomInfo(XEKCustomItem{item.first.c_str(), item.second.c_str()});
}

// Prints four decimals, then cuts trailing zeros; the dot stops the cut, so 210.0000 becomes 210
// and not 21, and 0.2500 becomes 0.25. A tiny negative value such as -0.00001 prints as -0.0000,
// is cut to -0 and is returned as 0.
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    std::string out = text;
    out.erase(out.find_last_not_of('0') + 1);
    if (out.back() == '.')
        out.pop_back();
    return out == "-0" ? "0" : out;
}

// The Document part of a book of the caller's pages: page IDs follow the
// highest unit ID the caller used.
std::string ContentDocumentXml(const VelmBookContent& content, int maxUnitID)
{
    const std::string box = "0 0 " + Number(content.width) + " " + Number(content.height);
    const int pages = static_cast<int>(content.pages.size());
    // MaxUnitID has to cover the page IDs given out below: with 205 as the highest ID and 3 pages,
    // the pages take 206 to 208 and MaxUnitID is 208.
    std::string xml = "<?xml version='1.0' encoding='UTF-8'?><Document><CommonData><DefaultUnit>" +
                      Number(content.unit) + "</DefaultUnit><MaxUnitID>" + std::to_string(maxUnitID + pages) +
                      "</MaxUnitID><PageArea><PhysicalBox>" + box + "</PhysicalBox><ApplicationBox>" + box +
                      "</ApplicationBox><ContentBox>" + box + "</ContentBox></PageArea>";
    if (!content.publicRes.empty())
        xml += "<PublicRes>PublicRes.xml</PublicRes>";
    for (size_t t = 0; t < content.templates.size(); ++t) {
        const VelmBookTemplate& tpl = content.templates[t];
        xml += "<TemplatePage ID='" + std::to_string(tpl.id) + "' BaseLoc='Tpls/Tpl_" + std::to_string(t) +
               "/Content.xml' ZOrderType='" + (tpl.foreground ? "Foreground" : "Background") + "'/>";
    }
    xml += "</CommonData><Pages>" + content.pageSections + "<PageSet Count='0'>";
    for (int p = 0; p < pages; ++p) {
        xml += "<Page ID='" + std::to_string(maxUnitID + 1 + p) + "' BaseLoc='Pages/Page_" + std::to_string(p) +
               "/Content.xml'/>";
    }
    xml += "</PageSet></Pages>" + content.afterPages;
    if (!content.structureRoot.empty())
        xml += "<StructureRoot>StructureRoot.xml</StructureRoot>";
    return xml + "</Document>";
}

// The highest ID='n' the caller's parts use.
int HighestID(const VelmBookContent& content)
{
    int highest = 0;
    // The leading space keeps longer attribute names that end in ID from matching, and atoi stops
    // at the closing quote, so ID='205' gives 205. Only single-quoted attributes are found.
    auto scan = [&](const std::string& xml) {
        for (size_t at = xml.find(" ID='"); at != std::string::npos; at = xml.find(" ID='", at + 5))
            highest = std::max(highest, std::atoi(xml.c_str() + at + 5));
    };
    // Files, pageSections, afterPages and structureRoot are not searched, so IDs used there do not
    // move the page IDs.
    scan(content.publicRes);
    for (const VelmBookPage& page : content.pages) {
        scan(page.content);
        scan(page.res);
    }
    for (const VelmBookTemplate& tpl : content.templates) {
        // The template's entry is written later by ContentDocumentXml, so its ID is taken from the
        // field.
        highest = std::max(highest, tpl.id);
        scan(tpl.content);
        scan(tpl.res);
    }
    return highest;
}

// The document's parts, enciphered under the security part's keys when it
// has one.
int WriteDocumentParts(CXEKDocContext& context, CXEKSecurityPart* security, const std::wstring& folder,
                       const VelmBookDoc& doc, const std::string& version)
{
    // Each part with the page it belongs to (0 for the document's own).
    struct Part {
        std::wstring path;
        std::string xml;
        int page;
    };
    std::vector<Part> parts;
    const VelmBookContent& content = doc.content;
    // The caller's templates, files, publicRes and structureRoot are written only when there are
    // pages too; without pages the whole content is passed over for generated pages.
    if (!content.pages.empty()) {
        parts.push_back({folder + L"Document.xml", ContentDocumentXml(content, HighestID(content)), 0});
        if (!content.publicRes.empty())
            parts.push_back({folder + L"PublicRes.xml", VelmResPartXml(content.publicRes), 0});
        // Page numbers start at 1 because 0 marks a part of the document itself: index 0 is stored
        // as 1. Templates further down carry 0 and so go under the document's key, not under a
        // page segment's.
        for (size_t p = 0; p < content.pages.size(); ++p) {
            const std::wstring page = folder + L"Pages/Page_" + std::to_wstring(p) + L"/";
            const std::string& templates = content.pages[p].templates;
            parts.push_back({page + L"Content.xml",
                             "<?xml version='1.0' encoding='UTF-8'?><Page" +
                                 (templates.empty() ? std::string() : " Template='" + templates + "'") +
                                 "><PageRes>Res.xml</PageRes><Content>" + content.pages[p].content +
                                 "</Content></Page>",
                             static_cast<int>(p) + 1});
            parts.push_back({page + L"Res.xml", VelmResPartXml(content.pages[p].res), static_cast<int>(p) + 1});
        }
        for (size_t t = 0; t < content.templates.size(); ++t) {
            const std::wstring tpl = folder + L"Tpls/Tpl_" + std::to_wstring(t) + L"/";
            const std::string& named = content.templates[t].templates;
            parts.push_back({tpl + L"Content.xml",
                             "<?xml version='1.0' encoding='UTF-8'?><Page" +
                                 (named.empty() ? std::string() : " Template='" + named + "'") +
                                 "><PageRes>Res.xml</PageRes><Content>" + content.templates[t].content +
                                 "</Content></Page>",
                             0});
            parts.push_back({tpl + L"Res.xml", VelmResPartXml(content.templates[t].res), 0});
        }
        // The bytes travel in a std::string, which keeps zeros inside, and the write below passes
        // the size, so binary data is handed over whole.
        for (const VelmBookFile& file : content.files)
            parts.push_back({folder + file.path, std::string(file.data.begin(), file.data.end()), 0});
        if (!content.structureRoot.empty())
            parts.push_back({folder + L"StructureRoot.xml", content.structureRoot, 0});
    } else {
        parts.push_back({folder + L"Document.xml", VelmDocumentXml(version, doc.pages, doc.outlineEntries), 0});
    }
    VelmPageShape shape;
    shape.nesting = 1;
    shape.objectsPerBlock = 2;
    shape.layers = 1;
    shape.blocksPerLayer = 1;
    for (int p = 0; content.pages.empty() && p < doc.pages; ++p) {
        const std::wstring page = folder + L"Pages/Page_" + std::to_wstring(p) + L"/";
        // With ownAreaEvery 3, pages 0, 3 and 6 get an Area. Values of 1 and below give one to
        // each page, and testing for them first keeps 0 out of the remainder.
        shape.area = doc.ownAreaEvery <= 1 || p % doc.ownAreaEvery == 0;
        parts.push_back({page + L"Content.xml", VelmPageXml(version, shape), p + 1});
        parts.push_back({page + L"Res.xml", VelmResPartXml(VelmResPartLarge(2, 2, 2)), p + 1});
    }
    for (const auto& part : parts) {
        CXEKPartKey key;
        if (security != nullptr) {
            // A page's parts go under its security segment's key, as the
            // engine reads (and writes) them; the rest under the document's.
            const int32_t segment = part.page > 0 ? security->GetSegmentOfPage(static_cast<uint32_t>(part.page)) : 0;
            const int keyed = security->GetPartKeyRecord(segment, part.path.c_str(), segment, &key);
            if (keyed != 0)
                return keyed;
        }
        const int result = context.WritePartFromBuffer(part.path.c_str(), part.xml.data(),
                                                       static_cast<int64_t>(part.xml.size()), key, kXEKFilterDeflate);
        if (result != 0)
            return result;
    }
    return 0;
}

// The first range creates the segment and yields the ID under which the other ranges and the
// components are added. A segment without ranges is skipped along with its components, and the
// result tests in the loops stop at the first error.
int AddSegments(CXEKSecurityPart& security, const std::vector<VelmBookSegment>& segments)
{
    for (const VelmBookSegment& segment : segments) {
        if (segment.ranges.empty())
            continue;
        int32_t segID = 0;
        int result = security.AddSegment(segment.ranges[0].first, segment.ranges[0].second, &segID);
        for (size_t i = 1; result == 0 && i < segment.ranges.size(); ++i)
            result = security.AddPageRange(segID, segment.ranges[i].first, segment.ranges[i].second);
        for (size_t i = 0; result == 0 && i < segment.components.size(); ++i)
            result = security.AddComponent(segID, CWideString(segment.components[i].c_str()));
        if (result != 0)
            return result;
    }
    return 0;
}

} // namespace

// Has to agree with the IDs ContentDocumentXml writes, which are the highest ID + 1 + the page's
// index.
int VelmBookPageID(const VelmBookContent& content, int n) { return HighestID(content) + 1 + n; }

std::wstring VelmBookDocID(int n)
{
    // Room for 32 hex digits and the closing zero: 8 digits from the index, 16 fixed ones and 8
    // more fixed ones, so n = 1 gives 5A5A00010123456789ABCDEF00C0FFEE.
    wchar_t text[33];
    std::swprintf(text, 33, L"%08X0123456789ABCDEF%08X", 0x5A5A0000u + static_cast<unsigned>(n), 0xC0FFEEu);
    return text;
}

int WriteVelmBook(const VelmBookSpec& spec, const std::string& path)
{
    PackageHolder holder;
    int result = holder.Make(path, spec.version, spec.profile);
    if (result != 0)
        return result;
    CXEKDocContext context(L"/tmp");
    if ((result = context.SetPackage(holder.package.get())) != 0)
        return result;
    context.SetFormat(spec.version, spec.profile);
    CXEKPackageRoot root;
    root.SetContext(&context);
    root.version = spec.version;
    root.subsetType = spec.profile;
    CXEKPackageRootElement* element = root.EnsureElement();
    const std::string version = VersionText(spec.version);
    for (size_t n = 0; n < spec.documents.size(); ++n) {
        const VelmBookDoc& doc = spec.documents[n];
        const std::wstring folder = L"/Doc_" + std::to_wstring(n) + L"/";
        if ((result = element->InsertDocument(static_cast<int>(n), CWideString((folder + L"Document.xml").c_str()))) !=
            0)
            return result;
        CXEKDocInfo& info = *root.GetDocInfo(static_cast<int>(n));
        // The metadata is filled in before the security part is made, since that takes info.docID
        // in its constructor.
        FillInfo(info, doc, static_cast<int>(n));
        CXEKSecurityPart* security = nullptr;
        if (doc.protect) {
            security = new CXEKSecurityPart(&context, CWideString((folder + L"Sec.xml").c_str()), info.docID, 1, 0);
            // Only a refused part is deleted here; once the element has accepted it, the error
            // returns below leave it to the element.
            if ((result = element->SetSecurityPart(static_cast<int>(n), security)) != 0) {
                delete security;
                return result;
            }
            security->SetDigestMethodByCode(kDigestSha1);
            security->SetEncryptMethodByCode(kEncryptAesCtr);
            // Passwords and segments go in before the part is saved, and before WriteDocumentParts
            // asks it for page segments and keys; the chain stops at the first error.
            if ((result = security->SetOwnerPassword(doc.ownerPassword.c_str())) != 0 ||
                (result = security->SetUserPassword(doc.userPassword.c_str())) != 0 ||
                (result = AddSegments(*security, doc.segments)) != 0 || (result = security->Save(1, spec.version)) != 0)
                return result;
        }
        if ((result = WriteDocumentParts(context, security, folder, doc, version)) != 0)
            return result;
    }
    // The root is saved after the loop, when it holds the entries of all documents, and the
    // package itself after the last part.
    if ((result = element->SavePart(holder.package.get(), 0, spec.version, spec.profile)) != 0)
        return result;
    return holder.package->Save(false, false);
}

int BuildVelmBook(const VelmBookSpec& spec, std::vector<uint8_t>& out)
{
    const std::string path = TempPath();
    const int result = WriteVelmBook(spec, path);
    if (result != 0) {
        std::remove(path.c_str());
        return result;
    }
    return ReadBack(path, out);
}

int PackVelmParts(const std::vector<VelmRawPart>& parts, int version, std::vector<uint8_t>& out)
{
    const std::string path = TempPath();
    int result = 0;
    {
        // The block ends the life of the context and the package before the file is read back or
        // removed.
        PackageHolder holder;
        result = holder.Make(path, version, 16);
        CXEKDocContext context(L"/tmp");
        if (result == 0)
            result = context.SetPackage(holder.package.get());
        for (const VelmRawPart& part : parts) {
            if (result != 0)
                break;
            result =
                context.WritePartFromBuffer(part.path.c_str(), part.data.data(), static_cast<int64_t>(part.data.size()),
                                            CXEKPartKey(), kXEKFilterDeflate);
        }
        if (result == 0)
            result = holder.package->Save(false, false);
    }
    if (result != 0) {
        std::remove(path.c_str());
        return result;
    }
    return ReadBack(path, out);
}
