// MotionPathSample: 1,000 motion animations over curved paths (a cubic and
// a quarter circle in abbreviated data), each animator made and applied at
// 600 frame times. Against the same paths built by direct Cairo calls from
// the numbers, flattened by Cairo at the same tolerance, with the same 600
// positions and directions found by cumulative lengths and bisection; the
// direction, as ours finds it, is the segment divided by its length (no
// angle and trigonometry).
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Engine/VELM/Interactive/Animation.h"
#include "Engine/VELM/Interactive/Animator.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/Units/PathUnit.h"
#include "bench/BenchRandom.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kPaths = 1000;
constexpr int kFrames = 600;
constexpr double kDuration = 1000.0;
// Cairo's flattening tolerance: what the animator's pieces of one unit
// give on the bench's tightest arc (radius 3).
constexpr double kTolerance = 0.05;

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

void MotionPathSample_ours(benchmark::State& state)
{
    const std::vector<Curve> curves = Curves();
    std::vector<std::unique_ptr<CXEKMotionAnimation>> items;
    for (const Curve& c : curves) {
        auto item = std::make_unique<CXEKMotionAnimation>();
        item->path = DataOf(c).c_str();
        item->duration = CDuration{kDuration, false};
        item->repeatCount = CDuration{1, false};
        item->rotateType = CXEKMotionAnimation::kRotateAuto;
        items.push_back(std::move(item));
    }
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
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    cairo_set_tolerance(cr, kTolerance);
    struct Entry {
        double x, y, segment, running;
    };
    std::vector<Entry> table;
    for (auto _ : state) {
        double sum = 0;
        for (const Curve& c : curves) {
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
            for (int frame = 0; frame < kFrames; ++frame) {
                const double distance = running * frame / (kFrames - 1);
                auto found = std::lower_bound(table.begin(), table.end(), distance,
                                              [](const Entry& e, double d) { return e.running < d; });
                if (found == table.end() || table.size() < 2)
                    continue;
                if (found == table.begin())
                    ++found;
                const Entry& e = *found;
                const Entry& p = *(found - 1);
                if (e.segment < 0.0001)
                    continue;
                const double u = (distance - (e.running - e.segment)) / e.segment;
                const double cosine = (e.x - p.x) / e.segment;
                const double sine = (e.y - p.y) / e.segment;
                cairo_matrix_t m;
                cairo_matrix_init(&m, cosine, sine, -sine, cosine, p.x + (e.x - p.x) * u, p.y + (e.y - p.y) * u);
                sum += m.x0;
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
