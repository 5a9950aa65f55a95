// KanjiVG drawings: one SVG file per kanji, each stroke a <path> whose data
// is the stroke's centreline, in the order the strokes are written.
#include "kanjivg.h"
#include "geometry.h"
#include "svgpath.h"
#include "xmllimits.h"

#include <QXmlStreamReader>

namespace lokvar::fontconv {
namespace {

// How closely the corners of a stroke are counted, in drawing units: about a
// third of a grid step, finer than the fitter keeps them.
constexpr double kCornerTolerance = 1;

}  // namespace

std::vector<Polyline> ReadKanjiVG(std::string_view svg, double tolerance) {
    XmlReader xml(svg);
    if (const auto& refused = xml.refused()) {
        throw KanjiError(refused->reason + " (line " + std::to_string(refused->line) + ")");
    }
    XmlLimits limits;
    std::vector<Polyline> strokes;
    std::size_t points = 0;
    std::size_t corners = 0;
    bool root = true;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (const std::string refused = limits.Check(xml); !refused.empty()) {
            throw KanjiError(refused + " (line " + std::to_string(xml.lineNumber()) + ")");
        }
        if (token != QXmlStreamReader::StartElement) continue;
        if (root) {
            if (xml.name() != u"svg") throw KanjiError("not an SVG drawing");
            root = false;
            continue;
        }
        if (xml.name() != u"path") continue;
        if (strokes.size() == kMaxDrawingStrokes) {
            throw KanjiError("more than " + std::to_string(kMaxDrawingStrokes) +
                             " strokes, the limit for a drawing (KanjiVG's have at most 30)");
        }
        const QString id = xml.attributes().value(QStringLiteral("id")).toString();
        const QString d = xml.attributes().value(QStringLiteral("d")).toString();
        const std::string where = id.isEmpty() ? "stroke " + std::to_string(strokes.size() + 1) : id.toStdString();
        std::vector<Polyline> lines;
        try {
            lines = FlattenPath(d.toStdString(), tolerance, kMaxDrawingPoints - points);
        } catch (const PathError& e) {
            throw KanjiError(where + ": " + e.what());
        } catch (const std::length_error&) {
            throw KanjiError(where + ": the drawing's strokes make more than " + std::to_string(kMaxDrawingPoints) +
                             " points, the limit for a drawing (KanjiVG's have at most 564)");
        }
        if (lines.empty()) throw KanjiError(where + ": no path data");
        if (lines.size() != 1) throw KanjiError(where + ": a stroke is one subpath");
        points += lines.front().size();
        corners += geometry::Simplify(lines.front(), kCornerTolerance).size();
        if (corners > kMaxDrawingCorners) {
            throw KanjiError(where + ": the drawing's strokes have more than " + std::to_string(kMaxDrawingCorners) +
                             " corners (points kept when they are simplified to within a unit), the limit for a "
                             "drawing, as the fitter's time grows steeply with them (KanjiVG's have at most 80)");
        }
        strokes.push_back(std::move(lines.front()));
    }
    if (xml.hasError()) throw KanjiError("XML: " + xml.errorString().toStdString());
    if (root) throw KanjiError("not an SVG drawing");
    return strokes;
}

}  // namespace lokvar::fontconv
