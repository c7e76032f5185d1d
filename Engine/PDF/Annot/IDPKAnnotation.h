// The interfaces through which a PDF page's annotations are read and edited
// without knowing PDF: the list (IDPKAnnotList), one annotation
// (IDPKAnnotation), the markup and pop-up reads, one read interface per
// subtype family and the list's editor (IDPKAnnotListEditor).
// They are not reference counted: annotations live exactly as long as their
// page's list, and the list as long as its page keeps it. Each begins with
// QueryInterface; id 0 gives the object itself, an id the object does not
// offer gives null.
#pragma once

#include <cstdint>

#include "Engine/PDF/Graphics/Geometry.h"

// Interface ids.
constexpr int kDPKAnnotInterfaceObject = 0;
constexpr int kDPKAnnotInterfaceAnnotation = 9;
constexpr int kDPKAnnotInterfaceList = 10;
constexpr int kDPKAnnotInterfaceMarkup = 11;
constexpr int kDPKAnnotInterfacePopup = 12;
constexpr int kDPKAnnotInterfaceText = 13;
constexpr int kDPKAnnotInterfaceLink = 14;
constexpr int kDPKAnnotInterfaceFreeText = 15;
constexpr int kDPKAnnotInterfaceTextMarkup = 16;
constexpr int kDPKAnnotInterfaceCaret = 17;
constexpr int kDPKAnnotInterfaceStamp = 18;
constexpr int kDPKAnnotInterfaceInk = 19;
constexpr int kDPKAnnotInterfaceFileAttachment = 20;
constexpr int kDPKAnnotInterfaceSound = 21;
constexpr int kDPKAnnotInterfaceMovie = 22;
constexpr int kDPKAnnotInterfaceScreen = 23;
constexpr int kDPKAnnotInterfaceWatermark = 24;
constexpr int kDPKAnnotInterfacePolygon = 25;
constexpr int kDPKAnnotInterfaceSquareCircle = 26;
constexpr int kDPKAnnotInterfaceLine = 27;
constexpr int kDPKAnnotInterfaceEditor = 28;
constexpr int kDPKAnnotInterfaceListEditor = 29;

// Annotation kinds, by Subtype.
constexpr int kDPKAnnotOther = 0;
constexpr int kDPKAnnotText = 1;
constexpr int kDPKAnnotPopup = 2;
constexpr int kDPKAnnotLink = 3;
constexpr int kDPKAnnotFreeText = 4;
constexpr int kDPKAnnotHighlight = 5;
constexpr int kDPKAnnotUnderline = 6;
constexpr int kDPKAnnotSquiggly = 7;
constexpr int kDPKAnnotStrikeOut = 8;
constexpr int kDPKAnnotCaret = 9;
constexpr int kDPKAnnotStamp = 10;
constexpr int kDPKAnnotInk = 11;
constexpr int kDPKAnnotLine = 12;
constexpr int kDPKAnnotFileAttachment = 13;
constexpr int kDPKAnnotSound = 14;
constexpr int kDPKAnnotMovie = 15;
constexpr int kDPKAnnotScreen = 16;
constexpr int kDPKAnnotWatermark = 17;
constexpr int kDPKAnnotPolygon = 18;
constexpr int kDPKAnnotPolyLine = 19;
constexpr int kDPKAnnotSquare = 20;
constexpr int kDPKAnnotCircle = 21;

class IDPKAnnotation {
public:
    virtual ~IDPKAnnotation() = default;
    virtual void* QueryInterface(int id) = 0;
    virtual int GetKind() = 0;
    // F as read; 0 when absent.
    virtual int GetFlags() = 0;
    // NM, Contents and M as wide text owned by the annotation; null when
    // absent or empty.
    virtual const wchar_t* GetName() = 0;
    virtual const wchar_t* GetContents() = 0;
    // Rect with left <= right and bottom <= top whichever corners the file
    // gives; the rectangle is copied out too.
    virtual DPKRect GetRect(DPKRect* rectangle) = 0;
    virtual double GetBorderWidth() = 0;
    // The dash pattern and its count; null and 0 when there is none.
    virtual int GetDash(const double** dashes) = 0;
    // The colour components (1, 3 or 4, each 0-1) and their count.
    virtual int GetColor(const double** components) = 0;
    virtual const wchar_t* GetModDate() = 0;
    // A hidden annotation is not drawn; it still answers.
    virtual void SetVisible(bool visible) = 0;
};

class IDPKAnnotList {
public:
    virtual ~IDPKAnnotList() = default;
    virtual void* QueryInterface(int id) = 0;
    virtual int GetCount() = 0;
    // Null when index is not below the count.
    virtual IDPKAnnotation* GetAt(unsigned index) = 0;
    // -1 for an annotation of another list.
    virtual int IndexOf(IDPKAnnotation* annotation) = 0;
};

