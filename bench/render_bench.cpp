// Render pass timings against a generated full-size font and the bundled
// font.
//
//   build/bench/bench [Google Benchmark flags]
//
// BM_RenderPass reads the font once per pass; BM_RenderPassRescan reads it
// anew for every character; BM_ClearImage clears the whole image, as the
// first pass must.
#include "cp932.h"
#include "jistosjisu.h"
#include "render.h"

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <climits>
#include <fstream>
#include <random>
#include <string>

namespace {

// LoadGlyph for every character: the font read anew for each one, the
// yardstick of the pass reader.
class RescanGlyphSource : public lokvar::GlyphSource {
public:
    explicit RescanGlyphSource(std::string path) : path_(std::move(path)) {}
    std::string_view Find(lokvar::Code code) override {
        last_ = lokvar::LoadGlyph(path_, code);
        return last_;
    }

private:
    std::string path_;
    std::string last_;
};


using lokvar::Code;

// Strokes of a plausible kanji: twenty pen-downs, each a polyline of two
// to five short segments, horizontal, vertical or slanted; about 130 bytes
// a record, so that the whole font is about 1 MB.
std::string RandomStrokes(std::mt19937& rng) {
    std::string s;
    const auto moveX = [](int x) { return static_cast<char>(x <= 5 ? 0x21 + x : 0x22 + x); };
    const auto lineX = [](int x) { return static_cast<char>(x <= 27 ? 0x40 + x : 0x42 + x); };
    const auto near = [&](int v, int max) { return std::clamp(v + static_cast<int>(rng() % 21) - 10, 0, max); };
    for (int stroke = 0; stroke < 20; ++stroke) {
        int x = static_cast<int>(rng() % 30);
        int y = 1 + static_cast<int>(rng() % 31);
        s += moveX(x);
        s += static_cast<char>(0xA0 + y);
        for (int seg = 2 + static_cast<int>(rng() % 4); seg > 0; --seg) {
            switch (rng() % 3) {
                case 0:
                    x = near(x, 29);
                    s += lineX(x);
                    break;
                case 1:
                    y = near(y, 31);
                    s += static_cast<char>(0xC0 + y);
                    break;
                default:
                    x = near(x, 29);
                    y = near(y, 31);
                    s += static_cast<char>(0x60 + x);
                    s += static_cast<char>(0xC0 + y);
            }
        }
    }
    return s;
}

struct Fixture {
    std::string fontPath;
    std::size_t fontBytes = 0;
    std::string text;  // 150 full-width characters, code page 932
};

// Every code the JIS table covers plus printable ASCII, random strokes; the
// text is spread over the whole file, so that a pass reads all of it.
const Fixture& Generated() {
    static QTemporaryDir dir;
    static const Fixture fixture = [] {
        std::mt19937 rng(2024);
        std::string font = "*generated benchmark font\r\n";
        for (int c = 0x21; c <= 0x7E; ++c) font += lokvar::FormatCode(static_cast<Code>(c)) + " " + RandomStrokes(rng) + "\r\n";
        std::vector<std::uint16_t> sjisCodes;
        for (const lokvar::SjisJisRow& row : lokvar::SjisJisTable) {
            for (int i = 0; i < row.count; ++i) {
                font += lokvar::FormatCode(static_cast<Code>(row.jisStart + i)) + " " + RandomStrokes(rng) + "\r\n";
                sjisCodes.push_back(static_cast<std::uint16_t>(row.sjisStart + i));
            }
        }
        Fixture f;
        f.fontPath = dir.path().toStdString() + "/font.txt";
        std::ofstream(f.fontPath, std::ios::binary) << font;
        f.fontBytes = font.size();
        for (int i = 0; i < 150; ++i) {
            const std::uint16_t sjis = sjisCodes[(sjisCodes.size() - 1) * i / 149];
            f.text += static_cast<char>(sjis >> 8);
            f.text += static_cast<char>(sjis & 0xFF);
        }
        return f;
    }();
    return fixture;
}

// Ordinary Japanese text, kanji, kana and punctuation, 150 characters; a
// character the font lacks draws an empty cell.
const Fixture& Bundled() {
    static const Fixture fixture = [] {
        Fixture f;
        f.fontPath = LOKVAR_FONT_FILE;
        f.fontBytes = static_cast<std::size_t>(QFileInfo(QString::fromStdString(f.fontPath)).size());
        f.text = lokvar::EncodeCp932(QString::fromUtf8(
            "春の朝、窓を開けると冷たい風が入ってきた。庭の木には小さな花が咲き始め、鳥の声があちこちから聞こえる。"
            "駅までの道を歩きながら、今日の予定を考えた。午前中は大事な会議があり、午後は新しい資料を作らなければならない。"
            "夕方には古い友人と会う約束もある。忙しい一日になりそうだが、天気が良いので気分は明るい。"));
        return f;
    }();
    return fixture;
}

void BM_RenderPass(benchmark::State& state, const Fixture& (*font)(), std::int32_t scale) {
    const Fixture& f = font();
    lokvar::Canvas canvas;
    for (auto _ : state) {
        const std::vector<Code> codes = lokvar::MakeCodeList(f.text, lokvar::LeadByteSet::Cp932());
        lokvar::FontPassReader glyphs(f.fontPath, codes);
        lokvar::RenderPass(canvas, codes, glyphs, scale, scale, 3);
        benchmark::DoNotOptimize(canvas.picture().constBits());
    }
    state.counters["font_bytes"] = static_cast<double>(f.fontBytes);
}

void BM_RenderPassRescan(benchmark::State& state, const Fixture& (*font)(), std::int32_t scale) {
    const Fixture& f = font();
    lokvar::Canvas canvas;
    for (auto _ : state) {
        const std::vector<Code> codes = lokvar::MakeCodeList(f.text, lokvar::LeadByteSet::Cp932());
        RescanGlyphSource glyphs(f.fontPath);
        lokvar::RenderPass(canvas, codes, glyphs, scale, scale, 3);
        benchmark::DoNotOptimize(canvas.picture().constBits());
    }
}

// BM_RenderPass/generated/scale:5 and so on, each pass next to its re-scan
// baseline.
const bool kRegistered = [] {
    const std::pair<const char*, const Fixture& (*)()> fonts[] = {{"generated", &Generated}, {"bundled", &Bundled}};
    for (const auto& [name, font] : fonts) {
        for (const std::int32_t scale : {5, 1}) {
            const std::string suffix = std::string("/") + name + "/scale:" + std::to_string(scale);
            benchmark::RegisterBenchmark(("BM_RenderPass" + suffix).c_str(), BM_RenderPass, font, scale)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_RenderPassRescan" + suffix).c_str(), BM_RenderPassRescan, font, scale)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

// Later passes clear only the rows the pass before painted, so they may come
// in under this. A clear in a new colour takes every row.
void BM_ClearImage(benchmark::State& state) {
    lokvar::Canvas canvas;
    const QRgb colors[] = {lokvar::kBackground, lokvar::kStrokeColor};
    std::size_t i = 0;
    for (auto _ : state) {
        canvas.Clear(colors[i++ % 2]);
        benchmark::DoNotOptimize(canvas.picture().constBits());
    }
}
BENCHMARK(BM_ClearImage)->Unit(benchmark::kMillisecond);

// Extreme scales and pen widths: every combination of the values below for
// X scale, Y scale and pen width, one full pass each per iteration.
void BM_ExtremeValues(benchmark::State& state) {
    const Fixture& f = Generated();
    const std::int32_t values[] = {INT_MIN, -1, 0, 1, 5, 100, 101, INT_MAX};
    const std::vector<Code> codes = lokvar::MakeCodeList(f.text, lokvar::LeadByteSet::Cp932());
    lokvar::Canvas canvas;
    for (auto _ : state) {
        for (const auto scx : values) {
            for (const auto scy : values) {
                for (const auto pen : values) {
                    lokvar::FontPassReader glyphs(f.fontPath, codes);
                    lokvar::RenderPass(canvas, codes, glyphs, scx, scy, pen);
                }
            }
        }
        benchmark::DoNotOptimize(canvas.picture().constBits());
    }
}
BENCHMARK(BM_ExtremeValues)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
