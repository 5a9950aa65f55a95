// Arbitrary font bytes, text bytes and numbers through lookup, stroke
// interpretation and drawing. Every way into the font (and every way of
// marking its line ends the machine runs) must agree with a plain reading
// of the same bytes in memory, and a pass must draw what its segments give
// one by one.
//
// Input: X scale, Y scale, pen width (4 bytes each, little-endian), text
// length (1 byte), read size (1 byte: 0 leaves it to the readers, else that
// many bytes a read, at least an eighth of the font, so that reads end anywhere
// in a line), repeat (1 byte:
// from 250 on, the font is its bytes 40 to 240 times over, so that small
// inputs make fonts longer than the readers' buffers; rare, since such runs
// are slow), the text, then the font bytes.
#include "internal/fontreads.h"
#include "render.h"

#include <QImage>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::size_t kHeader = 15;
constexpr std::size_t kMaxFont = 320 * 1024;  // past the largest buffer of a reader

std::int32_t Int32At(const std::uint8_t* p) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return static_cast<std::int32_t>(v);
}

// The font lives in memory, under a path the readers can open: no disk
// writes at every run, and nothing left behind.
int FontFile() {
    static const int fd = memfd_create("render_fuzz_font", 0);
    if (fd < 0) std::abort();
    return fd;
}

const std::string& FontPath() {
    static const std::string path = "/proc/self/fd/" + std::to_string(FontFile());
    return path;
}

void WriteFont(std::string_view font) {
    if (ftruncate(FontFile(), 0) != 0) std::abort();
    if (pwrite(FontFile(), font.data(), font.size(), 0) != static_cast<ssize_t>(font.size())) std::abort();
}

// The font's records as the lookup sees them, read the plainest way: the
// data ends at the first ^Z, a line at each CR (with the LF right after
// it), the records at the first empty line; comment lines are no records.
template <class Take>
void PlainRecords(std::string_view font, Take&& take) {
    font = font.substr(0, font.find('\x1A'));
    std::size_t start = 0;
    while (start < font.size()) {
        const std::size_t cr = font.find('\r', start);
        const std::string_view line = font.substr(start, cr == std::string_view::npos ? cr : cr - start);
        if (line.empty()) break;
        if (line[0] != '*') take(line.substr(0, 4), line.size() > 5 ? line.substr(5) : std::string_view());
        if (cr == std::string_view::npos) break;
        start = cr + 1;
        if (start < font.size() && font[start] == '\n') ++start;
    }
}

// The code a record's code bytes spell: four upper-case hexadecimal digits
// and nothing else, or none.
int CodeOf(std::string_view name) {
    if (name.size() != 4) return -1;
    int code = 0;
    for (const char c : name) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return -1;
        code = code * 16 + digit;
    }
    return code;
}

// The first record of each code.
struct PlainGlyphs {
    std::unordered_map<int, std::string_view> strokes;

