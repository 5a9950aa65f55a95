// Render pass timings against a generated full-size font and the bundled
// font, each beside the floor of the work it cannot avoid, and the window's
// redraw beside its bare repaint.
//
//   build/bench/bench [Google Benchmark flags]
//
// BM_RenderPass repeats one text, so its glyphs come from the canvas's
// raster cache; BM_RenderPassCold drops that cache before each pass, as a
// step of a number field in the window does; BM_PassFloor does only what no
// pass of that text can avoid; BM_RenderPassRescan reads the font anew for
// every character; BM_ClearImage clears the whole image, as the first pass
// must; BM_WindowRedraw times the window from a changed text to its view
// painted, beside BM_ViewPaint and BM_FieldPaint, the repaints it holds.
#include "coresupport.h"
#include "cp932.h"
#include "files.h"
#include "imageview.h"
#include "internal/clearcost.h"
#include "internal/fontreads.h"
#include "internal/spanstores.h"
#include "jistosjisu.h"
#include "mainu.h"
#include "render.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <fstream>
#include <memory>
#include <random>
#include <set>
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
        lokvar::test::DrawText(canvas, f.text, f.fontPath, scale, scale, 3);
        benchmark::DoNotOptimize(canvas.picture().constBits());
    }
    state.counters["font_bytes"] = static_cast<double>(f.fontBytes);
}

