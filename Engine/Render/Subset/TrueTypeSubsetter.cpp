/*
 * Turns a font file and a list of glyphs into a smaller TrueType font. LoadFont loads the bytes
 * and parses the tables, AddGlyphs or AddCharacters collects glyph indices, and WriteSubset builds
 * the output in memory before handing it to the file writer. LoadFont begins with Reset, which
 * empties the glyph list, so glyphs have to be added after loading. The tables created in Reset
 * are present even if the source lacks them; the others are then null, and writing needs 'glyf',
 * 'loca' and 'hmtx'.
 */
#include "Engine/Render/Subset/TrueTypeSubsetter.h"

#include "Engine/Base/FileSystem.h"
#include "Engine/Base/LockedFile.h"
#include "Engine/Render/Font/GsubTable.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include <sys/mman.h>
#include <sys/stat.h>

namespace {

constexpr uint32_t kTagHead = SubsetTag('h', 'e', 'a', 'd');
constexpr uint32_t kTagMaxp = SubsetTag('m', 'a', 'x', 'p');
constexpr uint32_t kTagCmap = SubsetTag('c', 'm', 'a', 'p');
constexpr uint32_t kTagCff = SubsetTag('C', 'F', 'F', ' ');
constexpr uint32_t kTagLoca = SubsetTag('l', 'o', 'c', 'a');
constexpr uint32_t kTagGlyf = SubsetTag('g', 'l', 'y', 'f');
constexpr uint32_t kTagCvt = SubsetTag('c', 'v', 't', ' ');
constexpr uint32_t kTagFpgm = SubsetTag('f', 'p', 'g', 'm');
constexpr uint32_t kTagPrep = SubsetTag('p', 'r', 'e', 'p');
constexpr uint32_t kTagHhea = SubsetTag('h', 'h', 'e', 'a');
constexpr uint32_t kTagHmtx = SubsetTag('h', 'm', 't', 'x');
constexpr uint32_t kTagName = SubsetTag('n', 'a', 'm', 'e');
constexpr uint32_t kTagPost = SubsetTag('p', 'o', 's', 't');
constexpr uint32_t kTagOS2 = SubsetTag('O', 'S', '/', '2');
constexpr uint32_t kTagGsub = SubsetTag('G', 'S', 'U', 'B');
constexpr uint32_t kTagOtto = SubsetTag('O', 'T', 'T', 'O');
constexpr uint32_t kTagTtcf = SubsetTag('t', 't', 'c', 'f');

constexpr int kFailed = 1;
constexpr size_t kDirectoryStart = 12;
constexpr size_t kDirectorySlots = 13;
// Table data starts behind room for 13 directory records: 12 + 16 * 13 = 220, a multiple of 4.
// BuildOutput copies the directory over this space at the end, so there must be at least as many
// slots as entries in its order list, now 12.
constexpr size_t kFirstTable = kDirectoryStart + 16 * kDirectorySlots; // 220
constexpr uint32_t kMaxOutputGlyphs = 65535;
// The largest offset a short 'loca' entry can express: it stores half the offset in 16 bits, and 2
// * 65535 is 0x1FFFE.
constexpr uint32_t kMaxShortLocaOffset = 0x1FFFE;
constexpr size_t kOtherTablesRoom = size_t(4) << 20;

} // namespace

