/*
 * Turns a stream dictionary's filter entries into a chain of decoding stages, each reading from
 * the one before it and the first from the raw stream. CreateDecodeChain reads the entries, puts a
 * decryption stage in front when the document's security calls for one, then calls
 * CreateFilterStream for each name; that maps the name to an id and builds the matching stage with
 * its parameters. When a stage cannot be allocated, the stages built so far are dropped and the
 * result is null. The stream objects reach all this through a source object installed during
 * static initialization.
 */
#include "Engine/PDF/Filter/DecodeChain.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "Engine/PDF/Filter/CryptStream.h"
#include "Engine/PDF/Filter/DecodeStages.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/IDPKDecoderSource.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Object/RawStream.h"
#include "Engine/PDF/Parser/Parser.h"

namespace {

struct FilterName {
    const char* text;
    int32_t id;
};

// In the order names are compared: full name, then abbreviation.
constexpr FilterName kFilterNames[] = {
    {"ASCIIHexDecode", kDPKFilterASCIIHex},
    {"AHx", kDPKFilterASCIIHex},
    {"ASCII85Decode", kDPKFilterASCII85},
    {"A85", kDPKFilterASCII85},
    {"LZWDecode", kDPKFilterLZW},
    {"LZW", kDPKFilterLZW},
    {"FlateDecode", kDPKFilterFlate},
    {"Fl", kDPKFilterFlate},
    {"RunLengthDecode", kDPKFilterRunLength},
    {"RL", kDPKFilterRunLength},
    {"CCITTFaxDecode", kDPKFilterCCITTFax},
    {"CCF", kDPKFilterCCITTFax},
    {"JBIG2Decode", kDPKFilterJBIG2},
    {"DCTDecode", kDPKFilterDCT},
    {"DCT", kDPKFilterDCT},
    {"JPXDecode", kDPKFilterJPX},
    {"JPX", kDPKFilterJPX},
    {"Crypt", kDPKFilterCrypt},
    {"DjVuDecode", kDPKFilterDjVu},
    {"WaveletDecode", kDPKFilterWavelet},
    {"Wavelet", kDPKFilterWavelet},
};

// Fax rows of a stream that does not say: the width of a fax page.
constexpr int kDefaultFaxColumns = 1728;
constexpr int kDefaultDjVuComponents = 8;

// JPXDecode data made by the JasPer library is recognised by this text in
// its first bytes and handed to the Wavelet stage.
constexpr char kJasPerMark[] = "Creator: JasPer";
constexpr int32_t kJasPerScan = 128;

constexpr char kIdentityCryptFilter[] = "Identity";

// Security handlers up to this version decrypt stream data with RC4 in the
// window; later ones through crypt filters, in a Crypt stage.
constexpr double kChainLastRc4Version = 2.1;

// A parameter of the kind asked for, else the default: integers must be
// integer values, flags boolean values.
template <typename T>
T Parameter(const CDPKDict* parameters, const char* key, T fallback)
{
    if (parameters == nullptr)
        return fallback;
    CDPKValue value;
    parameters->Get(value, key);
    if constexpr (std::is_same_v<T, bool>)
        return value.IsBool() ? value.GetBool() : fallback;
    else
        return value.IsInteger() ? value.GetInteger() : fallback;
}

int IntegerParameter(const CDPKDict* parameters, const char* key, int fallback)
{
    return Parameter<int>(parameters, key, fallback);
}

bool BoolParameter(const CDPKDict* parameters, const char* key, bool fallback)
{
    return Parameter<bool>(parameters, key, fallback);
}

bool IsJasPerData(CDPKByteStream* source)
{
    uint8_t head[kJasPerScan];
    int32_t got = 0;
    source->Reset();
    source->Read(head, kJasPerScan, &got);
    // The stage chosen after this probe reads the same source, so the probe's reading must not
    // count.
    source->Restore();
    // Leaves out the terminating zero, which the data need not hold: the mark is 15 bytes, so with
    // 128 bytes read the last position compared is 113, and fewer than 15 bytes never match.
    const size_t markLength = sizeof kJasPerMark - 1;
    for (int32_t i = 0; i + int32_t(markLength) <= got; ++i) {
        if (std::memcmp(head + i, kJasPerMark, markLength) == 0)
            return true;
    }
    return false;
}

// A Crypt stage over source for the crypt filter named name (null: none
// named). The Identity filter stores the data as they are: it adds no stage.
CDPKByteStream* CreateCryptStage(CDPKParser* parser, CDPKByteStream* source, const char* name, int number,
                                 int generation)
{
    const char* filterName = name != nullptr ? name : kIdentityCryptFilter;
    // Identity is looked up like any other name, so a parser that returns a filter for it still
    // gets a stage; source comes back unchanged only when there is none.
    CDPKCryptFilter* filter = parser != nullptr ? parser->FindCryptFilter(filterName) : nullptr;
    if (filter == nullptr && std::strcmp(filterName, kIdentityCryptFilter) == 0)
        return source;
    // Another name without a filter still gets a stage. Having nothing to decrypt with, it
    // delivers no data, so encrypted bytes are not passed on as if they were decoded.
    auto* stage = new (std::nothrow) CDPKCryptStream(source);
    if (stage == nullptr) {
        delete filter;
        return nullptr;
    }
    stage->SetCryptFilter(filter, number, generation);
    return stage;
}

// True for a Crypt filter in any position. CreateDecodeChain then adds no decryption stage of its
// own, since the named one does that work and the data would otherwise be decrypted twice.
bool NamesCrypt(const CDPKValue& filters)
{
    if (filters.IsName())
        return std::strcmp(filters.GetName(), "Crypt") == 0;
    const CDPKArray* array = filters.GetArray();
    if (array == nullptr)
        return false;
    for (int i = 0; i < array->GetCount(); ++i) {
        CDPKValue element;
        array->GetAt(element, i);
        if (element.IsName() && std::strcmp(element.GetName(), "Crypt") == 0)
            return true;
    }
    return false;
}

// Releases a chain of stages down to (not including) the raw stream the
// caller holds.
void DropChain(CDPKByteStream* chain, CDPKByteStream* raw)
{
    // Taking a reference and giving it back lets the count reach zero for a chain nobody holds
    // yet, which frees it. The raw stream is exempt, because the caller's reference covers it.
    if (chain != nullptr && chain != raw) {
        chain->AddRef();
        chain->Release();
    }
}

// The stream objects' decoder source: the chain and its stages.
class CDPKFilterDecoderSource final : public IDPKDecoderSource {
public:
    CDPKByteStream* CreateDecodeChain(CDPKRawStream* raw, const CDPKValue& dictionary, int number, int generation,
                                      bool variant) const override;
    CDPKByteStream* CreateFilterStream(CDPKRawStream* raw, const char* name, CDPKParser* parser, CDPKByteStream* source,
                                       const CDPKValue& parameters, int number, int generation,
                                       bool variant) const override;
};

// Static, because the installation below hands out its address for the rest of the run.
const CDPKFilterDecoderSource kFilterDecoderSource;

// The stream objects sit below this layer and find it through the source
// installed here, before main: nothing decodes before main.
[[maybe_unused]] const bool kFilterDecoderSourceInstalled = (DPKSetDecoderSource(&kFilterDecoderSource), true);

} // namespace

