// Fitting drawn strokes onto the glyph grid in the upright hand of a
// Gothic face.
#pragma once

#include "polyline.h"
#include "strokes.h"

#include <span>
#include <vector>

namespace lokvar::fontconv {

// A drawing's points and strokes, in the core's geometry.
using lokvar::Point;
using lokvar::Polyline;

// The part of the grid a kanji uses, corners included.
struct GridBox {
    int left = 2;
    int bottom = 3;
    int right = 27;
    int top = 28;
};

struct FitOptions {
    // The square of the drawing (y downward) that lands on the box. KanjiVG
    // kanji keep their strokes' centrelines within about 9-100 of 109.
    Point sourceMin{9, 9};
    Point sourceMax{100, 100};
    GridBox box;
    // How far, in grid units, the simplified stroke may stray from the
    // drawn one before a point is kept.
    double simplify = 0.35;
    // A bend shorter than `shortEnd` at either end of a stroke goes when
    // the rest stays within `trimmed` of the drawn stroke.
    double shortEnd = 2;
    double trimmed = 0.5;
    // A bend at either end turning back by more than 60 degrees and shorter
    // than this is cut off.
    double curl = 0.9;
    // The upright hand of a Gothic face. Nearly straight stretches of a
    // stroke (within `bulge` of their chord) that run along an axis, no
    // more than `straighten` degrees off it end to end and within a band
    // `band` grid units wide across it, become exactly horizontal or
    // vertical, and so do those that snapping leaves one step off an axis
    // they are drawn within `straighten` of. Strokes drawn at a greater
    // angle keep it, as the rising stroke of 厶 and the flat 丿 of 壬 must,
    // though they are only a little steeper. The sides of a box, straight
    // stroke parts that run from a horizontal at the top down to another at
    // the foot, stand upright when they lean no more than `frame` degrees,
    // as a brush's 口 does.
    double straighten = 10;
    double band = 2;
    double bulge = 0.6;
    double frame = 25;
    // A stroke drawn `stub` long or longer does not shrink to a single
    // step along a row or column.
    double stub = 1.5;
    // A horizontal and a vertical that end within `corner` of each other
    // and nearly meet in the drawing close the corner, both ending where
    // their lines cross as the corners of a Gothic box do, where the brush
    // ran the vertical down past the bottom of a box by no more than
    // `corner`, or one of them past the other by no more than `overhang`.
    double corner = 2.2;
    double overhang = 1.2;
    // A horizontal or vertical end that the drawing runs past a line across
    // it by no more than `touch`, or stops short of it by no more than
    // `touch` and `simplify`, ends exactly on that line.
    double touch = 0.75;
    // A stroke whose last stretch falls to the left (丿) stops at a stroke
    // the drawing takes it through no more than `sweep` before its end.
    double sweep = 2.5;
    // Strokes at least `contact` apart in the drawing keep `clear` apart,
    // far enough for a pen to draw them apart; those closer that do not
    // meet in the drawing do not cross or overlap: an end that would run
    // through another stroke stops at it.
    double contact = 1;
    double clear = 0.5;
    // Horizontal or vertical stretches of strokes whose sources lie at
    // least `apart` apart are not left on one grid line, nor end to end on
    // it, where a neighbouring line is free, nor those at least `spread`
    // apart on neighbouring lines where they can stand two apart.
    double apart = 0.3;
    double spread = 1.5;
    // How far, in grid units, parting strokes may move a point of a stroke
    // from where the drawing has it.
    double reach = 1.5;
};

// The drawing's strokes in grid coordinates (y upward, not yet snapped):
// the square of the options mapped onto the box, and a drawing that would
// still reach beyond the box shrunk about its centre until it fits.
std::vector<Polyline> PlaceOnGrid(std::span<const Polyline> drawing, const FitOptions& options = {});

// One grid polyline per placed stroke, in the same order, inside the box,
// of two points at least and without a point repeated in a row: a stroke
// too short to survive snapping becomes a line one grid step long, in the
// direction it was drawn (a diagonal step at least for one drawn `stub`
// long). The strokes are then fitted to each other as the options tell.
// Throws std::invalid_argument for a stroke without points.
std::vector<GridStroke> FitStrokes(std::span<const Polyline> placed, const FitOptions& options = {});

}  // namespace lokvar::fontconv
