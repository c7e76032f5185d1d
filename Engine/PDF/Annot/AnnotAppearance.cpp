/*
 * Builds the content stream of an annotation's appearance in memory and draws it into the
 * annotation's rectangle. Each drawing method formats its operands, usually in a CAnnotOperands,
 * and appends one text operation to a growing buffer; fonts and graphics states also go into the
 * stream's Resources under the name the operation uses. Appending only marks the stream's data
 * holder stale: Flush, or Draw when it finds the mark, copies the buffer there, and Draw then runs
 * the stream through the content interpreter. Text depends on call order, since the last font set
 * decides how ShowText encodes and MoveText measures from the position tracked since BeginText.
 * The building methods do nothing while IsActive is false.
 */
#include "Engine/PDF/Annot/AnnotAppearance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Engine/Base/Charset.h"
#include "Engine/Base/NumberFormat.h"
#include "Engine/PDF/Annot/AnnotValues.h"
#include "Engine/PDF/Annot/Annotation.h"
#include "Engine/PDF/Annot/IDPKAnnotOwner.h"
#include "Engine/PDF/Content/ContentInterpreter.h"
#include "Engine/PDF/Font/FontTables.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/ResourceUseList.h"
#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/ByteStream.h"
#include "Engine/PDF/Object/NamePool.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Object/PdfString.h"
#include "Engine/PDF/Object/StreamData.h"
#include "Engine/PDF/Parser/Parser.h"

namespace {

// True for a blend mode name that changes how colours mix: Multiply counts, Normal and values that
// are not names do not.
bool IsBlendingName(const CDPKValue& value) { return value.IsName() && std::strcmp(value.GetName(), "Normal") != 0; }

// An operand list built in a fixed buffer. A number that cannot be written
// (not finite, or its thousandths beyond 64 bits) spoils the list: the
// operation then appends nothing rather than an empty or garbled operand.
class CAnnotOperands {
public:
    // The buffer is only ever read up to the length, so it is left
    // uninitialised: clearing it cost more than the formatting itself.
    CAnnotOperands() { m_text[0] = '\0'; }

    // Appends one operand with up to three decimals. With the limit below, 1.8e16 passes (1.8e19
    // thousandths) and 1.9e16 spoils the list, because 2^64 is about 1.845e19.
    void Number(double value)
    {
        // Thousandths past 2^64 do not fit the formatter's integer.
        if (!std::isfinite(value) || std::fabs(value) * 1000.0 + 0.5 >= 18446744073709551616.0) {
            m_bad = true;
            return;
        }
        if (!Separate(kNumberRoom))
            return;
        // The formatter writes straight behind the operands; it leaves ""
        // only for what the check above already refused.
        char* at = m_text + m_length;
        // The formatter gets exactly the kNumberRoom bytes that Separate has just checked for, so
        // it cannot write past the buffer.
        DoubleToNarrowText(value, at, kNumberRoom, 3);
        if (at[0] == '\0') {
            m_bad = true;
            return;
        }
        m_length += std::strlen(at);
    }
    void Integer(int value)
    {
        if (!Separate(kNumberRoom))
            return;
        char* at = m_text + m_length;
        IntToText(value, at, kNumberRoom, 10);
        m_length += std::strlen(at);
    }
    // Text of the operation's own layout, with no blank in front.
    void Put(const char* text, size_t length)
    {
        // The comparison is >= because one byte must stay free for the terminator written below.
        if (m_length + length >= sizeof(m_text)) {
            m_bad = true;
            return;
        }
        std::memcpy(m_text + m_length, text, length);
        m_length += length;
        m_text[m_length] = '\0';
    }
    bool Bad() const { return m_bad; }
    const char* Text() const { return m_text; }
    size_t Length() const { return m_length; }

private:
    // A 64-bit integer part, the point, three decimals, the sign and the
    // terminator, with room to spare.
    static constexpr int kNumberRoom = 32;

    // The blank before an operand that is not the first; false (the list
    // spoilt) when the operand might not fit.
    bool Separate(int room)
    {
        const size_t blank = m_length > 0 ? 1 : 0;
        // The room asked for already includes the terminator. With 479 characters present, 479 + 1
        // + 32 = 512 still fits; with 480 the list is spoilt before anything is written.
        if (m_length + blank + static_cast<size_t>(room) > sizeof(m_text)) {
            m_bad = true;
            return false;
        }
        if (blank != 0)
            m_text[m_length++] = ' ';
        return true;
    }

    // Operands are short (at most eleven numbers of a few dozen characters);
    // a fixed buffer keeps the allocator out of every operation.
    char m_text[512];
    // Counts the characters without the terminator; m_text[m_length] is the terminator after each
    // completed append.
    size_t m_length = 0;
    // Once set it stays set, so a caller can add all its operands and ask Bad once at the end.
    bool m_bad = false;
};

// Line caps and line joins both run from 0 to 2, so one check serves both. Anything else, such as
// 3 or -1, becomes 0.
int CapOrJoin(int value) { return value == 1 || value == 2 ? value : 0; }

// The dictionary under key in dict, resolved; a new direct one set there
// when it is not a dictionary.
void ChildDict(CDPKDict* dict, const char* key, CDPKObjectOwner* owner, CDPKValue& out)
{
    // The value found is replaced only when it is not a dictionary, so entries already in an
    // existing one survive.
    dict->Get(out, key);
    if (out.IsDict())
        return;
    CDPKDict::Create(out, owner, 0, 0, 0);
    dict->Set(key, out);
}

} // namespace

// Looks for a blend mode once, in the resources the stream arrives with. Without a Resources
// dictionary m_blend keeps its initial value.
CDPKAnnotAppearance::CDPKAnnotAppearance(CDPKAnnotation* annotation, const CDPKValue& stream)
    : m_stream(stream), m_annotation(annotation)
{
    CDPKValue dict;
    DPKStreamDict(dict, m_stream);
    if (const CDPKDict* d = dict.GetDict(); d != nullptr) {
        CDPKValue resources;
        d->Get(resources, DPKNames::Resources);
        if (resources.IsDict())
            m_blend = UsesBlendMode(resources);
    }
}

