// Part lookup and reading: request codes, the part cipher, the stream cache,
// path kinds and part lists, part information, the schema choice.
#include <gtest/gtest.h>

#include <atomic>
#include <cwchar>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Base/Crypto/AesCtrCipher.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FileSystem.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/Package/VPKResult.h"
#include "support/bytes/StreamFixtures.h"
#include "support/velm/VpkPackageFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

using namespace VPKResult;

const std::string kPlain = "<page><text>light falls on the river</text></page>";
const unsigned char kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
// The key bytes, their count and the algorithm name travel together. A request carries a pointer
// to this struct, so it has to live as long as the requests that use it.
const VPKPartKey kPartKey{kKey, 16, L"AES-128-CTR"};

// Several tests compare a part's raw stored form with a fresh call of this, so the same text has
// to deflate to the same bytes within a run.
VpkBytes Deflated(const std::string& text) { return ZlibDeflate(AsBytes(text), false, 9); }

// The cipher's stored form: the IV first when ivInStream, else a zero IV.
VpkBytes Enciphered(const VpkBytes& plain, bool ivInStream)
{
    unsigned char iv[16] = {};
    // The bytes run from 0xA0 to 0xAF, so a reader that wrongly takes a zero vector gets other
    // text.
    if (ivInStream)
        for (int i = 0; i < 16; ++i)
            iv[i] = static_cast<unsigned char>(0xA0 + i);
    // Counter mode neither pads nor shortens, so the output is as long as the input.
    VpkBytes out(plain.size());
    CAesCtrCipher aes;
    aes.SetKey(kKey, 16);
    aes.Process(iv, plain.data(), out.data(), static_cast<int64_t>(plain.size()));
    // The vector goes in front after the enciphering, so it stays in clear itself and the stored
    // data grows by 16 bytes.
    if (ivInStream)
        out.insert(out.begin(), iv, iv + 16);
    return out;
}

// Makes an entry from data that is already in its stored form. The codes are only recorded, in the
// order in which the filters were applied, so the caller must have applied them: {2, 128} belongs
// to Enciphered(Deflated(text)).
VpkTestEntry Coded(const std::string& name, const VpkBytes& stored, std::vector<uint8_t> codes, int kind = 1)
{
    VpkTestEntry e;
    e.name = name;
    e.kind = kind;
    e.data = stored;
    e.codes = std::move(codes);
    return e;
}

class VPKPackageReadTest : public VpkPackageTest {};

