// KanjiVG drawings: a file read stroke by stroke, and a folder of them
// imported as a font.
#pragma once

#include "error.h"

#include "import.h"
#include "inputlimits.h"
#include "polyline.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lokvar::fontconv {

// A drawing's points and strokes, in the core's geometry.
using lokvar::Point;
using lokvar::Polyline;

// A drawing that is not a KanjiVG kanji; the message names the stroke.
class KanjiError : public Error {
public:
    explicit KanjiError(const std::string& what) : Error(ErrorKind::Input, what) {}
};

// The strokes of a KanjiVG file (SVG on a 109 x 109 box, y downward): one
// polyline per <path> element, in document order, which is the order of
// writing; curves flattened within `tolerance`. Throws KanjiError for XML
// that does not read, nests deeper than kMaxXmlDepth, has an element of
// more than kMaxXmlAttributes attributes or declares entities; a path whose
// data does not read, is empty or has more than one subpath; and a drawing
// of more than kMaxDrawingStrokes strokes, kMaxDrawingCorners corners or
// kMaxDrawingPoints points.
std::vector<Polyline> ReadKanjiVG(std::string_view svg, double tolerance);

// What a KanjiVG-style drawing may hold. The fitter's time grows steeply
// with the strokes and with the corners they turn (the points that stay
// when each stroke is simplified to within a unit of the 109-unit box):
// at these limits a drawing fits in a fraction of a second, where one of
// 800 parallel strokes took minutes. KanjiVG's own drawings have at most
// 30 strokes, 80 corners and 564 points.
inline constexpr std::size_t kMaxDrawingStrokes = 64;
inline constexpr std::size_t kMaxDrawingCorners = 256;
// The fitter measures how far apart each two strokes lie point by point, so
// its time grows with the square of the points as well: 64 strokes of 312
// points took seconds. KanjiVG's own drawings have at most 564.
inline constexpr std::size_t kMaxDrawingPoints = 4096;

// How finely KanjiVG curves are flattened, in drawing units: far below a grid
// step (about 3.6 units). The bundled font's kanji are made with it.
inline constexpr double kKanjiTolerance = 0.05;

// A folder of KanjiVG-style SVG files, one per character, each named by its
// code point in hexadecimal ("04e00.svg"), fitted onto the grid as the
// bundled font's kanji are. A code whose character has no file takes the
// file of its character's canonical equivalent. Throws InputError, naming
// the file at fault, and FileError for a file that cannot be read.
ImportedFont ImportKanjiVgFolder(const std::string& path);

}  // namespace lokvar::fontconv
