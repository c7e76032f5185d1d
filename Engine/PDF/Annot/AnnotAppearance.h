// CDPKAnnotAppearance: an annotation's normal appearance stream. It knows
// whether the stream's graphics states blend (the page then draws in a
// transparency group) and draws the stream fitted onto the annotation's
// rectangle through the content interpreter.
//
// Over a stream the engine made in memory it is also the builder of new
// content: each operation appends its content-stream operator with the
// operands as text to a buffer, and the graphics-state operations add their
// resources to the stream's Resources. The bytes go into users' files, so
// their layout is fixed: operands separated by one blank, a blank, the
// operator, a line feed; numbers with at most three decimals and no
// trailing zeros. Over a stream read from a file every operation does
// nothing. An operation with a number that cannot be written (not finite,
// or too large) appends nothing, so the stream stays well-formed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Engine/PDF/Annot/IDPKAnnotAppearance.h"
#include "Engine/PDF/Graphics/Geometry.h"
#include "Engine/PDF/Object/PdfValue.h"

class CDPKAnnotation;
class CDPKDisplayList;
class CDPKGraphicsList;
class CDPKGState;
class CDPKObjectOwner;
class CDPKParser;
class CDPKResourceCache;
class CDPKResources;
class CDPKResourceUseList;
class IDPKRenderTarget;

class CDPKAnnotAppearance final : public IDPKAnnotAppearance {
public:
    // The annotation owns the appearance.
    CDPKAnnotAppearance(CDPKAnnotation* annotation, const CDPKValue& stream);
    CDPKAnnotAppearance(const CDPKAnnotAppearance&) = delete;
    CDPKAnnotAppearance& operator=(const CDPKAnnotAppearance&) = delete;

    // The builder's operations (IDPKAnnotAppearance).
    void SetLineWidth(double width) override;
    void SetLineCap(int cap) override;
    void SetLineJoin(int join) override;
    void SetMiterLimit(double limit) override;
    void SetDash(double phase, const double* values, unsigned count) override;
    void SetFlatness(int flatness) override;
    void SetOpacity(double alpha) override;
    void SetBlendMode(int mode) override;
    void SaveState() override;
    void RestoreState() override;
    void ConcatMatrix(const double m[6]) override;
    void MoveTo(double x, double y) override;
    void LineTo(double x, double y) override;
    void AddPolyline(const DPKPoint* points, unsigned count) override;
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override;
    void ClosePath() override;
    void AddRect(const DPKRect* rect) override;
    void Stroke() override;
    void Fill(bool nonzero) override;
    void FillStroke(bool nonzero) override;
    void EndPath() override;
    void Clip(bool nonzero) override;
    void SetStrokeColor(const double* components, int count) override;
    void SetFillColor(const double* components, int count) override;
    void BeginText() override;
    void EndText() override;
    void SetFont(bool chinese, int size) override;
    void SetDingbatsFont(double size) override;
    void MoveText(double x, double y) override;
    void ShowText(const wchar_t* text) override;
    void ShowTextAt(const wchar_t* text, double x, double y) override;
    void Reset() override;
    ~CDPKAnnotAppearance() override;

    // Stores the content as the in-memory stream's data and its Length. The
    // content stays, so a later flush writes it again with what followed.
    // Draw flushes by itself whatever was built since the last flush.
    void Flush();
    void WriteColor(bool stroking, const double* components, int count);
    // A new ExtGState dictionary under name in the stream's Resources,
    // inheriting BM, CA and ca from the current one; it becomes current.
    void NewExtGState(const char* name, CDPKValue& out);
    // The two built-in font dictionaries, direct and owned by the document.
    void MakeHelveticaFont(CDPKValue& out);
    // A standard Type 1 font by base name, with encoding (a name) when given.
    void MakeStandardFont(CDPKValue& out, const char* baseName, const char* encoding);
    void MakeSimSunFont(CDPKValue& out);