// The request code says how far the reader goes back through a part's filters: 255 undoes them
// all, 0 undoes none, and another value names a first filter that is to be left in place. The call
// writes back the code that really holds for the stream it gives.
TEST_F(VPKPackageReadTest, RequestCodesChooseWhatIsUndone)
{
    VpkTestPackage p;
    p.sections.resize(2);
    p.sections[0].entries = {Coded("/deflated", Deflated(kPlain), {2}),
                             Coded("/twice", Deflated(AsText(Deflated(kPlain))), {2, 2}),
                             Coded("/mixed", Deflated("one "), {2}), VpkPart("/plain", kPlain)};
    // The second piece carries no filter while the first is deflated, so the two halves of this
    // part have to be decoded differently.
    p.sections[1].entries = {Coded("/mixed", AsBytes("two"), {}, 2)};
    const VpkBytes bytes = BuildVpk(p).bytes;
    int result = -1;
    VpkPackagePtr package = OpenBytes(bytes, &result);
    ASSERT_EQ(result, 0);

    struct Case {
        const wchar_t* path;
        uint8_t code;
        std::string expected;
        uint8_t codeAfter;
    };
    // With code 2, "/twice" loses its outer deflation and keeps the inner one, so one deflated
    // layer comes back. Code 1 is no filter of "/deflated", so everything is undone and the code
    // becomes 255. "/mixed" asks for 2, but its second piece has no such filter, so again
    // everything is undone. "/plain" has nothing to undo, yet 0 stays 0 while 2 becomes 255.
    const Case cases[] = {
        {L"/deflated", 255, kPlain, 255},
        {L"/deflated", 0, AsText(Deflated(kPlain)), 0},
        {L"/deflated", 2, AsText(Deflated(kPlain)), 2},
        {L"/deflated", 1, kPlain, 255},
        {L"/twice", 2, AsText(Deflated(kPlain)), 2},
        {L"/twice", 255, kPlain, 255},
        {L"/mixed", 255, "one two", 255},
        {L"/mixed", 2, "one two", 255},
        {L"/plain", 2, kPlain, 255},
        {L"/plain", 0, kPlain, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty cache: a cached decoded stream would
        // answer every request.
        ASSERT_EQ(package->ReleasePartCache(CWideString(L"*")), 0);
        // The call changes the code in the request, so a new one is made for each case.
        VPKPartRequest request{c.code, nullptr};
        IEosStream* stream = nullptr;
        ASSERT_EQ(package->OpenPartStream(CWideString(c.path), &stream, 0, &request, false), 0);
        EXPECT_EQ(request.code, c.codeAfter);
        // ReadText asks for the same part while the stream from above is held but not yet open.
        // That stream must still give the whole text afterwards.
        EXPECT_EQ(ReadText(*package, c.path, 0, c.code), c.expected);
        ASSERT_EQ(stream->Open(kEosOpenRead), 0);
        EXPECT_EQ(AsText(ReadAll(stream)), c.expected);
        stream->Close();
    }
}

// Runs the same ciphered part through both layouts: the vector stored in front of the data, and no
// stored vector, where the cipher starts from zeros.
TEST_F(VPKPackageReadTest, CipheredPartsWithAndWithoutTheStoredVector)
{
    for (bool iv : {true, false}) {
        VpkTestPackage p;
        p.minor = iv ? 1 : 0;
        p.sections.resize(1);
        // The text is deflated first and enciphered last, so a reader has to decipher before it
        // can inflate.
        p.sections[0].entries = {Coded("/secret", Enciphered(Deflated(kPlain), iv), {2, 128})};
        const VpkBytes bytes = BuildVpk(p).bytes;
        int result = -1;
        VpkPackagePtr package = OpenBytes(bytes, &result);
        ASSERT_EQ(result, 0);
        // The stored vector comes with format version 1.2 content.
        ASSERT_EQ(package->SetFormat(16, iv ? 258 : 257), 0);
        // 258 is 0x0102 and 257 is 0x0101. Once the package has one of these versions, asking for
        // the other is refused, since it would change how the ciphered data is read.
        EXPECT_EQ(package->SetFormat(16, iv ? 257 : 258) != 0, true);
        // Code 2 leaves the first filter in place, so the cipher is undone and the deflated bytes
        // come back as they are.
        EXPECT_EQ(ReadText(*package, L"/secret", 0, 2, &kPartKey), AsText(Deflated(kPlain))) << iv;
        EXPECT_EQ(ReadText(*package, L"/secret", 0, 255, &kPartKey), kPlain) << iv;
        // No key: nothing is deciphered.
        const std::string none = ReadText(*package, L"/secret", 0, 255, nullptr);
        // ReadText gives a failure as text that starts with "<error". Searching backwards from
        // position 0 can match only at the start, so this is a test for a prefix.
        EXPECT_EQ(none.rfind("<error", 0), 0u) << none;
        // A wrong key gives bytes that do not inflate.
        const unsigned char wrong[16] = {9};
        // The key is 9 followed by fifteen zeros. Counter mode cannot tell that a key is wrong;
        // the bad bytes show up when they are inflated, or in the text.
        const VPKPartKey wrongKey{wrong, 16, L"AES-128-CTR"};
        EXPECT_NE(ReadText(*package, L"/secret", 0, 255, &wrongKey), kPlain);
    }
}

TEST_F(VPKPackageReadTest, StreamsAreCachedUntilReleased)
{
    VpkTestPackage p;
    p.sections.resize(2);
    // "/a" is split over the two sections, so its stream has to join two blocks. "/z" lies in a
    // single deflated block.
    p.sections[0].entries = {VpkPart("/a", "first "), Coded("/z", Deflated(kPlain), {2})};
    p.sections[1].entries = {VpkPart("/a", "second", 2)};
    const VpkBytes bytes = BuildVpk(p).bytes;
    int result = -1;
    VpkPackagePtr package = OpenBytes(bytes, &result);
    ASSERT_EQ(result, 0);

    IEosStream* first = nullptr;
    IEosStream* again = nullptr;
    VPKPartRequest request{255, nullptr};
    ASSERT_EQ(package->OpenPartStream(CWideString(L"/a"), &first, 0, &request, false), 0);
    // A path without its leading '/' names the same part, and it must also find the same cache
    // entry.
    ASSERT_EQ(package->OpenPartStream(CWideString(L"a"), &again, 0, &request, false), 0);
    EXPECT_EQ(first, again);
    // Pieces are decoded into one stream of their own with a size.
    EXPECT_EQ(first->GetSize(), 12);
    // The release deletes the stream that first points to. From here on that pointer must not be
    // used, not even to compare it with the new one.
    ASSERT_EQ(package->ReleasePartCache(CWideString(L"/a")), 0);
    ASSERT_EQ(package->OpenPartStream(CWideString(L"/a"), &again, 0, &request, false), 0);
    ASSERT_EQ(again->Open(kEosOpenRead), 0);
    EXPECT_EQ(AsText(ReadAll(again)), "first second");
    again->Close();

    // A cached decoded stream serves a later request for a first filter left
    // undone, which then learns that everything was undone.
    IEosStream* plain = nullptr;
    // The last argument asks for a decoded copy of the whole part instead of a stream that decodes
    // while it is read.
    ASSERT_EQ(package->OpenPartStream(CWideString(L"/z"), &plain, 0, &request, true), 0);
    VPKPartRequest keep{2, nullptr};
    IEosStream* decoded = nullptr;
    ASSERT_EQ(package->OpenPartStream(CWideString(L"/z"), &decoded, 0, &keep, true), 0);
    EXPECT_EQ(decoded, plain);
    // The caller asked to keep filter 2 but was given plain text. It can learn this from the
    // changed code alone, so callers have to look at the code after the call.
    EXPECT_EQ(keep.code, 255);

    // The star stands for the whole cache, so plain and decoded both end here.
    ASSERT_EQ(package->ReleasePartCache(CWideString(L"*")), 0);
    IEosStream* fresh = nullptr;
    ASSERT_EQ(package->OpenPartStream(CWideString(L"/z"), &fresh, 0, &request, true), 0);
    ASSERT_EQ(fresh->Open(kEosOpenRead), 0);
    EXPECT_EQ(AsText(ReadAll(fresh)), kPlain);
    fresh->Close();
    // A read buffer smaller than the part takes what fits; none reads nothing.
    char small[5] = {};
    int64_t size = 5;
    // The size goes in as the room in the buffer and comes out as the number of bytes read. A part
    // that is longer than the buffer is cut without an error.
    ASSERT_EQ(package->ReadPart(CWideString(L"/z"), small, &size, 0, &request), 0);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(std::string(small, 5), kPlain.substr(0, 5));
    size = 0;
    ASSERT_EQ(package->ReadPart(CWideString(L"/z"), small, &size, 0, &request), 0);
    EXPECT_EQ(size, 0);
    // The path is looked at even when there is no room to read into: an unknown name and a
    // malformed one give different errors.
    EXPECT_EQ(package->ReadPart(CWideString(L"/none"), small, &size, 0, &request), kNoPart);
    EXPECT_EQ(package->ReadPart(CWideString(L"/a:b"), small, &size, 0, &request), kBadPath);
}

// What OpenPartStream hands out stays the package's, whatever kind of
// stream the part gives (a window on a stored block, a decoding stream over
// one, a decoded copy, a deciphered one, pieces joined): the caller opens,
// reads and closes it, and releases only a clone it made. The package
// deletes each stream when the part's cache is dropped or the part is
// written again, and the rest when it goes with some still cached. Under
// AddressSanitizer's allocator (its runtime preloaded is enough) a release
// by the caller shows as a double free, a stream the package forgot as a
// leak.
TEST_F(VPKPackageReadTest, PartStreamsStayThePackages)
{
    VpkTestPackage p;
    // Format version 257 goes with a cipher that starts from zeros, so "/secret" is enciphered
    // without a stored vector.
    p.minor = 0;
    p.sections.resize(2);
    p.sections[0].entries = {VpkPart("/plain", kPlain), Coded("/deflated", Deflated(kPlain), {2}),
                             Coded("/secret", Enciphered(Deflated(kPlain), false), {2, 128}),
                             VpkPart("/pieces", kPlain.substr(0, 10))};
    p.sections[1].entries = {VpkPart("/pieces", kPlain.substr(10), 2)};
    const VpkBytes bytes = BuildVpk(p).bytes;
    int result = -1;
    VpkPackagePtr package = OpenBytes(bytes, &result);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(package->SetFormat(16, 257), 0);
    // Each row leads to one of the stream kinds named above. "/deflated" comes twice, once decoded
    // during the read and once as a decoded copy.
    const struct {
        const wchar_t* path;
        bool materialise;
        const VPKPartKey* key;
    } cases[] = {
        {L"/plain", false, nullptr},   {L"/deflated", false, nullptr}, {L"/deflated", true, nullptr},
        {L"/secret", false, &kPartKey}, {L"/pieces", false, nullptr},
    };
    // Two rounds are needed because streams can end in two ways, through a release of the cache
    // and with the package itself.
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.path, c.path + std::wcslen(c.path)) + (c.materialise ? " whole" : ""));
            VPKPartRequest request{255, c.key};
            IEosStream* stream = nullptr;
            ASSERT_EQ(package->OpenPartStream(CWideString(c.path), &stream, 0, &request, c.materialise), 0);
            ASSERT_NE(stream, nullptr);
            // Read twice: closing gives the stream back to the package, and
            // the next request for the part gets the same one.
            for (int pass = 0; pass < 2; ++pass) {
                ASSERT_EQ(stream->Open(kEosOpenRead), 0);
                EXPECT_EQ(AsText(ReadAll(stream)), kPlain);
                EXPECT_EQ(stream->Close(), 0);
                IEosStream* again = nullptr;
                // A new request is used because the first call may have changed the code in the
                // old one.
                VPKPartRequest repeat{255, c.key};
                ASSERT_EQ(package->OpenPartStream(CWideString(c.path), &again, 0, &repeat, c.materialise), 0);
                EXPECT_EQ(again, stream);
            }
            // A clone is the caller's and goes with the caller.
            IEosStream* clone = stream->Clone();
            // A stream may have no clone to give. Null is accepted here and is no failure.
            if (clone != nullptr) {
                ASSERT_EQ(clone->Open(kEosOpenRead), 0);
                EXPECT_EQ(AsText(ReadAll(clone)), kPlain);
                ReleaseStream(&clone);
            }
        }
        // The first round's streams go with their parts' caches; the second
        // round's stay cached for the package's end.
        if (round == 0) {
            ASSERT_EQ(package->ReleasePartCache(CWideString(L"/plain")), 0);
            ASSERT_EQ(package->ReleasePartCache(CWideString(L"/deflated")), 0);
            // "/plain" and "/deflated" are already gone by name. The star then has to drop the
            // rest without touching those two again.
            ASSERT_EQ(package->ReleasePartCache(CWideString(L"*")), 0);
        }
    }
    package.reset();
}

