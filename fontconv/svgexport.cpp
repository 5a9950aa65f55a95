/*
 * Converts a stroke font into SVG font text and also returns the placed glyphs that the text was
 * made from. The baseline is settled first, because each vertical coordinate is measured from it.
 * The glyphs are then decoded into font units, with codes that have no usable character set aside,
 * and the document is written last from that finished list.
 */
#include "svgexport.h"
#include "charcode.h"
#include "fit.h"
#include "listing.h"
#include "numbers.h"

#include "svgwriter.h"

#include <algorithm>
#include <cstdio>

namespace lokvar::fontconv {
namespace {

// GlyphRows tries the plain letters first and looks at the wide ones only when those give no rows.
constexpr Code kCapitalH = 0x0048;
constexpr Code kSmallX = 0x0078;
constexpr Code kWideCapitalH = 0x2348;
constexpr Code kWideSmallX = 0x2378;

// XML 1.0 cannot carry the C0 controls other than white space, and white
// space in an attribute would be read back as a plain space.
bool XmlCanHold(char32_t c) { return c >= 0x20 && c != 0x7F; }

// "fonts/a.b.txt" gives "a.b", as only the last extension goes. A leading dot is kept, so ".txt"
// stays whole, and a path ending in a slash falls back to the fixed name.
std::string FamilyOf(const std::string& source) {
    // Without a slash rfind gives npos, and adding 1 wraps it to 0, so the whole string is taken.
    std::string name = source.substr(source.rfind('/') + 1);
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
    return name.empty() ? "stroke font" : name;
}

// An XML name for the font's id.
std::string IdOf(const std::string& family) {
    std::string id;
    for (const char c : family) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        // This works on bytes, so a character of three UTF-8 bytes becomes three underscores.
        id += plain ? c : '_';
    }
    // A leading digit, dash or underscore gets the prefix too: "8x8" becomes "font-8x8". The empty
    // test must come first, as id[0] is read after it.
    if (id.empty() || !((id[0] >= 'a' && id[0] <= 'z') || (id[0] >= 'A' && id[0] <= 'Z'))) id.insert(0, "font-");
    return id;
}

// Font units are whole numbers.
std::string Units(double value) { return FormatShortest(static_cast<std::int64_t>(value)); }

// Each polyline starts with its own move, which keeps separate strokes unjoined, and none is
// closed.
svg::PathData GlyphPath(const std::vector<std::vector<SvgFontGlyph::Point>>& strokes) {
    svg::PathData d(Units);
    for (const auto& line : strokes) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            i == 0 ? d.MoveTo(line[i].x, line[i].y) : d.LineTo(line[i].x, line[i].y);
        }
    }
    return d;
}

}  // namespace

