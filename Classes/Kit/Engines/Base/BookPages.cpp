/*
 * Opens a book as pages through its format record's openPages, with the outcome preset to failed
 * before the format's own open takes over.
 */
#include "Classes/Kit/Engines/Base/BookPages.h"

#include "Classes/Kit/Core/DocEngine.h"
#include "Classes/Kit/Engines/Base/BookFormats.h"

CMKBookPages::~CMKBookPages() = default;

std::unique_ptr<CMKBookPages> CMKOpenBookPages(const CMKBookFormat& format, const std::u16string& path,
                                               const std::optional<std::u16string>& password,
                                               const CMKPagesLayout& layout, CMKPagesOpen* open)
{
    // Takes the outcome when the caller passes null, so the format's open still gets a struct.
    CMKPagesOpen ignored;
    CMKPagesOpen& result = open != nullptr ? *open : ignored;
    result = CMKPagesOpen{};
    result.result = kMKOpenFailed;
    if (format.openPages == nullptr) {
        // Only an initial E takes "an": "an EPUB book", but "a PDF book".
        result.failure = layout.bookName + " is a" + (format.name[0] == 'E' ? "n " : " ") + format.name +
                         " book, which the kit does not page for a program without views";
        return nullptr;
    }
    return format.openPages(path, password, layout, &result);
}