TEST_F(VPKPackageReadTest, PathKindsAndListsWithAndWithoutTheTree)
{
    VpkTestPackage p;
    p.sections.resize(2);
    p.sections[0].entries = {VpkPart("/a/b", "1"), VpkPart("/a/c/d", "2"), VpkPart("/e", "3"), VpkPart("/gone/x", "4")};
    // Kind 4 is a removal. It takes away the one part below "/gone/", so the folder has to
    // disappear along with it.
    p.sections[1].entries = {VpkPart("/gone/x", "", 4)};
    const VpkBytes bytes = BuildVpk(p).bytes;
    struct Case {
        const wchar_t* path;
        int kind;
    };
    // Kind 0 means nothing there, 1 a folder and 2 a part. The malformed "/a:" also gives 0, so
    // callers cannot tell a bad path from a missing one.
    const Case cases[] = {{L"/a/", 1},     {L"/a/b", 2},   {L"/a/c/d", 2}, {L"/e", 2},
                          {L"/gone/x", 0}, {L"/gone/", 0}, {L"/none", 0},  {L"/a:", 0}};
    for (bool noTree : {false, true}) {
        int result = -1;
        VpkPackagePtr package = OpenBytes(bytes, &result, 0, noTree);
        ASSERT_EQ(result, 0);
        for (const Case& c : cases)
            EXPECT_EQ(package->GetPathKind(CWideString(c.path)), c.kind)
                << noTree << " " << CWideString(c.path).GetMultiByte();
        // Without the trailing '/' a folder is a folder only in the tree.
        EXPECT_EQ(package->GetPathKind(CWideString(L"/a")), noTree ? 0 : 1);
        std::vector<CWideString> parts;
        ASSERT_EQ(package->ListParts(CWideString(L"/"), parts), 0);
        ASSERT_EQ(parts.size(), 3u);
        EXPECT_TRUE(parts[0] == L"/a/b" && parts[1] == L"/a/c/d" && parts[2] == L"/e");
        // The vector still holds three names from the call before. One name afterwards shows that
        // the list is replaced and not added to.
        ASSERT_EQ(package->ListParts(CWideString(L"/a/c/"), parts), 0);
        ASSERT_EQ(parts.size(), 1u);
        // A list needs the trailing '/' even when the tree could tell that "/a" is a folder.
        EXPECT_EQ(package->ListParts(CWideString(L"/a"), parts), 1);
    }
}

