/*
 * Exercises name lookup in a PDF Resources dictionary and in the parents behind it, and the
 * objects made from what is found: colour spaces, fonts, image XObjects and shadings. The tests
 * fill a document double with numbered objects, initialise one or two linked resource objects over
 * dictionaries that point at them, then compare pointers and reference counts to tell a shared
 * object from a fresh one. Colour spaces and fonts reached by reference are shared through the
 * document-wide cache, while drawables and inline images are kept by the resource object itself.
 * Most lookups hand the caller a reference that must be released; shadings come with a count of
 * zero.
 */
#include "Engine/PDF/Resource/Resources.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Graphics/Shading.h"
#include "Engine/PDF/Image/Image.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Resource/ResourceCache.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfStreamFile.h"
#include "support/pdf/PdfValueBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

// Holds the one reference a lookup hands out.
class HeldSpace {
public:
    // Takes over the reference the lookup already added, so it does not call AddRef. A null result
    // is accepted, which lets failed lookups be held in the same way.
    explicit HeldSpace(CDPKColorSpace* space) : m_space(space) {}
    ~HeldSpace()
    {
        if (m_space != nullptr)
            m_space->Release();
    }
    // A copy would release the same single reference a second time, so copying is ruled out.
    HeldSpace(const HeldSpace&) = delete;
    HeldSpace& operator=(const HeldSpace&) = delete;
    CDPKColorSpace* get() const { return m_space; }
    CDPKColorSpace* operator->() const { return m_space; }

private:
    CDPKColorSpace* m_space;
};

// A page whose Resources are reached by reference and a form nested in it.
class ResourceChain : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Objects 10 and 11 are fonts, 20 is the page's ColorSpace dictionary, 30 a CalRGB array
        // and 40 a null object. The tests tell which entry was found by these numbers and by the
        // BaseFont names.
        doc.Put(10, 0, doc.Dict({{"Type", doc.NameValue("Font")}, {"BaseFont", doc.NameValue("PageFont")}}));
        doc.Put(11, 0, doc.Dict({{"Type", doc.NameValue("Font")}, {"BaseFont", doc.NameValue("FarFont")}}));
        doc.Put(20, 0, doc.Dict({{"CS0", doc.NameValue("DeviceRGB")}, {"Cal", PdfRef(30, 0)}}));
        doc.Put(30, 0, doc.Array({doc.NameValue("CalRGB"), doc.Dict({{"WhitePoint", PdfNumbers({0.95, 1, 1.09})}})}));
        doc.Put(40, 0, CDPKValue::Null());
        page = doc.Dict({
            {"Font", doc.Dict({{"F1", PdfRef(10, 0)}, {"F2", PdfRef(11, 0)}})},
            {"ColorSpace", PdfRef(20, 0)},
            {"XObject", doc.Array({})},
            {"ExtGState", doc.Dict({{"GS1", doc.Dict({{"ca", PdfReal(0.5)}})}})},
        });
        // F1 and CS0 exist in both dictionaries so that nearer and further entries compete: F1 is
        // direct here but a reference on the page, and CS0 is null here but DeviceRGB on the page.
        // F3 points at object 11, the same font the page calls F2.
        form = doc.Dict({
            {"Font", doc.Dict({{"F1", doc.Dict({{"BaseFont", doc.NameValue("FormFont")}})}, {"F3", PdfRef(11, 0)}})},
            {"ColorSpace", doc.Dict({{"CS0", CDPKValue::Null()},
                                     {"Missing", PdfRef(40, 0)},
                                     {"Direct", doc.Array({doc.NameValue("CalGray"),
                                                           doc.Dict({{"WhitePoint", PdfNumbers({1, 1, 1})}})})}})},
        });
        pageResources.Init(&doc, &page, nullptr, &cache, false);
        // The page is the form's parent, so names the form lacks are searched there. The last
        // argument is the skip-images setting that GetSkipImages reports.
        formResources.Init(&doc, &form, &pageResources, &cache, true);
    }

    // The cache is built with the address of doc, so doc has to be declared before it. Members are
    // destroyed in reverse order, so the form goes before its parent page, and both before the
    // cache.
    CPdfDocumentDouble doc;
    CDPKResourceCache cache{&doc};
    CDPKValue page;
    CDPKValue form;
    CDPKResources pageResources;
    CDPKResources formResources;
};

