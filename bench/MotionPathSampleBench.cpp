// MotionPathSample: 1,000 motion animations over curved paths (a cubic and
// a quarter circle in abbreviated data), each animator made and applied at
// 600 frame times. Against the same paths built by direct Cairo calls from
// the numbers and flattened by Cairo, with the same 600 positions and
// directions found by cumulative lengths and bisection. The reference runs
// the same timing model (the progress from the frame's time: begin, end,
// the iteration's whole part dropped, the last moment showing the end),
// turns by the segment's direction divided by its length (no angle and
// trigonometry) and composes the move with the object's matrix, as ours
// does. Cairo's flattening tolerance is set once, before the timing, so
// that its length tables hold as many vertices as ours (which cuts curves
// into pieces of one unit at most); both count them ("vertices") and must
// agree within a hundredth before the timing.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BenchAgree.h"
#include "Engine/VELM/Interactive/Animation.h"
#include "Engine/VELM/Interactive/Animator.h"
#include "Engine/VELM/Interactive/MotionAnimator.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/Units/PathUnit.h"
#include "bench/BenchRandom.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kPaths = 1000;
constexpr int kFrames = 600;
constexpr double kDuration = 1000.0;

struct Curve {
    double x0, y0, c1x, c1y, c2x, c2y, ex, ey, r;
};

std::vector<Curve> Curves()
{
    BenchRandom random{20261213};
    std::vector<Curve> curves;
    for (int i = 0; i < kPaths; ++i) {
        Curve c;
        c.x0 = random.Uniform(0, 5);
        c.y0 = random.Uniform(0, 5);
        c.c1x = random.Uniform(5, 15);
        c.c1y = random.Uniform(15, 25);
        c.c2x = random.Uniform(15, 25);
        c.c2y = random.Uniform(-10, 0);
        c.ex = random.Uniform(25, 35);
        c.ey = random.Uniform(5, 10);
        c.r = random.Uniform(3, 8);
        curves.push_back(c);
    }
    return curves;
}

// The cubic, then a quarter circle turning clockwise on the page.
std::wstring DataOf(const Curve& c)
{
    const auto n = [](double v) { return std::to_wstring(v); };
    return L"S " + n(c.x0) + L" " + n(c.y0) + L" B " + n(c.c1x) + L" " + n(c.c1y) + L" " + n(c.c2x) + L" " +
           n(c.c2y) + L" " + n(c.ex) + L" " + n(c.ey) + L" A " + n(c.r) + L" " + n(c.r) + L" 0 0 1 " +
           n(c.ex + c.r) + L" " + n(c.ey + c.r);
}

CDuration FrameTime(int frame) { return CDuration{kDuration * frame / (kFrames - 1), false}; }

std::vector<std::unique_ptr<CXEKMotionAnimation>> Animations(const std::vector<Curve>& curves)
{
    std::vector<std::unique_ptr<CXEKMotionAnimation>> items;
    for (const Curve& c : curves) {
        auto item = std::make_unique<CXEKMotionAnimation>();
        item->path = DataOf(c).c_str();
        item->duration = CDuration{kDuration, false};
        item->repeatCount = CDuration{1, false};
        item->rotateType = CXEKMotionAnimation::kRotateAuto;
        items.push_back(std::move(item));
    }
    return items;
}

// The vertices of our animators' length tables, all paths together.
double OurVertices()
{
    static const double vertices = [] {
        const auto items = Animations(Curves());
        CXEKPathUnit unit;
        CXEKPageObject object;
        object.unit = &unit;
        double count = 0;
        for (auto& item : items) {
            std::unique_ptr<CXEKAnimator> animator(XEKCreateMotionAnimator(&object, item.get(), CDuration()));
            const auto* motion = dynamic_cast<const CXEKMotionAnimator*>(animator.get());
            if (motion == nullptr)
                return -1.0;
            count += double(motion->GetTable().size());
        }
        return count;
    }();
    return vertices;
}

// The reference's timing of one animation: begin, end, the simple
// duration, whether it holds its end.
struct RefTiming {
    double begin = 0, end = kDuration, duration = kDuration;
    bool freeze = false;
};

// The progress at a time, as a fraction of the iteration; false outside.
bool RefProgress(const RefTiming& timing, double time, double* x)
{
    double t = time;
    if (time < timing.begin)
        return false;
    if (time > timing.end) {
        if (!timing.freeze)
            return false;
        t = timing.end;
    }
    if (!(timing.duration > 0))
        return false;
    double p = (t - timing.begin) / timing.duration;
    if (!(p >= 0))
        return false;
    if (p > 0) {
        // The last moment of an iteration shows its end.
        p -= static_cast<double>(static_cast<int64_t>(p));
        if (p == 0)
            p = 1;
    }
    *x = p;
    return true;
}

struct RefEntry {
    double x, y, segment, running;
};