// Every program that links the PDF engine asks the linker for this symbol
// (CMakeLists.txt), so that this file, and the installation above, is
// linked in even where nothing else of the filter layer is called.
extern "C" const int DPKFilterDecoderSourceLinked = 1;

// Names must match exactly, case included. The parser, when there is one, has the last word on the
// id of a listed name; a null or unlisted name gives the unknown id without asking it.
int32_t DPKFilterIdFromName(CDPKParser* parser, const char* name)
{
    if (name == nullptr)
        return kDPKFilterUnknown;
    for (const FilterName& entry : kFilterNames) {
        if (std::strcmp(name, entry.text) == 0)
            return parser != nullptr ? parser->MapFilterId(entry.id) : entry.id;
    }
    return kDPKFilterUnknown;
}

CDPKByteStream* CDPKFilterDecoderSource::CreateFilterStream(CDPKRawStream* raw, const char* name, CDPKParser* parser,
                                                            CDPKByteStream* source, const CDPKValue& parameters,
                                                            int number, int generation, bool variant) const
{
    (void)raw;
    int32_t id = DPKFilterIdFromName(parser, name);
    // Tested after the name is mapped, so it sees the parser's choice of id, and only for JPX, as
    // the probe has to read from the source.
    if (id == kDPKFilterJPX && source != nullptr && IsJasPerData(source))
        id = kDPKFilterWavelet;
    const CDPKDict* p = parameters.GetDict();
    switch (id) {
    case kDPKFilterASCIIHex:
        return new (std::nothrow) CDPKASCIIHexStream(source);
    case kDPKFilterASCII85:
        return new (std::nothrow) CDPKASCII85Stream(source);
    case kDPKFilterLZW:
        return new (std::nothrow) CDPKLZWStream(
            source, IntegerParameter(p, DPKNames::Predictor, 1), IntegerParameter(p, DPKNames::Columns, 1),
            IntegerParameter(p, DPKNames::Colors, 1), IntegerParameter(p, DPKNames::BitsPerComponent, 8),
            IntegerParameter(p, DPKNames::EarlyChange, 1));
    case kDPKFilterFlate:
        return new (std::nothrow) CDPKFlateStream(
            source, IntegerParameter(p, DPKNames::Predictor, 1), IntegerParameter(p, DPKNames::Columns, 1),
            IntegerParameter(p, DPKNames::Colors, 1), IntegerParameter(p, DPKNames::BitsPerComponent, 8));
    case kDPKFilterRunLength:
        return new (std::nothrow) CDPKRunLengthStream(source);
    case kDPKFilterCCITTFax:
        return new (std::nothrow) CDPKCCITTFaxStream(
            source, IntegerParameter(p, DPKNames::K, 0), BoolParameter(p, DPKNames::EndOfLine, false),
            BoolParameter(p, DPKNames::EncodedByteAlign, false),
            IntegerParameter(p, DPKNames::Columns, kDefaultFaxColumns), IntegerParameter(p, DPKNames::Rows, 0),
            BoolParameter(p, DPKNames::EndOfBlock, true), BoolParameter(p, DPKNames::BlackIs1, false));
    case kDPKFilterJBIG2: {
        CDPKValue globals;
        if (p != nullptr)
            p->Get(globals, DPKNames::JBIG2Globals);
        else
            globals.SetNull();
        return new (std::nothrow) CDPKJBIG2Stream(source, globals);
    }
    case kDPKFilterDCT:
        return new (std::nothrow) CDPKDCTStream(source, variant);
    case kDPKFilterJPX:
        return new (std::nothrow) CDPKJPXStream(source);
    case kDPKFilterCrypt: {
        CDPKValue filterName;
        if (p != nullptr)
            p->Get(filterName, DPKNames::Name);
        // A missing Name, or one that is not a name object, counts as Identity in
        // CreateCryptStage; unless the parser has a filter for that, source itself is returned.
        return CreateCryptStage(parser, source, filterName.IsName() ? filterName.GetName() : nullptr, number,
                                generation);
    }
    case kDPKFilterDjVu:
        return new (std::nothrow) CDPKDjVuStream(
            source, IntegerParameter(p, DPKNames::Components, kDefaultDjVuComponents),
            IntegerParameter(p, DPKNames::BitsPerComponent, 1), IntegerParameter(p, DPKNames::Length, 0));
    case kDPKFilterWavelet:
        return new (std::nothrow) CDPKWaveletStream(source);
    default:
        // An unknown filter gets a stage of its own rather than a null result, which
        // CreateDecodeChain takes as a failure of the whole chain.
        return new (std::nothrow) CDPKNullStream(source);
    }
}