// Gives an empty string when the value is no dictionary or has no name under BaseFont, so the
// string comparison always gets a valid pointer.
const char* BaseFont(const CDPKValue& font)
{
    CDPKValue name;
    if (font.GetDict() != nullptr)
        font.GetDict()->GetByName(name, "BaseFont");
    return name.IsName() ? name.GetName() : "";
}

} // namespace

TEST_F(ResourceChain, CategoriesAreTheDictionariesOfThisObjectOnly)
{
    CDPKValue value;
    pageResources.GetCategoryDict(value, kDPKResColorSpace);
    EXPECT_TRUE(value.IsDict());
    // An XObject entry that is an array counts as absent.
    pageResources.GetCategoryDict(value, kDPKResXObject);
    // The value still held the ColorSpace dictionary from the call before, so this also shows that
    // a failed request resets its output to none.
    EXPECT_TRUE(value.IsNone());
    pageResources.GetCategoryDict(value, kDPKResExtGState);
    EXPECT_TRUE(value.IsDict());
    formResources.GetCategoryDict(value, kDPKResExtGState);
    // The page does have an ExtGState dictionary. Getting none here shows that this call, unlike
    // Lookup, does not go on to the parent.
    EXPECT_TRUE(value.IsNone());
    // Category numbers without a dictionary behind them, above or below the known ones, give none
    // and are not an error.
    pageResources.GetCategoryDict(value, 6);
    EXPECT_TRUE(value.IsNone());
    pageResources.GetCategoryDict(value, -1);
    EXPECT_TRUE(value.IsNone());
    EXPECT_TRUE(formResources.GetSkipImages());
    EXPECT_EQ(formResources.GetParent(), &pageResources);
}

TEST_F(ResourceChain, LookupWalksTheParents)
{
    // Each row is asked of the form. An unknown name, a category that is not a dictionary and an
    // unknown category number all end as not found after the parent has been tried too.
    const struct {
        int category;
        const char* name;
        const char* baseFont; // for fonts; "" when not found
        bool found;
    } cases[] = {
        {kDPKResFont, "F1", "FormFont", true}, // the nearer direct entry
        {kDPKResFont, "F2", "FarFont", true},  // only the page has it
        {kDPKResFont, "F3", "FarFont", true},  // the form's own reference, resolved
        {kDPKResFont, "F9", "", false},        {kDPKResExtGState, "GS1", "", true},
        {kDPKResXObject, "F1", "", false},     {7, "F1", "", false},
    };
    for (const auto& c : cases) {
        CDPKValue value;
        formResources.Lookup(value, c.category, c.name);
        EXPECT_EQ(!value.IsNone(), c.found) << c.name;
        if (c.category == kDPKResFont && c.found) {
            EXPECT_STREQ(BaseFont(value), c.baseFont) << c.name;
        }
    }
}

TEST_F(ResourceChain, NullEntryCountsAsMissing)
{
    // The form's CS0 is a PDF null: the page's entry is found.
    CDPKValue value;
    // The search goes on past the null, so a null entry in a form cannot hide the page's entry of
    // the same name.
    formResources.Lookup(value, kDPKResColorSpace, "CS0");
    ASSERT_TRUE(value.IsName());
    EXPECT_STREQ(value.GetName(), "DeviceRGB");
    // A reference to a null object is missing as well.
    formResources.Lookup(value, kDPKResColorSpace, "Missing");
    // The value held the name DeviceRGB until this call, so the output is reset here as well. The
    // page has no entry of this name to fall back on.
    EXPECT_TRUE(value.IsNone());
}

