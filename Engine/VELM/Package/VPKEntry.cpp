/*
 * Manages the life of an index entry: its name, its filter codes and the data stream it owns. The
 * name is either held as a string or read from bytes in a table the entry does not own. Releasing
 * runs along one path, from the destructor through Reset to DropStream, and a copy that fails
 * halfway is cleaned up the same way.
 */
#include "Engine/VELM/Package/VPKEntry.h"

#include <new>
#include <stdexcept>

#include "Engine/Base/Stream/IEosStream.h"

bool ECSList::Add(uint8_t code)
{
    if (m_count >= kCapacity)
        return false;
    m_codes[m_count++] = code;
    return true;
}

uint8_t ECSList::Get(int index) const
{
    if (index < 0 || index >= m_count || index >= kCapacity)
        throw std::out_of_range("Exceed max allowed ECS count.");
    return m_codes[index];
}

bool ECSList::operator==(const ECSList& other) const
{
    if (m_count != other.m_count)
        return false;
    // Only the codes below the count are compared. Clear leaves old codes in the array, and they
    // must not make equal lists differ.
    for (int i = 0; i < m_count; ++i)
        if (m_codes[i] != other.m_codes[i])
            return false;
    return true;
}

CVPKEntry::~CVPKEntry() { Reset(); }

CWideString CVPKEntry::Name() const
{
    if (storedName == nullptr)
        return name;
    CWideString out;
    out.AssignUTF8(storedName, storedNameLength);
    return out;
}

void CVPKEntryDeleter::operator()(CVPKEntry* entry) const
{
    if (entry == nullptr)
        return;
    if (entry->inSectionBlock)
        entry->~CVPKEntry();
    else
        delete entry;
}

CVPKEntry* CVPKEntry::Copy() const
{
    // The copy has its own allocation, so inSectionBlock keeps its default of false even when the
    // source lies in a section's block.
    CVPKEntry* copy = new (std::nothrow) CVPKEntry();
    if (copy == nullptr)
        return nullptr;
    copy->sectionIndex = sectionIndex;
    copy->groupNumber = groupNumber;
    copy->groupIndex = groupIndex;
    copy->present = present;
    copy->kind = kind;
    copy->ecs = ecs;
    copy->storedOffset = storedOffset;
    copy->layoutOffset = layoutOffset;
    copy->checksum = checksum;
    copy->digestFlag = digestFlag;
    copy->blockKnown = blockKnown;
    copy->dataLength = dataLength;
    copy->dataOffset = dataOffset;
    // A stored name stays where it is: the sections that hold the table
    // outlive every entry of the package.
    copy->storedName = storedName;
    copy->storedNameLength = storedNameLength;
    copy->name = name;
    // A differing length is how a failed string assignment shows itself here.
    if (copy->name.GetLength() != name.GetLength()) {
        delete copy;
        return nullptr;
    }
    if (stream != nullptr) {
        copy->stream = stream->Clone();
        if (copy->stream == nullptr) {
            delete copy;
            return nullptr;
        }
    }
    return copy;
}

void CVPKEntry::DropStream()
{
    dataOffset = -1;
    if (stream != nullptr) {
        // Entry streams are windows (or decorators over windows): discarding
        // one never deletes the package file or a shared temporary file.
        stream->Discard();
        stream = nullptr;
    }
}

void CVPKEntry::Reset()
{
    // Kind, name, section and group numbers survive a reset.
    DropStream();
    present = 0;
    storedOffset = 0;
    layoutOffset = 0;
    checksum = 0;
    digestFlag = 0;
    blockKnown = false;
    dataLength = 0;
    dataOffset = -1;
    ecs.Clear();
}
