/*
 * Streams an SVG document token by token and builds a SourceFont from it, turning malformed or
 * oversized input into InputError. One loop moves between three states: gathering metadata text,
 * waiting for a font, and reading the children of the first one. A glyph is completed as soon as
 * its start tag is read, so the font's default advance and units-per-em reach only the glyphs that
 * come after them. Outlines go through ParsePath and FlattenPath, and a running point count shared
 * by all glyphs limits what each may still make. Defaults for the font's height and notes are
 * settled after the loop.
 */
#include "svgfont.h"
#include "fontlimits.h"
#include "numbers.h"
#include "svgpath.h"
#include "xmllimits.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace lokvar::fontconv {
namespace {

int LineOf(const QXmlStreamReader& reader) { return static_cast<int>(reader.lineNumber()); }

// A missing attribute gives nullopt, so the caller picks the default; one that is present but
// empty or unreadable throws.
std::optional<double> NumberAttribute(const QXmlStreamReader& reader, const char* name) {
    const QXmlStreamAttributes attributes = reader.attributes();
    if (!attributes.hasAttribute(QLatin1String(name))) return std::nullopt;
    const QStringView text = attributes.value(QLatin1String(name));
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        throw InputError(std::string(name) + " is not a number: '" + text.toString().toStdString() + "'",
                         LineOf(reader));
    }
    return value;
}

// Blank lines vanish: "\n  A\n\n B" gives "A" and "B", and text of nothing but space gives an
// empty list, which callers take as no notes.
std::vector<std::string> Lines(const QString& text) {
    std::vector<std::string> lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) lines.push_back(trimmed.toStdString());
    }
    return lines;
}

// The polylines a path draws. A subpath of a move alone draws nothing and is
// dropped; one that goes nowhere draws a dot and stays as a single point.
// Throws std::length_error for a path that would make more than maxPoints.
std::vector<Polyline> DrawnPolylines(std::string_view d, double tolerance, std::size_t maxPoints) {
    const std::vector<Subpath> path = ParsePath(d, maxPoints);
    std::vector<Polyline> flat = FlattenPath(path, tolerance, maxPoints);
    std::vector<Polyline> lines;
    for (std::size_t i = 0; i < path.size(); ++i) {
        // FlattenPath returns one polyline per subpath in the same order, so the index pairs them.
        // "M0 0 M5 5 L9 5" keeps only the second; "M5 5 Z" is kept, since Z adds a line segment,
        // and flattens to one point.
        if (!path[i].segments.empty()) lines.push_back(std::move(flat[i]));
    }
    return lines;
}

}  // namespace