CDPKAnnotAppearance::~CDPKAnnotAppearance()
{
    m_stream.SetNull();
}

// Tells whether the stream can take new content: it must be a stream object held in memory with a
// data holder to write to. Draw does not ask this, so a stream that fails here can still be drawn
// if its data decode.
bool CDPKAnnotAppearance::IsActive() const
{
    if (!m_stream.IsStream())
        return false;
    const auto* stream = static_cast<const CDPKStream*>(m_stream.GetObject());
    return stream != nullptr && stream->IsInMemory() && stream->GetDataHolder() != nullptr;
}

// Makes room for extra more bytes behind m_length. On false the buffer and its content are as
// before, so the caller can simply drop its operation.
bool CDPKAnnotAppearance::Reserve(int extra)
{
    if (m_content == nullptr) {
        m_content.reset(static_cast<uint8_t*>(std::calloc(kFirstCapacity, 1)));
        if (m_content == nullptr)
            return false;
        m_capacity = kFirstCapacity;
    }
    if (m_length + extra <= m_capacity)
        return true;
    // Doubling in 64 bits cannot wrap before the INT32_MAX check. With a capacity of 4096, a
    // length of 4000 and 5000 more bytes, 9000 are needed and the loop goes over 8192 to 16384.
    int64_t capacity = m_capacity;
    while (m_length + extra > capacity)
        capacity *= 2;
    if (capacity > INT32_MAX)
        return false;
    // Growing in place where the allocator can (large blocks are moved by
    // remapping their pages) keeps a long appearance from touching its whole
    // content again at every doubling.
    auto* grown = static_cast<uint8_t*>(std::realloc(m_content.get(), static_cast<size_t>(capacity)));
    // A failed realloc leaves the old block valid and still owned by m_content, so what was built
    // so far is kept.
    if (grown == nullptr)
        return false;
    (void)m_content.release();
    // The old pointer was released first because realloc has already taken that block over; a
    // reset that still owned it would free it a second time.
    m_content.reset(grown);
    m_capacity = static_cast<int>(capacity);
    return true;
}

// Adds raw bytes with no blank or line end of its own, so the piece must bring its own separators.
void CDPKAnnotAppearance::Append(const char* piece, int length)
{
    if (length <= 0 || !Reserve(length))
        return;
    std::memcpy(m_content.get() + m_length, piece, static_cast<size_t>(length));
    m_length += length;
    // Both flags are set only after the bytes are in the buffer. m_holderStale makes the next Draw
    // copy the buffer to the holder.
    m_contentChanged = true;
    m_holderStale = true;
}

void CDPKAnnotAppearance::AppendOperation(const char* operands, const char* op)
{
    AppendPiece(operands, operands != nullptr ? std::strlen(operands) : 0, op, std::strlen(op));
}

// Writes the operands, a blank, the operator and a newline; without operands the blank goes too.
// "1 0 0" with "RG" takes 5 + 1 + 2 + 1 = 9 bytes.
void CDPKAnnotAppearance::AppendPiece(const char* operands, size_t operandLength, const char* op, size_t opLength)
{
    const size_t length = operandLength + (operandLength > 0 ? 1 : 0) + opLength + 1;
    // The whole operation is reserved at once, so a failure leaves no operand in the buffer
    // without its operator.
    if (!Reserve(static_cast<int>(length)))
        return;
    uint8_t* at = m_content.get() + m_length;
    if (operandLength > 0) {
        std::memcpy(at, operands, operandLength);
        at += operandLength;
        *at++ = ' ';
    }
    std::memcpy(at, op, opLength);
    at[opLength] = '\n';
    m_length += static_cast<int>(length);
    m_contentChanged = true;
    m_holderStale = true;
}

// Leaves the calling method when there is no stream to write to. It expands to a bare return, so
// it suits only void methods, and the caller supplies the semicolon.
#define ORVIA_APPEARANCE_ACTIVE()                                                                                      \
    if (!IsActive())                                                                                                   \
    return

void CDPKAnnotAppearance::SetLineWidth(double width)
{
    ORVIA_APPEARANCE_ACTIVE();
    CAnnotOperands operands;
    operands.Number(width);
    // A width that cannot be written drops the whole operation, and the line width in force stays.
    // The other methods that take real operands follow the same rule.
    if (!operands.Bad())
        AppendOperation(operands.Text(), operands.Length(), "w");
}

void CDPKAnnotAppearance::SetLineCap(int cap)
{
    ORVIA_APPEARANCE_ACTIVE();
    CAnnotOperands operands;
    operands.Integer(CapOrJoin(cap));
    // One integer in an empty list always fits, so Bad need not be asked here.
    AppendOperation(operands.Text(), operands.Length(), "J");
}

void CDPKAnnotAppearance::SetLineJoin(int join)
{
    ORVIA_APPEARANCE_ACTIVE();
    CAnnotOperands operands;
    operands.Integer(CapOrJoin(join));
    AppendOperation(operands.Text(), operands.Length(), "j");
}

void CDPKAnnotAppearance::SetMiterLimit(double limit)
{
    ORVIA_APPEARANCE_ACTIVE();
    CAnnotOperands operands;
    operands.Number(limit);
    if (!operands.Bad())
        AppendOperation(operands.Text(), operands.Length(), "M ");
}