// A name that only begins other names is no part, and without the tree a
// folder only when it ends in '/' (the tree also finds a part or folder
// asked for with or without one); the answers are the same before the
// package has sorted its names and after.
TEST_F(VPKPackageReadTest, PathKindsOfNamesThatBeginOtherNames)
{
    VpkTestPackage p;
    p.sections.resize(2);
    // "/Doc/Story.xml" begins two names without being a part itself. As '/' sorts before '2',
    // "/Doc/Story.xml/a" comes before "/Doc/Story.xml2", so a search that only compares beginnings
    // would stop at the wrong kind of name.
    p.sections[0].entries = {VpkPart("/Doc/Story.xml2", "1"), VpkPart("/Doc/Story.xml/a", "2"),
                             VpkPart("/Doc/Pages/P1", "3"), VpkPart("/Doc/Old/x", "4")};
    p.sections[1].entries = {VpkPart("/Doc/Old/x", "", 4)};
    const VpkBytes bytes = BuildVpk(p).bytes;
    struct Case {
        const wchar_t* path;
        int withTree;
        int withoutTree;
    };
    // The tree finds "/Doc/Story.xml2/" as the part in spite of the '/', while a search by names
    // takes it for a folder and finds nothing. "/doc/" shows that case counts, and "Doc/Pages/P1"
    // that a missing leading '/' is added.
    const Case cases[] = {
        {L"/Doc/Story.xml", 1, 0},  {L"/Doc/Story.xml/", 1, 1}, {L"/Doc/Story.xml2", 2, 2},
        {L"/Doc/Story.xml/a", 2, 2}, {L"/Doc/Story.x", 0, 0},    {L"/Doc/Story.xml2/", 2, 0},
        {L"/Doc/Story.xm/", 0, 0},   {L"/Doc/", 1, 1},           {L"/", 1, 1},
        {L"/Doc/Pages", 1, 0},       {L"/Doc/Old/", 0, 0},       {L"/Doc/Old", 0, 0},
        {L"Doc/Pages/P1", 2, 2},     {L"/doc/", 0, 0},           {L"/Doc/Pages/P1/", 2, 0},
    };
    for (bool noTree : {false, true}) {
        int result = -1;
        VpkPackagePtr package = OpenBytes(bytes, &result, 0, noTree);
        ASSERT_EQ(result, 0);
        for (int round = 0; round < 2; ++round) {
            for (const Case& c : cases)
                EXPECT_EQ(package->GetPathKind(CWideString(c.path)), noTree ? c.withoutTree : c.withTree)
                    << noTree << " " << round << " " << CWideString(c.path).GetMultiByte();
            // A list walks the names in order: the second round asks again
            // with the order at hand.
            std::vector<CWideString> parts;
            ASSERT_EQ(package->ListParts(CWideString(L"/Doc/"), parts), 0);
            // Four names were written below "/Doc/", and one of them was removed in the second
            // section.
            ASSERT_EQ(parts.size(), 3u);
        }
    }
}