SvgFontExport ExportSvgFont(const StrokeFont& font, const std::string& source) {
    SvgFontExport out;
    SvgFontLayout& layout = out.layout;
    constexpr int kStep = SvgFontLayout::kUnitsPerStep;

    // Other tools set type on the baseline and use cap and x-height as
    // hints; the font file itself has none of them, so they are read off
    // the letters that define them.
    const auto capRows = GlyphRows(font, kCapitalH, kWideCapitalH);
    const auto xRows = GlyphRows(font, kSmallX, kWideSmallX);
    // Must be set before any call of layout.Y, which subtracts it. With H on rows 4 to 27 the
    // baseline is 4 and the cap height 23 steps, or 736 units.
    layout.baseline = capRows ? capRows->first : 0;
    const int capHeight = capRows ? capRows->second - layout.baseline : 31 - layout.baseline;
    // Without an x this is two thirds of the cap height in whole steps: 31 gives 20.
    const int xHeight = xRows ? xRows->second - layout.baseline : capHeight * 2 / 3;

    for (const auto& [code, strokes] : font.strokes) {
        const std::optional<char32_t> c = CharacterOfCode(code);
        if (!c || !XmlCanHold(*c)) {
            out.withoutCharacter.push_back(code);
            continue;
        }
        SvgFontGlyph glyph{code, *c, {}};
        for (const GridStroke& line : PolylinesOf(strokes)) {
            auto& points = glyph.strokes.emplace_back();
            // Column 0 lands at 32 units in a half-width glyph and at 48 in a full-width one; with
            // baseline 4, row 10 lands at 192.
            for (const GridPoint p : line) points.push_back({layout.X(p.x, WidthClass(code)), layout.Y(p.y)});
        }
        out.glyphs.push_back(std::move(glyph));
    }

    const std::string family = FamilyOf(source);
    const std::string sourceName = source.substr(source.rfind('/') + 1);
    std::vector<std::string> notes{"Single-line font exported by lokvar-font from " + sourceName + "."};
    // Taken by copy because the blanks are written into it while the font stays const. Bytes of
    // multi-byte UTF-8 characters are 0x80 or above, so none of them is blanked.
    for (std::string note : font.header) {
        // Blanks keep the words apart.
        std::replace_if(
            note.begin(), note.end(), [](char c) { return BlankedInNotes(static_cast<unsigned char>(c)); }, ' ');
        notes.push_back(std::move(note));
    }
    const auto number = [](int value) { return FormatShortest(std::int64_t{value}); };
    // The callback reads out.glyphs by reference, so the list has to be complete by now.
    // Attributes go to the element opened just before them, which fixes the order of the calls.
    out.svg = svg::InMemory([&](svg::Document& doc) {
        doc.BeginSvg(
            "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">");
        doc.Attribute("version", "1.1");
        doc.Metadata(notes);
        doc.Begin("defs");
        doc.Begin("font");
        doc.Attribute("id", IdOf(family));
        doc.Attribute("horiz-adv-x", number(SvgFontLayout::Advance(2)));
        doc.Empty("font-face");
        doc.Attribute("font-family", family);
        doc.Attribute("units-per-em", number(SvgFontLayout::kUnitsPerEm));
        // Ascent and descent always span exactly one em: baseline 4 gives 896 and -128, together
        // 1024.
        doc.Attribute("ascent", number(layout.Y(32)));
        doc.Attribute("descent", number(layout.Y(0)));
        doc.Attribute("cap-height", number(capHeight * kStep));
        doc.Attribute("x-height", number(xHeight * kStep));
        // A box, as the window's full-width kanji fill their cell.
        const GridBox kanji;
        // The first corner is repeated at the end because GlyphPath does not close its lines.
        const std::vector<std::vector<SvgFontGlyph::Point>> box = {{{layout.X(kanji.left, 2), layout.Y(kanji.bottom)},
                                                                    {layout.X(kanji.right, 2), layout.Y(kanji.bottom)},
                                                                    {layout.X(kanji.right, 2), layout.Y(kanji.top)},
                                                                    {layout.X(kanji.left, 2), layout.Y(kanji.top)},
                                                                    {layout.X(kanji.left, 2), layout.Y(kanji.bottom)}}};
        doc.Empty("missing-glyph");
        doc.Attribute("horiz-adv-x", number(SvgFontLayout::Advance(2)));
        doc.Attribute("d", GlyphPath(box).text());
        for (const SvgFontGlyph& glyph : out.glyphs) {
            // Text from other programs may hold another code point for the
            // same character (〜 for ～): each gets the glyph.
            for (const char32_t c : std::u32string(1, glyph.character) + OtherCharactersFor(glyph.character)) {
                // "uni", at most eight hex digits and the terminator take 12 bytes. Short code
                // points are padded to four digits, so "A" becomes "uni0041".
                char name[16];
                std::snprintf(name, sizeof name, "uni%04X", static_cast<unsigned>(c));
                doc.Empty("glyph");
                doc.Attribute("unicode", QString::fromUcs4(&c, 1).toStdString());
                doc.Attribute("glyph-name", name);
                doc.Attribute("horiz-adv-x", number(SvgFontLayout::Advance(WidthClass(glyph.code))));
                // A glyph without strokes, such as a blank, still gets its element, so that its
                // advance is kept.
                if (!glyph.strokes.empty()) doc.Attribute("d", GlyphPath(glyph.strokes).text());
            }
        }
    });
    return out;
}

}  // namespace lokvar::fontconv