void CDPKAnnotAppearance::SetDash(double phase, const double* values, unsigned count)
{
    ORVIA_APPEARANCE_ACTIVE();
    // At most ten values are accepted. With the phase that is eleven numbers of up to 1 + 32 bytes
    // plus two brackets, 365 in all, which stays inside the 512-byte operand buffer.
    if (count >= 11 || (values == nullptr && count > 0))
        return;
    // The values each behind a blank, so a list opens with "[ " and an empty
    // one is "[]"; the phase follows the bracket.
    CAnnotOperands operands;
    // The bracket goes in through Put, which adds no blank. The list is then no longer empty, so
    // Number puts a blank before the first value as well.
    operands.Put("[", 1);
    for (unsigned i = 0; i < count; ++i)
        operands.Number(values[i]);
    operands.Put("]", 1);
    operands.Number(phase);
    if (!operands.Bad())
        AppendOperation(operands.Text(), operands.Length(), "d");
}

void CDPKAnnotAppearance::SetFlatness(int flatness)
{
    ORVIA_APPEARANCE_ACTIVE();
    CAnnotOperands operands;
    operands.Integer(flatness);
    AppendOperation(operands.Text(), operands.Length(), "i");
}

// The object owner that new dictionaries, arrays and strings are created with: the parser of the
// annotation's owner. It is null when a link of that chain is missing or the parser has no name
// pool, so a caller with a non-null result may intern names without a further check.
CDPKObjectOwner* CDPKAnnotAppearance::DocumentOwner() const
{
    CDPKObjectOwner* owner = m_annotation != nullptr && m_annotation->Owner() != nullptr
                                 ? m_annotation->Owner()->Parser()
                                 : nullptr;
    return owner != nullptr && owner->GetNamePool() != nullptr ? owner : nullptr;
}

// Fetches the dictionary for one resource category, such as Font, and creates Resources and the
// category where they are missing. True means that out holds a dictionary and that DocumentOwner
// is not null; SetFont, SetDingbatsFont and NewExtGState rely on both.
bool CDPKAnnotAppearance::ResourceDict(const char* key, CDPKValue& out)
{
    out.SetNull();
    CDPKValue dictValue;
    DPKStreamDict(dictValue, m_stream);
    CDPKDict* dict = dictValue.GetDict();
    CDPKObjectOwner* owner = DocumentOwner();
    if (dict == nullptr || owner == nullptr)
        return false;
    CDPKValue resources;
    ChildDict(dict, DPKNames::Resources, owner, resources);
    if (resources.GetDict() == nullptr)
        return false;
    ChildDict(resources.GetDict(), key, owner, out);
    return out.GetDict() != nullptr;
}

// Creates a graphics state dictionary, registers it under name in ExtGState and makes it the
// current one. It starts with the blend mode and opacities of the state before it, so that setting
// one of them does not lose the others. On failure out stays null.
void CDPKAnnotAppearance::NewExtGState(const char* name, CDPKValue& out)
{
    out.SetNull();
    CDPKValue states;
    if (!ResourceDict(DPKNames::ExtGState, states))
        return;
    CDPKObjectOwner* owner = DocumentOwner();
    CDPKValue state;
    CDPKDict::Create(state, owner, 0, 0, 0);
    CDPKDict* gs = state.GetDict();
    CDPKValue value;
    // One CDPKValue serves for all the entries below and is overwritten before each Set.
    value.SetName(DPKNames::ExtGState);
    gs->Set(DPKNames::Type, value);
    value.SetBool(false);
    gs->Set(DPKNames::AIS, value);
    if (const CDPKDict* current = m_currentState.GetDict(); current != nullptr) {
        current->Get(value, DPKNames::BM);
        // Only a blend mode given as a name is carried over, and below only opacities that are
        // numbers.
        if (value.IsName())
            gs->Set(DPKNames::BM, value);
        for (const char* key : {DPKNames::CA, DPKNames::ca}) {
            current->Get(value, key);
            if (value.IsNumber()) {
                DPKMakeReal(value, value.GetNumber());
                gs->Set(key, value);
            }
        }
    }
    states.GetDict()->Set(owner->GetNamePool()->Intern(name), state);
    m_currentState = state;
    out = state;
}

// Common part of SetOpacity and SetBlendMode: creates a state, puts in the one changed setting and
// writes the gs operation that selects it. With the counter at 7 the resource is OrviaGS_7 and the
// operation "/OrviaGS_7 gs".
void CDPKAnnotAppearance::AppendNewState(bool opacity, double alpha, int mode)
{
    // "/OrviaGS_<counter>": the operand, and without its slash the name.
    static constexpr char kPrefix[] = "/OrviaGS_";
    char operand[sizeof(kPrefix) + 24];
    std::memcpy(operand, kPrefix, sizeof(kPrefix) - 1);
    IntToText(m_resourceCounter, operand + sizeof(kPrefix) - 1, 24, 10);
    // The slash belongs to the operand syntax only; the key in the dictionary is the name without
    // it.
    const char* name = operand + 1;
    // The counter moves on with each call, so a later state does not overwrite one that earlier
    // operations still refer to.
    ++m_resourceCounter;
    CDPKValue state;
    NewExtGState(name, state);
    if (CDPKDict* gs = state.GetDict(); gs != nullptr) {
        CDPKValue value;
        if (opacity) {
            // Values outside the range are clamped rather than refused: 1.7 is written as 1 and
            // -0.2 as 0. The same alpha goes to strokes (CA) and fills (ca).
            DPKMakeReal(value, std::clamp(alpha, 0.0, 1.0));
            gs->Set(DPKNames::CA, value);
            gs->Set(DPKNames::ca, value);
        } else {
            // Mode 1 selects Multiply; any other number selects Normal. Normal is written
            // explicitly so that it replaces a mode carried over from the previous state.
            value.SetName(mode == 1 ? DPKNames::Multiply : DPKNames::Normal);
            gs->Set(DPKNames::BM, value);
        }
    }
    AppendOperation(operand, std::strlen(operand), "gs");
}

