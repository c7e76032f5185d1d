// The EPUB package readers over a hostile package file: the first byte picks
// the member (container.xml, encryption.xml, the OPF or the NCX), and the
// rest of the input replaces that member in a small, otherwise sound book,
// which is then opened; its metadata record, spine and outline are walked.
//
// The open never crashes and answers a code; an opened package has its spine
// entries on manifest items whose place matches; the outline stays within
// the navPoint depth limit and its targets within the spine.
#include <string>
#include <vector>

#include "Engine/EPUB/NcxReader.h"
#include "Engine/EPUB/Outline.h"
#include "Engine/EPUB/Package.h"
#include "fuzz/EpubEngineStart.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"
#include "tools/gen/books/EpubBookBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

const char* const kMembers[] = {"META-INF/container.xml", "META-INF/encryption.xml", CEpubBookBuilder::kOpfPath,
                                CEpubBookBuilder::kNcxPath};

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartEpubEngineOnce();

    FuzzInput in(data, size);
    const char* member = kMembers[in.Byte() % 4];
    const std::string content(reinterpret_cast<const char*>(in.Rest()), in.Left());
    const std::string path = FuzzScratchPath("book.epub");
    const std::vector<unsigned char> book = CEpubBookBuilder::SmallBook().Set(member, content).Finish();
    FUZZ_CHECK(WriteFuzzFile(path, book.data(), book.size()));

    const std::wstring widePath = WidePath(path);
    CEPKPackage package(widePath.c_str(), WidePath(FuzzScratchFolder()).c_str());
    int flags = 0;
    if (package.OpenPackage(&flags) != 0) {
        FUZZ_CHECK(package.SpineCount() >= 0);
        return 0;
    }
    FuzzGatePassed();
    FUZZ_CHECK(flags == 0 || flags == EPKPackageFlags::kEncryptedResources);
    FUZZ_CHECK(package.MetadataRecord() != nullptr);
    for (const wchar_t* value : package.MetadataRecord()->values)
        FUZZ_CHECK(value == nullptr || *value != 0);
    const int chapters = package.SpineCount();
    for (int n = 1; n <= chapters; ++n) {
        const EPKSpineEntry* entry = package.SpineEntry(n);
        FUZZ_CHECK(entry != nullptr && entry->item != nullptr);
        FUZZ_CHECK(entry->item->spineIndex >= 1 && entry->item->spineIndex <= chapters);
        FUZZ_CHECK(package.SpineEntry(entry->item->spineIndex)->item == entry->item);
        int64_t bytes = 0;
        package.GetChapterSize(n, &bytes);
        FUZZ_CHECK(bytes >= 0);
    }
    CEPKOutline outline(&package);
    FUZZ_CHECK(outline.BuildOutline());
    size_t entries = 0;
    ForEachOutlineEntry(outline, [&](IEPKOutlineElem* entry, int level) {
        FUZZ_CHECK(level <= kEPKMaxNavPointDepth);
        ++entries;
        FUZZ_CHECK(entry->GetTitle() != nullptr);
        const EPKOutlineTarget* target = entry->GetTarget();
        FUZZ_CHECK(target != nullptr && target->chapter >= 0 && target->chapter <= chapters);
        FUZZ_CHECK(entry->HasChildren() == (entry->GetFirstChild() != nullptr));
    });
    FUZZ_CHECK(entries >= outline.Count());
    return 0;
}

}  // namespace ORVIA_UNITY_ID