CDPKByteStream* CDPKFilterDecoderSource::CreateDecodeChain(CDPKRawStream* raw, const CDPKValue& dictionary, int number,
                                                           int generation, bool variant) const
{
    if (raw == nullptr)
        return nullptr;
    CDPKValue filters;
    CDPKValue parms;
    if (const CDPKDict* dict = dictionary.GetDict()) {
        dict->Get(filters, DPKNames::Filter);
        if (filters.IsNull())
            dict->Get(filters, DPKNames::F);
        dict->Get(parms, DPKNames::DecodeParms);
        if (parms.IsNull())
            dict->Get(parms, DPKNames::DP);
    }
    CDPKParser* parser = raw->GetParser();
    CDPKByteStream* result = raw;

    const CDPKDict* streamDict = dictionary.GetDict();
    // Four conditions together: security is active, its version is above 2.1, no Crypt filter is
    // named, and the stream counts as encrypted, as it also does without a dictionary. At exactly
    // 2.1 no stage is added here.
    if (parser != nullptr && parser->IsSecurityActive() && parser->GetSecurityVersion() > kChainLastRc4Version &&
        !NamesCrypt(filters) && (streamDict == nullptr || parser->IsStreamEncrypted(*streamDict))) {
        // Encryption is applied after all filters when a PDF is written, so it has to be undone
        // first, directly on the raw bytes.
        result = CreateCryptStage(parser, result, parser->GetStmFName(), number, generation);
        if (result == nullptr)
            return nullptr;
    }

    if (filters.IsName()) {
        CDPKByteStream* stage =
            CreateFilterStream(raw, filters.GetName(), parser, result, parms, number, generation, variant);
        // No stage took the chain over, so it is released here; when result is still raw this does
        // nothing.
        if (stage == nullptr)
            DropChain(result, raw);
        return stage;
    }
    if (const CDPKArray* array = filters.GetArray()) {
        const CDPKArray* parmsArray = parms.GetArray();
        // Filters apply in array order. For ASCII85Decode followed by FlateDecode, the ASCII85
        // stage reads result as it stands, the Flate stage reads the ASCII85 stage, and the Flate
        // stage is returned. An empty array adds nothing.
        for (int i = 0; i < array->GetCount(); ++i) {
            CDPKValue element;
            array->GetAt(element, i);
            CDPKValue elementParms;
            // Parameters belong to filters by index; without a parameter array each stage falls
            // back to its defaults.
            if (parmsArray != nullptr)
                parmsArray->GetAt(elementParms, i);
            CDPKByteStream* stage;
            if (element.IsName())
                stage = CreateFilterStream(raw, element.GetName(), parser, result, elementParms, number, generation,
                                           variant);
            else
                stage = new (std::nothrow) CDPKNullStream(result);
            if (stage == nullptr) {
                DropChain(result, raw);
                return nullptr;
            }
            result = stage;
        }
        return result;
    }
    // A Filter entry that is neither a name nor an array, such as a number, makes the chain fail;
    // an absent one leaves the raw stream or the decryption stage as the result.
    if (!filters.IsNone() && !filters.IsNull()) {
        DropChain(result, raw);
        return nullptr;
    }
    return result;
}