void CDPKAnnotAppearance::SetOpacity(double alpha)
{
    ORVIA_APPEARANCE_ACTIVE();
    // NaN has no place in 0..1; it is dropped like any other unwritable operand.
    if (std::isnan(alpha))
        return;
    AppendNewState(true, alpha, 0);
}

void CDPKAnnotAppearance::SetBlendMode(int mode)
{
    ORVIA_APPEARANCE_ACTIVE();
    AppendNewState(false, 0, mode);
}

void CDPKAnnotAppearance::SaveState()
{
    ORVIA_APPEARANCE_ACTIVE();
    // The stack follows the q and Q operations, so that m_currentState matches what is in force at
    // this point of the content.
    m_savedStates.push_back(m_currentState);
    AppendOperation(nullptr, 0, "q");
}

void CDPKAnnotAppearance::RestoreState()
{
    ORVIA_APPEARANCE_ACTIVE();
    // After SaveState, SetBlendMode(1) and RestoreState, a following SetOpacity starts from the
    // saved state and does not inherit Multiply. The check keeps back() off an empty stack.
    if (!m_savedStates.empty()) {
        m_currentState = m_savedStates.back();
        m_savedStates.pop_back();
    }
    AppendOperation(nullptr, 0, "Q");
}

// The six numbers share one operand list, so a single value that cannot be written drops the whole
// cm instead of leaving a short matrix.
void CDPKAnnotAppearance::ConcatMatrix(const double m[6])
{
    ORVIA_APPEARANCE_ACTIVE();
    if (m == nullptr)
        return;
    CAnnotOperands operands;
    for (int i = 0; i < 6; ++i)
        operands.Number(m[i]);
    if (!operands.Bad())
        AppendOperation(operands.Text(), operands.Length(), "cm");
}

void CDPKAnnotAppearance::MoveTo(double x, double y)
{
    ORVIA_APPEARANCE_ACTIVE();
    CAnnotOperands operands;
    operands.Number(x);
    operands.Number(y);
    if (!operands.Bad())
        AppendOperation(operands.Text(), operands.Length(), "m");
}

void CDPKAnnotAppearance::LineTo(double x, double y)
{
    ORVIA_APPEARANCE_ACTIVE();
    CAnnotOperands operands;
    operands.Number(x);
    operands.Number(y);
    if (!operands.Bad())
        AppendOperation(operands.Text(), operands.Length(), "l");
}

// Builds an open path and paints nothing: ClosePath, if wanted, and a painting method have to
// follow. A single point gives only the m operation.
void CDPKAnnotAppearance::AddPolyline(const DPKPoint* points, unsigned count)
{
    ORVIA_APPEARANCE_ACTIVE();
    if (points == nullptr || count == 0)
        return;
    MoveTo(points[0].x, points[0].y);
    for (unsigned i = 1; i < count; ++i)
        LineTo(points[i].x, points[i].y);
}

void CDPKAnnotAppearance::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3)
{
    ORVIA_APPEARANCE_ACTIVE();
    CAnnotOperands operands;
    for (double v : {x1, y1, x2, y2, x3, y3})
        operands.Number(v);
    if (!operands.Bad())
        AppendOperation(operands.Text(), operands.Length(), "c");
}

void CDPKAnnotAppearance::ClosePath()
{
    ORVIA_APPEARANCE_ACTIVE();
    AppendOperation(nullptr, 0, "h");
}

void CDPKAnnotAppearance::AddRect(const DPKRect* rect)
{
    ORVIA_APPEARANCE_ACTIVE();
    if (rect == nullptr)
        return;
    CAnnotOperands operands;
    // The operator takes a corner with width and height, not two corners: left 10, bottom 20,
    // right 110, top 70 becomes 10, 20, 100, 50.
    for (double v : {rect->left, rect->bottom, rect->right - rect->left, rect->top - rect->bottom})
        operands.Number(v);
    if (!operands.Bad())
        AppendOperation(operands.Text(), operands.Length(), "re");
}

// Strokes the path as it stands; an outline needs ClosePath first to get its last side.
void CDPKAnnotAppearance::Stroke()
{
    ORVIA_APPEARANCE_ACTIVE();
    AppendOperation(nullptr, 0, "S");
}

void CDPKAnnotAppearance::Fill(bool nonzero)
{
    ORVIA_APPEARANCE_ACTIVE();
    AppendOperation(nullptr, nonzero ? "f" : "f*");
}

void CDPKAnnotAppearance::FillStroke(bool nonzero)
{
    ORVIA_APPEARANCE_ACTIVE();
    AppendOperation(nullptr, nonzero ? "B" : "B*");
}

// Ends the path without painting it, which is what a path used only for clipping needs.
void CDPKAnnotAppearance::EndPath()
{
    ORVIA_APPEARANCE_ACTIVE();
    AppendOperation(nullptr, 0, "n");
}

// The operator only marks the current path as a clip. It takes effect with the next operation that
// ends the path, so EndPath or a painting method must follow.
void CDPKAnnotAppearance::Clip(bool nonzero)
{
    ORVIA_APPEARANCE_ACTIVE();
    AppendOperation(nullptr, nonzero ? "W" : "W*");
}

void CDPKAnnotAppearance::SetStrokeColor(const double* components, int count) { WriteColor(true, components, count); }

void CDPKAnnotAppearance::SetFillColor(const double* components, int count) { WriteColor(false, components, count); }

// The number of components chooses the colour space: 1 is gray, 3 is RGB, 4 is CMYK. Other counts
// write nothing, and the previous colour stays.
void CDPKAnnotAppearance::WriteColor(bool stroking, const double* components, int count)
{
    ORVIA_APPEARANCE_ACTIVE();
    if ((count != 1 && count != 3 && count != 4) || components == nullptr)
        return;
    CAnnotOperands operands;
    for (int i = 0; i < count; ++i)
        operands.Number(components[i]);
    if (operands.Bad())
        return;
    static const char* const kStroking[] = {"G", "", "RG", "K"};
    static const char* const kFilling[] = {"g", "", "rg", "k"};
    // Indexed by count - 1, so three components pick "RG" or "rg". The empty slot belongs to count
    // 2, which was refused above.
    AppendOperation(operands.Text(), (stroking ? kStroking : kFilling)[count - 1]);
}

