// The section work of the structure document's companion: a section's XML
// inside its "Story" element, what it loses when pages leave the book, and
// its copy for pages that join another book.
#pragma once

#include <cstdint>
#include <set>

class CXEKDocContext;
class CXEKSection;
class CXMLWriter;

// The section's attributes and groups inside the open "Story" element: 0,
// 8 without memory, or the location code of the writer step that failed.
int XEKWriteStorySection(const CXEKSection& section, CXMLWriter& writer, int32_t version);
// Drops the fragments on the pages and what they leave empty: 1 when the
// section has no group left, else 0.
int XEKPruneStorySection(CXEKSection& section, const std::set<int32_t>& pageIDs);
// A new section in the context with what lies on the pages; null when
// nothing does or memory runs out.
CXEKSection* XEKCopyStorySection(const CXEKSection& section, CXEKDocContext* context,
                                 const std::set<int32_t>& pageIDs);
