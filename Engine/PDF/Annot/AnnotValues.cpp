/*
 * Converts between PDF object values and the plain fields of annotations: numbers, points,
 * colours, line endings, border data, texts and embedded files. The readers check a value's kind
 * and count, and those that take numbers use one shared helper that delivers the whole run or
 * nothing. The writers build new values and store them under their key, or remove the key when the
 * field has nothing to say. An embedded file is read in two stages: its texts and stream value at
 * once, its bytes when GetData first asks, through a store that shares decoded results and charges
 * each decode to one budget.
 */
#include "Engine/PDF/Annot/AnnotValues.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>

#include "Engine/Base/Charset.h"
#include "Engine/PDF/Core/TextString.h"
#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfObject.h"
#include "Engine/PDF/Object/NamePool.h"
#include "Engine/PDF/Object/ObjectOwner.h"
#include "Engine/PDF/Object/PdfScalars.h"
#include "Engine/PDF/Object/PdfString.h"

namespace {

// A style code is the index into this table, so the order of the names fixes the meaning of the
// codes: OpenArrow is 4, Slash is 9. Reading and writing both go through it.
constexpr const char* kLineEndings[kDPKLineEndingCount] = {
    "None", "Square", "Circle", "Diamond", "OpenArrow", "ClosedArrow", "Butt", "ROpenArrow", "RClosedArrow", "Slash",
};
// Four corner points of x and y each.
constexpr int kQuadNumbers = 8;
constexpr int kMatrixNumbers = 6;
constexpr double kMaxEffectIntensity = 2;

double Clamp(double value, double low, double high)
{
    // NaN compares false with both bounds and would pass through the next line unchanged, so it is
    // caught first and becomes the lower bound.
    if (std::isnan(value))
        return low;
    return value < low ? low : value > high ? high : value;
}

// Every element from first on as a number; false at the first non-number.
bool ReadNumbers(const CDPKArray& array, int count, std::vector<double>& out)
{
    // The output is emptied here and again on failure, so a caller finds either all count numbers
    // or none and never a partial run. count must not be negative, since the cast below would turn
    // it into an enormous reservation.
    out.clear();
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        CDPKValue element;
        array.GetAt(element, i);
        if (!element.IsNumber()) {
            out.clear();
            return false;
        }
        out.push_back(element.GetNumber());
    }
    return true;
}

} // namespace

int DPKLineEndingOfName(const char* name)
{
    // The null test sits in the loop condition, so a null name skips the loop and ends at -1 like
    // an unknown one.
    for (int i = 0; name != nullptr && i < kDPKLineEndingCount; ++i) {
        if (std::strcmp(name, kLineEndings[i]) == 0)
            return i;
    }
    return -1;
}

const char* DPKLineEndingName(int style)
{
    return style >= 0 && style < kDPKLineEndingCount ? kLineEndings[style] : nullptr;
}

void DPKReadLineEndings(const CDPKArray& array, int& start, int& end)
{
    // Both results are set before the count is tested, so an array of any other length means None
    // at both ends and no value of the caller survives.
    start = kDPKLineEndingNone;
    end = kDPKLineEndingNone;
    if (array.GetCount() != 2)
        return;
    int previous = kDPKLineEndingNone;
    int styles[2];
    for (int i = 0; i < 2; ++i) {
        CDPKValue element;
        array.GetAt(element, i);
        const int style = element.IsName() ? DPKLineEndingOfName(element.GetName()) : -1;
        // An unknown start falls back to None, an unknown end to the start: [/Foo /Circle] gives
        // None and Circle, [/Circle 5] gives Circle twice.
        styles[i] = style >= 0 ? style : previous;
        previous = styles[i];
    }
    start = styles[0];
    end = styles[1];
}

std::vector<double> DPKReadColorArray(const CDPKArray& array)
{
    // The count alone tells the colour space: 1 is gray, 3 RGB, 4 CMYK. It is tested before any
    // element is read.
    const int n = array.GetCount();
    std::vector<double> components;
    if ((n != 1 && n != 3 && n != 4) || !ReadNumbers(array, n, components))
        return {};
    // Out-of-range components are corrected rather than rejected: 2, -1 and 0.5 become 1, 0 and
    // 0.5.
    for (double& c : components)
        c = Clamp(c, 0, 1);
    return components;
}

bool DPKReadLinePoints(const CDPKArray& array, std::vector<double>& line)
{
    if (array.GetCount() != 4)
        return false;
    // The result is ignored because ReadNumbers has already emptied line on a failure; the
    // returned true speaks only for the count.
    ReadNumbers(array, 4, line);
    return true;
}

