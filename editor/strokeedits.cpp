/*
 * Edits of a glyph's strokes that work on a copy and return it, leaving the input as it was. A
 * selection holds (stroke, point) indices into the strokes it was made for. Edits that drop,
 * split, join or reorder can shift those indices, so an old selection may not fit the result.
 */
#include "strokeedits.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace lokvar::editor {

Selection PointsOf(const Strokes& strokes, int first, int count) {
    Selection selection;
    for (int s = first; s < first + count && s < static_cast<int>(strokes.size()); ++s) {
        for (int p = 0; p < static_cast<int>(strokes[s].size()); ++p) selection.insert({s, p});
    }
    return selection;
}

std::vector<int> StrokesIn(const Selection& selection) {
    std::vector<int> strokes;
    // The set orders pairs by stroke first, so comparing with the last entry is enough to list
    // each stroke once.
    for (const auto& [s, p] : selection) {
        if (strokes.empty() || strokes.back() != s) strokes.push_back(s);
    }
    return strokes;
}

Strokes PickedStrokes(const Strokes& strokes, const Selection& selection) {
    Strokes picked;
    for (const int s : StrokesIn(selection)) picked.push_back(strokes.at(s));
    return picked;
}

Strokes MovePoints(const Strokes& strokes, const Selection& selection, int dx, int dy, int widthclass) {
    const int maxX = LastColumn(widthclass);
    // Each picked point narrows the one shift they all share, so the shape is kept: with points at
    // x 2 and 5, a dx of -4 becomes -2 for both. For points on the grid the range includes 0, so
    // the shift never changes sign.
    for (const auto& [s, p] : selection) {
        const GridPoint at = strokes.at(s).at(p);
        dx = std::clamp(dx, -at.x, maxX - at.x);
        dy = std::clamp(dy, -at.y, kLastRow - at.y);
    }
    Strokes moved = strokes;
    for (const auto& [s, p] : selection) {
        moved[s][p].x += dx;
        moved[s][p].y += dy;
    }
    return moved;
}

Strokes ScalePoints(const Strokes& strokes, const Selection& selection, double sx, double sy, int widthclass) {
    if (selection.empty()) return strokes;
    int left = INT_MAX, right = INT_MIN, bottom = INT_MAX, top = INT_MIN;
    for (const auto& [s, p] : selection) {
        const GridPoint at = strokes.at(s).at(p);
        left = std::min(left, at.x);
        right = std::max(right, at.x);
        bottom = std::min(bottom, at.y);
        top = std::max(top, at.y);
    }
    // The middle may fall between grid lines: x 0 and 3 scaled by 0.5 about 1.5 give 0.75 and
    // 2.25, rounded to 1 and 2.
    const double cx = (left + right) / 2.0;
    const double cy = (bottom + top) / 2.0;
    Strokes scaled = strokes;
    for (const auto& [s, p] : selection) {
        GridPoint& at = scaled[s][p];
        at.x = std::clamp(static_cast<int>(std::lround(cx + (at.x - cx) * sx)), 0, LastColumn(widthclass));
        at.y = std::clamp(static_cast<int>(std::lround(cy + (at.y - cy) * sy)), 0, kLastRow);
    }
    for (const int s : StrokesIn(selection)) {
        GridStroke& stroke = scaled[s];
        GridStroke kept;
        for (std::size_t i = 0; i < stroke.size(); ++i) {
            const std::size_t left = stroke.size() - i;  // points still to come, this one included
            // A repeat is dropped only while two points remain without it: three points landing on
            // one spot lose the second, and the third stays as an equal end point.
            if (!kept.empty() && kept.back() == stroke[i] && kept.size() + left > 2) continue;
            kept.push_back(stroke[i]);
        }
        stroke = std::move(kept);
    }
    return scaled;
}

int MovedStrokeIndex(const Strokes& strokes, int stroke, int delta) {
    return std::clamp(stroke + delta, 0, static_cast<int>(strokes.size()) - 1);
}

Strokes MoveStroke(const Strokes& strokes, int stroke, int delta) {
    const int to = MovedStrokeIndex(strokes, stroke, delta);
    Strokes moved = strokes;
    GridStroke taken = std::move(moved.at(stroke));
    moved.erase(moved.begin() + stroke);
    // The index counts places after the removal: the first of three strokes moved by 2 goes in at
    // the end of the two left.
    moved.insert(moved.begin() + to, std::move(taken));
    return moved;
}

Strokes ReverseStroke(const Strokes& strokes, int stroke) {
    Strokes reversed = strokes;
    std::reverse(reversed.at(stroke).begin(), reversed.at(stroke).end());
    return reversed;
}

Strokes SplitStroke(const Strokes& strokes, int stroke, int point) {
    const GridStroke& whole = strokes.at(stroke);
    // Splitting at an end would leave a piece of one point. Five points split at 2 give points 0
    // to 2 and 2 to 4.
    if (point <= 0 || point >= static_cast<int>(whole.size()) - 1) return strokes;
    Strokes split = strokes;
    GridStroke tail(whole.begin() + point, whole.end());
    split[stroke].resize(static_cast<std::size_t>(point) + 1);
    split.insert(split.begin() + stroke + 1, std::move(tail));
    return split;
}

Strokes JoinStroke(const Strokes& strokes, int stroke) {
    if (stroke < 0 || stroke + 1 >= static_cast<int>(strokes.size())) return strokes;
    Strokes joined = strokes;
    GridStroke& first = joined[stroke];
    const GridStroke& next = strokes[stroke + 1];
    // Both strokes must have a point, as their ends are compared.
    first.insert(first.end(), next.begin() + (next.front() == first.back() ? 1 : 0), next.end());
    joined.erase(joined.begin() + stroke + 1);
    return joined;
}

Strokes DeletePoints(const Strokes& strokes, const Selection& selection) {
    Strokes kept;
    for (int s = 0; s < static_cast<int>(strokes.size()); ++s) {
        GridStroke stroke;
        for (int p = 0; p < static_cast<int>(strokes[s].size()); ++p) {
            if (!selection.contains({s, p})) stroke.push_back(strokes[s][p]);
        }
        // This also drops a stroke that was already shorter, picked or not.
        if (stroke.size() >= 2) kept.push_back(std::move(stroke));
    }
    return kept;
}

}  // namespace lokvar::editor
