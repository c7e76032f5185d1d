// What the stream and HTML processors share when they feed gathered items
// to their complex processor: the characters an item stands for, taking
// placed characters off the front of the pending items, and copying the
// complex processor's records and lines into their own enumerator.
#pragma once

#include <deque>
#include <vector>

#include "Engine/Layout/Complex/ComplexBlockProcessor.h"
#include "Engine/Layout/LayoutItems.h"
#include "Engine/Layout/Stream/StreamRecordList.h"

// Characters of the caller's text an item stands for: a run's length, the
// characters of a group's runs (an object run counting 1), and 1 for
// objects and line breaks.
int StreamItemChars(const StreamLayoutItem& item);

// Takes count characters off the front of the items: a longer text run moves
// on, an embedded block keeps its place with its progress advanced (on a
// copy kept in blocks, the caller's object is never written), anything else
// is removed whole. Whether the last character taken is a line feed.
bool ConsumeStreamItems(std::vector<StreamLayoutItem>& items, int count, std::deque<ComplexEmbeddedBlock>& blocks);

// How one run of pending items is laid out in a region of the owner's area.
struct PendingRegion {
    double left = 0; // along the line
    double top = 0;  // across the lines
    double width = 0;
    double height = 0; // below 0 counts as no room
    bool freshStart = true;
    bool emergencyBreak = true;
    bool firstContent = false;
    bool allowOverflow = false;
    double allowance = -1.0;
    bool measureOnly = false;
};

struct PendingResult {
    int result = 0;
    int chars = 0; // characters placed
    int lines = 0; // line records added
};

// Lays the items out in the region through the complex processor and copies
// what it placed into the owner's records (text positions from the first
// item's). A result other than 1 or 2 copies nothing; 5 then becomes 2 when
// the owner's area already holds content and overflow was not allowed.
PendingResult LayOutPendingItems(CComplexBlockProcessor& complex, std::vector<StreamLayoutItem>& items,
                                 IPendingItemSource* more, CStreamRecordList& out, const PendingRegion& region);

// The box of a block object of size w by h in an area width by height, its
// top at y, with the margins it keeps (left l, right r, bottom b): at its
// own size placed by the alignment (1 right, 2 centred, 0 and 3 left), or
// shrunk to the room there is. False when there is no room at all.
bool FitBlockObject(double w, double h, double l, double r, double b, double y, double width, double height,
                    int alignment, __MP_BOX& box);

// The block object item placed at y in an area width by height, of size w by
// h with the margins it keeps (left l, top t, right r, bottom b): its record
// (a copy of record with the box set) and, unless measureOnly, a line of its
// own spanning the margins. Full when the area holds content already and the
// object reaches below it, too big when there is no room at all; done, with
// the box in record, otherwise.
int AddBlockObject(const StreamLayoutItem& item, StreamOutputItem& record, double w, double h, double l, double t,
                   double r, double b, double y, double width, double height, bool measureOnly, CStreamRecordList& out);

// Appends the complex processor's records and lines, moved by along and
// across, with text positions counted from textPosition; adds its character
// count. Returns the number of line records added.
int CopyComplexOutput(CComplexBlockProcessor& complex, CStreamRecordList& out, int textPosition, double along,
                      double across, bool measureOnly);