std::vector<double> DPKReadNumberArray(const CDPKArray& array)
{
    std::vector<double> numbers;
    if (!ReadNumbers(array, array.GetCount(), numbers))
        return {};
    for (double n : numbers) {
        // Written as a negated comparison so that NaN is rejected too; n < 0 would let it pass.
        if (!(n >= 0))
            return {};
    }
    return numbers;
}

std::vector<double> DPKReadVertices(const CDPKArray& array)
{
    std::vector<double> points;
    // Integer division rounds down to whole pairs: seven elements give 7 / 2 * 2 = 6 numbers.
    ReadNumbers(array, array.GetCount() / 2 * 2, points);
    return points;
}

std::vector<double> DPKReadQuadPoints(const CDPKArray& array, const DPKRect& rectangle)
{
    std::vector<double> points;
    // An empty array passes the remainder test, since 0 % 8 is 0, and reads as no points. The
    // caller cannot tell it from a rejected array.
    if (array.GetCount() % kQuadNumbers != 0 || !ReadNumbers(array, array.GetCount(), points))
        return {};
    for (size_t i = 0; i < points.size(); ++i) {
        const double n = points[i];
        // Even indexes are x and odd ones y. The rectangle must already be read and have its sides
        // in order; with left above right no point would count as inside.
        const bool inside =
            i % 2 == 0 ? rectangle.left <= n && n <= rectangle.right : rectangle.bottom <= n && n <= rectangle.top;
        if (!inside)
            return {};
    }
    return points;
}

bool DPKReadCalloutLine(const CDPKArray& array, std::vector<double>& points)
{
    const int n = array.GetCount();
    if (n != 4 && n != 6)
        return false;
    // Only the count decides the result here as well; a non-number shows up as empty points.
    ReadNumbers(array, n, points);
    return true;
}

void DPKReadBorderStyle(const CDPKDict& bs, double& width, std::vector<double>& dashes)
{
    CDPKValue value;
    bs.Get(value, DPKNames::W);
    if (value.IsNumber())
        width = value.GetNumber();
    bs.Get(value, DPKNames::S);
    if (value.IsName() && std::strcmp(value.GetName(), "D") == 0) {
        bs.Get(value, DPKNames::D);
        if (const CDPKArray* d = value.GetArray(); d != nullptr)
            dashes = DPKReadNumberArray(*d);
    } else {
        // A missing S lands here too, so a D array beside it is not used.
        dashes.clear();
    }
}

void DPKReadBorderEffect(const CDPKDict& be, bool& cloudy, double& intensity)
{
    CDPKValue value;
    be.Get(value, DPKNames::S);
    // Assigned in either case, so a dictionary without S turns an earlier true back to false.
    cloudy = value.IsName() && std::strcmp(value.GetName(), "C") == 0;
    be.Get(value, DPKNames::I);
    if (value.IsNumber())
        intensity = value.GetNumber();
    intensity = Clamp(intensity, 0, kMaxEffectIntensity);
}

void DPKReadFixedPrint(const CDPKDict& fixedPrint, std::vector<double>& matrix, double& h, double& v)
{
    CDPKValue value;
    fixedPrint.Get(value, DPKNames::Matrix);
    // A shorter array leaves matrix as the caller set it, while a non-number among the first six
    // empties it, because ReadNumbers clears its output on failure.
    if (const CDPKArray* m = value.GetArray(); m != nullptr && m->GetCount() >= kMatrixNumbers)
        ReadNumbers(*m, kMatrixNumbers, matrix);
    fixedPrint.Get(value, DPKNames::H);
    if (value.IsNumber())
        h = value.GetNumber();
    // value is used again for each key, so this depends on Get replacing it even when V is absent;
    // a number left from H would otherwise end up in v.
    fixedPrint.Get(value, DPKNames::V);
    if (value.IsNumber())
        v = value.GetNumber();
}

void DPKReadInkList(const CDPKArray& array, std::vector<std::vector<double>>& strokes)
{
    strokes.clear();
    for (int i = 0; i < array.GetCount(); ++i) {
        CDPKValue element;
        array.GetAt(element, i);
        const CDPKArray* stroke = element.GetArray();
        if (stroke == nullptr) {
            strokes.clear();
            return;
        }
        std::vector<double> points;
        // A stroke of fewer than two elements reads as zero pairs and is still added, so users of
        // strokes must accept empty entries.
        if (ReadNumbers(*stroke, stroke->GetCount() / 2 * 2, points))
            strokes.push_back(std::move(points));
    }
}