// LookupRef passes over direct entries and keeps walking outwards until it meets a reference. For
// F1 it skips the form's direct dictionary and returns the page's reference to object 10, where
// Lookup would return FormFont.
TEST_F(ResourceChain, FirstReferenceWinsOverANearerDirectEntry)
{
    CDPKValue reference;
    formResources.LookupRef(reference, kDPKResFont, "F1");
    // The generation starts at -1 so that the expected 0 can only come from GetRef.
    int number = 0, generation = -1;
    ASSERT_TRUE(reference.GetRef(number, generation));
    EXPECT_EQ(number, 10);
    EXPECT_EQ(generation, 0);
    formResources.LookupRef(reference, kDPKResFont, "F3");
    ASSERT_TRUE(reference.GetRef(number, generation));
    EXPECT_EQ(number, 11);
    // A direct entry anywhere and no reference: nothing.
    formResources.LookupRef(reference, kDPKResColorSpace, "Direct");
    EXPECT_TRUE(reference.IsNone());
}

TEST_F(ResourceChain, ColorSpaceByReferenceIsSharedPerDocument)
{
    CDPKResources other;
    // A second resource object over the same page dictionary, with no link to the first except the
    // shared cache. Equal pointers below therefore come from the cache, keyed by the reference to
    // object 30.
    other.Init(&doc, &page, nullptr, &cache, false);
    HeldSpace first(formResources.GetColorSpace("Cal"));
    HeldSpace second(other.GetColorSpace("Cal"));
    ASSERT_NE(first.get(), nullptr);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(first->GetFamily(), kDPKFamilyCalRGB);
    // The cache and two callers.
    EXPECT_EQ(first->AddRef(), 4);
    // AddRef returns the count including its own reference, 3 + 1 = 4. This gives that one back so
    // the holders end up balanced.
    first->Release();
    // By value too.
    HeldSpace third(other.GetColorSpaceFromValue(PdfRef(30, 0)));
    EXPECT_EQ(third.get(), first.get());
}

// Without a reference there is no key to share by, so two requests for one direct entry give two
// objects, each owned by its caller alone.
TEST_F(ResourceChain, DirectColorSpaceResourcesAreMadeAfresh)
{
    HeldSpace first(formResources.GetColorSpace("Direct"));
    HeldSpace second(formResources.GetColorSpace("Direct"));
    ASSERT_NE(first.get(), nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->GetFamily(), kDPKFamilyCalGray);
    // One reference for the holder and one just added make 2. A cached space would show 3.
    EXPECT_EQ(first->AddRef(), 2);
    first->Release();
    // The page's CS0 names a device space: made afresh, not the named cache's.
    HeldSpace rgb(formResources.GetColorSpace("CS0"));
    ASSERT_NE(rgb.get(), nullptr);
    EXPECT_EQ(rgb->GetFamily(), kDPKFamilyDeviceRGB);
    // Neither the two CalGray spaces nor the DeviceRGB one made from the page's entry was stored.
    // Only spaces found by reference or by a built-in family name are counted.
    EXPECT_EQ(cache.GetColorSpaceCount(), 0);
}

// These names have no usable entry in either ColorSpace dictionary, so the lookup falls back to
// the cache of built-in names. Missing leads to a null object from the form and is absent from the
// page, and it is no family name either.
TEST_F(ResourceChain, FamilyNamesComeFromTheNamedCache)
{
    const struct {
        const char* name;
        int family; // -1: none
    } cases[] = {{"DeviceRGB", kDPKFamilyDeviceRGB},
                 {"RGB", kDPKFamilyDeviceRGB},
                 {"G", kDPKFamilyDeviceGray},
                 {"DeviceCMYK", kDPKFamilyDeviceCMYK},
                 {"Pattern", kDPKFamilyPattern},
                 {"Bogus", -1},
                 {"Missing", -1}};
    for (const auto& c : cases) {
        // Asking through the form and through the page must give one object, as both use the same
        // cache. The holders let go at the end of each round, leaving just the cache's reference.
        HeldSpace first(formResources.GetColorSpace(c.name));
        HeldSpace second(pageResources.GetColorSpace(c.name));
        if (c.family < 0) {
            EXPECT_EQ(first.get(), nullptr) << c.name;
            EXPECT_EQ(second.get(), nullptr) << c.name;
            continue;
        }
        ASSERT_NE(first.get(), nullptr) << c.name;
        EXPECT_EQ(first->GetFamily(), c.family);
        EXPECT_EQ(first.get(), second.get()) << c.name;
    }
    // Five of the seven names succeed and each counts once. DeviceRGB and RGB are the same family
    // but take separate places, so the cache goes by the spelling asked for.
    EXPECT_EQ(cache.GetColorSpaceCount(), 5);
    cache.Clear();
    EXPECT_EQ(cache.GetColorSpaceCount(), 0);
}

