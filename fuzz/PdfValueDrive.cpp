/*
 * Turns fuzz bytes into numbered PDF objects plus one value, and writes such values back as bytes.
 * Reading recurses through ReadValue, a tag byte and then that kind's operands; CWriter mirrors
 * the layout, so a change to one side has to be made on the other. Names travel as one-byte
 * indexes into a list both sides must share, which the overloads taking a list install in t_names
 * for the length of the call. That pointer is plain shared state, so two threads cannot work with
 * different lists at once.
 */
#include "fuzz/PdfValueDrive.h"

#include <cstring>

#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfString.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfValueBuilder.h"

namespace PdfValueDrive {

namespace {

// These values are the byte format itself: renumbering one changes what existing inputs mean. The
// reader takes the tag byte modulo kTagCount, which must therefore stay above the highest tag
// here.
enum Tag : uint8_t {
    kNull = 0,
    kInteger = 1,
    kFixed = 2,
    kDouble = 3,
    kName = 4,
    kArray = 5,
    kDict = 6,
    kStream = 7,
    kRef = 8,
    kString = 9,
};

CDPKValue ReadValue(FuzzInput& in, CPdfDocumentDouble& doc, int depth);

// The name list of the document being read or written.
const std::vector<std::string>* t_names = nullptr;

// Falls back to Names() outside a NamesScope. The list must not be empty, since the readers take a
// byte modulo its size.
const std::vector<std::string>& CurrentNames() { return t_names != nullptr ? *t_names : Names(); }

// Puts back the previous list rather than null, so scopes nest, also when an exception leaves
// them. Only the address is kept, so the list has to outlive the scope.
class NamesScope {
public:
    explicit NamesScope(const std::vector<std::string>& names) : m_previous(t_names) { t_names = &names; }
    ~NamesScope() { t_names = m_previous; }

private:
    const std::vector<std::string>* m_previous;
};

// The caller has consumed the kDict tag; what follows is a count byte, then pairs of key index and
// tagged value.
CDPKValue ReadDict(FuzzInput& in, CPdfDocumentDouble& doc, int depth)
{
    CDPKValue dict = PdfDictOf({}, &doc);
    const int count = in.Byte();
    // The count is only an upper limit: a count of 255 on a short input ends as soon as the bytes
    // run out.
    for (int i = 0; i < count && in.Left() > 0; ++i) {
        const std::string& key = CurrentNames()[in.Byte() % CurrentNames().size()];
        dict.GetDict()->Set(doc.Name(key.c_str()), ReadValue(in, doc, depth + 1));
    }
    return dict;
}

CDPKValue ReadValue(FuzzInput& in, CPdfDocumentDouble& doc, int depth)
{
    // The tag is consumed before the depth test, so a value cut off at kMaxDepth costs one byte,
    // matching the single kNull that CWriter puts there.
    const int tag = in.Byte() % kTagCount;
    if (depth >= kMaxDepth)
        return CDPKValue::Null();
    switch (tag) {
    case kInteger:
        return PdfInteger(int32_t(in.U32()));
    case kFixed:
        // Fixed point with 16 fraction bits: 98304 reads as 1.5.
        return PdfReal(int32_t(in.U32()) / 65536.0);
    case kDouble: {
        // The low half is read in a statement of its own, because two reads inside one expression
        // could happen in either order.
        const uint64_t low = in.U32();
        const uint64_t bits = low | (uint64_t(in.U32()) << 32);
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        return PdfReal(v);
    }
    case kName:
        // Any byte names something: with the 51 entries of Names(), byte 60 gives index 9, "N".
        return PdfName(doc.Name(CurrentNames()[in.Byte() % CurrentNames().size()].c_str()));
    case kArray: {
        const int count = in.Byte();
        std::vector<CDPKValue> elements;
        for (int i = 0; i < count && in.Left() > 0; ++i)
            elements.push_back(ReadValue(in, doc, depth + 1));
        return PdfArrayOf(elements, &doc);
    }
    case kDict:
        return ReadDict(in, doc, depth);
    case kStream: {
        // The dictionary is a full tagged value one level down. Any other kind, including the null
        // left by the depth limit, becomes an empty dictionary.
        CDPKValue dict = ReadValue(in, doc, depth + 1);
        if (!dict.IsDict())
            dict = PdfDictOf({}, &doc);
        return PdfStreamOf(dict, in.Take(in.U16()));
    }
    case kRef:
        // ReadDocument stores objects from 1 up, so 0 or a number above the document's count names
        // none of them. An object may also refer to itself or to a later one.
        return PdfRef(in.Byte() % (kMaxObjects + 1), 0);
    case kString:
        return PdfStringOf(in.Take(in.U16()));
    default:
        return CDPKValue::Null();
    }
}

class CWriter {
public:
    void Value(const CDPKValue& value, int depth)
    {
        if (depth >= kMaxDepth) {
            Byte(kNull);
            return;
        }
        int number = 0;
        int generation = 0;
        // A reference is written as its number alone, without its target, so cycles between
        // objects do not recurse here. The generation is dropped and reads back as 0.
        if (value.GetRef(number, generation)) {
            Byte(kRef);
            Byte(uint8_t(number));
        } else if (value.IsInteger()) {
            Byte(kInteger);
            U32(uint32_t(value.GetInteger()));
        } else if (value.IsReal()) {
            Real(value.GetReal());
        } else if (value.IsName()) {
            Name(value.GetName());
        } else if (const CDPKString* text = value.GetString()) {
            Byte(kString);
            Bytes(text->GetBytes(), text->GetLength());
        } else if (const CDPKArray* array = value.GetArray()) {
            Byte(kArray);
            Byte(uint8_t(array->GetCount()));
            CDPKValue element;
            for (int i = 0; i < array->GetCount() && i < 255; ++i) {
                array->GetAtRaw(element, i);
                Value(element, depth + 1);
            }
        } else if (value.IsDict()) {
            Dict(*value.GetDict(), depth);
        } else if (value.IsStream()) {
            Stream(value, depth);
        } else {
            Byte(kNull);
        }
    }