// Follows the folder tree from the open through lookups to removals. The tree has to match the
// parts that are still alive, so "/f" is missing from the start and emptied folders go later.
TEST_F(VPKPackageReadTest, FolderTreeFollowsLayoutOrderAndRemovals)
{
    VpkTestPackage p;
    p.sections.resize(2);
    p.sections[0].entries = {VpkPart("/a/b", "1"), VpkPart("/a/c/d", "2"), VpkPart("/e", "3"), VpkPart("/f", "4")};
    p.sections[1].entries = {VpkPart("/f", "", 4)};
    const VpkBytes bytes = BuildVpk(p).bytes;
    int result = -1;
    VpkPackagePtr package = OpenBytes(bytes, &result);
    ASSERT_EQ(result, 0);
    IVPKNode* root = package->FindNode(CWideString(L"/"));
    ASSERT_NE(root, nullptr);
    std::vector<std::wstring> names;
    for (IVPKNode* c = root->GetFirstChild(); c != nullptr; c = root->GetNextChild())
        names.emplace_back(c->GetName().GetString());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"a", L"e"}));
    IVPKNode* a = package->FindNode(CWideString(L"/a"));
    ASSERT_NE(a, nullptr);
    // Both spellings must give the same node and not just an equal one, since callers compare and
    // keep node pointers.
    EXPECT_EQ(package->FindNode(CWideString(L"/a/")), a);
    EXPECT_TRUE(a->IsFolder());
    IVPKNode* b = package->FindNode(CWideString(L"/a/b/"));
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->IsFolder());
    EXPECT_EQ(a->GetFirstChild(), b);
    EXPECT_TRUE(a->GetNextChild()->IsFolder());

    VPKPartInfo info;
    ASSERT_EQ(package->GetPartInfo(&info, CWideString(L"/a/c/d"), 0), 0);
    EXPECT_TRUE(info.path == L"/a/c/d");
    EXPECT_FALSE(info.isFolder);
    // The part's text "2" is stored unfiltered, so the stored length is one byte.
    EXPECT_EQ(info.storedLength, 1);
    EXPECT_EQ(info.sections, std::vector<int>{0});
    ASSERT_EQ(package->GetPartInfo(&info, CWideString(L"/a/"), 0), 0);
    EXPECT_TRUE(info.isFolder);
    // A removed part has no node, and its information is answered with 1, as for a name that is
    // not there.
    EXPECT_EQ(package->GetPartInfo(&info, CWideString(L"/f"), 0), 1);

    // Removing the last parts of folders takes the folders away.
    ASSERT_EQ(package->RemovePart(CWideString(L"/a/c/d")), 0);
    // "/a/c" held nothing but d and goes with it, while "/a" still has b and stays until that is
    // removed as well.
    EXPECT_EQ(package->FindNode(CWideString(L"/a/c/")), nullptr);
    EXPECT_NE(package->FindNode(CWideString(L"/a/")), nullptr);
    ASSERT_EQ(package->RemovePart(CWideString(L"/a/b")), 0);
    EXPECT_EQ(package->FindNode(CWideString(L"/a/")), nullptr);
    EXPECT_EQ(package->GetPathKind(CWideString(L"/a/b")), 0);

    // Without the tree there are no nodes.
    VpkPackagePtr flat = OpenBytes(bytes, &result, 0, true);
    EXPECT_EQ(flat->FindNode(CWideString(L"/")), nullptr);
    // "/e" is a live part, but part information comes from a node, so a package without the tree
    // cannot give it.
    EXPECT_EQ(flat->GetPartInfo(&info, CWideString(L"/e"), 0), 1);
}