class IDPKAnnotListEditor {
public:
    virtual ~IDPKAnnotListEditor() = default;
    // The owning list's answer.
    virtual void* QueryInterface(int id) = 0;
    // A new annotation of kind (1-21 but 13-16) at the end of the list, its
    // dictionary holding only /Type /Annot until the next save; null for
    // another kind.
    virtual IDPKAnnotation* CreateAnnot(int kind) = 0;
    // Removes the annotation at index: one read from the file (and its
    // appearance stream from the file) is queued to be freed at the next
    // save. The count left, or -1 when index is outside the list or its
    // dictionary is not in the Annots array.
    virtual int RemoveAnnot(int index) = 0;
    // Removes every annotation of the list: those read from the file are
    // queued to be freed at the next save.
    virtual int RemoveAllAnnots() = 0;
};

class IDPKLinkAnnotation {
public:
    virtual ~IDPKLinkAnnotation() = default;
    virtual void* QueryInterface(int id) = 0;
    // H: 0 I (invert), 1 N, 2 O, 3 P.
    virtual int GetHighlightMode() = 0;
    // Eight numbers per quadrilateral; the count of quadrilaterals.
    virtual int GetQuadPoints(const double** points) = 0;
};

// Line-ending styles (LE), in this order.
constexpr int kDPKLineEndingNone = 0;
constexpr int kDPKLineEndingCount = 10;

// An embedded file's decoded bytes: its length and the bytes, owned by the
// annotation (null and 0 when there are none).
struct __DPK_FILEDATA {
    int length;
    const unsigned char* data;
};

// A movie's poster: no poster image is extracted, the entry is set null.
struct __DPK_POSTERINFO {
    void* image;
};

// What every markup annotation adds: author, dates, opacity and its pop-up
// and reply links (annotations of the same list).
class IDPKMarkupAnnotation {
public:
    virtual ~IDPKMarkupAnnotation() = default;
    virtual void* QueryInterface(int id) = 0;
    virtual IDPKAnnotation* GetPopup() = 0;
    // T, the author.
    virtual const wchar_t* GetTitle() = 0;
    // CA as read, not clamped; 1 when absent.
    virtual double GetOpacity() = 0;
    virtual const wchar_t* GetCreationDate() = 0;
    virtual IDPKAnnotation* GetInReplyTo() = 0;
    // RT: 0 a reply, 1 a group.
    virtual int GetReplyType() = 0;
    // The IT name's characters.
    virtual const wchar_t* GetIntent() = 0;
};

class IDPKPopupAnnotation {
public:
    virtual ~IDPKPopupAnnotation() = default;
    virtual void* QueryInterface(int id) = 0;
    virtual IDPKAnnotation* GetParent() = 0;
    virtual bool GetOpen() = 0;
};

class IDPKTextAnnotation {
public:
    virtual ~IDPKTextAnnotation() = default;
    virtual void* QueryInterface(int id) = 0;
    virtual bool GetOpen() = 0;
    // 0 Note, 1 Key, 2 Comment, 3 Help, 4 NewParagraph, 5 Paragraph, 6 Insert.
    virtual int GetIcon() = 0;
    // 0 none, 1 None, 2 Accepted, 3 Rejected, 4 Cancelled, 5 Completed,
    // 6 Unmarked, 7 Marked.
    virtual int GetState() = 0;
    // 0 none, 1 Review, 2 Marked.
    virtual int GetStateModel() = 0;
};

class IDPKFreeTextAnnotation {
public:
    virtual ~IDPKFreeTextAnnotation() = default;
    virtual void* QueryInterface(int id) = 0;
    virtual const wchar_t* GetDefaultAppearance() = 0;
    // 0 left, 1 centred, 2 right.
    virtual int GetQuadding() = 0;
    // Two or three points (x, y pairs); their count.
    virtual int GetCalloutLine(const double** points) = 0;
    virtual void GetRectDifferences(DPKRect* differences) = 0;
    // True for a cloudy border.
    virtual bool GetBorderEffectStyle() = 0;
    virtual double GetBorderEffectIntensity() = 0;
    virtual int GetLineEnding(bool start) = 0;
};

class IDPKTextMarkupAnnotation {
public:
    virtual ~IDPKTextMarkupAnnotation() = default;
    virtual void* QueryInterface(int id) = 0;
    // Eight numbers per quadrilateral; the count of quadrilaterals.
    virtual int GetQuadPoints(const double** points) = 0;
};

class IDPKCaretAnnotation {
public:
    virtual ~IDPKCaretAnnotation() = default;
    virtual void* QueryInterface(int id) = 0;
    // 0 None, 1 P.
    virtual int GetSymbol() = 0;
    virtual void GetRectDifferences(DPKRect* differences) = 0;
};

class IDPKStampAnnotation {
public:
    virtual ~IDPKStampAnnotation() = default;
    virtual void* QueryInterface(int id) = 0;
    // 0 Draft ... 13 ForPublicRelease.
    virtual int GetIcon() = 0;
};

class IDPKInkAnnotation {
public:
    virtual ~IDPKInkAnnotation() = default;
    virtual void* QueryInterface(int id) = 0;
    virtual int GetStrokeCount() = 0;
    // The stroke's points (x, y pairs) and their count; null and 0 for an
    // index outside the strokes.
    virtual int GetStroke(unsigned index, const double** points) = 0;
};

