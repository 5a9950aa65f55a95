// The edits of a glyph's strokes, each a function from the strokes before
// to the strokes after, so that an undo step is just the two.
#pragma once

#include "fontdocument.h"

#include <set>
#include <utility>

namespace lokvar::editor {

// Points picked in a glyph: (stroke, point) pairs.
using PointRef = std::pair<int, int>;
using Selection = std::set<PointRef>;

// Every point of strokes first .. first + count - 1.
Selection PointsOf(const Strokes& strokes, int first, int count = 1);
// The strokes with at least one point picked, in writing order.
std::vector<int> StrokesIn(const Selection& selection);
// Copies of the strokes with a point picked, in writing order.
Strokes PickedStrokes(const Strokes& strokes, const Selection& selection);

// Moves the picked points by (dx, dy), less where that would take one of
// them off the grid of a glyph of `widthclass`.
Strokes MovePoints(const Strokes& strokes, const Selection& selection, int dx, int dy, int widthclass);

// Scales the picked points by sx and sy about the middle of the box around
// them, rounding to the grid; a point that would then follow the same one
// is dropped, but a stroke keeps two points.
Strokes ScalePoints(const Strokes& strokes, const Selection& selection, double sx, double sy, int widthclass);

// Moves a stroke `delta` places on in writing order, within the strokes.
Strokes MoveStroke(const Strokes& strokes, int stroke, int delta);
// Where MoveStroke puts the stroke.
int MovedStrokeIndex(const Strokes& strokes, int stroke, int delta);
Strokes ReverseStroke(const Strokes& strokes, int stroke);
// Two strokes that meet at `point`, an inner point of the stroke.
Strokes SplitStroke(const Strokes& strokes, int stroke, int point);
// The stroke and the next one as one stroke, the next one's first point
// left out where it is where the stroke ends.
Strokes JoinStroke(const Strokes& strokes, int stroke);
// Takes the picked points out; a stroke left with fewer than two goes.
Strokes DeletePoints(const Strokes& strokes, const Selection& selection);

}  // namespace lokvar::editor