    std::vector<uint8_t> out;

private:
    void Byte(uint8_t b) { out.push_back(b); }
    void U16(uint16_t v)
    {
        Byte(uint8_t(v));
        Byte(uint8_t(v >> 8));
    }
    void U32(uint32_t v)
    {
        U16(uint16_t(v));
        U16(uint16_t(v >> 16));
    }
    void Bytes(const uint8_t* data, int length)
    {
        // The length field has 16 bits, so longer data is cut to its first 65535 bytes.
        const int n = length < 65535 ? length : 65535;
        U16(uint16_t(n));
        out.insert(out.end(), data, data + n);
    }
    int NameIndex(const char* name) const
    {
        for (size_t i = 0; i < CurrentNames().size() && i < 256; ++i) {
            if (CurrentNames()[i] == name)
                return int(i);
        }
        return -1;
    }
    void Name(const char* name)
    {
        const int index = NameIndex(name);
        // A name outside the list has no encoding; null takes its place, so later array elements
        // keep their positions.
        if (index < 0) {
            Byte(kNull);
            return;
        }
        Byte(kName);
        Byte(uint8_t(index));
    }
    void Real(double v)
    {
        const double fixed = v * 65536.0;
        // The range is tested before the cast, which is undefined for values an int32_t cannot
        // hold. 0.5 gives 32768 and goes out as kFixed; 0.1 gives 6553.6 and needs all eight
        // bytes, as does NaN, which fails the comparisons.
        if (fixed >= -2147483648.0 && fixed <= 2147483647.0 && double(int32_t(fixed)) == fixed) {
            Byte(kFixed);
            U32(uint32_t(int32_t(fixed)));
            return;
        }
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof v);
        Byte(kDouble);
        U32(uint32_t(bits));
        U32(uint32_t(bits >> 32));
    }
    void Dict(CDPKDict& dict, int depth)
    {
        Byte(kDict);
        // Entries are collected first because the count precedes them and keys outside the list
        // are left out of it.
        std::vector<std::pair<int, CDPKValue>> entries;
        for (int i = 0; i < dict.GetCount(); ++i) {
            const char* key = dict.GetKeyAt(i);
            const int index = NameIndex(key);
            if (index < 0)
                continue;
            CDPKValue value;
            dict.GetRaw(value, key);
            entries.emplace_back(index, value);
        }
        Byte(uint8_t(entries.size()));
        for (const auto& [index, value] : entries) {
            Byte(uint8_t(index));
            Value(value, depth + 1);
        }
    }
    void Stream(const CDPKValue& stream, int depth)
    {
        Byte(kStream);
        CDPKValue dict;
        DPKStreamDict(dict, stream);
        Value(dict, depth + 1);
        std::vector<uint8_t> data;
        DPKReadStreamData(stream, 65535, data);
        Bytes(data.data(), int(data.size()));
    }
};

} // namespace

