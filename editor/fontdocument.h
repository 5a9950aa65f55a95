// A stroke font file open for editing: its glyphs as polylines, and the
// file's bytes, which a save keeps wherever no glyph was edited.
#pragma once

#include "code.h"
#include "fontfile.h"
#include "strokes.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lokvar::editor {

using Strokes = std::vector<GridStroke>;

// A record line of the file, in file order.
struct StoredRecord {
    std::size_t line = 0;       // in the split lines of the file
    std::string codeText;       // the code bytes as written
    std::optional<Code> code;   // when they are four upper-case hexadecimal digits
    bool reachable = false;     // the lookup finds it: a valid code's first record
};

class FontDocument {
public:
    // Takes a font file's bytes; any bytes are a font, as the lookup reads them.
    explicit FontDocument(std::string bytes);

    const std::vector<StoredRecord>& records() const { return records_; }
    // Every code the lookup finds now, edits included, in code order.
    std::vector<Code> Codes() const;
    bool Has(Code code) const;
    const Strokes& StrokesOf(Code code) const;  // empty for a code without a glyph
    // The polylines of any record, the ones the lookup never reaches too.
    Strokes StrokesOfRecord(std::size_t record) const;

    // Replaces a glyph's strokes; a code the file lacks gets a glyph.
    void SetStrokes(Code code, Strokes strokes);
    bool Edited(Code code) const;

    // The stroke data the lookup would find for `code` if the file were
    // saved now; strokes that cannot be written are left out of it.
    std::string_view DataOf(Code code) const;

    // The bytes of the file with the edits: an edited record's line gets
    // new stroke data after its code and separator, a new glyph a line of
    // its own before the first record of a higher code, and every other
    // byte stays. Throws std::invalid_argument naming the glyph for strokes
    // that cannot be written (a stroke of one point, a point twice in a
    // row, a point off the glyph's grid).
    std::string Save() const;

private:
    struct Glyph {
        Strokes strokes;
        std::optional<std::size_t> record;  // none for a glyph the file lacks
        bool edited = false;
        std::string data;  // the stroke data of an edited glyph
    };

    std::unique_ptr<const std::string> bytes_;  // the split lines point into it
    FontText text_;
    std::vector<StoredRecord> records_;
    std::map<Code, Glyph> glyphs_;
};

}  // namespace lokvar::editor