namespace {

// Unicode to WinAnsi codes, from the built-in encoding's glyph names: codes
// below 0x20 have none.
const std::vector<std::pair<uint32_t, uint8_t>>& WinAnsiCodes()
{
    // Built on first use and then shared. The result is sorted by character, which the binary
    // search in EncodeForFont depends on.
    static const std::vector<std::pair<uint32_t, uint8_t>> codes = [] {
        std::vector<std::pair<uint32_t, uint8_t>> table;
        const char* const* names = DPKGetBuiltinEncoding(DPKBuiltinEncoding::WinAnsi);
        CDPKFontTables* tables = CDPKFontTables::Get();
        for (int code = 0; names != nullptr && tables != nullptr && code < 256; ++code) {
            uint32_t values[kDPKMaxGlyphNameValues];
            // Only a glyph name that stands for exactly one character gets an entry, because the
            // table maps single characters to single codes.
            if (names[code] != nullptr && tables->GlyphNameToUnicode(names[code], values, 1) == 1)
                table.emplace_back(values[0], static_cast<uint8_t>(code));
        }
        // The encoding's second space and hyphen are the no-break space and
        // the soft hyphen, though their glyph names read as the plain ones.
        table.emplace_back(0xA0, static_cast<uint8_t>(0xA0));
        table.emplace_back(0xAD, static_cast<uint8_t>(0xAD));
        // The first code of a character wins.
        std::stable_sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // Sorting is stable and the codes were added in rising order, so the lowest code comes
        // first among equals. If codes 0x20 and 0xA0 both read as a space, the entry with 0x20
        // stays.
        table.erase(std::unique(table.begin(), table.end(),
                                [](const auto& a, const auto& b) { return a.first == b.first; }),
                    table.end());
        return table;
    }();
    return codes;
}

// The bytes of text in the font's encoding: GBK for Song, WinAnsi for Helv.
// A character the encoding lacks becomes "?", so the string keeps its
// length in characters and stays readable.
std::string EncodeForFont(const wchar_t* text, bool chinese)
{
    std::string bytes;
    for (const wchar_t* p = text; *p != 0; ++p) {
        const auto c = static_cast<uint32_t>(*p);
        // ASCII is the same single byte in both encodings, so it needs no lookup.
        if (c < 0x80) {
            bytes += static_cast<char>(c);
            continue;
        }
        if (chinese) {
            char out[8];
            const char* in = reinterpret_cast<const char*>(p);
            // One wchar_t is converted at a time, so a character that fails costs one "?" and not
            // the rest of the text.
            size_t inLeft = sizeof(wchar_t);
            char* o = out;
            size_t outLeft = sizeof(out);
            // Success also requires that the input was used up and that bytes came out. U+4E2D,
            // for example, gives the two bytes D6 D0.
            if (CodeConvert(kConvWideToGBK, &in, &inLeft, &o, &outLeft) >= 0 && inLeft == 0 && o > out) {
                bytes.append(out, static_cast<size_t>(o - out));
                continue;
            }
            bytes += '?';
            continue;
        }
        const auto& codes = WinAnsiCodes();
        // Finds the first entry not below c; the equality check that follows is needed because
        // that entry may belong to a higher character. U+00E9 yields the byte E9.
        const auto it = std::lower_bound(codes.begin(), codes.end(), c,
                                         [](const auto& entry, uint32_t value) { return entry.first < value; });
        bytes += it != codes.end() && it->first == c ? static_cast<char>(it->second) : '?';
    }
    return bytes;
}

} // namespace

void CDPKAnnotAppearance::BeginText()
{
    // A position that already exists is kept, so only the first BeginText since the last EndText
    // or Reset starts it at the origin.
    if (m_textPosition == nullptr) {
        m_textPosition = std::make_unique<double[]>(2);
        m_textPosition[0] = 0;
        m_textPosition[1] = 0;
    }
    ORVIA_APPEARANCE_ACTIVE();
    AppendOperation(nullptr, 0, "BT ");
}

void CDPKAnnotAppearance::EndText()
{
    ORVIA_APPEARANCE_ACTIVE();
    // The next BeginText starts again at the origin, as the BT operator itself does.
    m_textPosition.reset();
    AppendOperation(nullptr, 0, "ET ");
}

void CDPKAnnotAppearance::MakeHelveticaFont(CDPKValue& out)
{
    // The codes ShowText writes for Helv are WinAnsi codes; saying so keeps
    // viewers from reading them in the font's own encoding.
    MakeStandardFont(out, "Helvetica", DPKNames::WinAnsiEncoding);
}

// Builds a Type1 font dictionary that names a standard font and embeds nothing. A null encoding
// leaves out the entry, so the font's built-in encoding applies. The encoding is stored as given
// and must be a name handle like those in DPKNames, while baseName is interned here.
void CDPKAnnotAppearance::MakeStandardFont(CDPKValue& out, const char* baseName, const char* encoding)
{
    out.SetNull();
    CDPKObjectOwner* owner = DocumentOwner();
    if (owner == nullptr)
        return;
    CDPKNamePool* names = owner->GetNamePool();
    CDPKDict::Create(out, owner, 0, 0, 0);
    CDPKDict* font = out.GetDict();
    if (font == nullptr)
        return;
    CDPKValue value;
    value.SetName(DPKNames::Font);
    font->Set(DPKNames::Type, value);
    value.SetName(DPKNames::Type1);
    font->Set(DPKNames::Subtype, value);
    value.SetName(names->Intern(baseName));
    font->Set(DPKNames::BaseFont, value);
    if (encoding != nullptr) {
        value.SetName(encoding);
        font->Set(DPKNames::Encoding, value);
    }
}

