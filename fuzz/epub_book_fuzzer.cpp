// A whole hostile EPUB (the ZIP archive) opened as the reading kit opens a
// book: CreateEPKBook and Open on small pages, chapter 1 counted, and its
// first three pages built as VELM pages and drawn into a small buffer.
//
// A book that fails anywhere answers its code and is closed, never half
// open: a failed open leaves no chapters and no document; a failed page
// says why; every page handed out is drawn and given back.
#include <string>
#include <vector>

#include "Engine/EPUB/Book/Book.h"
#include "Engine/EPUB/Book/Chapter.h"
#include "Engine/Render/Device/BitmapBuffer.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/XEKEngine.h"
#include "fuzz/EpubEngineStart.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kWidth = 120;
constexpr int kHeight = 160;

void StartVelmEngineOnce()
{
    static const bool started = [] {
        const std::wstring work = WidePath(FuzzScratchFolder());
        return XEKInitialize(L"/", work.c_str(), nullptr) == 0;
    }();
    FUZZ_CHECK(started);
}

void Draw(CEPKBook& book, CXEKPage* page)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4, 0xFF);
    __EK_BITMAPBUFFER_DEV buffer{kWidth, kHeight, kBitmapFormatOpaque, kWidth * 4, 96, pixels.data()};
    CDoubleRect box;
    FUZZ_CHECK(page->GetPageBox(1, &box) == 0);
    __EK_RENDEROPTION option;
    option.nPageIndex = static_cast<int32_t>(page->GetPageIndex());
    option.pDevTarget = &buffer;
    option.rcView = __EK_BOX{box.left, box.top, box.right, box.bottom};
    book.GetDocument()->RenderPage(&option, nullptr);
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartVelmEngineOnce();
    StartEpubEngineOnce();
    const std::string path = FuzzScratchPath("book.epub");
    FUZZ_CHECK(WriteFuzzFile(path, data, size));
    const std::wstring wide = WidePath(path);
    IEPKBook* made = CreateEPKBook(wide.c_str());
    FUZZ_CHECK(made != nullptr);
    auto* book = static_cast<CEPKBook*>(made);
    __EKLAYOUTPARAM param;
    param.portraitBox = {0, 0, kWidth * 25.4 / 96, kHeight * 25.4 / 96};
    param.portraitMargin = {2, 2, 2, 2};
    FUZZ_CHECK(book->SetLayoutParam(&param) == 0);
    int flags = -1;
    if (book->Open(&flags) != 0) {
        FUZZ_CHECK(book->GetChapterCount() == 0 && book->GetChapter(1) == nullptr);
        FUZZ_CHECK(book->GetMetadata() == nullptr && book->GetDocument() == nullptr);
        ReleaseEPKBook(made);
        return 0;
    }
    FuzzGatePassed();
    FUZZ_CHECK(flags == 0 || flags == 2);
    IEPKChapter* chapter = book->GetChapter(1);
    FUZZ_CHECK((chapter != nullptr) == (book->GetChapterCount() >= 1));
    if (chapter != nullptr) {
        int count = -1;
        const int counted = chapter->CountPages(&count);
        FUZZ_CHECK(counted != 0 || count >= 0);
        for (int n = 1; n <= 3; ++n) {
            EPKPageInfo info;
            CXEKPage* page = static_cast<CXEKPage*>(chapter->GetPage(n, &info));
            if (page == nullptr) {
                FUZZ_CHECK(info.status != 0);
                break;
            }
            Draw(*book, page);
            chapter->ReleasePage(page);
        }
    }
    ReleaseEPKBook(made);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
