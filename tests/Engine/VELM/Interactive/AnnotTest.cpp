/*
 * Pins down how an annotation is written as XML, finished after loading, edited and copied into
 * another document. The annotation holds the data, while the element from EnsureElement writes and
 * edits it, so most tests fill the fields directly and then act through the element. Written
 * collects the output together with the result code, and both are checked because a failed write
 * still leaves the parts that came before it. The gallery record carries a signature number or an
 * attachment path, and the annotation's type decides which of them counts.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/VELM/Binding/DiagLog.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/Interactive/Annot.h"
#include "Engine/VELM/PageContent/Units/GraphicUnit.h"
#include "support/velm/VelmFailingWriter.h"
#include "support/velm/VelmXmlOut.h"

namespace ORVIA_UNITY_ID {

namespace {

// Fields below 10 are padded with a blank instead of a zero, the form FormatModDate produces.
constexpr wchar_t kDate[] = L"2013- 5- 6T 9: 4: 7";

// A stamp signed under unit ID 12, or an attachment of a part in the
// document's folder, with every text set.
std::unique_ptr<CXEKAnnot> FullAnnot(int32_t type)
{
    // The ampersand in the creator and the angle bracket in the remark are there to show that
    // attributes and text are both escaped. The texts all differ, so a value written into the
    // wrong place would show.
    auto annot = std::make_unique<CXEKAnnot>();
    annot->type = type;
    annot->creator = L"A & B";
    annot->flag = 5;
    annot->lastModDate = kDate;
    annot->remark = L"r<";
    annot->associate = L"as";
    annot->customInfomation = L"ci";
    annot->galleries = new XEKGalleryRecord();
    if (type == CXEKAnnot::kTypeStamp)
        annot->galleries->signature = 12;
    else
        annot->galleries->attachment.SetPath(L"/Doc_0/Att/a.bin");
    return annot;
}

std::string Written(CXEKAnnot& annot, int32_t profile, int* result, int32_t version = 0x102)
{
    // The last argument is the path of the part being written. An attachment below its folder
    // comes out relative to it, so /Doc_0/Att/a.bin becomes Att/a.bin, while a path elsewhere
    // stays whole. The text is returned even when the write fails.
    return VelmWrittenXml(
        L"Annot", [&](CXMLWriter* writer) { return annot.EnsureElement()->Write(writer, profile, version); }, result,
        L"/Doc_0/Res.xml");
}

TEST(AnnotTest, WritesTheElementPerProfileAndVersion)
{
    const std::string head = "<Annot Type=\"Stamp\" Creator=\"A &amp; B\" Flag=\"5\" LastModDate=\"2013- 5- 6T 9: 4: 7\">"
                             "<Remark>r&lt;</Remark>";
    const std::string texts = "<Associate>as</Associate><CustomInfomation>ci</CustomInfomation>";
    const std::string signature = "<Galleries><Signature>12</Signature></Galleries></Annot>";
    const std::string attachmentHead =
        "<Annot Type=\"Attachment\" Creator=\"A &amp; B\" Flag=\"5\" LastModDate=\"2013- 5- 6T 9: 4: 7\">"
        "<Remark>r&lt;</Remark>";
    const std::string attachment = "<Galleries><Attachment>Att/a.bin</Attachment></Galleries></Annot>";
    // Profile 1 leaves out Associate and CustomInfomation. A stamp's signature is written under
    // every profile listed, an attachment's path under 16 alone. What a profile leaves out is no
    // error, as the result stays 0, and the three format versions make no difference to the text.
    const struct {
        int32_t profile;
        std::string stamp;
        std::string attached;
    } cases[] = {
        {1, head + signature, attachmentHead + "</Annot>"},
        {2, head + texts + signature, attachmentHead + texts + "</Annot>"},
        {4, head + texts + signature, attachmentHead + texts + "</Annot>"},
        {8, head + texts + signature, attachmentHead + texts + "</Annot>"},
        {16, head + texts + signature, attachmentHead + texts + attachment},
    };
    for (const auto& c : cases) {
        for (const int32_t version : {0x100, 0x101, 0x102}) {
            SCOPED_TRACE(testing::Message() << "profile " << c.profile << " version " << version);
            int result = -1;
            auto stamp = FullAnnot(CXEKAnnot::kTypeStamp);
            EXPECT_EQ(Written(*stamp, c.profile, &result, version), c.stamp);
            EXPECT_EQ(result, 0);
            auto attached = FullAnnot(CXEKAnnot::kTypeAttachment);
            EXPECT_EQ(Written(*attached, c.profile, &result, version), c.attached);
            EXPECT_EQ(result, 0);
        }
    }
}

TEST(AnnotTest, WritesTheTypeWordsAndLeavesOutEmptyGalleries)
{
    const struct {
        int32_t type;
        const char* word;
    } words[] = {{1, "Text"}, {2, "Note"}, {3, "Link"}, {4, "Path"}, {6, "Highlight"}, {10, "Stamp"},
                 {12, "Attachment"}, {13, "Watermark"}};
    for (const auto& w : words) {
        // Only the type, creator and date are given. The flag is written even when it is 0,
        // whereas the remark and the other child elements disappear when empty and the element
        // closes itself.
        CXEKAnnot annot;
        annot.type = w.type;
        annot.creator = L"c";
        annot.lastModDate = L"d";
        int result = -1;
        EXPECT_EQ(Written(annot, 16, &result),
                  std::string("<Annot Type=\"") + w.word + "\" Creator=\"c\" Flag=\"0\" LastModDate=\"d\"/>");
        EXPECT_EQ(result, 0);
    }
    // A stamp without a number, an attachment without a path, a gallery on
    // another type, and a path outside the part's folder.
    const struct {
        int32_t type;
        int32_t signature;
        const wchar_t* path;
        const char* galleries;
    } galleries[] = {
        {10, 0, L"/Doc_0/a.bin", ""},
        {12, 5, L"", ""},
        {13, 5, L"/Doc_0/a.bin", ""},
        {12, 0, L"/Other/a.bin", "<Galleries><Attachment>/Other/a.bin</Attachment></Galleries>"},
    };
    for (const auto& g : galleries) {
        SCOPED_TRACE(g.type);
        CXEKAnnot annot;
        annot.type = g.type;
        annot.creator = L"c";
        annot.lastModDate = L"d";
        annot.galleries = new XEKGalleryRecord();
        annot.galleries->signature = g.signature;
        annot.galleries->attachment.SetPath(g.path);
        int result = -1;
        const std::string text = Written(annot, 16, &result);
        EXPECT_EQ(result, 0);
        // Looks for the start tag itself, so a row without expected text also rules out an empty
        // Galleries element. Such a gallery is skipped without an error.
        EXPECT_EQ(text.find("<Galleries>") != std::string::npos, *g.galleries != 0) << text;
        if (*g.galleries != 0) {
            EXPECT_NE(text.find(g.galleries), std::string::npos) << text;
        }
    }
}

TEST(AnnotTest, RefusesToWriteWhatCannotBeRead)
{
    int result = -1;
    CXEKAnnot plain;
    plain.type = 2;
    EXPECT_EQ(plain.EnsureElement()->Write(nullptr, 16, 0x102), EngineResult::kInvalidArgument);
    // These numbers have no word to write as the Type. The element stops before its first
    // attribute, so even a fully filled annotation comes out bare.
    for (const int32_t type : {0, 5, 7, 8, 9, 11, 14, -1}) {
        SCOPED_TRACE(type);
        auto annot = FullAnnot(CXEKAnnot::kTypeStamp);
        annot->type = type;
        EXPECT_EQ(Written(*annot, 16, &result), "<Annot/>");
        EXPECT_EQ(result, CXEKAnnotElement::kNoTypeWord);
        // The literal is checked beside the constant so that a change to the constant's value is
        // noticed too.
        EXPECT_EQ(result, 20170155);
    }
    // The checks are made along the way, not up front. Without a creator the write ends with 1261
    // after Type; with a creator but no date it ends with 1260, by which time Creator and Flag are
    // written as well.
    EXPECT_EQ(Written(plain, 16, &result), "<Annot Type=\"Note\"/>");
    EXPECT_EQ(result, 1261);
    plain.creator = L"a";
    EXPECT_EQ(Written(plain, 16, &result), "<Annot Type=\"Note\" Creator=\"a\" Flag=\"0\"/>");
    EXPECT_EQ(result, 1260);
}

// Every step the writer can refuse, in order: the code the annotation
// answers and what stayed written before it.
TEST(AnnotTest, AStepTheWriterRefusesGivesItsLocation)
{
    // The two rows together reach every step named here. The stamp leads to the signature, and the
    // attachment needs profile 16 because its path is not written under the others.
    const struct {
        int32_t type;
        int32_t profile;
        std::vector<int> codes;
    } cases[] = {
        {CXEKAnnot::kTypeStamp,
         2,
         {CXEKAnnotElement::kWriteType, CXEKAnnotElement::kWriteCreator, CXEKAnnotElement::kWriteFlag,
          CXEKAnnotElement::kWriteModDate, CXEKAnnotElement::kWriteRemark, CXEKAnnotElement::kWriteAssociate,
          CXEKAnnotElement::kWriteCustomInfomation, CXEKAnnotElement::kWriteGalleriesStart,
          CXEKAnnotElement::kWriteSignature, CXEKAnnotElement::kWriteGalleriesEnd}},
        {CXEKAnnot::kTypeAttachment,
         16,
         {CXEKAnnotElement::kWriteType, CXEKAnnotElement::kWriteCreator, CXEKAnnotElement::kWriteFlag,
          CXEKAnnotElement::kWriteModDate, CXEKAnnotElement::kWriteRemark, CXEKAnnotElement::kWriteAssociate,
          CXEKAnnotElement::kWriteCustomInfomation, CXEKAnnotElement::kWriteGalleriesStart,
          CXEKAnnotElement::kWriteAttachment, CXEKAnnotElement::kWriteGalleriesEnd}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto annot = FullAnnot(c.type);
        const auto write = [&](CXMLWriter* writer) { return annot->EnsureElement()->Write(writer, c.profile, 0x102); };
        // Position 0 refuses nothing. This run shows that the annotation can be written whole and
        // counts the writer calls, which sets how far the loop has to go.
        const VelmFailingWrite whole = VelmWriteFailingAt(L"Annot", 0, write);
        ASSERT_EQ(whole.result, 0);
        std::vector<int> seen;
        for (int n = 1; n <= whole.calls; ++n) {
            const VelmFailingWrite failed = VelmWriteFailingAt(L"Annot", n, write);
            ASSERT_NE(failed.result, 0) << n;
            // One step may take several writer calls, such as start, text and end of an element,
            // and they all answer the same code. Only changes are recorded, so the list has one
            // entry per step, in writing order.
            if (seen.empty() || seen.back() != failed.result)
                seen.push_back(failed.result);
            // What the earlier steps wrote stays: the type goes first.
            if (failed.result != CXEKAnnotElement::kWriteType) {
                EXPECT_NE(failed.text.find("Type=\""), std::string::npos) << failed.text;
            }
        }
        EXPECT_EQ(seen, c.codes);
        // A code other than a plain refusal is also the step's location.
        EXPECT_EQ(VelmWriteFailingAt(L"Annot", 1, write, 9990042).result, CXEKAnnotElement::kWriteType);
    }
}

TEST(AnnotTest, TheEndHookNeedsCreatorAndDate)
{
    // The creator is checked before the date, so when both are missing the answer is 1261. These
    // are the same two codes that Write gives for the same gaps.
    const struct {
        const wchar_t* creator;
        const wchar_t* date;
        int code;
    } cases[] = {{L"", L"d", 1261}, {L"", L"", 1261}, {L"a", L"", 1260}, {L"a", L"d", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        CXEKDocContext context(L"/tmp");
        // Switched on by hand because the test counts the entries. The context is declared before
        // the unit that points to it and so is destroyed after it.
        context.GetDiagLog().enabled = true;
        CXEKGraphicUnit unit;
        unit.id = 7;
        unit.SetContext(&context);
        auto* annot = new CXEKAnnot();
        unit.annot = annot;
        annot->SetParent(&unit);
        annot->creator = c.creator;
        annot->lastModDate = c.date;
        annot->galleries = new XEKGalleryRecord();
        EXPECT_EQ(annot->FinishLoad(), c.code);
        CXEKDiagLog& log = context.GetDiagLog();
        if (c.code != 0) {
            ASSERT_EQ(log.GetCount(), 1);
            EXPECT_EQ(log.EntryAt(0)->code, c.code);
            // The log entry names the unit that carries the annotation, 7 here, which FinishLoad
            // can only reach through the parent set above.
            EXPECT_EQ(log.EntryAt(0)->integer, 7);
            // The attachment is linked to its parent and context only after both checks pass, so a
            // refused annotation leaves it unattached.
            EXPECT_EQ(annot->galleries->attachment.GetParent(), nullptr);
        } else {
            EXPECT_EQ(log.GetCount(), 0);
            EXPECT_EQ(annot->galleries->attachment.GetParent(), annot);
            EXPECT_EQ(annot->galleries->attachment.GetContext(), &context);
        }
    }
}

TEST(AnnotTest, FormatsTheDateWithBlanks)
{
    const struct {
        int year, month, day, hour, minute, second;
        const wchar_t* text;
    } cases[] = {{2013, 5, 6, 9, 4, 7, L"2013- 5- 6T 9: 4: 7"},
                 {1999, 12, 31, 23, 59, 59, L"1999-12-31T23:59:59"},
                 {2026, 1, 10, 0, 0, 0, L"2026- 1-10T 0: 0: 0"}};
    for (const auto& c : cases) {
        std::tm parts{};
        // A tm counts years from 1900 and months from 0, so May 2013 is stored as 113 and 4.
        parts.tm_year = c.year - 1900;
        parts.tm_mon = c.month - 1;
        parts.tm_mday = c.day;
        parts.tm_hour = c.hour;
        parts.tm_min = c.minute;
        parts.tm_sec = c.second;
        // timegm reads the parts as UTC, so the text must be formatted in UTC too; using local
        // time would make the result depend on the machine's time zone.
        const CWideString text = CXEKAnnot::FormatModDate(timegm(&parts));
        EXPECT_EQ(text, c.text);
        // Padding keeps the length at 19 whatever the values, as in the first row, where five
        // fields have a single digit.
        EXPECT_EQ(text.GetLength(), 19);
    }
}

TEST(AnnotTest, TextSettersStampTheDateAndFlagSettersDoNot)
{
    using Edit = std::function<void(CXEKAnnotElement&)>;
    const struct {
        const char* name;
        Edit edit;
        bool stamps;
    } cases[] = {
        {"creator", [](CXEKAnnotElement& e) { e.SetCreator(L"me"); }, true},
        {"creator cleared", [](CXEKAnnotElement& e) { e.SetCreator(nullptr); }, true},
        {"type", [](CXEKAnnotElement& e) { e.SetType(99); }, true},
        {"remark", [](CXEKAnnotElement& e) { e.SetRemark(L"r"); }, true},
        {"associate", [](CXEKAnnotElement& e) { e.SetAssociate(L"a"); }, true},
        {"flag bit 4", [](CXEKAnnotElement& e) { e.SetFlagBit(4, true); }, false},
        {"flag bit 0 cleared", [](CXEKAnnotElement& e) { e.SetFlagBit(0, false); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CXEKAnnot annot;
        // Bit 0 starts out set, so clearing it in the last row is a real change and still must not
        // touch the date.
        annot.flag = 1;
        annot.lastModDate = L"kept";
        // The clock is read on both sides of the edit because a second may pass in between; the
        // date may then match either reading.
        const std::time_t before = std::time(nullptr);
        c.edit(*annot.EnsureElement());
        const std::time_t after = std::time(nullptr);
        if (c.stamps) {
            EXPECT_TRUE(annot.lastModDate == CXEKAnnot::FormatModDate(before) ||
                        annot.lastModDate == CXEKAnnot::FormatModDate(after));
        } else {
            EXPECT_EQ(annot.lastModDate, L"kept");
        }
    }
    CXEKAnnot annot;
    IXEKAnnotEditor* editor = static_cast<IXEKAnnotEditor*>(annot.QueryInterface(kXEKIIDAnnotEditor));
    ASSERT_NE(editor, nullptr);
    editor->SetCreator(L"x");
    EXPECT_STREQ(annot.GetCreator(), L"x");
    // A cleared creator reads back as null, not as an empty string.
    editor->SetCreator(nullptr);
    EXPECT_EQ(annot.GetCreator(), nullptr);
    editor->SetFlagBit(4, true);
    editor->SetFlagBit(2, true);
    editor->SetFlagBit(5, true);
    editor->SetFlagBit(-1, true);
    // Bits 4 and 2 give 16 + 4 = 20. Bits 5 and -1 lie outside the accepted range and are ignored
    // without an error.
    EXPECT_EQ(annot.flag, 20);
    for (int bit = 0; bit < 7; ++bit)
        EXPECT_EQ(annot.GetFlagBit(bit), bit == 2 || bit == 4 ? 1 : 0) << bit;
}

TEST(AnnotTest, InterfacesByTheirIds)
{
    CXEKAnnot annot;
    EXPECT_EQ(annot.QueryInterface(kXEKInterfaceObject), &annot);
    EXPECT_EQ(annot.QueryInterface(kXEKIIDAnnot), static_cast<IXEKAnnot*>(&annot));
    // The editor is a separate element that belongs to the annotation. Asking for it by ID and
    // calling EnsureElement must lead to the same one, or edits would go to different objects.
    auto* editor = static_cast<IXEKAnnotEditor*>(annot.QueryInterface(kXEKIIDAnnotEditor));
    EXPECT_EQ(editor, static_cast<IXEKAnnotEditor*>(annot.EnsureElement()));
    EXPECT_EQ(annot.QueryInterface(3), nullptr);
    EXPECT_EQ(editor->QueryInterface(kXEKIIDAnnotEditor), editor);
    // From the editor a caller can get back to the annotation, and both objects answer with null
    // for an ID they do not know.
    EXPECT_EQ(editor->QueryInterface(kXEKIIDAnnot), static_cast<IXEKAnnot*>(&annot));
    EXPECT_EQ(editor->QueryInterface(kXEKInterfaceObject), &annot);
    EXPECT_EQ(editor->QueryInterface(7), nullptr);
}

TEST(AnnotTest, OnlyAStampTakesASignature)
{
    // A result of 0 means taken and 1 refused. Zero is refused even on a stamp, and the old 3
    // stays, but a negative number is taken. The last row still holds a 3 in its gallery, yet
    // GetSignature answers 0 because the type is not a stamp.
    const struct {
        int32_t type;
        int32_t number;
        bool hadGallery;
        int result;
        int32_t signature;
    } cases[] = {
        {10, 42, false, 0, 42}, {10, 42, true, 0, 42}, {10, -4, false, 0, -4},
        {10, 0, true, 1, 3},    {2, 42, false, 1, 0},  {12, 42, true, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.number);
        CXEKAnnot annot;
        annot.type = c.type;
        annot.lastModDate = L"kept";
        if (c.hadGallery) {
            annot.galleries = new XEKGalleryRecord();
            annot.galleries->signature = 3;
            annot.galleries->attachment.SetPath(L"/Doc_0/a.bin");
        }
        EXPECT_EQ(annot.EnsureElement()->SetSignature(c.number), c.result);
        EXPECT_EQ(annot.GetSignature(), c.signature);
        // The date changes exactly when the signature is taken, so a refused call leaves no trace.
        EXPECT_EQ(annot.lastModDate == L"kept", c.result != 0);
        if (c.hadGallery) {
            // Setting the number works on the gallery already there and does not replace it, as
            // the path next to it survives.
            EXPECT_EQ(annot.galleries->attachment.GetPath(), L"/Doc_0/a.bin");
        }
    }
}

TEST(AnnotTest, ACopyRenumbersAStampsSignature)
{
    // The map is given 100 as the highest ID in use and then 12, so 12 becomes 101. The 13 was
    // never added and stays, as do zero and negative numbers. Without a map, or on a type other
    // than a stamp, nothing changes.
    const struct {
        int32_t type;
        int32_t signature;
        bool map;
        int32_t after;
    } cases[] = {
        {10, 12, true, 101}, {10, 13, true, 13}, {10, 0, true, 0},
        {10, -3, true, -3},  {10, 12, false, 12}, {13, 12, true, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.signature);
        CXEKDocContext target(L"/tmp");
        if (c.map) {
            CXEKIDMap* map = target.AttachMaxUnitID(100);
            ASSERT_NE(map, nullptr);
            map->Add(12);
        }
        CXEKAnnot annot;
        annot.type = c.type;
        annot.galleries = new XEKGalleryRecord();
        annot.galleries->signature = c.signature;
        // Moving the annotation into the target's context is what does the renumbering, so the map
        // has to be filled before this call.
        annot.EnsureElement()->SetContext(&target, nullptr);
        EXPECT_EQ(annot.galleries->signature, c.after);
        EXPECT_EQ(annot.GetContext(), &target);
    }
}

TEST(AnnotTest, CollectsTheGalleryPath)
{
    const struct {
        bool gallery;
        const wchar_t* path;
        size_t added;
    } cases[] = {{false, L"", 0}, {true, L"", 0}, {true, L"/Doc_0/Att/a.bin", 1}};
    for (const auto& c : cases) {
        CXEKAnnot annot;
        if (c.gallery) {
            annot.galleries = new XEKGalleryRecord();
            annot.galleries->attachment.SetPath(c.path);
        }
        // The list starts with an entry to show that collecting appends and does not clear what
        // the caller has gathered. The path is added in full, not shortened as in the XML, and an
        // empty one is left out.
        std::vector<CWideString> paths{CWideString(L"first")};
        annot.CollectPartPaths(paths);
        ASSERT_EQ(paths.size(), 1 + c.added);
        if (c.added != 0) {
            EXPECT_EQ(paths.back(), c.path);
        }
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