class IDPKFileAttachmentAnnotation {
public:
    virtual ~IDPKFileAttachmentAnnotation() = default;
    virtual void* QueryInterface(int id) = 0;
    // 0 PushPin, 1 Graph, 2 Paperclip, 3 Tag.
    virtual int GetIcon() = 0;
    virtual const wchar_t* GetFileName() = 0;
    virtual const wchar_t* GetUnicodeFileName() = 0;
    virtual bool IsEmbedded() = 0;
    virtual const wchar_t* GetMimeType() = 0;
    // Params Size as the file states it.
    virtual int GetSize() = 0;
    // The embedded file's dates (Params), not the annotation's.
    virtual const wchar_t* GetCreationDate() = 0;
    virtual const wchar_t* GetModDate() = 0;
    virtual const unsigned char* GetCheckSum() = 0;
    // The decoded bytes, read on the first call.
    virtual void GetData(__DPK_FILEDATA* data) = 0;
    virtual int GetCheckSumLength() = 0;
};

class IDPKSoundAnnotation {
public:
    virtual ~IDPKSoundAnnotation() = default;
    virtual void* QueryInterface(int id) = 0;
    // 0 Speaker, 1 Mic.
    virtual int GetIcon() = 0;
    virtual double GetSamplingRate() = 0;
    virtual int GetChannels() = 0;
    virtual int GetBitsPerSample() = 0;
    // 0 Raw, 1 Signed, 2 muLaw, 3 ALaw.
    virtual int GetEncoding() = 0;
};

class IDPKMovieAnnotation {
public:
    virtual ~IDPKMovieAnnotation() = default;
    virtual void* QueryInterface(int id) = 0;
    virtual const wchar_t* GetTitle() = 0;
    // The integers of Aspect; null without them (GetAspectCount gives how many).
    virtual const int* GetAspect() = 0;
    virtual int GetRotation() = 0;
    virtual bool GetPoster(__DPK_POSTERINFO* poster) = 0;
    virtual const wchar_t* GetFileName() = 0;
    virtual const wchar_t* GetUnicodeFileName() = 0;
    virtual bool IsEmbedded() = 0;
    virtual const wchar_t* GetMimeType() = 0;
    virtual int GetSize() = 0;
    virtual const wchar_t* GetCreationDate() = 0;
    virtual const wchar_t* GetModDate() = 0;
    virtual const unsigned char* GetCheckSum() = 0;
    virtual void GetData(__DPK_FILEDATA* data) = 0;
    virtual int GetCheckSumLength() = 0;
    virtual int GetAspectCount() = 0;
};

class IDPKScreenAnnotation {
public:
    virtual ~IDPKScreenAnnotation() = default;
    virtual void* QueryInterface(int id) = 0;
    virtual bool IsEmbedded() = 0;
    virtual const wchar_t* GetMimeType() = 0;
    virtual int GetSize() = 0;
    virtual const wchar_t* GetCreationDate() = 0;
    virtual const wchar_t* GetModDate() = 0;
    virtual const unsigned char* GetCheckSum() = 0;
    virtual void GetData(__DPK_FILEDATA* data) = 0;
    virtual int GetCheckSumLength() = 0;
};

class IDPKWatermarkAnnotation {
public:
    virtual ~IDPKWatermarkAnnotation() = default;
    virtual void* QueryInterface(int id) = 0;
    // FixedPrint Matrix: six numbers, or null.
    virtual const double* GetMatrix() = 0;
    virtual double GetHorizontalOffset() = 0;
    virtual double GetVerticalOffset() = 0;
};

class IDPKPolygonAnnotation {
public:
    virtual ~IDPKPolygonAnnotation() = default;
    virtual void* QueryInterface(int id) = 0;
    // Points as x, y pairs; their count.
    virtual int GetVertices(const double** points) = 0;
    virtual int GetInteriorColor(const double** components) = 0;
    virtual bool GetBorderEffectStyle() = 0;
    virtual double GetBorderEffectIntensity() = 0;
    virtual int GetLineEnding(bool start) = 0;
};

class IDPKSquareCircleAnnotation {
public:
    virtual ~IDPKSquareCircleAnnotation() = default;
    virtual void* QueryInterface(int id) = 0;
    virtual int GetInteriorColor(const double** components) = 0;
    virtual bool GetBorderEffectStyle() = 0;
    virtual double GetBorderEffectIntensity() = 0;
    virtual void GetRectDifferences(DPKRect* differences) = 0;
};

class IDPKLineAnnotation {
public:
    virtual ~IDPKLineAnnotation() = default;
    virtual void* QueryInterface(int id) = 0;
    // x1, y1, x2, y2, or null.
    virtual const double* GetLine() = 0;
    virtual int GetInteriorColor(const double** components) = 0;
    virtual int GetLineEnding(bool start) = 0;
};
