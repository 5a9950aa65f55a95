// KanjiVG drawings: one SVG file per kanji, each stroke a <path> whose data
// is the stroke's centreline, in the order the strokes are written.
#include "fontconv.h"

#include <QXmlStreamReader>

namespace lokvar::fontconv {

std::vector<Polyline> ReadKanjiVG(std::string_view svg, double tolerance) {
    QXmlStreamReader xml(QByteArray::fromRawData(svg.data(), static_cast<qsizetype>(svg.size())));
    std::vector<Polyline> strokes;
    bool root = true;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (root) {
            if (xml.name() != u"svg") throw KanjiError("not an SVG drawing");
            root = false;
            continue;
        }
        if (xml.name() != u"path") continue;
        const QString id = xml.attributes().value(QStringLiteral("id")).toString();
        const QString d = xml.attributes().value(QStringLiteral("d")).toString();
        const std::string where = id.isEmpty() ? "stroke " + std::to_string(strokes.size() + 1) : id.toStdString();
        std::vector<Polyline> lines;
        try {
            lines = FlattenPath(d.toStdString(), tolerance);
        } catch (const PathError& e) {
            throw KanjiError(where + ": " + e.what());
        }
        if (lines.empty()) throw KanjiError(where + ": no path data");
        if (lines.size() != 1) throw KanjiError(where + ": a stroke is one subpath");
        strokes.push_back(std::move(lines.front()));
    }
    if (xml.hasError()) throw KanjiError("XML: " + xml.errorString().toStdString());
    if (root) throw KanjiError("not an SVG drawing");
    return strokes;
}

}  // namespace lokvar::fontconv