// Eight threads ask a newly opened package at the same moment, so the first lookups compete to
// build the tree. A lookup that saw a half-built tree would miss its part and lower the count.
TEST_F(VPKPackageReadTest, ConcurrentLookupsBuildTheTreeOnce)
{
    VpkTestPackage p;
    p.sections.resize(1);
    for (int i = 0; i < 300; ++i)
        p.sections[0].entries.push_back(VpkPart("/f" + std::to_string(i % 7) + "/p" + std::to_string(i), "x"));
    const VpkBytes bytes = BuildVpk(p).bytes;
    for (int round = 0; round < 5; ++round) {
        // The package is opened again in each round, because a tree that is already built would
        // leave nothing to compete for.
        int result = -1;
        VpkPackagePtr package = OpenBytes(bytes, &result);
        ASSERT_EQ(result, 0);
        std::atomic<int> found{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&, t] {
                // Thread t takes t, t + 8, t + 16 and so on. The threads share out the 300 parts
                // without overlap, so the full count is reached only if no lookup fails.
                for (int i = t; i < 300; i += 8) {
                    const std::wstring path = L"/f" + std::to_wstring(i % 7) + L"/p" + std::to_wstring(i);
                    if (package->GetPathKind(CWideString(path.c_str())) == 2 &&
                        package->FindNode(CWideString(path.c_str())) != nullptr)
                        ++found;
                }
            });
        }
        // The joins come before the count is read and before the package goes, as the threads use
        // both by reference.
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(found.load(), 300);
    }
}

