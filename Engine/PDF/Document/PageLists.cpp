// The lists a page hands out: the text list (runs with glyphs and their
// fonts, colours and marked content), the graphics list (the painted paths)
// and the display list (the page recorded as items), each filled by a run of
// the content interpreter in its own mode.
#include <new>

#include "Engine/PDF/Content/DisplayList.h"
#include "Engine/PDF/Document/Page.h"
#include "Engine/PDF/Graphics/GraphicsList.h"
#include "Engine/PDF/Graphics/TextList.h"
#include "Engine/Render/Font/CacheMutexGuard.h"

// Rebuilds the list on each call: an existing one is cleared and filled again. GetGraphicsList is
// the caller that reuses a list.
int CDPKPage::BuildGraphicsList()
{
    const CCacheMutexGuard scope(m_lock);
    if (m_graphicsList != nullptr)
        m_graphicsList->Clear();
    else
        m_graphicsList.reset(new (std::nothrow) CDPKGraphicsList);
    if (Load() == 0) {
        m_contentInterpreted = 1;
        return 0;
    }
    // The interpreter borrows the list for this run only; it is taken back below so that later
    // runs in other modes do not add to it.
    m_interpreter.SetGraphicsList(m_graphicsList.get());
    const int result = m_interpreter.RunPage(this, DPK_MODE_GRAPHICS);
    m_interpreter.SetGraphicsList(nullptr);
    return result;
}

// A list that already has runs is reused. An empty one, whether new, cleared by Interpret or from
// a page without text, is filled by a new run.
int CDPKPage::BuildTextList()
{
    const CCacheMutexGuard scope(m_lock);
    if (m_textList == nullptr)
        m_textList.reset(new (std::nothrow) CDPKTextList);
    else if (m_textList->GetFirstRun() != nullptr)
        return 1;
    if (Load() == 0) {
        m_contentInterpreted = 1;
        return 0;
    }
    m_interpreter.SetTextList(m_textList.get());
    const int result = m_interpreter.RunPage(this, DPK_MODE_TEXT_MARKED);
    m_interpreter.SetTextList(nullptr);
    return result;
}

// A change of mode drops the list, which makes BuildTextList run again; with the same mode a
// filled list is handed out as it is. The result says that a list exists, so first may still be
// null for a page without text.
int CDPKPage::GetTextList(const DPKTextRun** first, int mode)
{
    if (mode != m_textListMode) {
        const CCacheMutexGuard scope(m_lock);
        m_textList.reset();
    }
    m_textListMode = mode;
    BuildTextList();
    if (m_textList == nullptr)
        return 0;
    if (first != nullptr)
        *first = m_textList->GetFirstRun();
    return 1;
}

int CDPKPage::GetGraphicsList(const DPKGraphicsPath** first)
{
    // Only a missing list is built. RecordDisplayList also replaces m_graphicsList, so after a
    // recording this hands out the paths of that run.
    if (m_graphicsList == nullptr)
        BuildGraphicsList();
    if (m_graphicsList == nullptr)
        return 0;
    if (first != nullptr)
        *first = m_graphicsList->GetFirstPath();
    return 1;
}

// Records the page anew, then gives the caller newly allocated cells that point into the page's
// display list, and a separate copy of the boxes. Outputs not reached, such as the cells when
// there is no list, are left unwritten, so callers should pass pointers set to null.
int CDPKPage::BuildDisplayList(DPKDisplayItemsCell** items, DPKDisplayFontsCell** fonts, DPKDisplayImagesCell** images,
                               DPKRect** boxes)
{
    // This replaces m_displayList, so cells from an earlier call must not be read after it.
    RecordDisplayList();
    EnsureAttributes();
    // The boxes come from the attributes alone, so they are delivered even when no display list
    // could be made.
    if (m_attributes != nullptr && boxes != nullptr) {
        auto* block = new (std::nothrow) DPKRect[kDPKDisplayBoxCount];
        if (block != nullptr) {
            block[0] = m_attributes->MediaBox();
            block[1] = m_attributes->VisibleBox();
            block[2] = m_attributes->BleedBox();
            block[3] = m_attributes->TrimBox();
        }
        *boxes = block;
    }
    if (m_displayList == nullptr)
        return 0;
    if (items != nullptr) {
        *items = new (std::nothrow) DPKDisplayItemsCell;
        // The cell borrows the items, which live until the list is freed or recorded again.
        if (*items != nullptr)
            (*items)->items = &m_displayList->GetItems();
    }
    if (fonts != nullptr) {
        *fonts = new (std::nothrow) DPKDisplayFontsCell;
        if (*fonts != nullptr)
            (*fonts)->fonts = &m_displayList->ExportFonts();
    }
    if (images != nullptr) {
        *images = new (std::nothrow) DPKDisplayImagesCell;
        if (*images != nullptr)
            (*images)->images = &m_displayList->ExportImages();
    }
    return 1;
}

// Counterpart of BuildDisplayList: drops the page's list and deletes what the caller holds. Each
// pointer passed must be null or come from that call, as it goes straight to delete, and is set to
// null so that a second call does no harm.
int CDPKPage::FreeDisplayList(DPKDisplayItemsCell** items, DPKDisplayFontsCell** fonts, DPKDisplayImagesCell** images,
                              DPKRect** boxes)
{
    {
        // The lock covers only the page's own list; the cells and boxes belong to the caller.
        const CCacheMutexGuard scope(m_lock);
        if (m_displayList != nullptr) {
            m_displayList->Destroy();
            m_displayList.reset();
        }
    }
    if (items != nullptr) {
        delete *items;
        *items = nullptr;
    }
    if (fonts != nullptr) {
        delete *fonts;
        *fonts = nullptr;
    }
    if (images != nullptr) {
        delete *images;
        *images = nullptr;
    }
    if (boxes != nullptr) {
        // The boxes were allocated as an array, unlike the cells, and need the array form of
        // delete.
        delete[] * boxes;
        *boxes = nullptr;
    }
    return 1;
}