TEST_F(ResourceChain, ColorSpaceFromValue)
{
    // Neither an absent value nor a number describes a colour space. The values that work below
    // are an array, a name and a reference.
    EXPECT_EQ(formResources.GetColorSpaceFromValue(CDPKValue()), nullptr);
    EXPECT_EQ(formResources.GetColorSpaceFromValue(PdfInteger(3)), nullptr);
    HeldSpace array(formResources.GetColorSpaceFromValue(doc.Array({doc.NameValue("DeviceCMYK")})));
    ASSERT_NE(array.get(), nullptr);
    EXPECT_EQ(array->GetFamily(), kDPKFamilyDeviceCMYK);
    // A name given as a value is looked up as a resource name along the parents: Cal is found on
    // the page and leads to object 30.
    HeldSpace byName(formResources.GetColorSpaceFromValue(doc.NameValue("Cal")));
    ASSERT_NE(byName.get(), nullptr);
    EXPECT_EQ(byName->GetFamily(), kDPKFamilyCalRGB);
    // A reference to nothing makes no colour space and caches nothing.
    EXPECT_EQ(formResources.GetColorSpaceFromValue(PdfRef(40, 0)), nullptr);
    EXPECT_EQ(formResources.GetColorSpaceFromValue(PdfRef(99, 0)), nullptr);
    // The one entry is Cal, stored under its reference. The array was made directly, and neither
    // object 40, which is null, nor object 99, which was never put in the document, left an entry.
    EXPECT_EQ(cache.GetColorSpaceCount(), 1);
}

TEST_F(ResourceChain, ClearEmptiesEverything)
{
    formResources.Clear();
    CDPKValue value;
    formResources.GetCategoryDict(value, kDPKResFont);
    EXPECT_TRUE(value.IsNone());
    EXPECT_TRUE(formResources.GetResourcesValue().IsNone());
    // An empty or non-dictionary Resources value gives no categories.
    CDPKResources empty;
    const CDPKValue number = PdfInteger(5);
    empty.Init(&doc, &number, nullptr, &cache, false);
    empty.Lookup(value, kDPKResFont, "F1");
    EXPECT_TRUE(value.IsNone());
    // The same object is initialised again without a Clear between. A null Resources pointer
    // behaves like the number above: lookups find nothing.
    empty.Init(&doc, nullptr, nullptr, &cache, false);
    empty.Lookup(value, kDPKResFont, "F1");
    EXPECT_TRUE(value.IsNone());
}

// Image XObjects found by name: made once per content stream and shared,
// searched along the parents, not made when images are skipped, and not
// cached when they fail to load.
class ImageXObjects : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Four bytes serve the 2 x 2 gray image, one per sample. They are added first, which is
        // why the inline image test can name the same bytes by position 0.
        const size_t good = file.Add({1, 2, 3, 4});
        const size_t bad = file.Add({1, 2});
        doc.Put(50, 0,
                file.Stream(good,
                            doc.Dict({{"Subtype", doc.NameValue("Image")},
                                      {"Width", PdfInteger(2)},
                                      {"Height", PdfInteger(2)},
                                      {"ColorSpace", doc.NameValue("DeviceGray")}}),
                            50));
        // It has the Image subtype, so loading is attempted, but without a Height or ColorSpace
        // and with just two bytes behind it the load fails. Object 52 below is turned down for its
        // subtype instead.
        doc.Put(51, 0, file.Stream(bad, doc.Dict({{"Subtype", doc.NameValue("Image")}, {"Width", PdfInteger(2)}}), 51));
        doc.Put(52, 0, file.Stream(bad, doc.Dict({{"Subtype", doc.NameValue("PS")}}), 52));
        page = doc.Dict({{"XObject", doc.Dict({{"Im1", PdfRef(50, 0)},
                                               {"Broken", PdfRef(51, 0)},
                                               {"Other", PdfRef(52, 0)},
                                               {"NotAStream", PdfInteger(7)}})}});
        pageResources.Init(&doc, &page, nullptr, &cache, false);
        // The form has no entries at all, so whatever it finds comes from the page.
        const CDPKValue form = doc.Dict({});
        formResources.Init(&doc, &form, &pageResources, &cache, false);
    }
    // The form is cleared before the page it has as parent. As file is declared after doc it is
    // destroyed first, so doc is emptied here while file still exists.
    void TearDown() override
    {
        formResources.Clear();
        pageResources.Clear();
        doc.Clear();
    }

    CPdfDocumentDouble doc;
    PdfStreamFile file{doc};
    CDPKResourceCache cache{&doc};
    CDPKValue page;
    CDPKResources pageResources;
    CDPKResources formResources;
};