TEST_F(VPKPackageReadTest, PartInformationLocationAndDigestFlags)
{
    VpkTestPackage p;
    p.sections.resize(3);
    p.sections[0].entries = {Coded("/p", Deflated("base"), {2}), VpkPart("/q", "q")};
    p.sections[1].entries = {VpkPart("/p", "piece", 2)};
    // Just the added piece of "/p" has a digest, not its base, and this is enough for the whole
    // part to report the flag.
    p.sections[1].entries[0].digest = true;
    // The digest question for "/q" is asked about a removed part, which answers 0 just like an
    // unknown name.
    p.sections[2].entries = {VpkPart("/q", "", 4)};
    const VpkTestLayout layout = BuildVpk(p);
    int result = -1;
    VpkPackagePtr package = OpenBytes(layout.bytes, &result);
    ASSERT_EQ(result, 0);

    int64_t offset = 0;
    int64_t length = 0;
    ASSERT_EQ(package->GetPartLocation(CWideString(L"/p"), &offset, &length), 0);
    EXPECT_EQ(static_cast<size_t>(offset), layout.sections[0].blocks[0]);
    // The location covers the part's first block alone, in its stored and deflated form. The piece
    // in the second section is not counted.
    EXPECT_EQ(static_cast<size_t>(length), Deflated("base").size());
    EXPECT_EQ(package->GetPartLocation(CWideString(L"/none"), &offset, &length), kNoPart);

    EXPECT_EQ(package->GetPartDigestFlag(CWideString(L"/p")), 1);
    EXPECT_EQ(package->GetPartDigestFlag(CWideString(L"/q")), 0);
    EXPECT_EQ(package->GetPartDigestFlag(CWideString(L"/none")), 0);

    IVPKNode* node = package->FindNode(CWideString(L"/p"));
    ASSERT_NE(node, nullptr);
    VPKPartInfo info;
    ASSERT_EQ(package->GetNodeInfo(&info, node, 0), 0);
    // The sections are listed newest first, the piece in section 1 before the base in section 0.
    EXPECT_EQ(info.sections, (std::vector<int>{1, 0}));
    EXPECT_FALSE(info.removed);
    EXPECT_EQ(static_cast<size_t>(info.blockOffset), layout.sections[0].blocks[0]);
    // The total adds the five bytes of "piece" to the deflated base. The stored length below is
    // that of the first block alone.
    EXPECT_EQ(static_cast<size_t>(info.totalLength), Deflated("base").size() + 5);
    EXPECT_EQ(static_cast<size_t>(info.storedLength), Deflated("base").size());
    ASSERT_EQ(info.ecs.GetCount(), 1);
    EXPECT_EQ(info.ecs.Get(0), 2);
    EXPECT_THROW(info.ecs.Get(1), std::out_of_range);
    // The last argument leaves out that many of the newest sections. With 1, the view goes back to
    // the package before the piece was added.
    ASSERT_EQ(package->GetNodeInfo(&info, node, 1), 0);
    EXPECT_EQ(info.sections, std::vector<int>{0});
    EXPECT_EQ(package->GetNodeInfo(&info, nullptr, 0), 5);

    // Package version 0x0100 keeps no digest flags.
    p.minor = 0;
    // The entry still asks for a digest, but the older package version has no place for the flag,
    // so it reads as 0.
    const VpkBytes old = BuildVpk(p).bytes;
    package = OpenBytes(old, &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(package->GetPartDigestFlag(CWideString(L"/p")), 0);
}

TEST_F(VPKPackageReadTest, PackageDataAndExtraction)
{
    VpkTestPackage p;
    p.sections.resize(1);
    p.sections[0].entries = {Coded("/x/z.xml", Deflated(kPlain), {2})};
    const VpkBytes bytes = BuildVpk(p).bytes;
    int result = -1;
    VpkPackagePtr package = OpenBytes(bytes, &result);
    ASSERT_EQ(result, 0);

    int64_t size = 0;
    // Without a buffer the call just tells how much room is needed.
    ASSERT_EQ(package->ReadPackageData(nullptr, &size), 0);
    EXPECT_EQ(static_cast<size_t>(size), bytes.size());
    // The buffer is one byte short and filled with a marker. The call must fail before it writes
    // anything, which the unchanged marker bytes show.
    std::vector<uint8_t> copy(bytes.size() - 1, 0xEE);
    size = static_cast<int64_t>(copy.size());
    EXPECT_NE(package->ReadPackageData(copy.data(), &size), 0);
    EXPECT_EQ(copy, std::vector<uint8_t>(bytes.size() - 1, 0xEE));
    copy.resize(bytes.size());
    size = static_cast<int64_t>(copy.size());
    ASSERT_EQ(package->ReadPackageData(copy.data(), &size), 0);
    EXPECT_EQ(copy, bytes);

    CWideString target(m_scratch.WideJoin("out.xml").c_str());
    VPKPartRequest request{255, nullptr};
    ASSERT_EQ(package->ExtractPart(CWideString(L"/x/z.xml"), target, 0, &request), 0);
    EXPECT_EQ(ScratchFolder::ReadFile(m_scratch.Join("out.xml")), kPlain);
    // With an empty target the package picks a file itself and writes its path back into the
    // argument. Asking again for the same part gives the same file, not a second copy.
    CWideString temp;
    ASSERT_EQ(package->ExtractPart(CWideString(L"/x/z.xml"), temp, 0, &request), 0);
    ASSERT_FALSE(temp.IsEmpty());
    EXPECT_EQ(ScratchFolder::ReadFile(temp.GetMultiByte()), kPlain);
    CWideString same;
    ASSERT_EQ(package->ExtractPart(CWideString(L"/x/z.xml"), same, 0, &request), 0);
    EXPECT_TRUE(same == temp);
    CWideString bad(m_scratch.WideJoin("no/such/folder/out.xml").c_str());
    // Missing folders on the way to the target are not created.
    EXPECT_EQ(package->ExtractPart(CWideString(L"/x/z.xml"), bad, 0, &request), kCannotCreateFile);
    // Dropping the cache deletes the extracted file.
    ASSERT_EQ(package->ReleasePartCache(CWideString(L"*")), 0);
    EXPECT_FALSE(FileExists(temp.GetString()));
}

TEST_F(VPKPackageReadTest, SchemaFileChoice)
{
    const std::string folder = "resource/Resource/BinarySchema/";
    std::filesystem::create_directories(m_scratch.Join(folder));
    // This is the one schema file in the resource folder. The other names below are looked for and
    // not found.
    m_scratch.WriteFile("resource/Resource/BinarySchema/VELM_I_v1.1.bsg", "schema");
    const std::string fallback = m_scratch.WriteFile("fallback.bsg", "fallback");
    VpkTestPackage p;
    p.minor = 0;
    p.sections.resize(1);
    p.sections[0].entries = {VpkPart("/a", "1")};
    const VpkBytes bytes = BuildVpk(p).bytes;
    // A new package is opened for each call, because a format version that has been set cannot be
    // swapped for another.
    auto expect = [&](int profile, int version, bool withFallback, const std::string& name) {
        int result = -1;
        VpkPackagePtr package = OpenBytes(bytes, &result);
        ASSERT_EQ(result, 0);
        CWideString path;
        // The schema depends on profile and version, so there is no answer before the format is
        // set.
        EXPECT_EQ(package->GetSchemaPath(path), 1);
        if (withFallback) {
            ASSERT_EQ(package->SetSchemaFile(std::wstring(fallback.begin(), fallback.end()).c_str()), 0);
        }
        ASSERT_EQ(package->SetFormat(profile, version), 0);
        ASSERT_EQ(package->GetSchemaPath(path), 0);
        EXPECT_EQ(std::string(path.GetMultiByte()), name) << profile << " " << version;
    };
    const std::string base = m_scratch.Join(folder);
    // Profile 4 finds its own file, and it wins even when a fallback is set. For profile 2 no file
    // exists, so the fallback is taken.
    expect(4, 257, false, base + "VELM_I_v1.1.bsg");
    expect(4, 257, true, base + "VELM_I_v1.1.bsg");
    expect(2, 257, true, fallback);
    // Without a fallback the path is built from profile and version and returned although no such
    // file exists. Success here does not mean that the file can be opened. 256 gives "v1.0" and
    // 257 gives "v1.1".
    expect(2, 256, false, base + "VELM_Full_v1.0.bsg");
    expect(0, 257, false, base + "VELM_Full_v1.1.bsg");

    VpkPackagePtr package = MakePackage();
    EXPECT_EQ(package->SetSchemaFile(L"/no/such/schema.bsg"), kNoSchemaFile);
    EXPECT_EQ(package->SetSchemaFile(L""), 5);
}

TEST_F(VPKPackageReadTest, OwnSchemaPartComesFirst)
{
    std::filesystem::create_directories(m_scratch.Join("resource/Resource/BinarySchema"));
    m_scratch.WriteFile("resource/Resource/BinarySchema/VELM_Full_v1.2.bsg", "resource schema");
    VpkTestPackage p;
    p.sections.resize(1);
    // The schema part is stored deflated, so the package has to unpack it into a file before it
    // can give a path to it.
    p.sections[0].entries = {Coded("/__ECSEnv/01/Schema.bsg", Deflated("own schema"), {2})};
    const VpkBytes bytes = BuildVpk(p).bytes;
    int result = -1;
    VpkPackagePtr package = OpenBytes(bytes, &result);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(package->SetFormat(16, 258), 0);
    CWideString path;
    ASSERT_EQ(package->GetSchemaPath(path), 0);
    EXPECT_EQ(ScratchFolder::ReadFile(path.GetMultiByte()), "own schema");

    // Without a work folder the resource file is used.
    const VPKPackageParams params{nullptr, m_resource.c_str(), 0, 1, 1};
    CVPKPackage* raw = nullptr;
    ASSERT_EQ(CreatePackage(1, &params, &raw), 0);
    // The caller owns what CreatePackage gives. The pointer is wrapped at once, so that a failed
    // assertion further down does not leak the package.
    VpkPackagePtr memoryOnly(raw);
    ASSERT_EQ(memoryOnly->OpenMemory(bytes.data(), static_cast<int64_t>(bytes.size()), 0), 0);
    ASSERT_EQ(memoryOnly->SetFormat(16, 258), 0);
    ASSERT_EQ(memoryOnly->GetSchemaPath(path), 0);
    EXPECT_EQ(ScratchFolder::ReadFile(path.GetMultiByte()), "resource schema");
}

TEST_F(VPKPackageReadTest, CreationArgumentsAndWorkFolder)
{
    CVPKPackage* raw = nullptr;
    const VPKPackageParams good{m_workParent.c_str(), m_resource.c_str(), 0, 0, 0};
    EXPECT_EQ(CreatePackage(2, &good, &raw), 5);
    EXPECT_EQ(CreatePackage(1, nullptr, &raw), 5);
    VPKPackageParams params = good;
    // Table codings 0 and 3 are used by the save tests; 4 is refused when the package is created,
    // before any table is read.
    params.tableCoding = 4;
    EXPECT_NE(CreatePackage(1, &params, &raw), 0);
    params = good;
    params.resourceFolder = L"";
    EXPECT_EQ(CreatePackage(1, &params, &raw), 5);

    ASSERT_EQ(CreatePackage(1, &good, &raw), 0);
    VpkPackagePtr package(raw);
    // The work folder lives below the parent until the package goes.
    auto folders = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_scratch.Join("work")))
            names.push_back(entry.path().filename().string());
        return names;
    };
    // Exactly one folder also shows that the refused calls above left none behind.
    ASSERT_EQ(folders().size(), 1u);
    EXPECT_EQ(folders()[0].rfind("~VPKPAC", 0), 0u);
    package.reset();
    EXPECT_TRUE(folders().empty());
}

} // namespace

}  // namespace ORVIA_UNITY_ID