// Builds a composite font for the GBK bytes ShowText writes: a Type0 font whose one descendant is
// a CIDFontType2 font with a descriptor and character collection. No font program is attached, so
// the viewer has to supply the glyphs. On failure out is null.
void CDPKAnnotAppearance::MakeSimSunFont(CDPKValue& out)
{
    out.SetNull();
    CDPKObjectOwner* owner = DocumentOwner();
    if (owner == nullptr)
        return;
    CDPKNamePool* names = owner->GetNamePool();
    const char* simSun = names->Intern("SimSun");
    CDPKValue value;
    // The three helpers share value as scratch space: each overwrites it and stores it at once, so
    // nothing may rely on its content across a call.
    const auto integer = [&value](CDPKDict* dict, const char* key, int number) {
        value.SetInteger(number);
        dict->Set(key, value);
    };
    const auto name = [&value](CDPKDict* dict, const char* key, const char* handle) {
        value.SetName(handle);
        dict->Set(key, value);
    };
    const auto string = [&value, owner](CDPKDict* dict, const char* key, const char* text) {
        CDPKString::Create(value, owner, 0, 0, 0, reinterpret_cast<const uint8_t*>(text),
                           static_cast<int>(std::strlen(text)));
        dict->Set(key, value);
    };

    CDPKValue descriptorValue;
    CDPKDict::Create(descriptorValue, owner, 0, 0, 0);
    CDPKValue bboxValue;
    CDPKArray::Create(bboxValue, owner, 0, 0, 0);
    CDPKValue infoValue;
    CDPKDict::Create(infoValue, owner, 0, 0, 0);
    CDPKValue cidFontValue;
    CDPKDict::Create(cidFontValue, owner, 0, 0, 0);
    CDPKValue descendantsValue;
    CDPKArray::Create(descendantsValue, owner, 0, 0, 0);
    CDPKDict::Create(out, owner, 0, 0, 0);
    CDPKDict* descriptor = descriptorValue.GetDict();
    CDPKArray* bbox = bboxValue.GetArray();
    CDPKDict* info = infoValue.GetDict();
    CDPKDict* cidFont = cidFontValue.GetDict();
    CDPKArray* descendants = descendantsValue.GetArray();
    CDPKDict* font = out.GetDict();
    // All six containers are checked before the first is filled, so the caller gets either a
    // complete font or null.
    if (descriptor == nullptr || bbox == nullptr || info == nullptr || cidFont == nullptr || descendants == nullptr ||
        font == nullptr) {
        out.SetNull();
        return;
    }

    name(descriptor, DPKNames::Type, DPKNames::FontDescriptor);
    integer(descriptor, DPKNames::Flags, 32);
    name(descriptor, DPKNames::FontName, simSun);
    // The lower and upper bounds of this box, -145 and 859, are the same as Descent and Ascent
    // below; change them together.
    for (int number : {-8, -145, 1000, 859}) {
        value.SetInteger(number);
        bbox->Append(value);
    }
    descriptor->Set(DPKNames::FontBBox, bboxValue);
    integer(descriptor, DPKNames::Ascent, 859);
    integer(descriptor, DPKNames::Descent, -145);
    integer(descriptor, DPKNames::CapHeight, 500);
    integer(descriptor, DPKNames::ItalicAngle, 0);
    integer(descriptor, DPKNames::StemV, 80);

    string(info, DPKNames::Ordering, "GB1");
    string(info, DPKNames::Registry, "Adobe");
    integer(info, DPKNames::Supplement, 2);

    name(cidFont, DPKNames::Type, DPKNames::Font);
    name(cidFont, DPKNames::Subtype, DPKNames::CIDFontType2);
    name(cidFont, DPKNames::BaseFont, simSun);
    // No widths are listed for single glyphs, so this default of 1000, one full em, applies to all
    // of them.
    integer(cidFont, DPKNames::DW, 1000);
    cidFont->Set(DPKNames::CIDSystemInfo, infoValue);
    cidFont->Set(DPKNames::FontDescriptor, descriptorValue);
    descendants->Append(cidFontValue);

    name(font, DPKNames::Type, DPKNames::Font);
    name(font, DPKNames::Subtype, DPKNames::Type0);
    name(font, DPKNames::BaseFont, simSun);
    // This must match the byte encoding EncodeForFont produces when chinese is true; otherwise the
    // bytes would select other glyphs.
    name(font, DPKNames::Encoding, names->Intern("GBK-EUC-H"));
    font->Set(DPKNames::DescendantFonts, descendantsValue);
}

// Registers the font under a fixed name, Song or Helv, and selects it. Calling it again replaces
// the entry with an equal dictionary, so changing the size adds no new resource.
void CDPKAnnotAppearance::SetFont(bool chinese, int size)
{
    ORVIA_APPEARANCE_ACTIVE();
    CDPKValue fonts;
    if (!ResourceDict(DPKNames::Font, fonts))
        return;
    CDPKValue font;
    if (chinese)
        MakeSimSunFont(font);
    else
        MakeHelveticaFont(font);
    if (!font.IsDict())
        return;
    const char* name = chinese ? "Song" : "Helv";
    fonts.GetDict()->Set(DocumentOwner()->GetNamePool()->Intern(name), font);
    // ShowText encodes by this flag, so it has to change together with the font the content
    // selects.
    m_chineseFont = chinese;
    char operands[32];
    // The longest result, the name with an 11-character negative size, takes 17 characters of the
    // 32.
    std::snprintf(operands, sizeof(operands), "/%s %d", name, size);
    AppendOperation(operands, "Tf");
}

