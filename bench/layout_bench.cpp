// A long text laid out and written as G-code: 100,000 characters of
// Japanese prose (examples/neko.txt again and again) 5 mm tall in a
// 2000 x 9000 mm box, in written order, as lokvar-render sets and writes it.
//
//   build/bench/bench --benchmark_filter=Prose
//
// Layout alone is the typing of the text, the font's pass and the layout;
// the G-code run writes the laid-out page into memory.
#include "order.h"
#include "pagesupport.h"
#include "plotfiles.h"

#include <QBuffer>

#include <benchmark/benchmark.h>

namespace {

using namespace lokvar;

layout::Page ProsePage() {
    const std::u32string neko = QString::fromStdString(test::TextFile(std::string(LOKVAR_EXAMPLES) + "/neko.txt"))
                                    .toStdU32String();
    std::u32string text;
    while (text.size() < 100'000) text += neko + U"\n";
    text.resize(100'000);
    layout::Page page;
    layout::BlockStyle style;
    style.heightMm = 5;
    page.blocks.push_back({text, Size{2000, 9000}, {0, 0}, style});
    return page;
}

void BM_ProseLayout(benchmark::State& state) {
    const layout::Page page = ProsePage();
    std::size_t glyphs = 0;
    for (auto _ : state) {
        const layout::PageCodes typed = layout::TypePage(page);
        FontPassReader font(LOKVAR_FONT_FILE, layout::CodesOf(page, typed), kStreamFontRead);
        const layout::PageLayout laid = layout::LayOutPage(page, typed, font);
        glyphs = laid.glyphs.size();
        benchmark::DoNotOptimize(laid.glyphs.data());
    }
    state.counters["glyphs"] = static_cast<double>(glyphs);
}
BENCHMARK(BM_ProseLayout)->Unit(benchmark::kMillisecond);

void BM_ProseGcode(benchmark::State& state) {
    const layout::PageLayout laid = test::LaidOut(ProsePage());
    const output::GlyphOrder order = output::WrittenOrder(laid.glyphs);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        output::WriteGcode(buffer, laid, order, output::GcodeSettings{});
        bytes = buffer.size();
        benchmark::DoNotOptimize(buffer.data().data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ProseGcode)->Unit(benchmark::kMillisecond);

}  // namespace
