/*
 * A numbered event is looked up in one of two tables, sent under the name found there and labelled
 * with the device kind. The first table serves events without a value; in the second the value
 * picks a word or a count range for the label. Each overload searches only its own table, so an id
 * passed to the wrong one is logged as an error and not sent.
 */
#include "Classes/AppShell/Global/ORStatistics.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Platform/Foundation/Log.h"
#include "Platform/System/CrashReporter.h"
#include "Platform/System/UsageStatistics.h"

#include <iterator>

const std::string ORStatistics::kAppKey = "0aa89f74724a993c3833d63d";
const std::string ORStatistics::kChannelID = "orvia";
const std::string ORStatistics::kCrashReporterKey = "00112233445566778899aabbccddeeff00112233";

namespace {

struct PlainEvent {
    int id;
    const char* name;
};

// The ids missing between 0 and 28 take a value and stand in kValueEvents. An id belongs in one
// table only.
constexpr PlainEvent kPlainEvents[] = {
    {0, "KVT_LOGIN"},
    {1, "STORE_KVT_DOWNLOADFINISHE"},
    {2, "STORE_SHUCANG_DOWNLOADFINISHED"},
    {10, "READING_BOOKMARK"},
    {12, "TXT_FILEOPEN"},
    {14, "TXT_EXTRACT_OUTLINE"},
    {15, "PDF_FILEOPEN"},
    {18, "VELM_FILEOPEN"},
    {22, "EPUB_FILEOPEN"},
    {26, "MANAGER_ENCRYPTIONGROUP"},
};

constexpr const char* kSearchWords[] = {"From search button", "From selection"};
// The value of an annotation event is an index into this list, so changing the order changes what
// is reported for both PDF and VELM.
constexpr const char* kAnnotationWords[] = {"Freehand", "Highlight", "Underline", "Cross out", "Note"};

// An event of a value: its words by value, and the error text's event name
// (null: every value is a count, or invalid values are logged without one).
struct ValueEvent {
    int id;
    const char* name;
    // An event with fewer than five words leaves the rest null, and that null is what marks a
    // value as invalid. A new event with more words needs a larger array.
    const char* words[5]; // unused places null
    const char* errorName;
    // Set when the value is a quantity that CountWord puts into a range; words is then not looked
    // at.
    bool counts = false;
};

const ValueEvent kValueEvents[] = {
    {3, "READING_CUTBORDER_2", {"Auto", "Manual"}, "READING_CUTBORDER"},
    {4, "READING_PAGELAYOUT", {"Single", "SingleFitWidth", "Double", "DoubleWithCover"}, "READING_PAGELAYOUT"},
    {5, "READING_PAGEANIMATION", {"None", "Flip", "Slide"}, "READING_PAGEANIMATION"},
    {6, "READING_LOCKSCREEN_2", {"Lock", "Unlock"}, "READING_LOCKSCREEN"},
    {7, "READING_VSWIPING", {"Ignore", "Light", "TurnPage"}, "READING_VSWIPING"},
    {8, "READING_THEME", {"Default", "Custom"}, "READING_THEME"},
    {9, "READING_HYPHENATION", {"None", "English", "German", "Intelligent"}, "READING_HYPHENATION"},
    {11, "CONTENT_SHARE", {"Sina Weibo", "Tencent Weibo"}, "CONTENT_SHARE"},
    {13, "TXT_SEARCH", {kSearchWords[0], kSearchWords[1]}, "TXT_SEARCH"},
    {16, "PDF_SEARCH", {kSearchWords[0], kSearchWords[1]}, "PDF_SEARCH"},
    {17,
     "PDF_ADDANNOTATION",
     {kAnnotationWords[0], kAnnotationWords[1], kAnnotationWords[2], kAnnotationWords[3], kAnnotationWords[4]},
     "PDF_ADDANNOTATION"},
    {19, "VELM_SEARCH", {kSearchWords[0], kSearchWords[1]}, "VELM_SEARCH"},
    {20,
     "VELM_ADDANNOTATION",
     {kAnnotationWords[0], kAnnotationWords[1], kAnnotationWords[2], kAnnotationWords[3], kAnnotationWords[4]},
     "VELM_ADDANNOTATION"},
    {21, "VELM_READINGMODE_2", {"Fixed", "Flow"}, "VELM_READINGMODE"},
    {23, "EPUB_SEARCH", {kSearchWords[0], kSearchWords[1]}, "EPUB_SEARCH"},
    {24, "MANAGER_ADDGROUP", {}, nullptr, true},
    {25, "MANAGER_REMOVEGROUP", {}, nullptr, true},
    {27, "MANAGER_SORT", {"Sort by add time", "Sort by book name"}, "MANAGER_SORT"},
    {28, "MANAGER_SHELF", {"Shelf", "List"}, nullptr},
};

std::string DeviceWord() { return ORGloble::isTablet() ? "iPad" : "iPhone"; }

void Send(const char* name, const std::string& label) { pf::CUsageStatistics::LogEvent(name, {{"label", label}}); }

const char* CountWord(int count)
{
    // The ranges run up to 5, from 6 to 10 and from 11 on, so every count gets a word; a negative
    // one falls in the first.
    if (count <= 5)
        return "Less than 5";
    return count <= 10 ? "Between 5 and 10" : "More than 10";
}

} // namespace

void ORStatistics::appLaunched()
{
    // Key, policy and channel travel as one text with spaces between them.
    pf::CUsageStatistics::StartSession(kAppKey + " policy=0 channel=" + kChannelID);
    pf::CCrashReporter::Start(kCrashReporterKey);
}

void ORStatistics::event(int eventID)
{
    for (const PlainEvent& plain : kPlainEvents) {
        if (plain.id == eventID) {
            Send(plain.name, DeviceWord());
            return;
        }
    }
    pf::Log(pf::ELogLevel::kError, "Error event:" + std::to_string(eventID));
}

// Event 4 with value 2 on a phone is sent as READING_PAGELAYOUT with the label "iPhone Double";
// event 3 with value 0 on a tablet as READING_CUTBORDER_2 with "iPad_Auto".
void ORStatistics::event(int eventID, int value)
{
    for (const ValueEvent& entry : kValueEvents) {
        if (entry.id != eventID)
            continue;
        // Stays null when the value has no word: below 0, 5 or more, or in an unused place. For
        // event 5 the value 1 gives "Flip", while 3 is inside the array but null.
        const char* word = nullptr;
        if (entry.counts)
            word = CountWord(value);
        else if (value >= 0 && static_cast<size_t>(value) < std::size(entry.words))
            word = entry.words[value];
        if (word == nullptr) {
            // Event 28 has no error name, so its invalid values are logged under the number.
            if (entry.errorName != nullptr)
                pf::Log(pf::ELogLevel::kError,
                        std::string("Error event:") + entry.errorName + " label:" + std::to_string(value));
            else
                pf::Log(pf::ELogLevel::kError,
                        "Error event:" + std::to_string(eventID) + " label:" + std::to_string(value));
            return;
        }
        // Event 3's label joins the device and the word with "_".
        Send(entry.name, DeviceWord() + (eventID == 3 ? "_" : " ") + word);
        return;
    }
    // Reached when no entry has the id, which includes the ids of events without a value.
    pf::Log(pf::ELogLevel::kError, "Error event:" + std::to_string(eventID) + " label:" + std::to_string(value));
}