void CDPKAnnotAppearance::SetDingbatsFont(double size)
{
    ORVIA_APPEARANCE_ACTIVE();
    CDPKValue fonts;
    if (!ResourceDict(DPKNames::Font, fonts))
        return;
    CDPKValue font;
    // Passing no encoding keeps the font's own one, in which plain character codes stand for
    // symbols.
    MakeStandardFont(font, "ZapfDingbats", nullptr);
    if (!font.IsDict())
        return;
    fonts.GetDict()->Set(DocumentOwner()->GetNamePool()->Intern("ZaDb"), font);
    // ASCII text then reaches the font as unchanged bytes: ShowText with L"4" writes code 0x34, a
    // check mark in this font.
    m_chineseFont = false;
    CAnnotOperands operands;
    operands.Number(size);
    if (operands.Bad())
        return;
    AppendOperation((std::string("/ZaDb ") + operands.Text()).c_str(), "Tf");
}

// Takes positions in the coordinates of the text object and writes the step from the last one, as
// Td is relative. After BeginText, moving to (100, 700) and then to (100, 686) writes steps of
// 100, 700 and 0, -14.
void CDPKAnnotAppearance::MoveText(double x, double y)
{
    ORVIA_APPEARANCE_ACTIVE();
    // Outside a text object the offset is taken from the origin.
    const double fromX = m_textPosition != nullptr ? m_textPosition[0] : 0;
    const double fromY = m_textPosition != nullptr ? m_textPosition[1] : 0;
    CAnnotOperands operands;
    operands.Number(x - fromX);
    operands.Number(y - fromY);
    // Returning before the update keeps the tracked position equal to what the written operations
    // add up to.
    if (operands.Bad())
        return;
    AppendOperation(operands.Text(), operands.Length(), "Td");
    if (m_textPosition != nullptr) {
        m_textPosition[0] = x;
        m_textPosition[1] = y;
    }
}

// Writes the text as a literal string in the encoding of the font set last, so SetFont or
// SetDingbatsFont should come first.
void CDPKAnnotAppearance::ShowText(const wchar_t* text)
{
    ORVIA_APPEARANCE_ACTIVE();
    if (text == nullptr)
        return;
    const std::string bytes = EncodeForFont(text, m_chineseFont);
    std::string piece = "(";
    for (const char c : bytes) {
        // Escaping works on the encoded bytes, not on the characters: the second byte of a GBK
        // character can be 0x5C, the backslash, and would otherwise swallow the byte after it.
        if (c == '(' || c == ')' || c == '\\')
            piece += '\\';
        piece += c;
    }
    piece += ')';
    AppendOperation(piece.c_str(), "Tj");
}

void CDPKAnnotAppearance::ShowTextAt(const wchar_t* text, double x, double y)
{
    ORVIA_APPEARANCE_ACTIVE();
    // The move comes first because text is shown at the current position. A null text still moves
    // it.
    MoveText(x, y);
    ShowText(text);
}

// Empties the appearance for a new build: the buffer goes, and so do the fonts and graphics states
// that its operations referred to. Other resource categories stay.
void CDPKAnnotAppearance::Reset()
{
    ORVIA_APPEARANCE_ACTIVE();
    m_contentChanged = false;
    m_textPosition.reset();
    m_content.reset();
    m_length = 0;
    // The holder still has the old content, so it is marked stale and the next Draw replaces it
    // with the empty one.
    m_holderStale = true;
    // Goes to zero together with the buffer; Reserve allocates afresh when it finds no buffer.
    m_capacity = 0;
    CDPKValue dictValue;
    DPKStreamDict(dictValue, m_stream);
    if (CDPKDict* dict = dictValue.GetDict(); dict != nullptr) {
        CDPKValue resources;
        dict->Get(resources, DPKNames::Resources);
        if (CDPKDict* r = resources.GetDict(); r != nullptr) {
            r->Remove(DPKNames::Font);
            r->Remove(DPKNames::ExtGState);
        }
    }
}

void CDPKAnnotAppearance::Flush() { PutContentInHolder(); }

// Copies the whole buffer, not just what was added, into the stream's data holder and sets Length
// to match. It is const so that Draw can call it, and it changes the stale mark even so.
void CDPKAnnotAppearance::PutContentInHolder() const
{
    if (!IsActive())
        return;
    auto* stream = static_cast<CDPKStream*>(m_stream.GetObject());
    if (CDPKDict* dict = stream->GetDict(); dict != nullptr) {
        CDPKValue length;
        length.SetInteger(m_length);
        dict->Set(DPKNames::Length, length);
    }
    // Gives SetData a valid address when nothing has been built; the length is then 0.
    static const uint8_t kEmpty = 0;
    // The mark is cleared only when SetData reports success, so after a failure the next Draw
    // tries again.
    m_holderStale = !stream->GetDataHolder()->SetData(m_content != nullptr ? m_content.get() : &kEmpty, m_length);
}

#undef ORVIA_APPEARANCE_ACTIVE

// Checks the graphics states listed directly in these resources and stops at the first that
// blends. Resources of forms nested inside are not searched.
bool CDPKAnnotAppearance::UsesBlendMode(const CDPKValue& resources)
{
    const CDPKDict* dict = resources.GetDict();
    if (dict == nullptr)
        return false;
    CDPKValue states;
    dict->Get(states, DPKNames::ExtGState);
    const CDPKDict* entries = states.GetDict();
    if (entries == nullptr)
        return false;
    for (int i = 0; i < entries->GetCount(); ++i) {
        CDPKValue state;
        entries->GetAt(state, i);
        const CDPKDict* gs = state.GetDict();
        if (gs == nullptr)
            continue;
        CDPKValue mode;
        gs->Get(mode, DPKNames::BM);
        if (IsBlendingName(mode))
            return true;
        // A mode may also be an array of names, of which only the first is considered: [Normal
        // Multiply] does not count as blending.
        if (const CDPKArray* modes = mode.GetArray(); modes != nullptr) {
            CDPKValue first;
            modes->GetAt(first, 0);
            if (IsBlendingName(first))
                return true;
        }
    }
    return false;
}