    explicit PlainGlyphs(std::string_view font) {
        PlainRecords(font, [this](std::string_view name, std::string_view data) {
            if (const int code = CodeOf(name); code >= 0) strokes.emplace(code, data);  // the first one stays
        });
    }
    std::string_view operator[](lokvar::Code code) const {
        const auto found = strokes.find(code);
        return found == strokes.end() ? std::string_view() : found->second;
    }
};

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader) return 0;
    const std::int32_t scx = Int32At(data), scy = Int32At(data + 4), pen = Int32At(data + 8);
    const std::size_t textLength = std::min<std::size_t>(data[12], size - kHeader);
    const lokvar::FontReadOptions options;
    std::size_t readSize = 0;
    const std::size_t copies = data[14] < 250 ? 1 : (std::size_t{data[14]} - 249) * 40;
    const std::string text(reinterpret_cast<const char*>(data + kHeader), textLength);
    const std::string_view bytes(reinterpret_cast<const char*>(data + kHeader + textLength), size - kHeader - textLength);
    // Kept from run to run: a long font is not to cost a fresh allocation each time.
    static std::string font;
    font.clear();
    for (std::size_t i = 0; i < copies && font.size() + bytes.size() <= kMaxFont; ++i) font += bytes;
    // Every read is a call to the system: a few a run at most.
    if (data[13] != 0) readSize = std::max<std::size_t>(data[13], font.size() / 8 + 1);

    WriteFont(font);

    // Every way of marking a read's line ends that this machine runs marks
    // what a plain look finds; the CRs past the end must not count.
    {
        static std::string padded;
        padded.assign(font).append(64, '\r');
        std::vector<std::uint64_t> plainEnds((font.size() + 63) / 64, 0), marked(plainEnds.size());
        bool sub = false;
        for (std::size_t i = 0; i < font.size(); ++i) {
            if (font[i] == '\r') plainEnds[i / 64] |= std::uint64_t{1} << (i % 64);
            sub = sub || font[i] == '\x1A';
        }
        using lokvar::internal::LineEndMarking;
        for (const LineEndMarking way : {LineEndMarking::kPortable, LineEndMarking::kAvx2, LineEndMarking::kAvx512}) {
            if (!lokvar::internal::CanMarkLineEnds(way)) continue;
            Check(lokvar::internal::MarkLineEndsBy(way, padded.data(), font.size(), marked.data()) == sub);
            Check(marked == plainEnds);
        }
    }

    // The one-read lookup of a pass, the record list and a lookup of its
    // own each give what the plain reading gives.
    const std::vector<lokvar::Code> codes = lokvar::MakeCodeList(text, lokvar::LeadByteSet::Cp932());
    const PlainGlyphs plain(font);
    const auto passReader = lokvar::internal::PassReaderInReadsOf(readSize, FontPath(), codes, options);
    lokvar::GlyphSource& reader = *passReader;
    for (const lokvar::Code code : codes) Check(reader.Find(code) == plain[code]);
    if (!codes.empty()) {
        Check(lokvar::internal::LoadGlyphInReadsOf(readSize, FontPath(), codes.back(), options) ==
              plain[codes.back()]);
    }
    // Every record is a string of its own: long fonts would spend the run
    // on allocating them.
    if (font.size() <= 64 * 1024) {
        const std::vector<lokvar::FontRecord> records = lokvar::internal::ReadFontRecordsInReadsOf(readSize, FontPath(), options);
        std::size_t i = 0;
        PlainRecords(font, [&](std::string_view code, std::string_view strokes) {
            Check(i < records.size() && records[i].code == code && records[i].strokes == strokes);
            ++i;
        });
        Check(i == records.size());
        const std::vector<lokvar::FontRecord> inMemory = lokvar::FontRecordsIn(font);
        Check(inMemory.size() == records.size());
        for (std::size_t k = 0; k < records.size(); ++k) {
            Check(inMemory[k].code == records[k].code && inMemory[k].strokes == records[k].strokes);
        }
    }

    // A small image keeps runs fast; mapping and clipping work the same at
    // any size. The second pass draws from what the first one kept.
    lokvar::Canvas canvas(320, 32);
    lokvar::RenderPass(canvas, codes, reader, scx, scy, pen);
    lokvar::Canvas plainCanvas(320, 32);
    plainCanvas.Clear(lokvar::kBackground);
    plainCanvas.SetPenColor(lokvar::kStrokeColor);
    plainCanvas.SetPenWidth(pen);
    lokvar::TraceGlyphs(plainCanvas, plainCanvas.height(), codes, reader, scx, scy);
    Check(canvas.picture() == plainCanvas.picture());
    lokvar::RenderPass(canvas, codes, reader, scx, scy, pen);
    Check(canvas.picture() == plainCanvas.picture());
    // A pass clears only what the one before painted.
    lokvar::RenderPass(canvas, {}, reader, scx, scy, pen);
    QImage blank(canvas.width(), canvas.height(), canvas.picture().format());
    blank.fill(lokvar::kBackground);
    Check(canvas.picture() == blank);
    return 0;
}