// Maps the file if it can and otherwise reads it into m_copy; m_data and m_size describe the bytes
// either way. A mapping outlives the closing of its file, so LoadFont may close it right
// afterwards. On false the object is empty.
bool CSubsetSourceBytes::Load(std::FILE* file, size_t length)
{
    Clear();
    if (file == nullptr || length == 0)
        return false;
    // Only a file that still holds every byte is mapped: a page past its end
    // would fault when read.
    struct stat info {};
    const int fd = fileno(file);
    void* mapping = MAP_FAILED;
    if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && uint64_t(info.st_size) >= length)
        mapping = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapping != MAP_FAILED) {
        m_mapping = mapping;
        m_data = static_cast<const uint8_t*>(mapping);
        m_size = length;
        return true;
    }
    try {
        m_copy.resize(length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // A short read fails the load, since m_size would otherwise promise bytes that were not read.
    if (std::fread(m_copy.data(), 1, length, file) != length) {
        Clear();
        return false;
    }
    m_data = m_copy.data();
    m_size = length;
    return true;
}

void CSubsetSourceBytes::Clear()
{
    // Unmapping needs the mapped length, so it comes before m_size is zeroed.
    if (m_mapping != nullptr)
        munmap(m_mapping, m_size);
    m_mapping = nullptr;
    std::vector<uint8_t>().swap(m_copy);
    m_data = nullptr;
    m_size = 0;
}

CTrueTypeSubsetter::CTrueTypeSubsetter(int vertical) : m_vertical(vertical) { Reset(); }

CTrueTypeSubsetter::~CTrueTypeSubsetter() { m_face.Close(); }

void CTrueTypeSubsetter::SetOutputPath(const wchar_t* path)
{
    if (path)
        m_outputPath = path;
}

// Returns to the state before any font was loaded. The output path, the vertical flag and the
// collection index are not touched, so they carry over to the next font.
void CTrueTypeSubsetter::Reset()
{
    // The face was opened on m_font's bytes, so it is closed before they are released.
    m_face.Close();
    m_faceOpened = false;
    m_font.Clear();
    m_directory.Clear();
    m_offsetTable = {};
    m_outlineKind = kOutlineTrueType;
    m_hasCff = false;
    m_head = std::make_unique<CSubsetHead>();
    m_maxp = std::make_unique<CSubsetMaxp>();
    m_hhea = std::make_unique<CSubsetHhea>();
    m_post = std::make_unique<CSubsetPost>();
    m_name = std::make_unique<CSubsetName>();
    m_gsub.reset();
    m_cmap.reset();
    m_loca.reset();
    m_glyf.reset();
    m_hmtx.reset();
    m_os2.reset();
    m_cvt.reset();
    m_fpgm.reset();
    m_prep.reset();
    m_glyphs.clear();
    m_codes.clear();
}

int CTrueTypeSubsetter::LoadFont(const wchar_t* path)
{
    Reset();
    if (!path || !*path)
        return kFailed;
    int64_t length = GetFileLength(path);
    if (length <= 0 || static_cast<uint64_t>(length) > SIZE_MAX)
        return kFailed;
    std::FILE* f = OpenLockedFile(path, kLockedFileRead, true);
    if (!f)
        return kFailed;
    const bool ok = m_font.Load(f, static_cast<size_t>(length));
    CloseLockedFile(f, true);
    // A failed load goes back to the reset state, so no partly read directory is left behind.
    // Missing tables do not fail the load; WriteSubset checks for those it needs.
    if (!ok || !ReadDirectory()) {
        Reset();
        return kFailed;
    }
    ReadTables();
    return 0;
}

// Chooses the outline kind from the first four bytes and finds where the table directory starts:
// at 0 for a single font, or at the offset a collection lists for the chosen member.
bool CTrueTypeSubsetter::ReadDirectory()
{
    const CByteSpan font(m_font.data(), m_font.size());
    uint32_t kind = font.U32BE(0);
    size_t start = 0;
    if (kind == kTagOtto) {
        m_outlineKind = kOutlineCff;
    } else if (kind == kTagTtcf) {
        uint32_t count = font.U32BE(8);
        if (m_collectionIndex < 0 || static_cast<uint32_t>(m_collectionIndex) >= count)
            return false;
        // Member offsets follow a 12-byte header, 4 bytes each: the one for index 2 is at byte 20.
        size_t at = 12 + 4 * static_cast<size_t>(m_collectionIndex);
        if (!font.Has(at, 4))
            return false;
        start = font.U32BE(at);
        m_outlineKind = kOutlineCollectionMember;
    } else {
        m_outlineKind = kOutlineTrueType;
    }
    return m_directory.Read(font, start, &m_offsetTable);
}

bool CTrueTypeSubsetter::Table(uint32_t tag, CByteSpan* span) const
{
    // Table offsets count from the start of the file, for collection members too, so the whole
    // font is passed.
    return m_directory.TableSpan(CByteSpan(m_font.data(), m_font.size()), tag, span);
}

// The order matters: 'loca' needs the offset format from 'head' and the glyph count from 'maxp',
// and 'hmtx' needs that count and the metric count from 'hhea'. If one of these is missing, its
// default of 0 is used.
void CTrueTypeSubsetter::ReadTables()
{
    CByteSpan t;
    if (Table(kTagHead, &t))
        m_head->Read(t);
    if (Table(kTagMaxp, &t))
        m_maxp->Read(t);
    if (Table(kTagCmap, &t)) {
        m_cmap = std::make_unique<CSubsetCmap>();
        m_cmap->Read(t);
    }
    if (m_outlineKind == kOutlineCff) {
        // CFF outlines are merely noted; m_glyf stays null, so WriteSubset fails for such a font.
        m_hasCff = Table(kTagCff, &t);
    } else {
        if (Table(kTagLoca, &t)) {
            m_loca = std::make_unique<CSubsetLoca>();
            m_loca->Read(t, m_head->GetIndexToLocFormat(), m_maxp->GetNumGlyphs());
        }
        if (Table(kTagGlyf, &t)) {
            m_glyf = std::make_unique<CSubsetGlyf>();
            m_glyf->Read(t);
        }
        if (Table(kTagCvt, &t)) {
            m_cvt = std::make_unique<CSubsetCvt>();
            m_cvt->Read(t);
        }
        if (Table(kTagFpgm, &t)) {
            m_fpgm = std::make_unique<CSubsetFpgm>();
            m_fpgm->Read(t);
        }
        if (Table(kTagPrep, &t)) {
            m_prep = std::make_unique<CSubsetPrep>();
            m_prep->Read(t);
        }
    }
    if (Table(kTagHhea, &t))
        m_hhea->Read(t);
    if (Table(kTagHmtx, &t)) {
        m_hmtx = std::make_unique<CSubsetHmtx>();
        m_hmtx->Read(t, m_hhea->GetNumberOfHMetrics(), m_maxp->GetNumGlyphs());
    }
    if (Table(kTagName, &t))
        m_name->Read(t);
    if (Table(kTagPost, &t))
        m_post->Read(t);
    if (Table(kTagOS2, &t)) {
        m_os2 = std::make_unique<CSubsetOS2>();
        m_os2->Read(t);
    }
    if (m_vertical && Table(kTagGsub, &t)) {
        m_gsub = std::make_unique<CGsubTable>();
        m_gsub->LoadBytes(t.Data(), t.Size());
        m_gsub->InitVertical();
    }
}

void CTrueTypeSubsetter::AddGlyphs(const int* codes, const int* glyphs, int count)
{
    if (!codes || !glyphs || count <= 0)
        return;
    // Codes are only stored here; BuildOutput works from m_glyphs alone.
    m_codes.insert(m_codes.end(), codes, codes + count);
    m_glyphs.insert(m_glyphs.end(), glyphs, glyphs + count);
}

// Asks the font's own character map first and falls back to m_face when that gives glyph 0.
// Vertical substitution applies to the first route only. The caller must have checked that m_cmap
// exists.
uint32_t CTrueTypeSubsetter::LookupCharacter(uint32_t c)
{
    uint32_t glyph = m_cmap->Lookup(c);
    if (glyph != 0) {
        if (m_gsub)
            glyph = m_gsub->VerticalForm(glyph);
        return glyph;
    }
    if (!m_faceOpened) {
        m_face.Open(m_font.data(), m_font.size(), m_outlineKind == kOutlineCollectionMember ? m_collectionIndex : 0);
        // Set whatever Open returned, so the face is opened at most once per loaded font.
        m_faceOpened = true;
    }
    return m_face.Lookup(c);
}

// Appends one glyph per character in the order given; repeated characters and a result of 0 are
// appended too.
void CTrueTypeSubsetter::AddCharacters(const int* characters, int count)
{
    if (!characters || count <= 0 || !m_cmap)
        return;
    m_glyphs.reserve(m_glyphs.size() + static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        m_glyphs.push_back(static_cast<int>(LookupCharacter(static_cast<uint32_t>(characters[i]))));
}

// Returns 0 on success. The file is written only after the whole output exists, so a failed build
// does not touch it, and running out of memory during the build becomes an ordinary failure.
int CTrueTypeSubsetter::WriteSubset()
{
    if (m_directory.IsEmpty() || !m_glyf || !m_loca || !m_hmtx)
        return kFailed;
    std::vector<uint8_t> out;
    try {
        if (BuildOutput(&out) != 0)
            return kFailed;
    } catch (const std::bad_alloc&) {
        return kFailed;
    }
    return m_file.Write(m_outputPath.c_str(), out) == 0 ? 0 : kFailed;
}

int CTrueTypeSubsetter::BuildOutput(std::vector<uint8_t>* out)
{
    // Clearing the metrics and glyph records lets WriteSubset run again after more glyphs were
    // added, without doubling the earlier ones.
    m_hmtx->ClearOutput();
    m_glyf->Attach(m_loca.get(), m_hmtx.get());
    m_glyf->ClearOutput();
    for (int g : m_glyphs)
        m_glyf->AppendGlyph(static_cast<uint32_t>(g));
    // Layout has to come before the records' offsets and the total length are used below.
    if (m_glyf->Layout() != 0)
        return kFailed;

    const std::vector<CSubsetGlyf::Record>& records = m_glyf->GetRecords();
    // Counted in 64 bits and checked before the casts to 16 bits further down.
    uint64_t glyphCount = CSubsetGlyf::kFirstOutputGlyph + static_cast<uint64_t>(records.size());
    if (glyphCount > kMaxOutputGlyphs)
        return kFailed;

    // The reserved slots in front of the first record start at offset 0. With the end offset added
    // last, the list holds glyphCount + 1 entries.
    std::vector<uint32_t> offsets(CSubsetGlyf::kFirstOutputGlyph, 0);
    bool shortFits = m_glyf->GetTotalLength() <= kMaxShortLocaOffset;
    for (const CSubsetGlyf::Record& r : records) {
        offsets.push_back(r.outOffset);
        shortFits = shortFits && r.outOffset % 2 == 0;
    }
    offsets.push_back(m_glyf->GetTotalLength());
    // Short offsets that cannot reach the end of the glyph data would wrap:
    // such a subset is written with long offsets instead.
    int16_t format = m_head->GetIndexToLocFormat();
    // Odd offsets also rule out the short format, because halving would lose the last bit. The
    // change goes one way: a source with long offsets keeps them even if the subset is small.
    if (format == 0 && (!shortFits || m_glyf->GetTotalLength() % 2 != 0))
        format = 1;
    // 'head' states how 'loca' is to be read, so both must get the same format, and before either
    // is built.
    m_head->SetIndexToLocFormat(format);
    m_loca->SetFormat(format);
    m_loca->SetOutputOffsets(std::move(offsets));

    int16_t box[4];
    m_glyf->GetBoundingBox(&box[0], &box[1], &box[2], &box[3]);
    m_head->SetBoundingBox(box[0], box[1], box[2], box[3]);
    // 'hmtx' is written without a short tail, so the number of long metrics equals the glyph
    // count.
    m_hhea->SetNumberOfHMetrics(static_cast<uint16_t>(glyphCount));
    m_maxp->SetNumGlyphs(static_cast<uint16_t>(glyphCount));

    struct Entry {
        uint32_t tag;
        CSubsetTable* table;
    };
    // The order of the table data in the file; the directory is sorted separately.
    const Entry order[] = {
        {kTagOS2, m_os2.get()},   {kTagGlyf, m_glyf.get()}, {kTagHead, m_head.get()}, {kTagHhea, m_hhea.get()},
        {kTagHmtx, m_hmtx.get()}, {kTagLoca, m_loca.get()}, {kTagMaxp, m_maxp.get()}, {kTagName, m_name.get()},
        {kTagPost, m_post.get()}, {kTagCvt, m_cvt.get()},   {kTagFpgm, m_fpgm.get()}, {kTagPrep, m_prep.get()},
    };

    // Room for the glyph data and the other tables at once: growing past
    // the glyph data would copy it into fresh pages again. What stays
    // unused is never touched.
    out->reserve(kFirstTable + size_t(m_glyf->GetTotalLength()) + kOtherTablesRoom);
    out->assign(kFirstTable, 0);
    std::vector<SubsetTableRecord> written;
    for (const Entry& e : order) {
        if (!e.table)
            continue; // the source lacks it
        // Tables start on 4-byte boundaries. The padding goes in before position is taken, so it
        // counts towards neither the length nor the checksum of a table.
        while (out->size() % 4 != 0)
            out->push_back(0);
        uint32_t position = static_cast<uint32_t>(out->size());
        // The glyph data, most of the file, is copied from the source
        // straight into place; the other tables are built on their own first.
        if (e.table == m_glyf.get()) {
            m_glyf->AppendOutput(*out);
        } else {
            if (e.table->Build() != 0)
                return kFailed;
            PutBytes(*out, e.table->GetData(), e.table->GetLength());
            // Freed at once, so the separately built tables do not pile up in memory beside the
            // output.
            e.table->ReleaseData();
        }
        const size_t length = out->size() - position;
        // A table the source lacks is still written from its defaults but
        // gets no directory record.
        if (m_directory.Find(e.tag))
            written.push_back(
                {e.tag, SubsetChecksum(out->data() + position, length), position, static_cast<uint32_t>(length)});
        // Directory offsets and lengths are 32-bit, so a larger output cannot be described.
        if (out->size() > UINT32_MAX)
            return kFailed;
    }

    // The font format wants directory records in ascending tag order, which lets readers use a
    // binary search.
    std::sort(written.begin(), written.end(),
              [](const SubsetTableRecord& a, const SubsetTableRecord& b) { return a.tag < b.tag; });
    std::vector<uint8_t> head;
    CSubsetOffsetTable offsetTable;
    offsetTable.sfntVersion = m_offsetTable.sfntVersion;
    offsetTable.SetTableCount(static_cast<uint16_t>(written.size()));
    offsetTable.Write(head);
    for (const SubsetTableRecord& r : written) {
        PutU32(head, r.tag);
        PutU32(head, r.checksum);
        PutU32(head, r.offset);
        PutU32(head, r.length);
    }
    // Overwrites the zeros reserved at the front. Slots of tables that were not recorded stay
    // zero, and the table positions do not move.
    std::copy(head.begin(), head.end(), out->begin());
    return 0;
}