// Computes the matrix that carries the appearance onto its place on the page: the stream's own
// Matrix, then a scale and a shift. BBox 0 0 100 50 without a Matrix, on a rectangle from (200,
// 300) to (400, 400), gives 2 0 0 2 200 300. The array is meaningful only when the result is true.
bool CDPKAnnotAppearance::FitMatrix(double matrix[6]) const
{
    CDPKValue dict;
    DPKStreamDict(dict, m_stream);
    const CDPKDict* d = dict.GetDict();
    if (d == nullptr || m_annotation == nullptr)
        return false;
    CDPKValue bboxValue;
    d->Get(bboxValue, DPKNames::BBox);
    const CDPKArray* bbox = bboxValue.GetArray();
    if (bbox == nullptr)
        return false;
    const double bx0 = bbox->GetNumberAt(0);
    const double by0 = bbox->GetNumberAt(1);
    const double bx1 = bbox->GetNumberAt(2);
    const double by1 = bbox->GetNumberAt(3);
    // The identity stands in when the stream has no Matrix array.
    double m[6] = {1, 0, 0, 1, 0, 0};
    CDPKValue matrixValue;
    d->Get(matrixValue, DPKNames::Matrix);
    if (const CDPKArray* given = matrixValue.GetArray(); given != nullptr) {
        for (int i = 0; i < 6; ++i)
            m[i] = given->GetNumberAt(i);
    }
    // The box the BBox covers once the Matrix has moved it, whatever the
    // Matrix turns or skews; its lower-left corner then lands on the
    // rectangle's, so a BBox in page coordinates draws where it stands.
    double x0 = HUGE_VAL;
    double y0 = HUGE_VAL;
    double x1 = -HUGE_VAL;
    double y1 = -HUGE_VAL;
    // All four corners are needed because a rotation changes which ones are outermost. With Matrix
    // 0 1 -1 0 0 0, BBox 0 0 100 50 covers x from -50 to 0 and y from 0 to 100. The corners may
    // come in either order.
    for (const double x : {bx0, bx1}) {
        for (const double y : {by0, by1}) {
            const double tx = x * m[0] + y * m[2] + m[4];
            const double ty = x * m[1] + y * m[3] + m[5];
            x0 = std::min(x0, tx);
            x1 = std::max(x1, tx);
            y0 = std::min(y0, ty);
            y1 = std::max(y1, ty);
        }
    }
    // A placement set on the appearance takes precedence over the annotation's own rectangle.
    const DPKRect r = m_placed ? m_placement : m_annotation->GetRect(nullptr);
    // An empty box would stretch without bound: such an appearance is not
    // drawn.
    if (!(x1 > x0) || !(y1 > y0))
        return false;
    const double sx = (r.right - r.left) / (x1 - x0);
    const double sy = (r.top - r.bottom) / (y1 - y0);
    // Entries 0, 2 and 4 produce x and take sx; entries 1, 3 and 5 produce y and take sy. The last
    // two also move the box's lower-left corner onto the rectangle's.
    matrix[0] = m[0] * sx;
    matrix[1] = m[1] * sy;
    matrix[2] = m[2] * sx;
    matrix[3] = m[3] * sy;
    matrix[4] = m[4] * sx + r.left - x0 * sx;
    matrix[5] = m[5] * sy + r.bottom - y0 * sy;
    // Extreme boxes or matrices can overflow in the products above; such a result is refused
    // before it reaches the graphics state.
    for (int i = 0; i < 6; ++i) {
        if (!std::isfinite(matrix[i]))
            return false;
    }
    return true;
}

// Runs the appearance's content through the interpreter, placed by FitMatrix. It takes ownership
// of state and deletes it on each path, so the caller must not use it afterwards. Returns 1 when
// the content was run and 0 when the data cannot be opened, no matrix fits or state is null.
int CDPKAnnotAppearance::Draw(IDPKRenderTarget* target, CDPKResourceUseList* node, CDPKGState* state,
                              CDPKParser* document, CDPKResourceCache* cache, CDPKResources* parentResources,
                              CDPKDisplayList* displayList, CDPKGraphicsList* graphicsList) const
{
    double matrix[6];
    // What was built since the last flush is drawn too: the stream is read
    // from its holder.
    if (m_holderStale)
        PutContentInHolder();
    // Only whether the data decode is asked here: the stream comes with the
    // caller's one reference, given back at once.
    CDPKByteStream* data = m_stream.IsStream() ? DPKOpenStreamData(m_stream) : nullptr;
    const bool readable = data != nullptr;
    if (data != nullptr)
        data->Release();
    if (!readable || !FitMatrix(matrix) || state == nullptr) {
        delete state;
        return 0;
    }

    // The fit maps to page coordinates, so it has to be applied to the base matrix and not to
    // whatever matrix the state had on arrival.
    state->RestoreBaseMatrix();
    state->ConcatMatrix(matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]);
    CDPKContentInterpreter::NestedRun run;
    run.target = target;
    run.document = document;
    run.content = &m_stream;
    run.state = state;
    run.cache = cache;
    run.resources = parentResources;
    // A cache means that the page is being recorded, and only then are the display and graphics
    // lists passed on; without one the content is rendered directly.
    run.mode = cache != nullptr ? DPK_MODE_RECORD : DPK_MODE_RENDER;
    if (cache != nullptr) {
        run.displayList = displayList;
        run.graphicsList = graphicsList;
    }
    run.list = node;
    run.itemsToTarget = true;
    CDPKContentInterpreter::RunNested(run);
    // The run works on this state through a plain pointer, so it can go only once RunNested has
    // returned.
    delete state;
    return 1;
}