SourceFont ReadSvgFont(std::string_view xml) {
    XmlReader reader(xml);
    // The constructor records a refusal instead of throwing, so it has to be looked at before the
    // first token is read.
    if (const auto& refused = reader.refused()) throw InputError(refused->reason, refused->line);
    XmlLimits limits;
    SourceFont font;
    std::vector<std::string> comments;  // before the first element, a licence note's other home
    bool inFont = false;
    bool fontSeen = false;
    bool rootSeen = false;
    // The text of a <metadata> element, its children's included, is gathered
    // token by token: the reader's readElementText recurses into children,
    // and deep enough nesting overflows the stack before any limit is seen.
    int metadataDepth = 0;  // of the <metadata> being read; 0 outside
    QString metadata;
    double unitsPerEm = 1000;
    std::optional<double> ascent;
    std::optional<double> descent;
    std::optional<double> fontAdvance;
    std::size_t points = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // Runs ahead of every branch, so that tokens inside metadata count towards the limits too
        // and depth() is current when it is compared below.
        if (const std::string refused = limits.Check(reader); !refused.empty()) throw InputError(refused, LineOf(reader));
        if (metadataDepth > 0) {
            if (token == QXmlStreamReader::Characters) {
                metadata += reader.text();
            } else if (token == QXmlStreamReader::EndElement && limits.depth() < metadataDepth) {
                font.notes = Lines(metadata);
                metadataDepth = 0;
            }
            // Nothing inside metadata reaches the tests below, so a <font> or <glyph> nested there
            // is only a source of text.
            continue;
        }
        if (token == QXmlStreamReader::Comment && !rootSeen) {
            const std::vector<std::string> lines = Lines(reader.text().toString());
            comments.insert(comments.end(), lines.begin(), lines.end());
            continue;
        }
        if (token == QXmlStreamReader::EndElement && inFont && reader.name() == QLatin1String("font")) {
            // Later fonts of the same document are not read.
            inFont = false;
            continue;
        }
        if (token != QXmlStreamReader::StartElement) continue;
        rootSeen = true;
        const QStringView name = reader.name();
        if (name == QLatin1String("metadata") && font.notes.empty()) {
            // This depth includes the element itself. If it is 3, a child's end tag returns to 3
            // and gathering goes on, while the element's own end tag gives 2 and finishes it.
            metadataDepth = limits.depth();
            metadata.clear();
        } else if (name == QLatin1String("font") && !fontSeen) {
            // fontSeen is never cleared, which keeps a second font out once inFont is false again.
            inFont = fontSeen = true;
            fontAdvance = NumberAttribute(reader, "horiz-adv-x");
        } else if (!inFont) {
            continue;
        } else if (name == QLatin1String("font-face")) {
            if (const auto em = NumberAttribute(reader, "units-per-em")) {
                // The flattening tolerance is a fraction of this value, and FlattenPath throws
                // std::invalid_argument for one that is not positive.
                if (*em <= 0) throw InputError("units-per-em is not above 0", LineOf(reader));
                unitsPerEm = *em;
            }
            ascent = NumberAttribute(reader, "ascent");
            descent = NumberAttribute(reader, "descent");
        } else if (name == QLatin1String("glyph")) {
            const int line = LineOf(reader);
            if (font.glyphs.size() == kMaxGlyphs) {
                throw InputError(TooManyGlyphs(), line);
            }
            const QXmlStreamAttributes attributes = reader.attributes();
            const QString glyphName = attributes.value(QLatin1String("glyph-name")).toString();
            const std::string which = glyphName.isEmpty() ? "a glyph" : "glyph '" + glyphName.toStdString() + "'";
            if (!attributes.hasAttribute(QLatin1String("unicode"))) {
                throw InputError(which + " has no unicode attribute, so no character to file it under", line);
            }
            SourceGlyph glyph;
            glyph.line = line;
            // toUcs4 joins surrogate pairs, so a character beyond U+FFFF makes one entry, while a
            // ligature such as "ffi" makes three.
            for (const uint c : attributes.value(QLatin1String("unicode")).toString().toUcs4()) glyph.text.push_back(c);
            const std::optional<double> advance = NumberAttribute(reader, "horiz-adv-x");
            // The optionals are tested, not their values, so a written advance of 0 is kept.
            glyph.advance = advance ? *advance : fontAdvance ? *fontAdvance : unitsPerEm;
            // Without a "d" this is empty, which parses to an empty path and leaves a glyph with
            // an advance but no strokes, as a space has.
            const std::string d = attributes.value(QLatin1String("d")).toString().toStdString();
            // Far finer than the grid's 32 rows to the em.
            const double tolerance = unitsPerEm / 1024;
            // The subtraction cannot wrap: no glyph adds more than its budget, so points never
            // passes kMaxFontPoints.
            const std::size_t budget = std::min(kMaxGlyphPoints, kMaxFontPoints - points);
            try {
                glyph.strokes = DrawnPolylines(d, tolerance, budget);
            } catch (const PathError& e) {
                throw InputError("the path of " + which + " does not parse: " + e.what(), line);
            } catch (const std::length_error&) {
                const std::string flattened = " when curves are flattened to within " + FormatGeneral(tolerance) +
                                              " (units-per-em / 1024)";
                // A budget below the glyph limit means that the font's remainder was the tighter
                // bound, so the font's limit is the one to report.
                if (budget < kMaxGlyphPoints) {
                    throw InputError("the glyphs so far make more than " + std::to_string(kMaxFontPoints) +
                                         " points" + flattened + ", the limit for a font",
                                     line);
                }
                throw InputError(which + " makes more than " + std::to_string(kMaxGlyphPoints) + " points" +
                                     flattened + ", the limit for a glyph",
                                 line);
            }
            // Counts the points kept, which can be fewer than the budget was charged for, since
            // repeated points and lone moves are dropped.
            for (const Polyline& stroke : glyph.strokes) points += stroke.size();
            font.glyphs.push_back(std::move(glyph));
        }
    }
    // An error also ends the loop, through atEnd(). Tested before fontSeen, or a document that
    // breaks ahead of its font would be reported as having none.
    if (reader.hasError()) {
        throw InputError("malformed XML: " + reader.errorString().toStdString(), LineOf(reader));
    }
    if (!fontSeen)
        throw InputError("no SVG font in it: it has no <font> element (KanjiVG files are read from their folder)");
    // Where the font leaves them out, the em box stands on the baseline.
    font.ascent = ascent ? *ascent : unitsPerEm;
    // Fonts differ in the sign they write the descent with.
    font.descent = descent ? std::abs(*descent) : 0;
    // The ascent keeps its sign: 800 and -200 give a height of 1000, but -100 and 50 give -50 and
    // are refused.
    if (font.ascent + font.descent <= 0) throw InputError("ascent and descent leave the font no height");
    if (font.notes.empty()) font.notes = comments;
    return font;
}

}  // namespace lokvar::fontconv
