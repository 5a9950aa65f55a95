#include "linebreak.h"

#include <QChar>
#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <optional>

namespace lokvar::layout {
namespace {

bool IsSmallKana(char32_t c) {
    switch (c) {
    case U'ぁ': case U'ぃ': case U'ぅ': case U'ぇ': case U'ぉ': case U'っ': case U'ゃ': case U'ゅ': case U'ょ':
    case U'ゎ': case U'ゕ': case U'ゖ':
    case U'ァ': case U'ィ': case U'ゥ': case U'ェ': case U'ォ': case U'ッ': case U'ャ': case U'ュ': case U'ョ':
    case U'ヮ': case U'ヵ': case U'ヶ':
        return true;
    default:
        // Katakana phonetic extensions; half-width ｧ to ｯ.
        return (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF67 && c <= 0xFF6F);
    }
}

}  // namespace

std::vector<bool> UnicodeLineBreaks(std::u32string_view text) {
    std::vector<bool> breaks(text.size() + 1, false);
    breaks.back() = true;
    if (text.empty()) return breaks;
    // Made by hand: QString::fromUcs4 drops a leading U+FEFF as a byte-order
    // mark, and every position after it would be one off.
    QString utf16;
    utf16.reserve(static_cast<qsizetype>(text.size()));
    for (const char32_t c : text) {
        if (c > 0xFFFF) {
            utf16 += QChar(QChar::highSurrogate(c));
            utf16 += QChar(QChar::lowSurrogate(c));
        } else {
            utf16 += QChar(static_cast<char16_t>(c));
        }
    }
    // Qt counts UTF-16 units; a character beyond the BMP takes two.
    std::vector<std::size_t> codePointAt(static_cast<std::size_t>(utf16.size()) + 1, 0);
    std::size_t unit = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        codePointAt[unit] = i;
        unit += text[i] > 0xFFFF ? 2 : 1;
    }
    codePointAt[unit] = text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, utf16);
    for (qsizetype p = finder.toNextBoundary(); p != -1; p = finder.toNextBoundary()) {
        if (p > 0) breaks[codePointAt[static_cast<std::size_t>(p)]] = true;
    }
    return breaks;
}

bool MayNotStartLine(char32_t c) {
    switch (c) {
    case U'、': case U'。': case U'，': case U'．': case U'・': case U'：': case U'；': case U'？': case U'！':
    case U'｡': case U'､': case U'･': case U',': case U'.': case U':': case U';': case U'?': case U'!':
    case U'ー': case U'ｰ': case U'゛': case U'゜':
    case U'々': case U'ゝ': case U'ゞ': case U'ヽ': case U'ヾ':
        return true;
    default:
        break;
    }
    if (IsSmallKana(c)) return true;
    const QChar::Category category = QChar::category(c);
    return category == QChar::Punctuation_Close || category == QChar::Punctuation_FinalQuote;
}

bool MayNotEndLine(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return category == QChar::Punctuation_Open || category == QChar::Punctuation_InitialQuote;
}

bool MayHang(char32_t c) { return c == U'、' || c == U'。' || c == U'，' || c == U'．'; }

bool IsSpace(char32_t c) { return c == U' ' || c == U'\u3000' || c == U'\t'; }

std::vector<bool> JapaneseLineBreaks(std::u32string_view text, std::vector<bool> breaks) {
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (MayNotStartLine(text[i]) || MayNotEndLine(text[i - 1])) breaks[i] = false;
    }
    return breaks;
}

double LineLength(std::span<const LineItem> items, const LineSpan& line) {
    if (line.drawnEnd == line.begin) return 0;
    double length = 0;
    for (std::size_t i = line.begin; i + 1 < line.drawnEnd; ++i) length += items[i].advance;
    return length + items[line.drawnEnd - 1].extent;
}

std::vector<LineSpan> FillLines(std::span<const LineItem> items, double length, bool hanging, std::size_t maxLines) {
    std::vector<LineSpan> lines;
    const std::size_t n = items.size();
    if (n == 0) return {LineSpan{}};
    std::size_t begin = 0;
    while (begin < n && lines.size() < maxLines) {
        // The line [begin, end): where its drawn items end, what they
        // measure, and whether it fits.
        std::optional<LineSpan> atBreak;
        std::optional<LineSpan> anywhere;
        double before = 0;   // start of the item at `end - 1`
        double drawn = 0;    // length up to the last item that is not a space
        std::size_t drawnEnd = begin;
        double previousDrawn = 0;  // the same without the last drawn item
        bool lastHangs = false;
        std::size_t drawnCount = 0;
        for (std::size_t end = begin + 1; end <= n; ++end) {
            const LineItem& item = items[end - 1];
            if (!item.space) {
                previousDrawn = drawn;
                drawn = before + item.extent;
                drawnEnd = end;
                lastHangs = item.hangs;
                ++drawnCount;
            }
            before += item.advance;
            LineSpan line{begin, end, drawnEnd, false};
            if (drawn > length + kSlack) {
                if (!(hanging && lastHangs && drawnCount > 1 && previousDrawn <= length + kSlack)) break;
                line.hanging = true;
            }
            anywhere = line;
            if (end == n || items[end].breakBefore) atBreak = line;
        }
        const LineSpan line = atBreak     ? *atBreak
                              : anywhere ? *anywhere
                                         : LineSpan{begin, begin + 1, items[begin].space ? begin : begin + 1, false};
        lines.push_back(line);
        begin = line.end;
    }
    return lines;
}

std::vector<double> PlaceLine(std::span<const LineItem> items, const LineSpan& line, double length, Align align,
                              bool lastOfParagraph) {
    std::vector<double> starts;
    starts.reserve(line.drawnEnd - line.begin);
    // A hanging item does not count: the line is full without it.
    const std::size_t fillEnd = line.hanging ? line.drawnEnd - 1 : line.drawnEnd;
    const double used = LineLength(items, LineSpan{line.begin, fillEnd, fillEnd, false});
    const double spare = std::max(0.0, length - used);
    double offset = 0;
    double stretch = 0;
    if (align == Align::Center) offset = spare / 2;
    if (align == Align::End) offset = spare;
    // A line of nothing but spaces has no gaps to widen.
    if (align == Align::Justify && !lastOfParagraph && fillEnd > line.begin + 1) {
        const auto gaps = static_cast<std::size_t>(std::count_if(
            items.begin() + static_cast<std::ptrdiff_t>(line.begin) + 1,
            items.begin() + static_cast<std::ptrdiff_t>(fillEnd), [](const LineItem& i) { return i.stretchBefore; }));
        if (gaps > 0) stretch = spare / static_cast<double>(gaps);
    }
    double at = offset;
    for (std::size_t i = line.begin; i < line.drawnEnd; ++i) {
        if (i > line.begin && i < fillEnd && items[i].stretchBefore) at += stretch;
        starts.push_back(at);
        at += items[i].advance;
    }
    return starts;
}

}  // namespace lokvar::layout