    // True over a stream whose data the engine holds in memory.
    bool IsActive() const;
    bool ContentChanged() const { return m_contentChanged; }
    // The content went into the file: only what is drawn from now on counts
    // as changed.
    void MarkSaved() { m_contentChanged = false; }
    const uint8_t* Content() const { return m_content.get(); }
    int ContentLength() const { return m_length; }

    // True when an ExtGState of resources has a BM (or an array's first
    // element) other than Normal.
    static bool UsesBlendMode(const CDPKValue& resources);

    // The matrix that puts the stream onto the annotation's rectangle: the
    // Matrix, then the map of the BBox's box under the Matrix onto the
    // rectangle (its width and height stretched to the rectangle's, its
    // lower-left corner on the rectangle's). False when the stream has no
    // BBox array or that box is empty in either direction.
    bool FitMatrix(double matrix[6]) const;

    // Interprets the stream under state (taken over and released) with its
    // base matrix restored and the fit matrix applied. The painted items go
    // to node when one is given, else to the batch the page opened last in
    // target. With a resource cache the run records (mode 4), else it
    // renders. A recording run also records into the display list and
    // the graphics list when they are given. 1 drawn, 0 when the stream
    // cannot be read or has no usable BBox.
    int Draw(IDPKRenderTarget* target, CDPKResourceUseList* node, CDPKGState* state, CDPKParser* document,
             CDPKResourceCache* cache, CDPKResources* parentResources, CDPKDisplayList* displayList = nullptr,
             CDPKGraphicsList* graphicsList = nullptr) const;

    bool BlendFlag() const { return m_blend; }
    // The box a made look is fitted to instead of the annotation's
    // rectangle: the look of an annotation whose rectangle is empty (a line
    // drawn from its points, a note icon at its corner) lies outside it.
    void PlaceOn(const DPKRect& box)
    {
        m_placement = box;
        m_placed = true;
    }
    const CDPKValue& Stream() const { return m_stream; }

private:
    // Appends the operands (already text), a blank and the operator, or
    // just the operator, and a line feed.
    void AppendOperation(const char* operands, const char* op);
    // The same with the lengths known, so a hot operation measures nothing.
    template <size_t N>
    void AppendOperation(const char* operands, size_t operandLength, const char (&op)[N])
    {
        AppendPiece(operands, operandLength, op, N - 1);
    }
    void AppendPiece(const char* operands, size_t operandLength, const char* op, size_t opLength);
    // Flush's work; the content and the holder only meet here.
    void PutContentInHolder() const;
    void Append(const char* piece, int length);
    // Room for extra more bytes: 256 zero bytes at first, then doubling;
    // false when memory runs out (the piece is then dropped).
    bool Reserve(int extra);
    static constexpr int kFirstCapacity = 256;
    struct CFreeDeleter {
        void operator()(uint8_t* bytes) const { std::free(bytes); }
    };
    // One graphics-state resource named OrviaGS_<counter>, then its "gs".
    void AppendNewState(bool opacity, double alpha, int mode);
    // The document's object owner and name pool; null without them.
    CDPKObjectOwner* DocumentOwner() const;
    // The stream dictionary's Resources and its sub-dictionary under key,
    // made where missing; false when the stream has no dictionary.
    bool ResourceDict(const char* key, CDPKValue& out);

    CDPKValue m_stream;
    CDPKValue m_currentState;
    std::vector<CDPKValue> m_savedStates;
    CDPKAnnotation* m_annotation; // not owned
    DPKRect m_placement{};
    bool m_placed = false;
    std::unique_ptr<double[]> m_textPosition;
    // The font of the last SetFont decides the bytes ShowText writes.
    bool m_chineseFont = false;
    int m_resourceCounter = 0;
    bool m_blend = false;
    bool m_contentChanged = false;
    // The holder's data lag behind the content (built since the last flush).
    mutable bool m_holderStale = false;
    std::unique_ptr<uint8_t, CFreeDeleter> m_content;
    int m_length = 0;
    int m_capacity = 0;
};