// The curve built by Cairo calls and flattened; its length table.
void RefTable(cairo_t* cr, const Curve& c, std::vector<RefEntry>& table)
{
    cairo_new_path(cr);
    cairo_move_to(cr, c.x0, c.y0);
    cairo_curve_to(cr, c.c1x, c.c1y, c.c2x, c.c2y, c.ex, c.ey);
    cairo_arc(cr, c.ex, c.ey + c.r, c.r, -M_PI / 2, 0);
    cairo_path_t* flat = cairo_copy_path_flat(cr);
    table.clear();
    double running = 0;
    for (int i = 0; i < flat->num_data; i += flat->data[i].header.length) {
        const cairo_path_data_t& d = flat->data[i];
        if (d.header.type != CAIRO_PATH_MOVE_TO && d.header.type != CAIRO_PATH_LINE_TO)
            continue;
        const double x = flat->data[i + 1].point.x, y = flat->data[i + 1].point.y;
        const double segment = d.header.type == CAIRO_PATH_MOVE_TO || table.empty()
                                   ? 0.0
                                   : std::hypot(x - table.back().x, y - table.back().y);
        running += segment;
        table.push_back({x, y, segment, running});
    }
    cairo_path_destroy(flat);
}

double RefVerticesAt(double tolerance)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    cairo_set_tolerance(cr, tolerance);
    std::vector<RefEntry> table;
    double count = 0;
    for (const Curve& c : Curves()) {
        RefTable(cr, c, table);
        count += double(table.size());
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return count;
}

// The tolerance at which Cairo's tables hold as many vertices as ours (the
// count falls as the tolerance grows), and that count.
double RefVertices(double* tolerance)
{
    static double found = 0;
    static const double vertices = [] {
        const double target = OurVertices();
        double low = 1e-6, high = 1.0;
        for (int step = 0; step < 40 && target > 0; ++step) {
            const double middle = std::sqrt(low * high);
            if (RefVerticesAt(middle) > target)
                low = middle;
            else
                high = middle;
        }
        const double belowCount = RefVerticesAt(low), aboveCount = RefVerticesAt(high);
        found = std::fabs(belowCount - target) < std::fabs(aboveCount - target) ? low : high;
        return found == low ? belowCount : aboveCount;
    }();
    *tolerance = found;
    return vertices;
}

void MotionPathSample_ours(benchmark::State& state)
{
    const std::vector<Curve> curves = Curves();
    const auto items = Animations(curves);
    double tolerance = 0;
    if (!BenchAgree(state, "vertices", OurVertices(), RefVertices(&tolerance), 0.01))
        return;
    CXEKPathUnit unit;
    CXEKPageObject object;
    object.unit = &unit;
    for (auto _ : state) {
        double sum = 0;
        for (auto& item : items) {
            std::unique_ptr<CXEKAnimator> animator(XEKCreateMotionAnimator(&object, item.get(), CDuration()));
            if (!animator) {
                state.SkipWithError("no animator");
                return;
            }
            for (int frame = 0; frame < kFrames; ++frame) {
                const CDuration time = FrameTime(frame);
                animator->Apply(0, &time);
                sum += object.GetCTM().e;
            }
            animator->Restore();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPaths * kFrames);
}

void MotionPathSample_ref(benchmark::State& state)
{
    const std::vector<Curve> curves = Curves();
    double tolerance = 0;
    if (!BenchAgree(state, "vertices", RefVertices(&tolerance), OurVertices(), 0.01))
        return;
    state.counters["tolerance"] = tolerance;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    cairo_set_tolerance(cr, tolerance);
    const RefTiming timing;
    // The object's matrix as the animation found it: its turn and scale
    // take part, its translation does not.
    cairo_matrix_t linear;
    cairo_matrix_init_identity(&linear);
    std::vector<RefEntry> table;
    for (auto _ : state) {
        double sum = 0;
        for (const Curve& c : curves) {
            RefTable(cr, c, table);
            if (table.size() < 2)
                continue;
            const double total = table.back().running;
            for (int frame = 0; frame < kFrames; ++frame) {
                double x = 0;
                if (!RefProgress(timing, FrameTime(frame).value, &x))
                    continue;
                const double distance = total * x;
                auto found = std::lower_bound(table.begin(), table.end(), distance,
                                              [](const RefEntry& e, double d) { return e.running < d; });
                if (found == table.end())
                    continue;
                if (found == table.begin())
                    ++found;
                const RefEntry& e = *found;
                const RefEntry& p = *(found - 1);
                if (e.segment < 0.0001)
                    continue;
                const double u = (distance - (e.running - e.segment)) / e.segment;
                const double cosine = (e.x - p.x) / e.segment;
                const double sine = (e.y - p.y) / e.segment;
                cairo_matrix_t move, placed;
                cairo_matrix_init(&move, cosine, sine, -sine, cosine, p.x + (e.x - p.x) * u, p.y + (e.y - p.y) * u);
                cairo_matrix_multiply(&placed, &move, &linear);
                sum += placed.x0;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(int64_t(state.iterations()) * kPaths * kFrames);
}

} // namespace

BENCHMARK(MotionPathSample_ours)->Name("MotionPathSample/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(MotionPathSample_ref)->Name("MotionPathSample/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