std::unique_ptr<wchar_t[]> DPKTextToWide(const uint8_t* bytes, int length)
{
    if (bytes == nullptr || length <= 0)
        return nullptr;
    return DPKDecodeTextCopy(bytes, length);
}

std::unique_ptr<wchar_t[]> DPKReadTextEntry(const CDPKDict& dict, const char* key)
{
    CDPKValue value;
    dict.Get(value, key);
    const CDPKString* s = value.GetString();
    return s != nullptr ? DPKTextToWide(s->GetBytes(), s->GetLength()) : nullptr;
}

std::unique_ptr<wchar_t[]> DPKNameToWide(const CDPKValue& name)
{
    const char* text = name.IsName() ? name.GetName() : nullptr;
    if (text == nullptr)
        return nullptr;
    // An empty name has length 0 and therefore gives null, like a value of another kind.
    return DPKTextToWide(reinterpret_cast<const uint8_t*>(text), static_cast<int>(std::strlen(text)));
}

int DPKNameIndex(const CDPKValue& name, const char* const* names, int count)
{
    const char* text = name.IsName() ? name.GetName() : nullptr;
    // strcmp needs each of the count entries to be non-null. With duplicate entries the first
    // index is returned.
    for (int i = 0; text != nullptr && i < count; ++i) {
        if (std::strcmp(text, names[i]) == 0)
            return i;
    }
    return -1;
}

bool CDPKAttachmentStore::Key::operator<(const Key& other) const
{
    // Numbered keys all carry a null object and so are ordered by number and generation alone; the
    // others differ by address. std::less is used because the built-in < on unrelated pointers
    // gives no guaranteed order, which a map needs.
    if (object != other.object)
        return std::less<const CDPKObject*>()(object, other.object);
    if (number != other.number)
        return number < other.number;
    return generation < other.generation;
}