// The pass as the window makes it after a step of a scale or the pen: a pass
// at another pen width, untimed, leaves the canvas's segment shapes and glyph
// rasters made for that width, so the timed pass makes every one anew. It
// also clears what that pass painted, as the window's would.
void BM_RenderPassCold(benchmark::State& state, const Fixture& (*font)(), std::int32_t scale) {
    const Fixture& f = font();
    lokvar::Canvas canvas;
    for (auto _ : state) {
        state.PauseTiming();
        lokvar::test::DrawText(canvas, f.text, f.fontPath, scale, scale, 4);
        state.ResumeTiming();
        lokvar::test::DrawText(canvas, f.text, f.fontPath, scale, scale, 3);
        benchmark::DoNotOptimize(canvas.picture().constBits());
    }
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

// Where a pass over `codes` may stop reading: just past the CR of the record
// that the last of its codes to be found ends with, or the end of the data
// when some code has no record.
std::size_t PassReadEnd(const std::string& font, const std::vector<Code>& codes) {
    std::set<Code> missing(codes.begin(), codes.end());
    if (missing.empty()) return font.size();
    const lokvar::FontText text = lokvar::SplitFontText(font);
    const auto offset = [&](std::string_view part) { return static_cast<std::size_t>(part.data() - font.data()); };
    for (const lokvar::FontLine& line : text.lines) {
        if (!line.comment) {
            if (const auto code = lokvar::ParseCode(line.code)) missing.erase(*code);
        }
        // A last line without a CR is read up to the byte after it.
        if (missing.empty() || line.end.empty()) return std::min(offset(line.text) + line.text.size() + 1, font.size());
    }
    // The empty line that ends the font, up to its CR.
    if (text.rest.starts_with('\r')) return offset(text.rest) + 1;
    return font.size();
}

// A row's run of stroke-coloured pixels in the finished picture.
struct InkSpan {
    int row;
    int left;
    int right;  // inclusive
};

// Spans filled as the canvas fills a glyph's, at the least cost a pass could
// get them for: grouped by length, each group in row order and filled with
// the same stores, so that no branch on the length goes the wrong way, and
// the rows a little further on fetched ahead.
class SpanFill {
public:
    explicit SpanFill(const std::vector<InkSpan>& spans) {
        std::vector<InkSpan>* const groups[3] = {&tiny_, &small_, &large_};
        for (const InkSpan& span : spans) {
            groups[lokvar::internal::SpanGroup(static_cast<std::size_t>(span.right - span.left + 1))]->push_back(span);
        }
    }

    void operator()(QImage& picture, QRgb color) const {
        uchar* const bits = picture.bits();
        const qsizetype stride = picture.bytesPerLine();
        const auto at = [&](const InkSpan& span) { return reinterpret_cast<QRgb*>(bits + span.row * stride) + span.left; };
        const auto ahead = [&](const std::vector<InkSpan>& spans, std::size_t i) {
            constexpr std::size_t kAhead = lokvar::internal::kFetchAhead;
            if (i + kAhead < spans.size()) __builtin_prefetch(at(spans[i + kAhead]), 1);
        };
        for (std::size_t i = 0; i < tiny_.size(); ++i) {
            ahead(tiny_, i);
            lokvar::internal::StoreTiny(at(tiny_[i]), tiny_[i].right - tiny_[i].left, color);
        }
        const QRgb four[4] = {color, color, color, color};
        for (std::size_t i = 0; i < small_.size(); ++i) {
            ahead(small_, i);
            lokvar::internal::StoreSmall(at(small_[i]), small_[i].right - small_[i].left, four);
        }
        for (std::size_t i = 0; i < large_.size(); ++i) {
            ahead(large_, i);
            std::fill_n(at(large_[i]), large_[i].right - large_[i].left + 1, color);
        }
    }

private:
    std::vector<InkSpan> tiny_, small_, large_;
};

// The work that no pass of the text can avoid, in the order a pass does it:
// the font's bytes read up to the last record the text needs, with plain
// read() calls of the pass reader's size; what the pass before painted
// cleared, as the canvas clears it: the stroke pixels' spans, or their
// bounding box where that costs less (internal/clearcost.h); and the stroke
// pixels filled in (SpanFill). The spans are taken from a real pass once
// beforehand; where no two glyphs touch, as here, they are as many as the
// canvas's own.
void BM_PassFloor(benchmark::State& state, const Fixture& (*font)(), std::int32_t scale) {
    const Fixture& f = font();
    lokvar::Canvas canvas;
    const std::vector<Code> codes = lokvar::test::DrawText(canvas, f.text, f.fontPath, scale, scale, 3);
    const std::size_t readEnd = PassReadEnd(lokvar::ReadWholeFile(f.fontPath, UINT64_MAX), codes);
    const QImage& finished = canvas.picture();
    std::vector<InkSpan> spans;
    int top = finished.height(), bottom = -1, left = finished.width(), right = -1;
    for (int y = 0; y < finished.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(finished.constScanLine(y));
        for (int x = 0; x < finished.width();) {
            if (line[x] != lokvar::kStrokeColor) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < finished.width() && line[x] == lokvar::kStrokeColor) ++x;
            spans.push_back({y, start, x - 1});
            top = std::min(top, y);
            bottom = y;
            left = std::min(left, start);
            right = std::max(right, x - 1);
        }
    }

    std::size_t pixels = 0;
    for (const InkSpan& span : spans) pixels += static_cast<std::size_t>(span.right - span.left + 1);
    const bool clearsSpans = lokvar::internal::ClearsSpans(
        spans.size(), pixels, static_cast<std::size_t>(bottom - top + 1) * static_cast<std::size_t>(right - left + 1));

    const SpanFill fill(spans);
    QImage picture = finished.copy();
    uchar* const bits = picture.bits();
    const qsizetype stride = picture.bytesPerLine();
    const auto row = [&](int y) { return reinterpret_cast<QRgb*>(bits + y * stride); };
    const auto buffer = std::make_unique_for_overwrite<char[]>(lokvar::internal::kPassReadSize);
    for (auto _ : state) {
        const int fd = open(f.fontPath.c_str(), O_RDONLY | O_CLOEXEC);
        for (std::size_t remaining = readEnd; remaining > 0;) {
            const ssize_t n = read(fd, buffer.get(), std::min(remaining, lokvar::internal::kPassReadSize));
            if (n <= 0) {
                state.SkipWithError("the font could not be read");
                break;
            }
            remaining -= static_cast<std::size_t>(n);
        }
        close(fd);
        benchmark::DoNotOptimize(buffer.get());
        if (clearsSpans) {
            fill(picture, lokvar::kBackground);
        } else {
            for (int y = top; y <= bottom; ++y) std::fill_n(row(y) + left, right - left + 1, lokvar::kBackground);
        }
        fill(picture, lokvar::kStrokeColor);
        benchmark::DoNotOptimize(bits);
        benchmark::ClobberMemory();
    }
    if (picture != finished) state.SkipWithError("the floor painted another picture than the pass");
    state.counters["read_bytes"] = static_cast<double>(readEnd);
    state.counters["ink_rows"] = bottom - top + 1;
    state.counters["ink_columns"] = right - left + 1;
    state.counters["ink_spans"] = static_cast<double>(spans.size());
    state.counters["ink_pixels"] = static_cast<double>(pixels);
    state.counters["clears_spans"] = clearsSpans;
}