TEST_F(ImageXObjects, ImagesAreMadeOncePerNameThroughTheParents)
{
    CDPKResourceObject* first = formResources.GetDrawable(kDPKResXObject, "Im1", 2);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetKind(), kDPKResourceImage);
    // The cache's reference and the caller's.
    EXPECT_EQ(first->GetRefCount(), 2);
    auto* image = static_cast<CDPKImage*>(first);
    EXPECT_TRUE(image->IsDecoded());
    // The image belongs to the resource object that was asked, although its entry was found in the
    // parent.
    EXPECT_EQ(image->GetResources(), &formResources);
    CDPKResourceObject* again = formResources.GetDrawable(kDPKResXObject, "Im1", 2);
    EXPECT_EQ(again, first);
    EXPECT_EQ(first->GetRefCount(), 3);
    // Two releases take the count from 3 to 1. The form's own reference keeps the image alive, so
    // comparing its address with a new object below is meaningful.
    again->Release();
    first->Release();
    // Mode 1 reads only the size.
    CDPKResourceObject* sized = pageResources.GetDrawable(kDPKResXObject, "Im1", 1);
    ASSERT_NE(sized, nullptr);
    EXPECT_NE(sized, first);
    // The flags equal this one value exactly, so nothing beyond reading the size has been done.
    // The page made its own object here and did not take the form's decoded one.
    EXPECT_EQ(sized->GetFlags(), kDPKImageSizeRead);
    sized->Release();

    // Four ways to fail with the same null result: a load that fails, a stream with another
    // subtype, an entry that is no stream, and a name found nowhere.
    for (const char* name : {"Broken", "Other", "NotAStream", "Missing"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(formResources.GetDrawable(kDPKResXObject, name, 2), nullptr);
    }
    // Other categories find no drawables here.
    EXPECT_EQ(formResources.GetDrawable(kDPKResColorSpace, "Im1", 2), nullptr);
    EXPECT_EQ(formResources.GetDrawable(kDPKResXObject, nullptr, 2), nullptr);
}

TEST_F(ImageXObjects, SkippedImagesAreNeitherMadeNorCached)
{
    CDPKResources skipping;
    // Same dictionary and cache as pageResources, which can load Im1. The last argument alone
    // makes the difference.
    skipping.Init(&doc, &page, nullptr, &cache, true);
    EXPECT_EQ(skipping.GetDrawable(kDPKResXObject, "Im1", 2), nullptr);
    // A failed load is tried again, and fails again.
    const int loads = doc.loads;
    EXPECT_EQ(pageResources.GetDrawable(kDPKResXObject, "Broken", 2), nullptr);
    EXPECT_EQ(pageResources.GetDrawable(kDPKResXObject, "Broken", 2), nullptr);
    // Had the first failure been remembered, the count could stay at loads + 1. Two attempts that
    // both go to the document add at least two.
    EXPECT_GT(doc.loads, loads + 1);
}