std::shared_ptr<const std::vector<uint8_t>> CDPKAttachmentStore::Decode(const CDPKValue& stream, int64_t sizeHint)
{
    const CDPKObject* object = stream.GetObject();
    // Starts as an address key; a stream with an object number trades the address for it, so
    // object 12 of generation 0 becomes {null, 12, 0} and matches however often it is loaded.
    Key key{object, 0, 0};
    if (object != nullptr && object->IsIndirect() && object->GetObjNum() > 0)
        key = Key{nullptr, object->GetObjNum(), object->GetGenNum()};
    if (object != nullptr) {
        const auto found = m_decoded.find(key);
        // A remembered null is returned too: a stream that failed or did not fit is not tried a
        // second time.
        if (found != m_decoded.end())
            return found->second;
    }
    std::shared_ptr<std::vector<uint8_t>> data;
    if (m_left > 0) {
        try {
            data = std::make_shared<std::vector<uint8_t>>();
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        // One byte beyond the budget tells a file that does not fit from
        // one that just fits.
        const int64_t room = m_left;
        // With 100 bytes left the limit is 101: a result of 100 is kept, one of 101 is dropped.
        // The hint is held to 0 and the room left, so a false Size cannot ask for more than the
        // budget.
        const bool read = DPKReadStreamData(stream, room + 1, *data, std::clamp<int64_t>(sizeHint, 0, room));
        const auto got = static_cast<int64_t>(data->size());
        // The bytes decoded count against the budget whether kept or not:
        // the work a list spends on its files is bounded too.
        m_left -= std::min(got, room);
        if (!read || got > room)
            data.reset();
    }
    if (object != nullptr) {
        try {
            // Remembering the result only saves work. If the map cannot grow, data is still
            // returned, and a later call decodes and charges the stream again.
            m_decoded[key] = data;
        } catch (const std::bad_alloc&) {
        }
    }
    return data;
}

void CDPKFileSpec::GetData(__DPK_FILEDATA* data)
{
    if (!m_decoded && m_embedded) {
        // Set before the attempt, so a failed decode is not repeated on the next call.
        m_decoded = true;
        if (m_store == nullptr) {
            // A store of the record's own has the full default budget, shared with no other file.
            m_ownStore = std::make_unique<CDPKAttachmentStore>();
            m_store = m_ownStore.get();
        }
        m_data = m_store->Decode(m_stream, m_size);
    }
    // Tested after the decode, so a call with null still loads the bytes.
    if (data == nullptr)
        return;
    const bool has = m_data != nullptr && !m_data->empty();
    // The cast to int holds because the store's default budget of 256 MiB, 268435456 bytes, is
    // below the int limit; a larger budget would need a wider length.
    data->length = has ? static_cast<int>(m_data->size()) : 0;
    // The pointer is borrowed: it lasts as long as the record or its store keeps the shared bytes.
    data->data = has ? m_data->data() : nullptr;
}

void DPKReadFileSpec(const CDPKDict& spec, CDPKFileSpec& record)
{
    if (auto name = DPKReadTextEntry(spec, DPKNames::F); name != nullptr)
        record.m_fileName = std::move(name);
    if (auto name = DPKReadTextEntry(spec, DPKNames::UF); name != nullptr)
        record.m_unicodeFileName = std::move(name);
    CDPKValue ef;
    spec.Get(ef, DPKNames::EF);
    const CDPKDict* files = ef.GetDict();
    if (files == nullptr)
        return;
    CDPKValue stream;
    files->Get(stream, DPKNames::F);
    if (!stream.IsStream())
        return;
    // Set before the stream's dictionary is looked at, so a file without readable Subtype or
    // Params still counts as embedded and can be decoded.
    record.m_embedded = true;
    record.m_stream = stream;
    CDPKValue dictValue;
    DPKStreamDict(dictValue, stream);
    const CDPKDict* dict = dictValue.GetDict();
    if (dict == nullptr)
        return;
    CDPKValue value;
    dict->Get(value, DPKNames::Subtype);
    if (auto mime = DPKNameToWide(value); mime != nullptr)
        record.m_mimeType = std::move(mime);
    dict->Get(value, DPKNames::Params);
    const CDPKDict* params = value.GetDict();
    if (params == nullptr)
        return;
    params->Get(value, DPKNames::Size);
    if (value.IsInteger())
        record.m_size = value.GetInteger();
    if (auto date = DPKReadTextEntry(*params, DPKNames::CreationDate); date != nullptr)
        record.m_creationDate = std::move(date);
    if (auto date = DPKReadTextEntry(*params, DPKNames::ModDate); date != nullptr)
        record.m_modDate = std::move(date);
    params->Get(value, DPKNames::CheckSum);
    // Copied as raw bytes, not decoded as text: a checksum may contain zeros, so its length is
    // kept with it.
    if (const CDPKString* sum = value.GetString(); sum != nullptr && sum->GetLength() > 0)
        record.m_checkSum.assign(sum->GetBytes(), sum->GetBytes() + sum->GetLength());
}

void DPKClearFileSpec(CDPKFileSpec& record)
{
    record.m_fileName.reset();
    record.m_unicodeFileName.reset();
    record.m_mimeType.reset();
    record.m_creationDate.reset();
    record.m_modDate.reset();
    record.m_checkSum.clear();
    // Gives up only this record's share; bytes that a store has kept stay until the store goes.
    record.m_data.reset();
    record.m_stream.Drop();
}

void DPKMakeReal(CDPKValue& out, double value)
{
    // -1: the number of a direct real.
    CDPKReal::Create(out, -1, 0, value);
}

void DPKMakeRealArray(CDPKValue& out, CDPKObjectOwner* owner, const double* values, size_t count)
{
    CDPKArray::Create(out, owner, 0, 0, 0);
    CDPKArray* array = out.GetArray();
    // For count 0 the empty array is already the full result and values is not read. If no array
    // could be made, out is not one, which callers test before they store it.
    if (array == nullptr || count == 0)
        return;
    // Made apart and moved in at once: an ink list of a few hundred points
    // would otherwise grow the array step by step, copying as it goes.
    std::vector<CDPKValue> numbers(count);
    for (size_t i = 0; i < count; ++i)
        DPKMakeReal(numbers[i], values[i]);
    array->AppendMoved(numbers.data(), count);
}

void DPKWriteColorArray(CDPKObjectOwner* owner, CDPKDict& dict, const double* color, int count, bool interior)
{
    if (color == nullptr || (count != 1 && count != 3 && count != 4))
        return;
    CDPKValue array;
    DPKMakeRealArray(array, owner, color, static_cast<size_t>(count));
    if (array.IsArray())
        dict.Set(interior ? DPKNames::IC : DPKNames::C, array);
}

void DPKWriteQuadPoints(CDPKObjectOwner* owner, CDPKDict& dict, const double* quads, int count)
{
    if (quads == nullptr)
        return;
    CDPKValue array;
    // A negative count is raised to 0 before the cast, where it would wrap to a huge size. Two
    // quadrilaterals give 16 reals.
    DPKMakeRealArray(array, owner, quads, static_cast<size_t>(std::max(count, 0)) * kQuadNumbers);
    if (array.IsArray())
        dict.Set(DPKNames::QuadPoints, array);
}

void DPKWriteLineEndings(CDPKObjectOwner* owner, CDPKDict& dict, int start, int end)
{
    // None at both ends is the PDF default, so the key can go. This path needs no owner; the one
    // below does, to intern the names.
    if (start == kDPKLineEndingNone && end == kDPKLineEndingNone) {
        dict.Remove(DPKNames::LE);
        return;
    }
    CDPKValue array;
    CDPKArray::Create(array, owner, 0, 0, 0);
    CDPKArray* styles = array.GetArray();
    if (styles == nullptr || owner == nullptr || owner->GetNamePool() == nullptr)
        return;
    for (int style : {start, end}) {
        const char* name = DPKLineEndingName(style);
        // A skipped style shortens the array: start 4 with end 12 writes OpenArrow alone, which
        // DPKReadLineEndings reads as None at both ends because it wants exactly two.
        if (name == nullptr)
            continue;
        CDPKValue value;
        value.SetName(owner->GetNamePool()->Intern(name));
        styles->Append(value);
    }
    dict.Set(DPKNames::LE, array);
}

void DPKWriteBorderEffect(CDPKObjectOwner* owner, CDPKDict& dict, bool cloudy, double intensity)
{
    if (!cloudy) {
        dict.Remove(DPKNames::BE);
        return;
    }
    // A new dictionary takes the place of the old BE, so other keys in that one are not carried
    // over. The intensity is written as given; the limit of 0 to 2 is applied on reading.
    CDPKValue effect;
    CDPKDict::Create(effect, owner, 0, 0, 0);
    CDPKDict* be = effect.GetDict();
    if (be == nullptr)
        return;
    CDPKValue value;
    value.SetName(DPKNames::C);
    be->Set(DPKNames::S, value);
    DPKMakeReal(value, intensity);
    be->Set(DPKNames::I, value);
    dict.Set(DPKNames::BE, effect);
}

void DPKWideToTextString(CDPKValue& out, CDPKObjectOwner* owner, const wchar_t* text)
{
    std::vector<uint8_t> bytes;
    // High byte first, as the FE FF mark announces: 0x20AC is stored as 20 AC.
    const auto unit = [&bytes](uint32_t u) {
        bytes.push_back(static_cast<uint8_t>(u >> 8));
        bytes.push_back(static_cast<uint8_t>(u & 0xFF));
    };
    for (const wchar_t* p = text; p != nullptr && *p != 0; ++p) {
        if (bytes.empty()) {
            bytes.push_back(0xFE);
            bytes.push_back(0xFF);
        }
        const auto c = static_cast<uint32_t>(*p);
        // Beyond the 16 bits of one unit a character takes a surrogate
        // pair; cut to 16 bits it would read back as another character.
        if (c > 0xFFFF && c <= 0x10FFFF) {
            // The offset above 0x10000 is split into two halves of ten bits. For U+1F600 it is
            // 0xF600: the upper bits 0x3D give D83D, the lower bits 0x200 give DE00.
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else if (c > 0x10FFFF) {
            // Beyond the last Unicode code point there is nothing to encode, so the replacement
            // character stands in.
            unit(0xFFFD);
        } else {
            // Where wchar_t has 16 bits, surrogate halves already in the text arrive one by one
            // and pass through here unchanged, which is valid UTF-16 again.
            unit(c);
        }
    }
    CDPKString::Create(out, owner, 0, 0, 0, bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()));
}

bool DPKWideToDateString(CDPKValue& out, CDPKObjectOwner* owner, const wchar_t* text)
{
    std::unique_ptr<char[]> narrow(text != nullptr ? WideToNarrowPath(text, kCodePageLocale) : nullptr);
    if (narrow == nullptr)
        return false;
    // Stored byte for byte with no FE FF mark, unlike the text strings above: PDF dates are plain
    // ASCII.
    CDPKString::Create(out, owner, 0, 0, 0, reinterpret_cast<const uint8_t*>(narrow.get()),
                       static_cast<int>(std::strlen(narrow.get())));
    return out.GetString() != nullptr;
}
