// PDF paths from hostile content: segments, paint and clip operators, q/Q
// with the clip mask, cm, and graphics-state values from the input (see
// PathDrive.h), each path drawn through CDPKPath::Draw with the state on a
// 64 x 64 page of the PDF drawing device. NaN, infinite and huge coordinates,
// widths, dashes and alphas must draw or be dropped without undefined
// behaviour.
#include <cmath>
#include <cstring>
#include <limits>

#include "Engine/PDF/Graphics/ClipMask.h"
#include "Engine/PDF/Graphics/ClipState.h"
#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/Path.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/Render/Device/BitmapBuffer.h"
#include "Engine/Render/Device/DrawCanvas.h"
#include "Engine/Render/Device/PDFDrawDevice.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/PathDrive.h"

namespace ORVIA_UNITY_ID {

namespace {

namespace D = PathDrive;

// The last entry is not a PDF blend mode, so SetBlendMode also gets a name it does not know.
const char* const kBlendNames[] = {"Normal",     "Multiply",   "Screen",    "Overlay",    "Darken",     "Lighten",
                                   "ColorDodge", "ColorBurn",  "HardLight", "SoftLight",  "Difference", "Exclusion",
                                   "Hue",        "Saturation", "Color",     "Luminosity", "Bogus"};

// One selector byte decides the form. Below kSpecial it gives steps of 4 and a second byte fills
// the gap in 64ths: selector 121 then 32 gives (121 - 120) * 4 + 0.5 = 4.5, provided kSpecial lies
// above 121.
double Number(FuzzInput& in)
{
    const uint8_t selector = in.Byte();
    if (selector < D::kSpecial)
        return (int(selector) - 120) * 4 + in.Byte() / 64.0;
    switch (selector) {
    case D::kNaN:
        return std::numeric_limits<double>::quiet_NaN();
    case D::kInfinity:
        return std::numeric_limits<double>::infinity();
    case D::kMinusInfinity:
        return -std::numeric_limits<double>::infinity();
    case D::kHuge:
        return 1e300;
    case D::kMinusHuge:
        return -1e30;
    case D::kTiny:
        return 1e-7;
    case D::kRaw: {
        // The halves are read in separate statements, low one first, so the same input always
        // gives the same bits. Any pattern may result, NaNs and denormals included.
        uint64_t bits = in.U32();
        bits |= uint64_t(in.U32()) << 32;
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    case D::kNearLimit:
        return 4.1e6;
    default:
        return 0;
    }
}

// The caller owns the one reference added here and must release it. The result is null when no
// colour space could be created.
CDPKColorSpace* Space(const char* name)
{
    CDPKValue value;
    value.SetName(name);
    CDPKColorSpace* space = CDPKColorSpace::Create(value);
    if (space != nullptr)
        space->AddRef();
    return space;
}

// The slot is the state's own field and holds one reference. The old one is given back before the
// slot is overwritten, and the slot may end up null.
void SetSpace(CDPKColorSpace*& slot, const char* name)
{
    if (slot != nullptr)
        slot->Release();
    slot = Space(name);
}

// Segment gathers one path, Paint draws and drops it, and Save and Restore move the state and the
// clip mask together. Start must come first, because m_state is null until then and the other
// methods use it.
class Run {
public:
    Run()
    {
        m_canvas = m_device.CreateTargetCanvas(1, &m_buffer, nullptr, nullptr);
        m_mask = static_cast<CDPKClipMask*>(CDPKResourceObject::Create(kDPKResourceClipMask));
        m_mask->AddRef();
    }
    ~Run()
    {
        // The order matters: PlayMask needs the mask, the state and the canvas, so these go only
        // after the open saves have been played back.
        if (m_path != nullptr)
            m_path->Release();
        // Every save still open is restored on the device.
        for (int n = m_mask->ClearRange(); n > 0; --n)
            PlayMask();
        m_mask->Release();
        delete m_state;
        m_device.ReleaseCanvas(m_canvas);
    }
    // A copy would release the same raw pointers twice, and its buffer would still point at the
    // first object's pixels.
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    void Start(int rotation)
    {
        m_state = CDPKGState::Construct(CDPKGState::Create(), rotation, DPKRect{0, D::kPageSize, D::kPageSize, 0});
        FUZZ_CHECK(m_state != nullptr);
        SetSpace(m_state->fillColorSpace, DPKNames::DeviceRGB);
        SetSpace(m_state->strokeColorSpace, DPKNames::DeviceRGB);
    }

    void Segment(int kind, FuzzInput& in)
    {
        // The coordinates are read before the limit is tested, so a dropped segment uses up as
        // many input bytes as a kept one and later operators decode the same way.
        double v[6] = {0, 0, 0, 0, 0, 0};
        const int count = CDPKPath::CoordinateCount(kind);
        for (int i = 0; i < count; ++i)
            v[i] = Number(in);
        if (m_segments >= D::kMaxSegments)
            return;
        // The path is created at its first kept segment, so a null m_path means there is nothing
        // to paint.
        if (m_path == nullptr) {
            m_path = static_cast<CDPKPath*>(CDPKResourceObject::Create(kDPKResourcePath));
            m_path->AddRef();
        }
        m_path->AddSegment(kind, v[0], v[1], v[2], v[3], v[4], v[5]);
        ++m_segments;
        DPKRect box;
        m_path->GetBBox(&box, m_state);
    }

    void Paint(int paint, int clip)
    {
        if (m_path == nullptr)
            return;
        m_path->paintOp = paint;
        m_path->clipOp = clip;
        // Drawing has to report success whatever values the path and state hold. Device values are
        // switched on by passing a non-null pointer.
        FUZZ_CHECK(m_path->Draw(&m_device, m_canvas, m_toDevice, nullptr, 4, m_state,
                                m_deviceValues ? &m_deviceValues : nullptr, nullptr) == 1);
        // The clip is intersected after the drawing, as in PDF, where a path's clip affects only
        // what is painted later.
        if (clip != kDPKClipNone) {
            DPKSegmentNode end;
            end.kind = clip == kDPKClipNonzero ? kDPKSegmentNonzeroEnd : kDPKSegmentEvenOddEnd;
            m_state->IntersectClip(&end);
        }
        m_path->Release();
        m_path = nullptr;
        m_segments = 0;
    }

    void Save()
    {
        // If the push fails, neither the state nor the mask changes, so their save levels stay in
        // step.
        CDPKGState* pushed = CDPKGState::Push(m_state);
        if (pushed == nullptr)
            return;
        const int depth = m_state->GetSaveDepth();
        m_state = pushed;
        FUZZ_CHECK(m_state->GetSaveDepth() == depth + 1);
        m_mask->RecordSave();
        PlayMask();
    }

    void Restore()
    {
        // The state is popped only if the mask accepted the restore; otherwise nothing is popped
        // or played.
        if (m_mask->PushBit() == 0)
            return;
        m_state = CDPKGState::Pop(m_state);
        PlayMask();
    }

    void State(uint8_t op, FuzzInput& in)
    {
        switch (op) {
        case D::kConcat: {
            double m[6];
            // The loop fixes the reading order, which calls written as function arguments would
            // leave open.
            for (double& v : m)
                v = Number(in);
            m_state->ConcatMatrix(m[0], m[1], m[2], m[3], m[4], m[5]);
            break;
        }
        case D::kWidth:
            m_state->lineWidth = Number(in);
            break;
        case D::kCap:
            // The byte is not limited to the valid caps: 200, for example, becomes -56.
            m_state->lineCap = int8_t(in.Byte());
            break;
        case D::kJoin:
            m_state->lineJoin = int8_t(in.Byte());
            break;
        case D::kMiter:
            m_state->miterLimit = Number(in);
            break;
        case D::kDash: {
            // The remainder keeps the count within 0 to 8, the size of the array: a byte of 17
            // gives 8, and 18 gives 0. The phase is read after the dashes.
            const int count = in.Byte() % 9;
            double values[8];
            for (int i = 0; i < count; ++i)
                values[i] = Number(in);
            m_state->SetDash(values, count, Number(in));
            break;
        }
        case D::kFillRGB:
        case D::kStrokeRGB: {
            double* color = op == D::kFillRGB ? m_state->fillColor : m_state->strokeColor;
            CDPKColorSpace*& space = op == D::kFillRGB ? m_state->fillColorSpace : m_state->strokeColorSpace;
            // The space is set again because kPatternFill may have left Pattern in the fill slot,
            // while three RGB components follow.
            SetSpace(space, DPKNames::DeviceRGB);
            for (int i = 0; i < 3; ++i)
                color[i] = Number(in);
            break;
        }
        case D::kFillAlpha:
            m_state->fillAlpha = Number(in);
            break;
        case D::kStrokeAlpha:
            m_state->strokeAlpha = Number(in);
            break;
        case D::kBlend:
            m_state->SetBlendMode(kBlendNames[in.Byte() % (sizeof(kBlendNames) / sizeof(kBlendNames[0]))]);
            break;
        case D::kPatternFill:
            SetSpace(m_state->fillColorSpace, DPKNames::Pattern);
            break;
        case D::kDeviceValues:
            m_deviceValues = !m_deviceValues;
            break;
        default:
            break;
        }
    }

private:
    void PlayMask() { m_mask->Draw(&m_device, m_canvas, m_toDevice, nullptr, 0, m_state, nullptr, nullptr); }

    uint32_t m_pixels[D::kPageSize * D::kPageSize] = {};
    // Each pixel is one uint32_t, hence a row of kPageSize * 4 bytes.
    __EK_BITMAPBUFFER_DEV m_buffer{D::kPageSize,     D::kPageSize, kBitmapFormatOpaque,
                                   D::kPageSize * 4, 72,           reinterpret_cast<unsigned char*>(m_pixels)};
    CPDFDrawDevice m_device;
    CDrawCanvas* m_canvas = nullptr;
    CDPKGState* m_state = nullptr;
    CDPKClipMask* m_mask = nullptr;
    CDPKPath* m_path = nullptr;
    int m_segments = 0;
    bool m_deviceValues = false;
    // Flips the y axis: page y 10 lands on device y kPageSize - 10.
    const DPKMatrix m_toDevice{1, 0, 0, -1, 0, D::kPageSize};
};

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    // The last angle is not a multiple of 90, so the state is also built with an odd rotation.
    const int rotations[] = {0, 90, 180, 270, -90, 45};
    Run run;
    run.Start(rotations[in.Byte() % 6]);
    for (int n = 0; n < D::kMaxOperators && in.Left() > 0; ++n) {
        const uint8_t op = in.Byte() % D::kOpCount;
        switch (op) {
        case D::kMove:
        case D::kLine:
        case D::kCurve:
        case D::kCurveV:
        case D::kCurveY:
        case D::kRect:
        case D::kClose:
            // The operator value is passed on as the segment kind, so these PathDrive constants
            // must keep the numbering CDPKPath uses.
            run.Segment(op, in);
            break;
        case D::kPaint: {
            // Paint is read in its own statement, before clip: bytes 10 and 4 give paint 1 and
            // clip 1.
            const int paint = in.Byte() % 9;
            run.Paint(paint, in.Byte() % 3);
            FuzzGatePassed();
            break;
        }
        case D::kSave:
            run.Save();
            break;
        case D::kRestore:
            run.Restore();
            break;
        default:
            run.State(op, in);
            break;
        }
    }
    return 0;
}

}  // namespace ORVIA_UNITY_ID