TEST_F(ImageXObjects, EqualInlineImagesShareOneDecodedImage)
{
    // Images over the bytes 1 2 3 4: two alike as 2 x 2 gray, one as 4 x 1.
    auto make = [this](int width, int height, int number) {
        auto* image = static_cast<CDPKImage*>(CDPKResourceObject::Create(kDPKResourceImage));
        const CDPKValue dict =
            doc.Dict({{"W", PdfInteger(width)}, {"H", PdfInteger(height)}, {"CS", doc.NameValue("G")}});
        // The resources and the source have to be in place before Load, which works from them. The
        // AddRef after it gives the test its own reference, bringing the count to 1.
        image->SetResources(&pageResources);
        image->SetSource(file.Stream(0, dict, number), CDPKValue::None());
        image->Load(2);
        image->AddRef();
        return image;
    };
    CDPKImage* first = make(2, 2, 60);
    CDPKImage* same = make(2, 2, 61);
    CDPKImage* other = make(4, 1, 62);
    // Null means that no equal image was known and this one has been kept, which adds the set's
    // reference: 1 + 1 = 2.
    EXPECT_EQ(pageResources.InternInlineImage(first), nullptr);
    EXPECT_EQ(first->GetRefCount(), 2);
    // The match is by content and size, as the stream numbers 60 and 61 differ. The duplicate is
    // not kept, so its count stays at 1, and the image returned carries no extra reference for the
    // caller to release.
    EXPECT_EQ(pageResources.InternInlineImage(same), first);
    EXPECT_EQ(same->GetRefCount(), 1);
    // It has the same four bytes as the first image, but 4 x 1 is not 2 x 2, so it counts as new.
    // The null for a null image below just means there was nothing to keep.
    EXPECT_EQ(pageResources.InternInlineImage(other), nullptr);
    EXPECT_EQ(pageResources.InternInlineImage(nullptr), nullptr);
    same->Release();
    other->Release();
    first->Release();
    // Clearing lets go of the set's references (the sanitizers see a leak
    // or a double release).
    pageResources.Clear();
}

// Shading resources and shading patterns become shadings; the pattern's
// Matrix travels with its shading.
TEST(ResourcesShadingTest, ShadingsAndShadingPatterns)
{
    CPdfDocumentDouble doc;
    CDPKResourceCache cache{&doc};
    PdfStreamAccessScope access;
    // With an exponent of 1 this function runs straight from 0 to 1, so an input of 0.5 gives a
    // gray of 0.5.
    const CDPKValue ramp = doc.Dict({{"FunctionType", PdfInteger(2)},
                                     {"Domain", PdfNumbers({0, 1})},
                                     {"C0", PdfNumbers({0})},
                                     {"C1", PdfNumbers({1})},
                                     {"N", PdfInteger(1)}});
    const CDPKValue axial = doc.Dict({{"ShadingType", PdfInteger(2)},
                                      {"ColorSpace", doc.NameValue("DeviceGray")},
                                      {"Coords", PdfNumbers({0, 0, 1, 0})},
                                      {"Function", ramp}});
    doc.Put(5, 0, axial);
    const CDPKValue mesh = PdfStreamOf(doc.Dict({{"ShadingType", PdfInteger(4)},
                                                 {"ColorSpace", doc.NameValue("DeviceGray")},
                                                 {"Decode", PdfNumbers({0, 256, 0, 256, 0, 1})}}),
                                       std::vector<uint8_t>{0, 1, 2, 3, 0, 4, 5, 6});
    // Sh is reached by reference and Mesh is a stream placed directly in the dictionary. P2 gives
    // its PatternType as the real 2.0, which must count as 2. P3 has a good shading but the wrong
    // type, and NoShading has the right type but nothing to draw with.
    const CDPKValue resources = doc.Dict({
        {"Shading", doc.Dict({{"Sh", PdfRef(5, 0)}, {"Mesh", mesh}, {"Bad", PdfInteger(3)}})},
        {"Pattern", doc.Dict({{"P2", doc.Dict({{"PatternType", PdfReal(2.0)},
                                               {"Shading", axial},
                                               {"Matrix", doc.Array({PdfInteger(2), PdfInteger(0), PdfInteger(0),
                                                                     PdfInteger(3), doc.NameValue("x"),
                                                                     PdfReal(5.5)})}})},
                              {"P3", doc.Dict({{"PatternType", PdfInteger(3)}, {"Shading", axial}})},
                              {"NoShading", doc.Dict({{"PatternType", PdfInteger(2)}})}})},
    });
    CDPKResources here;
    here.Init(&doc, &resources, nullptr, &cache, false);

    // Shadings arrive with a count of zero, so there is no reference to release and the deleter
    // calls DeleteIfOwned. A unique_ptr does not run its deleter on null, so failed lookups can be
    // wrapped too.
    const auto held = [](CDPKResourceObject* object) {
        return std::unique_ptr<CDPKResourceObject, void (*)(CDPKResourceObject*)>(
            object, [](CDPKResourceObject* o) { CDPKResourceObject::DeleteIfOwned(o); });
    };
    auto shading = held(here.GetShading("Sh"));
    ASSERT_NE(shading, nullptr);
    EXPECT_EQ(shading->GetKind(), kDPKResourceShading);
    EXPECT_EQ(shading->GetRefCount(), 0);
    // A plain shading resource is not tied to the resources it was found in, while the one made
    // from a pattern below is.
    EXPECT_EQ(shading->GetResources(), nullptr);
    auto meshShading = held(here.GetShading("Mesh"));
    ASSERT_NE(meshShading, nullptr);
    // The eight bytes of data give two vertices, four bytes for each.
    EXPECT_EQ(static_cast<CDPKMeshShading*>(meshShading.get())->Vertices().size(), 2u);
    EXPECT_EQ(held(here.GetShading("Bad")), nullptr);
    EXPECT_EQ(held(here.GetShading("Missing")), nullptr);

    auto pattern = held(here.GetPattern("P2"));
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->GetResources(), &here);
    const DPKMatrix& m = static_cast<CDPKShading*>(pattern.get())->patternMatrix;
    EXPECT_EQ(m.a, 2);
    EXPECT_EQ(m.d, 3);
    // The fifth Matrix entry is a name and not a number, so it reads as 0. The sixth keeps its own
    // place and still gives 5.5.
    EXPECT_EQ(m.e, 0);
    EXPECT_EQ(m.f, 5.5);
    EXPECT_EQ(held(here.GetPattern("P3")), nullptr);
    EXPECT_EQ(held(here.GetPattern("NoShading")), nullptr);
}

