/*
 * Chooses the C++ class of an annotation by its kind and hands the object out only after its
 * initialisation. Reading takes the kind from the dictionary's Subtype, making a new one takes it
 * from the caller; both paths meet in Make, which searches one table. After that InitRead fills
 * the object from its dictionary, or InitNew gives it a fresh one.
 */
#include "Engine/PDF/Annot/AnnotFactory.h"

#include "Engine/PDF/Annot/LinkAnnot.h"
#include "Engine/PDF/Annot/MarkupAnnot.h"
#include "Engine/PDF/Annot/MediaAnnots.h"
#include "Engine/PDF/Annot/NoteAnnots.h"
#include "Engine/PDF/Annot/ShapeAnnots.h"
#include "Engine/PDF/Annot/WatermarkAnnot.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfDict.h"

namespace {

// Gives the constructors one common signature, so that a plain function pointer can stand in the
// table.
template <typename T>
std::unique_ptr<CDPKAnnotation> MakeOf(IDPKAnnotOwner* owner, int kind)
{
    return std::make_unique<T>(owner, kind);
}

// The class of each kind of the Subtype table (CDPKAnnotation::SubtypeName).
struct KindClass {
    int kind;
    std::unique_ptr<CDPKAnnotation> (*make)(IDPKAnnotOwner* owner, int kind);
};
// Where several kinds share a class, as the four text markups or Polygon and PolyLine do, the kind
// passed to the constructor is what tells them apart. A kind missing here gets the generic class.
const KindClass kKindClasses[] = {
    {kDPKAnnotText, MakeOf<CDPKTextAnnot>},
    {kDPKAnnotPopup, MakeOf<CDPKPopupAnnot>},
    {kDPKAnnotLink, MakeOf<CDPKLinkAnnot>},
    {kDPKAnnotFreeText, MakeOf<CDPKFreeTextAnnot>},
    {kDPKAnnotHighlight, MakeOf<CDPKMarkupAnnot>},
    {kDPKAnnotUnderline, MakeOf<CDPKMarkupAnnot>},
    {kDPKAnnotSquiggly, MakeOf<CDPKMarkupAnnot>},
    {kDPKAnnotStrikeOut, MakeOf<CDPKMarkupAnnot>},
    {kDPKAnnotCaret, MakeOf<CDPKCaretAnnot>},
    {kDPKAnnotStamp, MakeOf<CDPKStampAnnot>},
    {kDPKAnnotInk, MakeOf<CDPKInkAnnot>},
    {kDPKAnnotLine, MakeOf<CDPKLineAnnot>},
    {kDPKAnnotFileAttachment, MakeOf<CDPKFileAttachmentAnnot>},
    {kDPKAnnotSound, MakeOf<CDPKSoundAnnot>},
    {kDPKAnnotMovie, MakeOf<CDPKMovieAnnot>},
    {kDPKAnnotScreen, MakeOf<CDPKScreenAnnot>},
    {kDPKAnnotWatermark, MakeOf<CDPKWatermarkAnnot>},
    {kDPKAnnotPolygon, MakeOf<CDPKPolygonAnnot>},
    {kDPKAnnotPolyLine, MakeOf<CDPKPolygonAnnot>},
    {kDPKAnnotSquare, MakeOf<CDPKSquareCircleAnnot>},
    {kDPKAnnotCircle, MakeOf<CDPKSquareCircleAnnot>},
};

} // namespace

std::unique_ptr<CDPKAnnotation> CDPKAnnotFactory::Make(IDPKAnnotOwner* owner, int kind)
{
    for (const KindClass& entry : kKindClasses) {
        if (entry.kind == kind)
            return entry.make(owner, kind);
    }
    // Make does not return null, so its callers can initialise the result without a test. The
    // unknown kind number is not passed on.
    return std::make_unique<CDPKGenericAnnot>(owner);
}

std::unique_ptr<CDPKAnnotation> CDPKAnnotFactory::Create(IDPKAnnotOwner* owner, const CDPKValue& dictionary,
                                                         const CDPKValue& annots)
{
    const CDPKDict* dict = dictionary.GetDict();
    if (owner == nullptr || dict == nullptr || annots.IsNone())
        return nullptr;
    CDPKValue subtype;
    dict->Get(subtype, DPKNames::Subtype);
    if (!subtype.IsName())
        return nullptr;
    std::unique_ptr<CDPKAnnotation> annotation = Make(owner, CDPKAnnotation::KindOfSubtype(subtype.GetName()));
    annotation->InitRead(dictionary, annots);
    return annotation;
}

std::unique_ptr<CDPKAnnotation> CDPKAnnotFactory::CreateNew(IDPKAnnotOwner* owner, int kind, int number,
                                                            const CDPKValue& annots)
{
    // Tested before Make, which would otherwise answer a refused kind with a generic annotation.
    if (owner == nullptr || !CDPKAnnotation::IsCreatable(kind))
        return nullptr;
    std::unique_ptr<CDPKAnnotation> annotation = Make(owner, kind);
    // On failure the half-made object is destroyed by its unique_ptr on return.
    if (!annotation->InitNew(number, annots))
        return nullptr;
    return annotation;
}