// BM_RenderPass/generated/scale:5 and so on, each pass next to its cold
// pass, its floor and its re-scan baseline.
const bool kRegistered = [] {
    const std::pair<const char*, const Fixture& (*)()> fonts[] = {{"generated", &Generated}, {"bundled", &Bundled}};
    for (const auto& [name, font] : fonts) {
        for (const std::int32_t scale : {5, 1}) {
            const std::string suffix = std::string("/") + name + "/scale:" + std::to_string(scale);
            benchmark::RegisterBenchmark(("BM_RenderPass" + suffix).c_str(), BM_RenderPass, font, scale)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_RenderPassCold" + suffix).c_str(), BM_RenderPassCold, font, scale)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_PassFloor" + suffix).c_str(), BM_PassFloor, font, scale)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_RenderPassRescan" + suffix).c_str(), BM_RenderPassRescan, font, scale)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

// A clear in a new colour takes every pixel, as the first pass's does. Later
// passes clear only what the pass before painted, so they come in under
// this: BM_PassFloor is their floor.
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

// The window on the offscreen platform with stand-ins for the desktop,
// showing the bundled font; it counts the view's paints and keeps the
// errors the window would show.
class WindowFixture : public QObject {
public:
    WindowFixture() {
        Platform platform;
        platform.showError = [this](QWidget*, const QString&, const QString& text) { errors << text; };
        platform.askYesNo = [](QWidget*, const QString&, const QString&) { return false; };
        platform.chooseFontFile = [](QWidget*, const QString&) { return std::optional<QString>(); };
        platform.copyImage = [](const QImage&) { return true; };
        window = std::make_unique<Tmain>(dir.filePath(QStringLiteral("lokvar.ini")), std::move(platform));
        window->Edit1->setText(QString::fromStdString(Bundled().fontPath));
        window->show();
        window->Image1->installEventFilter(this);
        QCoreApplication::processEvents();
        errors.clear();  // the first passes, before the font was set
        paints = 0;      // the first showing
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window->Image1 && event->type() == QEvent::Paint) ++paints;
        return false;
    }

    QTemporaryDir dir;
    QStringList errors;
    std::unique_ptr<Tmain> window;
    std::int64_t paints = 0;
};

// Two lines of ordinary text of the same length, as typed into the field:
// the first settings' demo text and another like it.
std::array<QString, 2> WindowTexts() {
    return {QStringLiteral("東京都の天気は晴れ、気温は十五度です。"), QStringLiteral("大阪府の天気は曇り、気温は二十度です。")};
}

void ReportPaints(benchmark::State& state, const WindowFixture& f) {
    if (!f.errors.isEmpty()) {
        const std::string error = "the window showed an error: " + f.errors.front().toStdString();
        state.SkipWithError(error.c_str());
    }
    if (f.paints < static_cast<std::int64_t>(state.iterations())) state.SkipWithError("the view was not painted");
    state.counters["paints"] = benchmark::Counter(static_cast<double>(f.paints), benchmark::Counter::kAvgIterations);
}

// From a changed text to the view painted: the text's conversion, the code
// list, the pass, and the update the change asked for, delivered as the
// event loop delivers it next: it paints what the change left dirty, in the
// view and the text field, and hands the window's picture on.
void BM_WindowRedraw(benchmark::State& state) {
    WindowFixture f;
    const std::array<QString, 2> texts = WindowTexts();
    std::size_t i = 0;
    for (auto _ : state) {
        f.window->Edit2->setText(texts[i++ % 2]);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
    ReportPaints(state, f);
}
BENCHMARK(BM_WindowRedraw)->Unit(benchmark::kMillisecond);

// The view's repaint alone, nothing changed.
void BM_ViewPaint(benchmark::State& state) {
    WindowFixture f;
    f.window->Edit2->setText(WindowTexts()[0]);
    f.window->Image1->repaint();
    f.paints = 0;
    for (auto _ : state) f.window->Image1->repaint();
    ReportPaints(state, f);
}
BENCHMARK(BM_ViewPaint)->Unit(benchmark::kMillisecond);

// The text field's repaint alone, nothing changed: a change of the text
// repaints the field too, so that every redraw holds this beside the view's
// paint.
void BM_FieldPaint(benchmark::State& state) {
    WindowFixture f;
    f.window->Edit2->setText(WindowTexts()[0]);
    f.window->Image1->repaint();
    for (auto _ : state) f.window->Edit2->repaint();
}
BENCHMARK(BM_FieldPaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The window benchmarks time the offscreen platform, wherever they run.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    QApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