TEST_F(ResourceChain, FontsComeByReferenceFirstAndAreSharedPerDocument)
{
    // The form's F1 is a direct dictionary, the page's an indirect one: the
    // reference further out wins.
    CDPKFont* formF1 = formResources.GetFont("F1", 1);
    ASSERT_NE(formF1, nullptr);
    EXPECT_EQ(formF1->GetLookupName(), "PageFont");
    // The page's F1 is the same object, renamed to the name asked for.
    CDPKFont* pageF1 = pageResources.GetFont("F1", 1);
    EXPECT_EQ(pageF1, formF1);
    // One font object for one reference under two names.
    CDPKFont* far = pageResources.GetFont("F2", 1);
    CDPKFont* farByF3 = formResources.GetFont("F3", 1);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(farByF3, far);
    // The shared font carries the name it was last asked for: F2 from the page first, then F3 from
    // the form.
    EXPECT_EQ(far->GetResourceName(), "F3");
    // Four successful lookups made two fonts, one for object 10 and one for object 11.
    EXPECT_EQ(cache.GetFontCount(), 2);
    // Each lookup handed out a reference; the cache holds one more.
    EXPECT_EQ(far->GetRefCount(), 3);
    EXPECT_EQ(formResources.GetFont("Missing", 1), nullptr);
    EXPECT_EQ(pageResources.GetFont(nullptr, 1), nullptr);
    // The list has four pointers to two fonts. Each font is released once for every lookup that
    // returned it.
    for (CDPKFont* font : {formF1, pageF1, far, farByF3})
        font->Release();
}

// With no parent and no reference for D, the font can only come from the direct dictionary. Two
// requests still give one object, unlike direct colour spaces, which are made anew each time.
TEST_F(ResourceChain, DirectFontDictionariesAreCachedByIdentity)
{
    CDPKResources direct;
    CDPKValue resources = doc.Dict({{"Font", doc.Dict({{"D", doc.Dict({{"BaseFont", doc.NameValue("Direct")}})}})}});
    direct.Init(&doc, &resources, nullptr, &cache, false);
    CDPKFont* first = direct.GetFont("D", 1);
    CDPKFont* second = direct.GetFont("D", 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetLookupName(), "Direct");
    first->Release();
    second->Release();
}

}  // namespace ORVIA_UNITY_ID