// A name's position is its encoding, so inserting or reordering changes existing inputs.
const std::vector<std::string>& Names()
{
    static const std::vector<std::string> names = {
        // Functions.
        "FunctionType", "Domain", "Range", "Size", "BitsPerSample", "Encode", "Decode", "C0", "C1", "N", "Functions",
        "Bounds", "Order", "Identity",
        // Colour spaces.
        "DeviceGray", "G", "DeviceRGB", "RGB", "DeviceCMYK", "CMYK", "CalGray", "CalRGB", "Lab", "ICCBased", "Indexed",
        "I", "Separation", "DeviceN", "Pattern", "WhitePoint", "BlackPoint", "Gamma", "Matrix", "Alternate", "None",
        "All",
        // Other names: colorants and keys of no meaning here.
        "Spot", "Cyan", "Orange", "Type", "Length",
        // Shadings (appended, so that the indices of older seeds stay).
        "ShadingType", "ColorSpace", "Background", "BBox", "Coords", "Extend", "Function", "BitsPerCoordinate",
        "BitsPerComponent", "BitsPerFlag"};
    return names;
}

// Not interchangeable with Names(): index 0 is "Type" here and "FunctionType" there.
const std::vector<std::string>& FontNames()
{
    static const std::vector<std::string> names = {
        // Font dictionaries and descriptors.
        "Type", "Font", "Subtype", "Type0", "Type1", "MMType1", "Type1C", "Type3", "TrueType", "CIDFontType0",
        "CIDFontType2", "CIDFontType0C", "OpenType", "BaseFont", "FontDescriptor", "FontName", "Flags", "FontFamily",
        "FontFile", "FontFile2", "FontFile3", "MissingWidth", "Ascent", "Descent", "FontBBox", "FirstChar",
        "LastChar", "Widths", "ToUnicode",
        // Encodings of simple fonts.
        "Encoding", "BaseEncoding", "Differences", "WinAnsiEncoding", "MacRomanEncoding", "MacExpertEncoding",
        "StandardEncoding",
        // Composite fonts.
        "DescendantFonts", "CIDSystemInfo", "Registry", "Ordering", "DW", "W", "DW2", "W2", "CIDToGIDMap",
        "Identity", "CMapName", "WMode", "UseCMap", "Identity-H", "Identity-V", "UniGB-UCS2-H", "GBK-EUC-H",
        "90ms-RKSJ-H", "UniJIS-UCS2-H",
        // Font and glyph names.
        "Symbol", "ZapfDingbats", "Arial,Bold", "Times-Roman", "ABCDEF+Verdana,Bold", "A", "a1", "G41", "G3A", "g65",
        "fi", ".notdef", "Length"};
    return names;
}

CDPKValue ReadDocument(FuzzInput& in, CPdfDocumentDouble& doc, const std::vector<std::string>& names)
{
    NamesScope scope(names);
    return ReadDocument(in, doc);
}

std::vector<uint8_t> WriteDocument(const std::vector<CDPKValue>& objects, const CDPKValue& value,
                                   const std::vector<std::string>& names)
{
    NamesScope scope(names);
    return WriteDocument(objects, value);
}

CDPKValue ReadDocument(FuzzInput& in, CPdfDocumentDouble& doc)
{
    // The count byte is reduced to 0 to kMaxObjects; the objects come first, and the value after
    // them is the result.
    const int objects = in.Byte() % (kMaxObjects + 1);
    for (int i = 1; i <= objects; ++i)
        doc.Put(i, 0, ReadValue(in, doc, 0));
    return ReadValue(in, doc, 0);
}

std::vector<uint8_t> WriteDocument(const std::vector<CDPKValue>& objects, const CDPKValue& value)
{
    CWriter writer;
    // Objects beyond kMaxObjects are dropped, and the count is limited to match. objects[0] reads
    // back as object 1, so references must count from 1.
    writer.out.push_back(uint8_t(objects.size() < size_t(kMaxObjects) ? objects.size() : size_t(kMaxObjects)));
    for (size_t i = 0; i < objects.size() && i < size_t(kMaxObjects); ++i)
        writer.Value(objects[i], 0);
    writer.Value(value, 0);
    return writer.out;
}

} // namespace PdfValueDrive
