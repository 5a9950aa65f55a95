// Measures of a fit: how far the fitted strokes stray from the drawing,
// and what they do wrong beside a Gothic face.
#pragma once

#include "polyline.h"
#include "strokes.h"

#include <cstddef>
#include <span>

namespace lokvar::fontconv {

// A drawing's points and strokes, in the core's geometry.
using lokvar::Point;
using lokvar::Polyline;

// How far fitted strokes lie from the placed strokes they were made from,
// in grid units, stroke against its own source: points every 0.2 along the
// source stroke measured to the fitted one, and points every 0.2 along the
// fitted stroke measured to the source one.
struct Deviation {
    double mean = 0;   // over all those points
    double worst = 0;  // the farthest of them
};
Deviation MeasureDeviation(std::span<const Polyline> placed, std::span<const GridStroke> fitted);

// Pairs of horizontal (or vertical) stretches of two fitted strokes that
// share a length of one grid line although their sources lie `apart` or
// more apart across that line: the sources' points nearest to the middle of
// the shared length, compared across the line.
std::size_t CountMergedLines(std::span<const Polyline> placed, std::span<const GridStroke> fitted,
                             double apart = 0.5);

// What a fit does wrong beside a Gothic face, found by comparing it with
// the placed drawing it was made from.
struct FitFaults {
    // Boxes of the drawing (口, the frame of 日 ...): a stroke down the left
    // side, a later one along the top that turns down the right side, and a
    // later one along the bottom from the left side to the right one, which
    // the left side reaches or passes by at most 3 units.
    std::size_t boxes = 0;
    std::size_t leftLeaning = 0;   // the fitted left side's points are not on one column
    std::size_t rightLeaning = 0;  // nor those of the turned part of the top stroke
    std::size_t poking = 0;        // the fitted left side reaches a row or more below the bottom
    std::size_t leaning = 0;       // boxes with a leaning or poking left side
    // Pairs of horizontal (or vertical) stretches of two strokes that lie
    // on one grid line end to end, touching or a single step apart, so
    // that they read as one line, although their drawings lie 0.5 or more
    // apart across it where they meet: 木's and 甘's horizontals in 柑.
    std::size_t joinedLines = 0;
    // Pairs of strokes that touch, cross or come closer than half a unit
    // (where a pen joins them) in the fit although their drawings lie at
    // least 1 unit apart, and those of them where one stroke falls to the
    // left (丿: down and to the left, 15 degrees or more off the vertical).
    std::size_t contacts = 0;
    std::size_t fallingContacts = 0;
    // Pairs of strokes that cross in the fit although in the drawing one
    // stops short of the other, less than 1 unit away: 亻's 丿 running
    // through the 口 beside it.
    std::size_t runIns = 0;
    // Strokes fitted as a single step along a row or column although drawn
    // 1.5 units long or longer: they read as a tick, not as the stroke.
    std::size_t stubs = 0;
    // Pairs of strokes that share a length of one grid step or more
    // although drawn half a unit apart or more.
    std::size_t overlaps = 0;

    // The counts of many glyphs together.
    FitFaults& operator+=(const FitFaults& o) {
        boxes += o.boxes, leftLeaning += o.leftLeaning, rightLeaning += o.rightLeaning, poking += o.poking;
        leaning += o.leaning, joinedLines += o.joinedLines, contacts += o.contacts;
        fallingContacts += o.fallingContacts, runIns += o.runIns, stubs += o.stubs, overlaps += o.overlaps;
        return *this;
    }
};
// Throws std::invalid_argument unless there is one fitted stroke per
// placed one, none of them empty.
FitFaults MeasureFaults(std::span<const Polyline> placed, std::span<const GridStroke> fitted);


// How upright a fit is. The drawing's strokes, placed on the grid, are
// simplified within 0.5 grid units (Douglas-Peucker); each resulting piece
// 2 units or longer that lies within `near` degrees of the vertical (or
// horizontal) is a near-vertical (near-horizontal) stretch of the drawing.
// It is drawn exactly vertical (horizontal) when the part of the fitted
// stroke between the points nearest to the piece's ends, less a unit
// at either end where the fit may turn a corner, lies on one column (row).
// Two horizontal segments of different fitted strokes on one row are
// joined when they share a length of it, or meet end to end with at most
// one step between them, although their drawn strokes lie half a unit or
// more apart across the row: in the middle of the shared length, or where
// the segments meet.
struct Upright {
    std::size_t vertical = 0;
    std::size_t exactVertical = 0;
    std::size_t horizontal = 0;
    std::size_t exactHorizontal = 0;
    std::size_t joined = 0;

    Upright& operator+=(const Upright& o) {
        vertical += o.vertical, exactVertical += o.exactVertical, horizontal += o.horizontal;
        exactHorizontal += o.exactHorizontal, joined += o.joined;
        return *this;
    }
};
// One fitted stroke per placed one, in the same order.
Upright MeasureUpright(std::span<const Polyline> placed, std::span<const GridStroke> fitted,
                       double near = 10);

}  // namespace lokvar::fontconv
