// Pen-up travel and lifts of the drawing orders, and the time the optimised
// order takes, for a paragraph of 400 characters of Japanese in a box and
// for the postcard of examples/:
//
//   build/bench/bench --benchmark_filter=Order
//
// Each run reports, beside its time, the order's travel between glyphs and
// inside glyphs (mm) and its pen lifts as counters.
#include "order.h"
#include "orderbound.h"
#include "pagesupport.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace {

using namespace lokvar;
using lokvar::test::LaidOut;

const layout::PageLayout& Paragraph() {
    static const layout::PageLayout page = LaidOut(test::ParagraphPage(false));
    return page;
}

const layout::PageLayout& Postcard() {
    static const layout::PageLayout page = LaidOut(test::PostcardPage());
    return page;
}

using OrderOf = std::function<output::GlyphOrder(const std::vector<layout::PlacedGlyph>&)>;

void BM_Order(benchmark::State& state, const layout::PageLayout& (*page)(), OrderOf order) {
    const std::vector<layout::PlacedGlyph>& glyphs = page().glyphs;
    output::GlyphOrder result;
    for (auto _ : state) {
        result = order(glyphs);
        benchmark::DoNotOptimize(result.data());
    }
    const output::PlotStats stats = output::Measure(glyphs, result, 1, {0, 0});
    state.counters["between_mm"] = stats.travelBetweenMm;
    state.counters["inside_mm"] = stats.travelInsideMm;
    state.counters["lifts"] = static_cast<double>(stats.lifts);
    state.counters["glyphs"] = static_cast<double>(stats.glyphs);
    // How far above the assignment problem's lower bound the travel is.
    const double bound = bench::AssignmentBound(glyphs, {0, 0});
    state.counters["bound_mm"] = bound;
    state.counters["above_bound_pct"] = bound > 0 ? 100 * (stats.travelBetweenMm / bound - 1) : 0;
}

const OrderOf kWritten = [](const auto& g) { return output::WrittenOrder(g); };
const OrderOf kGreedy = [](const auto& g) { return output::GreedyOrder(g, {0, 0}); };
const OrderOf kSerpentine = [](const auto& g) { return output::SerpentineOrder(g); };
const OrderOf kOptimised = [](const auto& g) { return output::OptimisedOrder(g, {0, 0}); };

BENCHMARK_CAPTURE(BM_Order, paragraph_written, Paragraph, kWritten)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Order, paragraph_greedy, Paragraph, kGreedy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Order, paragraph_serpentine, Paragraph, kSerpentine)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Order, paragraph_optimised, Paragraph, kOptimised)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Order, postcard_written, Postcard, kWritten)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Order, postcard_greedy, Postcard, kGreedy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Order, postcard_serpentine, Postcard, kSerpentine)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Order, postcard_optimised, Postcard, kOptimised)->Unit(benchmark::kMillisecond);

}  // namespace
