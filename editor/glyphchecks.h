// What a font maker wants to hear about a font: strokes the window cannot
// show or the file cannot hold, records the lookup never reaches, and
// strokes drawn against the usual direction of writing.
#pragma once

#include "fontdocument.h"

#include <QString>

namespace lokvar::editor {

enum class CheckKind {
    HiddenRow,         // a point on row 0, below the window's picture
    OffGrid,           // a point right of a half-width glyph's last column
    ZeroLength,        // a stroke that never leaves its first point
    RepeatedPoint,     // the same point twice in a row
    DuplicateCode,     // a record the lookup never reaches: its code came before
    BadCode,           // a record the lookup never reaches: no four upper-case hex digits
    AgainstDirection,  // a horizontal stroke drawn right to left, a vertical one bottom to top
};

struct Finding {
    CheckKind kind;
    Code code = 0;        // the glyph, or for a record, the code it spells (0 when none)
    int stroke = -1;      // in writing order
    std::size_t record = 0;  // for DuplicateCode and BadCode: the record
};

// Findings of one glyph's strokes, stroke by stroke.
std::vector<Finding> CheckGlyph(Code code, const Strokes& strokes);
// Findings of the records the lookup never reaches, in file order.
std::vector<Finding> CheckRecords(const FontDocument& font);

// The finding as the check list shows it, in Japanese.
QString Describe(const Finding& finding, const FontDocument& font);

}  // namespace lokvar::editor
