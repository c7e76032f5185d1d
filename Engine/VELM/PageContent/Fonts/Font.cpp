/*
 * Connects a font resource to its embedded program, the font cache of its document and the system
 * fonts. FinishLoad resolves where the program comes from, either a part of its own or an entry of
 * a cluster, and the later methods choose their path by that. Cache membership follows the font's
 * life: it is registered after a successful check, moved when the font changes context and removed
 * on destruction. Rendering describes the font in a request, lets the cache draw the glyph under
 * its lock and turns the coverage into a 24-bit bitmap.
 */
#include "Engine/VELM/PageContent/Fonts/Font.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FilePath.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/Render/Font/IFontRegistry.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/EngineStart.h"
#include "Engine/VELM/Diag/IXEKDiagLog.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"

using EngineResult::Propagate;

namespace {

constexpr int kFontLocationFile = EngineResult::LocationFile::kXEKFont;
constexpr int kProgramReadFailed = EngineResult::Location(kFontLocationFile, 58);
constexpr int kNoCache = EngineResult::Location(kFontLocationFile, 167);
constexpr int kRenderFailed = EngineResult::Location(kFontLocationFile, 175);
constexpr int kEmptyGlyph = EngineResult::Location(kFontLocationFile, 177);
constexpr int kNotClustered = EngineResult::Location(kFontLocationFile, 342);
constexpr int kCopyNoContext = EngineResult::Location(kFontLocationFile, 420);
constexpr int kCopyRead = EngineResult::Location(kFontLocationFile, 421);
constexpr int kCopyWrite = EngineResult::Location(kFontLocationFile, 422);
constexpr int kClusterCodesFailed = EngineResult::Location(kFontLocationFile, 347);
constexpr int kNoEmbeddedFont = EngineResult::Location(kFontLocationFile, 355);
constexpr int kNoClusterEntry = EngineResult::Location(kFontLocationFile, 361);
constexpr int kSubsetFailed = EngineResult::Location(kFontLocationFile, 362);
constexpr int kProgramFailed = EngineResult::Location(kFontLocationFile, 368);

constexpr int kMissingEmbeddedCluster = 1052;
constexpr int kNoName = 1054;

// Resource parts are told apart by type code.
constexpr int kResourcePartType = 33;

constexpr size_t kDibHeaderSize = 40;
constexpr size_t kDibBlockSize = 48;

// Writes byte by byte, lowest first, so the result does not depend on the machine's byte order: 40
// becomes 28 00 00 00 in hexadecimal.
void PutLE32(uint8_t* at, uint32_t v)
{
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
    at[2] = uint8_t(v >> 16);
    at[3] = uint8_t(v >> 24);
}

// Coverage 255 gives the foreground and 0 the background. For coverage 128 with foreground 0 and
// background 255 the sum is 127 * 255 / 255 = 127. The clamp matters because colours arrive as
// plain ints and may lie outside 0 to 255.
uint8_t Blend(int coverage, int fg, int bg)
{
    const int v = (coverage * fg + (255 - coverage) * bg) / 255;
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

} // namespace

CXEKFont::~CXEKFont()
{
    // The cache has to forget this font before its records are freed, or it would keep a pointer
    // to a dead object. A font without a context or cache has nothing to undo.
    if (GetContext() != nullptr && GetContext()->GetFontCache() != nullptr)
        GetContext()->GetFontCache()->RemoveFont(this);
    delete embeddedFont;
    delete widthTable;
    delete fontDescriptor;
}

// The order matters: the program's source is settled first, then the name is checked, and only a
// font that passes both reaches the cache and the ID table. Each failed check returns its own code
// after reporting it.
int CXEKFont::FinishLoad(CXEKResourceCluster* collection)
{
    if (collection == nullptr)
        return EngineResult::kInvalidArgument;
    const CXEKResourcePart* part = collection->GetResourcePart();
    if (embeddedFont != nullptr) {
        embeddedFont->owner = this;
        // A program given by cluster entry must name a cluster read before it.
        if (embeddedFont->fontFile.IsEmpty()) {
            CXEKIdObject* cluster = part != nullptr
                                        ? part->FindResource(embeddedFont->fontFileEx.baseRef, kXEKKindFontFile)
                                        : nullptr;
            if (cluster == nullptr) {
                XEKReportModelError(this, kMissingEmbeddedCluster, nullptr, id, kXEKDiagError);
                return kMissingEmbeddedCluster;
            }
            // The lookup asked for the font file kind, which is what this downcast relies on. The
            // font only borrows the cluster and does not free it.
            embeddedFont->cluster = static_cast<CXEKFontFile*>(cluster);
        } else if (part != nullptr) {
            // The program's name is combined with the folder of the resource part, because later
            // reads pass fontFile to the context as it stands.
            CWideString folder;
            GetParentFolder(part->GetPartName(), folder);
            CombinePath(embeddedFont->fontFile, folder);
        }
    }
    if (fontName.IsEmpty()) {
        XEKReportModelError(this, kNoName, nullptr, id, kXEKDiagError);
        return kNoName;
    }
    if (GetContext() != nullptr && GetContext()->GetFontCache() != nullptr)
        GetContext()->GetFontCache()->RegisterFont(this);
    return RegisterId(collection);
}

// Translates the font's italic and weight values into a request. Italic -1 means a 12 degree
// slant, and values from 1 are angles, so 375 becomes 15. Weight -2 is 900 and -1 is 700; from 1
// up it is cut to hundreds and kept within 100 to 900, so 650 gives 600, 50 gives 100 and 1200
// gives 900. Other values mean upright and 400. The size is left for the caller to set.
void CXEKFont::GetInfo(XEKFontRequest* request) const
{
    if (request == nullptr)
        return;
    request->key = id;
    request->name = fontName.GetString();
    request->family = familyName.GetString();
    request->encoding = encoding;
    request->hasEmbeddedFont = embeddedFont != nullptr;
    request->hasFontFile = embeddedFont != nullptr && !embeddedFont->fontFile.IsEmpty();
    int style = 0;
    if (italic == -1) {
        style = kXEKStyleItalic;
        request->italicAngle = 12;
    } else if (italic >= 1) {
        style = kXEKStyleNumeric;
        request->italicAngle = italic % 360;
    } else {
        request->italicAngle = 0;
    }
    if (weight == -2) {
        style |= kXEKStyleHeavy;
        request->weight = 900;
    } else if (weight == -1) {
        style |= kXEKStyleBold;
        request->weight = 700;
    } else if (weight >= 1) {
        style |= kXEKStyleNumeric;
        const int rounded = (weight / 100) * 100;
        request->weight = rounded < 100 ? 100 : rounded > 900 ? 900 : rounded;
    } else {
        request->weight = 400;
    }
    // One numeric value makes the whole style numeric and drops the named flags. Italic -1 with
    // weight 600 ends as numeric alone, while the angle 12 and the weight 600 still travel in
    // their own fields.
    if ((style & kXEKStyleNumeric) != 0)
        style = kXEKStyleNumeric;
    request->style = style;
}

// Hands out the program's bytes without giving them away: they stay with the embedded font record,
// so the caller must neither free them nor use them after the record has changed or gone. The
// first successful read is kept and answers later calls.
int CXEKFont::LoadFontProgram(const uint8_t** data, int32_t* size)
{
    if (data == nullptr || size == nullptr || embeddedFont == nullptr)
        return EngineResult::kInvalidArgument;
    XEKFontNameRecord* record = embeddedFont;
    if (record->programSize != 0 && record->programData) {
        *data = record->programData.get();
        *size = record->programSize;
        return EngineResult::kOk;
    }
    CXEKDocContext* context = GetContext();
    if (context == nullptr)
        return EngineResult::kInvalidArgument;
    const CXEKPartKey key =
        context->GetPartKey(context->GetCurrentSegment(), record->fontFile.GetString(), context->GetCurrentSegment());
    uint8_t* buffer = nullptr;
    int64_t length = 0;
    const int result = context->ReadPartData(record->fontFile.GetString(), key, &buffer, &length, 1);
    if (result != EngineResult::kOk) {
        // The buffer is released here even after a failed read, since nothing else owns it yet.
        delete[] buffer;
        return EngineResult::Propagate(result, kProgramReadFailed);
    }
    // The size is kept in 32 bits, so an empty program or one longer than INT32_MAX is refused
    // before the narrowing below.
    if (length <= 0 || length > INT32_MAX) {
        delete[] buffer;
        return kProgramReadFailed;
    }
    // From here the record owns the buffer.
    record->programData.reset(buffer);
    record->programSize = int32_t(length);
    *data = buffer;
    *size = record->programSize;
    return EngineResult::kOk;
}

int CXEKFont::GetClusterCodes(uint32_t* codes, int32_t* count)
{
    // A font whose program is a part of its own has no cluster and is answered with kNotClustered,
    // as is a font with no embedded program.
    if (embeddedFont == nullptr || embeddedFont->cluster == nullptr)
        return kNotClustered;
    const int result = embeddedFont->cluster->GetCodes(embeddedFont->fontFileEx.index, codes, count);
    return result == EngineResult::kOk ? result : EngineResult::Propagate(result, kClusterCodesFailed);
}

// Gives the caller a program of its own. A clustered font gets a subset built from its entry's
// code map; otherwise the loaded part is copied, so the caller can release the result with
// FreeProgram without touching the bytes kept in the record.
int CXEKFont::GetProgram(XEKFontProgram* program)
{
    if (program == nullptr)
        return EngineResult::kInvalidArgument;
    if (embeddedFont == nullptr)
        return kNoEmbeddedFont;
    if (embeddedFont->cluster != nullptr) {
        const XEKCodeMapView* view = embeddedFont->cluster->GetCodeMap(embeddedFont->fontFileEx.index);
        if (view == nullptr)
            return kNoClusterEntry;
        return Propagate(MakeSubsetProgram(view, program), kSubsetFailed);
    }
    const uint8_t* data = nullptr;
    int32_t size = 0;
    const int loaded = LoadFontProgram(&data, &size);
    if (loaded != EngineResult::kOk)
        return Propagate(loaded, kProgramFailed);
    auto* copy = new (std::nothrow) uint8_t[size_t(size)];
    if (copy == nullptr)
        return EngineResult::kOutOfMemory;
    std::memcpy(copy, data, size_t(size));
    // The file type is the extension of the program's part name.
    const wchar_t* path = embeddedFont->fontFile.GetString();
    // The dot is searched for only after the last slash, so a dot in a folder name is not taken
    // for an extension: "Fonts/f1.ttf" gives "ttf", and "a.b/f1" gives an empty type.
    const wchar_t* slash = std::wcsrchr(path, L'/');
    const wchar_t* dot = std::wcsrchr(slash != nullptr ? slash : path, L'.');
    // Clearing the whole field supplies the terminator, since wcsncpy adds none when the extension
    // fills the space it is given.
    std::wmemset(program->fileType, 0, XEKFontProgram::kTypeCapacity);
    if (dot != nullptr)
        std::wcsncpy(program->fileType, dot + 1, XEKFontProgram::kTypeCapacity - 1);
    program->data = copy;
    program->size = size;
    return EngineResult::kOk;
}

int CXEKFont::FreeProgram(XEKFontProgram* program)
{
    if (program == nullptr)
        return EngineResult::kInvalidArgument;
    // Clearing the pointer and size afterwards makes a second call on the same program harmless.
    // The file type is left as it was.
    delete[] program->data;
    program->data = nullptr;
    program->size = 0;
    return EngineResult::kOk;
}

void CXEKFont::ListPartNames(std::vector<CWideString>& names) const
{
    // A font that takes its program from a cluster has no part of its own to name, so it adds
    // nothing.
    if (embeddedFont != nullptr && !embeddedFont->fontFile.IsEmpty())
        names.push_back(embeddedFont->fontFile);
}

// Looks for the name itself, then for the registry's substitute for it, and finally settles on
// SimSun. That last name is given without a search, so the file stays empty when neither lookup
// located one; this tells a caller the name is only a fallback.
void CXEKFont::FindSystemFont(const wchar_t* name, CWideString& out, IFontRegistry* registry, CWideString* file)
{
    if (registry == nullptr)
        registry = XEKGetFontRegistry();
    CWideString path;
    const wchar_t* found = nullptr;
    bool located = false;
    if (registry != nullptr && name != nullptr) {
        located = registry->FindFontFile(name, path, &found) != 0;
        if (!located) {
            // The pointer is cleared after each failed lookup, so that the test below cannot pick
            // up a name left by a search that did not succeed.
            found = nullptr;
            CWideString substitute;
            located = registry->FindSubstitution(name, substitute) &&
                      registry->FindFontFile(substitute.GetString(), path, &found);
            if (!located)
                found = nullptr;
        }
    }
    out = found != nullptr && *found != 0 ? found : L"SimSun";
    if (file != nullptr)
        *file = located ? path : CWideString();
}

// Climbs two levels, from the font to its cluster and on to the part. The type code is checked
// before the downcast because static_cast checks nothing itself; a font that hangs elsewhere gets
// an empty folder.
CWideString CXEKFont::GetResourceFolder() const
{
    const CXEKNode* cluster = GetParent();
    const CXEKNode* part = cluster != nullptr ? cluster->GetParent() : nullptr;
    CWideString folder;
    if (part != nullptr && part->GetTypeCode() == kResourcePartType)
        GetParentFolder(static_cast<const CXEKResourcePart*>(part)->GetPartName(), folder);
    return folder;
}

// Draws one character and returns it as a bitmap header and pixels in two separate blocks, which
// the caller releases with FreeCharBitmap. Both outputs are cleared before the remaining checks,
// so from then on a failure leaves them null.
int CXEKFont::RenderCharBitmap(double size, const int* foreground, const int* background, int character,
                               bool antialias, uint8_t** header, uint8_t** bits)
{
    if (header == nullptr || bits == nullptr || foreground == nullptr || background == nullptr)
        return EngineResult::kInvalidArgument;
    *header = nullptr;
    *bits = nullptr;
    // Written as a negation so that NaN, which fails every comparison, is refused along with zero
    // and negative sizes.
    if (!(size > 0))
        return EngineResult::kInvalidArgument;
    CXEKFontCache* cache = GetContext() != nullptr ? GetContext()->GetFontCache() : nullptr;
    if (cache == nullptr)
        return kNoCache;
    XEKFontRequest request;
    GetInfo(&request);
    request.size = size;
    // The write lock is held until the function returns, so realizing the font, drawing the glyph
    // and copying its pixels happen as one step for other users of the lock.
    CRWLockGuard hold(cache->GetLock(), CRWLockGuard::kWrite);
    Realize(cache, &request);
    XEKGlyphBitmap bitmap;
    const int rendered = cache->CharBitmap(request, character, CFloatMatrix(), antialias, false, 0, &bitmap, nullptr,
                                           nullptr);
    if (rendered != EngineResult::kOk)
        return EngineResult::Propagate(rendered, kRenderFailed);
    int result = EngineResult::kOk;
    if (bitmap.width <= 0 || bitmap.rows <= 0 || bitmap.buffer == nullptr) {
        result = kEmptyGlyph;
    } else {
        const size_t width = size_t(bitmap.width);
        const size_t rows = size_t(bitmap.rows);
        // Rows take 3 bytes a pixel and are padded to a multiple of 4, as the bitmap format
        // requires: width 5 needs 15 bytes and gets 16, width 4 needs 12 and stays at 12.
        const size_t stride = (width * 3 + 3) / 4 * 4;
        // Zeroed memory matters in both blocks: header fields not set below stay 0, which for the
        // compression field means uncompressed, and the padding at the end of each row is defined.
        uint8_t* block = static_cast<uint8_t*>(std::calloc(1, kDibBlockSize));
        uint8_t* pixels = static_cast<uint8_t*>(std::calloc(rows, stride));
        if (block == nullptr || pixels == nullptr) {
            // One allocation may have succeeded while the other failed, so both are freed; freeing
            // null does nothing.
            std::free(block);
            std::free(pixels);
            result = EngineResult::kOutOfMemory;
        } else {
            PutLE32(block, kDibHeaderSize);
            PutLE32(block + 4, uint32_t(bitmap.width));
            PutLE32(block + 8, uint32_t(bitmap.rows));
            block[12] = 1; // planes
            block[14] = 24; // bits per pixel
            // Bitmaps with a positive height are stored bottom row first, so the glyph is read
            // from its last row upwards. The row number is made signed before it is multiplied by
            // the pitch, which keeps the offset correct for a negative pitch as well.
            for (size_t y = 0; y < rows; ++y) {
                // The first stored row is the glyph's bottom row.
                const uint8_t* source = bitmap.buffer + ptrdiff_t(rows - 1 - y) * bitmap.pitch;
                uint8_t* target = pixels + y * stride;
                for (size_t x = 0; x < width; ++x) {
                    const int u = source[x];
                    // Each source byte is the coverage of one pixel. The bitmap stores blue,
                    // green, red while the colours come as red, green, blue, hence the reversed
                    // indexes.
                    target[x * 3] = Blend(u, foreground[2], background[2]);
                    target[x * 3 + 1] = Blend(u, foreground[1], background[1]);
                    target[x * 3 + 2] = Blend(u, foreground[0], background[0]);
                }
            }
            *header = block;
            *bits = pixels;
        }
    }
    // An empty glyph, a failed allocation and a finished bitmap all come through here, so the
    // cache's glyph buffer is released in each case. The returned pixels are a separate copy.
    CXEKFontCache::FreeGlyphBitmap(&bitmap);
    return result;
}

int CXEKFont::RenderCharBitmapOnWhite(double size, const int* foreground, int character, bool antialias,
                                      uint8_t** header, uint8_t** bits)
{
    static constexpr int kWhite[3] = {255, 255, 255};
    return RenderCharBitmap(size, foreground, kWhite, character, antialias, header, bits);
}

void CXEKFont::FreeCharBitmap(uint8_t* header, uint8_t* bits)
{
    // The blocks come from calloc, so they must go back through free and not delete. Either may be
    // null.
    std::free(header);
    std::free(bits);
}

// Moves a font to another document: its program part is copied first, then the font leaves the old
// cache, the base class switches the context, and the font joins the new cache. The method returns
// nothing, so the outcome of the copy is kept in lastCopyResult, which stays at kOk when there was
// no program part to copy.
void CXEKFontElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    auto& font = static_cast<CXEKFont&>(*GetOwner());
    // Remembered up front because both the read and the removal from the old cache need the
    // context the font is leaving.
    CXEKDocContext* source = font.GetContext();
    lastCopyResult = EngineResult::kOk;
    if (font.embeddedFont != nullptr && !font.embeddedFont->fontFile.IsEmpty()) {
        CWideString newPath;
        ReplaceParentFolder(newPath, font.embeddedFont->fontFile, CWideString(copy != nullptr ? copy->folder : nullptr));
        const int32_t readSegment = copy != nullptr ? copy->sourceSegment : 0;
        const int32_t writeSegment = copy != nullptr ? copy->targetSegment : 0;
        if (source == nullptr || context == nullptr) {
            lastCopyResult = kCopyNoContext;
        } else {
            uint8_t* bytes = nullptr;
            int64_t size = 0;
            lastCopyResult = Propagate(source->ReadPartData(font.embeddedFont->fontFile.GetString(),
                                                            source->GetPartKeyIfActive(0, nullptr, readSegment),
                                                            &bytes, &size, 0),
                                       kCopyRead);
            // Takes over the buffer whether or not the read succeeded, so it is freed on either
            // path, after the write has used it.
            std::unique_ptr<uint8_t[]> owned(bytes);
            if (lastCopyResult == EngineResult::kOk)
                lastCopyResult = Propagate(
                    context->WritePartFromBuffer(newPath.GetString(), bytes, size,
                                                 context->GetPartKeyIfActive(0, nullptr, writeSegment),
                                                 kXEKFilterDeflate),
                    kCopyWrite);
        }
        // A program that did not arrive is still read from where it is;
        // one replaced in memory and not stored yet is for the save to
        // write, which it does under the new path.
        const XEKFontNameRecord& record = *font.embeddedFont;
        if (lastCopyResult == EngineResult::kOk ||
            (record.programDirty && record.programData && record.programSize > 0 && !newPath.IsEmpty()))
            font.embeddedFont->fontFile = newPath;
    }
    // Stands outside the block above so that fonts without a program part change caches too. It
    // uses the saved source and runs before the base class takes the new context.
    if (source != nullptr && source->GetFontCache() != nullptr)
        source->GetFontCache()->RemoveFont(&font);
    CXEKIdObjectElement::SetContext(context, copy);
    if (context != nullptr && context->GetFontCache() != nullptr)
        context->GetFontCache()->RegisterFont(&font);
}
