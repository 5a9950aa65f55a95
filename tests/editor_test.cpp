// The glyph editor: its model of a font file and its edits as functions,
// then the real window driven with Qt Test on the offscreen platform; only
// the error and question boxes are stand-ins.
#include "bundledfont.h"
#include "checklist.h"
#include "editorwindow.h"
#include "fontbytes.h"
#include "fontgrid.h"
#include "glyphcanvas.h"
#include "glyphchecks.h"
#include "strokeedits.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QUndoStack>

#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <functional>

// Failure messages show texts as text.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

using lokvar::Code;
using lokvar::GridPoint;
using lokvar::GridStroke;
using lokvar::test::ReadFile;
using lokvar::test::TempFolder;
using namespace lokvar::editor;

// --- The file: what a save keeps and where a new glyph goes

TEST(FontDocumentSave, KeepsEveryByteItDoesNotChange) {
    // One level stroke of two points; most cases share it because they are about where the record
    // goes and how its line ends, not about the shape.
    const Strokes cross{{{2, 5}, {12, 5}}};  // "b\xA5L"
    struct Case {
        const char* what;
        std::string before;
        Code code;
        Strokes strokes;
        std::string after;
    };
    const Case cases[] = {
        {"an edited record keeps its code and separator, other lines and the rest stay",
         "*c\r0041\tN\r\n0041 !~N\r\n\r\n0041 junk", 0x41, cross, "*c\r0041\tb\xA5L\r\n0041 !~N\r\n\r\n0041 junk"},
        {"a bare code gets a blank", "0041\r\n", 0x41, cross, "0041 b\xA5L\r\n"},
        {"a glyph emptied keeps its record", "0041 b\xA5L\r\n", 0x41, {}, "0041 \r\n"},
        {"a new glyph goes before the next code and ends as the line before", "0041 N\r0043 N\r\n", 0x42, cross,
         "0041 N\r0042 b\xA5L\r0043 N\r\n"},
        {"before a higher code even after a lower one further on", "0043 N\r\n0041 N\r\n", 0x42, cross,
         "0042 b\xA5L\r\n0043 N\r\n0041 N\r\n"},
        {"after the last record, before trailing comments and the rest", "*c\n\r0041 N\r*end\r\n\r\nrest", 0x42, cross,
         "*c\n\r0041 N\r0042 b\xA5L\r*end\r\n\r\nrest"},
        {"a last line without a line end gets one", "0041 N\x1A\r\n", 0x42, cross, "0041 N\r\n0042 b\xA5L\r\n\x1A\r\n"},
        {"an empty file", "", 0x42, cross, "0042 b\xA5L\r\n"},
        {"a file whose data ends at once", "\r\nall rest", 0x42, cross, "0042 b\xA5L\r\n\r\nall rest"},
        {"a new glyph without strokes is no record", "0041 N\r\n", 0x42, {}, "0041 N\r\n"},
        {"a full-width glyph", "3441 N\r\n", 0x3441, {{{28, 0}, {29, 31}}}, "3441 >}\xDF\r\n"},
    };
    // Parsing, editing and saving all happen on strings here, so each case checks the whole output
    // byte for byte without a file.
    for (const Case& c : cases) {
        FontDocument font(c.before);
        font.SetStrokes(c.code, c.strokes);
        EXPECT_EQ(font.Save(), c.after) << c.what;
    }
}

// A second record for the same code and a record with an unreadable code stay in records() but are
// left out of Codes(). Their strokes can still be read by record index, which is how the window
// can show them.
TEST(FontDocumentSave, RecordsTheLookupNeverReachesAreNeitherEditedNorGlyphs) {
    FontDocument font("0041 N\r\n0041 !~N\r\nab12 N\r\n");
    ASSERT_EQ(font.records().size(), 3u);
    EXPECT_TRUE(font.records()[0].reachable);
    EXPECT_FALSE(font.records()[1].reachable);
    EXPECT_FALSE(font.records()[2].reachable);
    EXPECT_EQ(font.Codes(), std::vector<Code>{0x41});
    EXPECT_EQ(font.StrokesOfRecord(1), (Strokes{{{0, 0}, {14, 0}}}));
}

TEST(FontDocumentSave, StrokesTheFileCannotHoldStopTheSaveNamingTheGlyph) {
    FontDocument font("0041 N\r\n");
    // A stroke of one point, a stroke without length, and one that reaches column 15, where a
    // half-width glyph ends at column 14. The second member is what DataOf still gives for
    // drawing: nothing for the first two, a remainder for the third.
    const std::pair<Strokes, std::string_view> cases[] = {
        {{{{1, 1}}}, ""}, {{{{1, 1}, {1, 1}}}, ""}, {{{{1, 1}, {15, 1}}}, "a\xA1N"}};
    for (const auto& [bad, drawn] : cases) {
        // SetStrokes replaces the glyph's strokes, so each bad set is tested alone although the
        // document is shared.
        font.SetStrokes(0x41, bad);
        // The inner catch looks at the message, which must begin with the glyph's code, and throws
        // again so that EXPECT_THROW still sees the exception.
        EXPECT_THROW(
            try { font.Save(); } catch (const std::invalid_argument& e) {
                EXPECT_TRUE(std::string(e.what()).starts_with("0041: ")) << e.what();
                throw;
            },
            std::invalid_argument);
        // What the preview draws leaves the unwritable parts out.
        EXPECT_EQ(font.DataOf(0x41), drawn);
    }
}

// --- Edits as functions

TEST(StrokeEdits, KeepPointsOnTheGridAndStrokesWritable) {
    // Points are picked as pairs of stroke index and point index, both from 0. The second stroke
    // touches row 31, the top of the grid, so the first move below can go 5 to the right but not
    // up at all.
    const Strokes strokes{{{1, 1}, {10, 1}, {10, 20}}, {{12, 30}, {13, 31}}};
    // A move stops at the grid's edge for the whole selection.
    EXPECT_EQ(MovePoints(strokes, PointsOf(strokes, 1), 5, 5, 2), (Strokes{strokes[0], {{17, 30}, {18, 31}}}));
    // Point (1, 1) asked to go 3 to the left stops after one step, at column 0.
    EXPECT_EQ(MovePoints(strokes, {{0, 0}}, -3, 0, 1), (Strokes{{{0, 1}, {10, 1}, {10, 20}}, strokes[1]}));
    // Scaling about the middle of the selection; points that fall together
    // are merged, but a stroke keeps two.
    EXPECT_EQ(ScalePoints(strokes, PointsOf(strokes, 0), 0.5, 0.5, 2),
              (Strokes{{{3, 6}, {8, 6}, {8, 15}}, strokes[1]}));
    // About the middle, column 13, the scaled columns are 12.9, 13 and 13.1. All round to 13, and
    // two of the three points are kept.
    const Strokes row{{{12, 30}, {13, 30}, {14, 30}}};
    EXPECT_EQ(ScalePoints(row, PointsOf(row, 0), 0.1, 0.1, 2), (Strokes{{{13, 30}, {13, 30}}}));
    // The middle is 14.5, so columns 0, 1 and 29 go to 13.05, 13.15 and 15.95. The first two fall
    // together on 13 and become one point, the last lands on 16.
    EXPECT_EQ(ScalePoints({{{0, 0}, {1, 0}, {29, 0}}}, PointsOf({{{0, 0}, {1, 0}, {29, 0}}}, 0), 0.1, 1, 2),
              (Strokes{{{13, 0}, {16, 0}}}));
    // Split, join and delete.
    EXPECT_EQ(SplitStroke(strokes, 0, 1), (Strokes{{{1, 1}, {10, 1}}, {{10, 1}, {10, 20}}, strokes[1]}));
    EXPECT_EQ(SplitStroke(strokes, 0, 2), strokes);  // an end is no place to split
    // Joining undoes a split: the point both halves share, (10, 1), is not doubled.
    EXPECT_EQ(JoinStroke(SplitStroke(strokes, 0, 1), 0), strokes);
    // Strokes that do not meet are joined by a new segment, here from (10, 20) to (12, 30).
    EXPECT_EQ(JoinStroke(strokes, 0), (Strokes{{{1, 1}, {10, 1}, {10, 20}, {12, 30}, {13, 31}}}));
    // The second stroke is left with a single point by this and so goes altogether.
    EXPECT_EQ(DeletePoints(strokes, {{0, 1}, {1, 0}}), (Strokes{{{1, 1}, {10, 20}}}));
    // Five places forward from index 1 is more than there are, so the stroke stops at the front.
    EXPECT_EQ(MoveStroke(strokes, 1, -5), (Strokes{strokes[1], strokes[0]}));
}

TEST(GlyphChecks, FindWhatAFontMakerMustHearOf) {
    struct Case {
        const char* what;
        Code code;
        GridStroke stroke;
        std::vector<CheckKind> found;
    };
    using K = CheckKind;
    const Case cases[] = {
        {"left to right", 0x3441, {{2, 10}, {27, 11}}, {}},
        {"right to left", 0x3441, {{27, 10}, {2, 11}}, {K::AgainstDirection}},
        {"a falling sweep leftwards, like the top of 千", 0x3441, {{22, 28}, {8, 24}}, {}},
        {"top to bottom with a hook", 0x3441, {{15, 28}, {15, 3}, {12, 5}}, {}},
        {"bottom to top, on the hidden row", 0x3441, {{15, 0}, {16, 28}}, {K::HiddenRow, K::AgainstDirection}},
        {"a rising stroke", 0x3441, {{4, 4}, {14, 12}}, {}},
        {"zero length", 0x3441, {{5, 5}, {5, 5}}, {K::ZeroLength}},
        {"a point twice", 0x3441, {{5, 5}, {9, 5}, {9, 5}}, {K::RepeatedPoint}},
        {"past a half-width glyph's last column", 0x41, {{10, 5}, {20, 5}}, {K::OffGrid}},
        {"dead level right to left", 0x3441, {{25, 16}, {19, 16}}, {K::AgainstDirection}},
        {"a flat sweep leftwards that falls, like the first stroke of チ", 0x2541, {{21, 27}, {15, 25}, {7, 24}}, {}},
        {"a stem drawn up that goes on into a bowl, as in B", 0x42,
         {{2, 6}, {2, 27}, {9, 27}, {12, 24}, {12, 20}, {9, 17}, {2, 17}}, {}},
        {"a stem drawn up whose last point comes back down", 0x3441, {{15, 4}, {15, 27}, {15, 26}}, {K::AgainstDirection}},
    };
    for (const Case& c : cases) {
        std::vector<CheckKind> found;
        for (const Finding& f : CheckGlyph(c.code, {c.stroke})) found.push_back(f.kind);
        EXPECT_EQ(found, c.found) << c.what;
    }
}

// --- The window

// Comments, CR-only lines, a repeated code, a code the lookup cannot read,
// a stroke drawn upwards on the hidden row, and bytes after the end.
const std::string kFixture =
    "*fixture: comments, CR-only lines, records the lookup never reaches\r\n"
    "0041 !\xA5N\r"
    "0043 (\xBF\xC0\r\n"
    "0043 !~_\r\n"
    "ab12 !~_\r"
    "* middle comment\r"
    "3022 (\xC9\r\n"
    "3441 *\xBF\xC0(\xA8V\r\n"
    "\r\n"
    "after the end: 0044 !~_\r\n";

// Builds an expected file from the fixture by changing the first place where `old` occurs. If
// `old` is missing the test fails here, rather than later with an expectation that is just the
// unchanged fixture, and the text comes back as it was because replace() would throw at npos.
std::string Replaced(std::string text, const std::string& old, const std::string& now) {
    const auto at = text.find(old);
    EXPECT_NE(at, std::string::npos) << old;
    return at == std::string::npos ? text : text.replace(at, old.size(), now);
}

class Editor : public ::testing::Test {
protected:
    // Must be declared before `path`, whose initializer writes into this folder; members are
    // initialized in the order of their declaration.
    TempFolder dir;
    std::string path = dir.write("font.txt", kFixture);
    QStringList errors;
    QStringList questions;
    // With Cancel as the default, a window that asks when it should not refuses to close, and the
    // test notices.
    SaveAnswer answer = SaveAnswer::Cancel;

    EditorPlatform FakeBoxes() {
        EditorPlatform p;
        p.showError = [this](QWidget*, const QString& title, const QString& text) {
            EXPECT_FALSE(title.isEmpty());
            errors << text;
        };
        p.askSaveChanges = [this](QWidget*, const QString& title, const QString& text) {
            EXPECT_FALSE(title.isEmpty());
            questions << text;
            return answer;
        };
        return p;
    }

    QString toOpen;  // what the file dialogs answer
    QString toSave;
    QStringList recent;

    EditorPlatform Fake() {
        EditorPlatform p = FakeBoxes();
        p.chooseFontToOpen = [this](QWidget*, const QString&) { return toOpen; };
        p.chooseFontToSave = [this](QWidget*, const QString&) { return toSave; };
        p.loadRecent = [this] { return recent; };
        p.storeRecent = [this](const QStringList& files) { recent = files; };
        return p;
    }

    // Returns null when the font cannot be opened, so callers check before using it. The window
    // has to be active before keys are sent, since Qt matches window shortcuts only in the active
    // window.
    std::unique_ptr<EditorWindow> Open(const std::string& font) {
        auto w = EditorWindow::Open(QString::fromStdString(font), Fake());
        if (w) {
            w->show();
            EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        }
        return w;
    }

    static QPoint At(EditorWindow& w, GridPoint p) { return w.canvas->PixelOf(p).toPoint(); }
    // The pixel halfway along a segment. A click there hits the stroke away from its end points,
    // so it picks the stroke and not one of its points.
    static QPoint Between(EditorWindow& w, GridPoint a, GridPoint b) {
        return ((w.canvas->PixelOf(a) + w.canvas->PixelOf(b)) / 2).toPoint();
    }

    // Clicks the points with the drawing tool and ends the stroke with Enter.
    static void Draw(EditorWindow& w, std::initializer_list<GridPoint> points) {
        // P chooses the drawing tool. Each click then adds a point, and Return ends the stroke, so
        // that the next Draw starts a new one.
        QTest::keyClick(&w, Qt::Key_P);
        for (const GridPoint p : points) QTest::mouseClick(w.canvas, Qt::LeftButton, {}, At(w, p));
        QTest::keyClick(w.canvas, Qt::Key_Return);
    }

    static void Pick(EditorWindow& w, QPoint at) {
        // V leaves the drawing tool first; otherwise the click would add a point.
        QTest::keyClick(&w, Qt::Key_V);
        QTest::mouseClick(w.canvas, Qt::LeftButton, {}, at);
    }

    static QStringList CheckTexts(const EditorWindow& w) {
        QStringList texts;
        for (int row = 0; row < w.checkList->rowCount(); ++row) texts << w.checkList->index(row).data().toString();
        return texts;
    }
    static QModelIndexList CheckRows(const EditorWindow& w, const QString& text) {
        return w.checkList->match(w.checkList->index(0), Qt::DisplayRole, text, -1, Qt::MatchContains);
    }
};

TEST_F(Editor, EditsSaveToExactlyTheExpectedBytes) {
    struct Case {
        const char* what;
        std::function<void(EditorWindow&)> act;
        std::string saved;
    };
    const auto show = [](EditorWindow& w, Code code) { ASSERT_TRUE(w.ShowCode(code)); };
    const Case cases[] = {
        {"two strokes drawn with the mouse into an empty cell",
         [&](EditorWindow& w) {
             show(w, 0x42);
             Draw(w, {{2, 5}, {12, 5}});
             Draw(w, {{2, 20}, {2, 2}});
         },
         Replaced(kFixture, "0043 (", "0042 b\xA5Lb\xB4\xC2\r0043 (")},
        {"undo and redo with every key",
         [&](EditorWindow& w) {
             show(w, 0x42);
             Draw(w, {{2, 5}, {12, 5}});
             Draw(w, {{2, 20}, {2, 2}});
             QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
             QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
             QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
             QTest::keyClick(&w, Qt::Key_Y, Qt::ControlModifier);
             QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
         },
         Replaced(kFixture, "0043 (", "0042 b\xA5L\r0043 (")},
        {"the second stroke made the first",
         [&](EditorWindow& w) {
             show(w, 0x3441);
             Pick(w, Between(w, {6, 8}, {22, 8}));
             QTest::keyClick(&w, Qt::Key_BracketLeft, Qt::ControlModifier);
         },
         Replaced(kFixture, "3441 *\xBF\xC0(\xA8V", "3441 f\xA8Vh\xBF\xC0")},
        {"a stroke reversed",
         [&](EditorWindow& w) {
             show(w, 0x3441);
             Pick(w, Between(w, {8, 31}, {8, 0}));
             QTest::keyClick(&w, Qt::Key_R);
         },
         Replaced(kFixture, "3441 *\xBF\xC0(\xA8V", "3441 *\xDF" "f\xA8V")},
        {"a point dragged with the mouse",
         [&](EditorWindow& w) {
             show(w, 0x3441);
             QTest::keyClick(&w, Qt::Key_V);
             QTest::mousePress(w.canvas, Qt::LeftButton, {}, At(w, {22, 8}));
             QTest::mouseMove(w.canvas, At(w, {24, 9}));
             QTest::mouseRelease(w.canvas, Qt::LeftButton, {}, At(w, {25, 10}));
         },
         Replaced(kFixture, "3441 *\xBF\xC0(\xA8V", "3441 h\xBF\xC0" "f\xA8y\xCA")},
        {"a stroke split at its middle point",
         [&](EditorWindow& w) {
             show(w, 0x42);
             Draw(w, {{2, 5}, {12, 5}, {12, 20}});
             Pick(w, At(w, {12, 5}));
             QTest::keyClick(&w, Qt::Key_K);
         },
         Replaced(kFixture, "0043 (", "0042 b\xA5L.\xD4\r0043 (")},
        {"a glyph composed from another's strokes, pasted, scaled and moved",
         [&](EditorWindow& w) {
             show(w, 0x3441);
             QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier);
             QTest::keyClick(&w, Qt::Key_PageUp);  // 3422, the cell before 3441
             show(w, 0x3021);
             QTest::keyClick(&w, Qt::Key_V, Qt::ControlModifier);
             w.scaleX->setValue(50);
             w.scaleY->setValue(50);
             QTest::keyClick(&w, Qt::Key_E, Qt::ControlModifier);
             w.canvas->setFocus();
             for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Up}) QTest::keyClick(w.canvas, key);
         },
         Replaced(kFixture, "3022 (", "3021 m\xB8\xC9l\xAD" "T\r3022 (")},
        {"the ticked strokes drawn against the direction of writing reversed",
         [&](EditorWindow& w) {
             const QModelIndexList rows = CheckRows(w, QStringLiteral("下から上への縦画"));
             ASSERT_EQ(rows.size(), 1);
             // Ticked as a user ticks it: a click on the row's box.
             QListView* view = w.checks;
             const QRect row = view->visualRect(rows.front());
             QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(row.left() + row.height() / 2 + 2, row.center().y()));
             ASSERT_EQ(rows.front().data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
             w.reverseTicked->click();
             EXPECT_TRUE(CheckRows(w, QStringLiteral("下から上への縦画")).isEmpty());
         },
         Replaced(kFixture, "3022 (\xC9", "3022 f\xA9\xC0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("font.txt", kFixture);
        auto w = Open(path);
        ASSERT_TRUE(w);
        c.act(*w);
        EXPECT_TRUE(w->isWindowModified());
        QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(ReadFile(path), c.saved);
        EXPECT_FALSE(w->isWindowModified());
        EXPECT_TRUE(errors.isEmpty()) << errors.join(' ').toStdString();
        EXPECT_TRUE(w->close());  // saved: no question
        EXPECT_TRUE(questions.isEmpty());
    }
}

TEST_F(Editor, ShowsEveryRecordAndTheCellsToFill) {
    auto w = Open(path);
    ASSERT_TRUE(w);
    const std::vector<GridCell>& cells = w->grid->cells();
    // Every code typing reaches, and the unreachable records last, in file order.
    const std::size_t typable = TypableCodes().size();
    ASSERT_EQ(cells.size(), typable + 2);
    EXPECT_FALSE(cells[typable].reachable);
    EXPECT_EQ(cells[typable].record, 2u);  // the repeated 0043
    EXPECT_EQ(cells[typable + 1].record, 3u);  // ab12
    // Laid out as the sheet lays pages out: 0041 in column 1 of its row.
    const GridCell& a = cells[w->grid->CellOfCode(0x41)];
    EXPECT_EQ(a.rect.left(), FontGrid::kCellWidth);
    EXPECT_EQ(w->grid->CellOfCode(0x80), -1);  // a control code
    // Unreachable records are shown, and cannot be edited.
    w->grid->SetCurrent(static_cast<int>(typable));
    EXPECT_TRUE(w->canvas->readOnly());
    EXPECT_EQ(w->canvas->strokes(), (Strokes{{{0, 0}, {29, 0}}}));
    QTest::keyClick(w.get(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w.get(), Qt::Key_Delete);
    EXPECT_FALSE(w->isWindowModified());
    // The checks: strokes on the hidden row, the one drawn upwards, and both records.
    EXPECT_EQ(CheckTexts(*w), (QStringList{"0043 C 1画目: 表示されない行 (0) にかかる画",
                                  "3022 唖 1画目: 表示されない行 (0) にかかる画", "3022 唖 1画目: 下から上への縦画",
                                  "3441 漢 1画目: 表示されない行 (0) にかかる画",
                                  "4 行目 「0043」: 重複したコード (参照されません)",
                                  "5 行目 「ab12」: 不正なコード (参照されません)"}));
    // Search by character and by code; Page Down goes on to the next cell.
    w->search->setText(QStringLiteral("漢"));
    QTest::keyClick(w->search, Qt::Key_Return);
    EXPECT_EQ(w->currentCode(), Code{0x3441});
    QTest::keyClick(w.get(), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(w->search, "3022");
    QTest::keyClick(w->search, Qt::Key_Return);
    EXPECT_EQ(w->currentCode(), Code{0x3022});
    QTest::keyClick(w.get(), Qt::Key_PageDown);
    EXPECT_EQ(w->currentCode(), Code{0x3023});
}

TEST_F(Editor, PreviewDrawsTheFontAsEditedAsTheWindowDraws) {
    auto w = Open(path);
    ASSERT_TRUE(w);
    w->sampleText->setText(QStringLiteral("A"));
    ASSERT_TRUE(w->ShowCode(0x41));  // the preview puts the glyph's own character and a full-width blank first
    // Asks for the picture anew on each call, so it sees the preview as it is after the latest
    // edit.
    const auto red = [&](int x, int y) { return w->previewCanvas().picture().pixel(x, y) == qRgb(255, 0, 0); };
    // Scale 5: row 5 on pixel row 375; the first cell from column 10, the
    // blank from 10 + 80, the sample after it from 90 + 160.
    EXPECT_TRUE(red(12, 375));
    // This pixel is on row 20, where the glyph has nothing at column 2.
    EXPECT_FALSE(red(12, 300));
    // Column 3 lies at pixel 10 + 15 = 25, and rows 15 to 25 cover pixel rows 325 to 275, which
    // include 300. The same glyph appears again as the sample text, so both places change with one
    // unsaved edit.
    Draw(*w, {{3, 15}, {3, 25}});
    EXPECT_TRUE(red(25, 300));
    EXPECT_TRUE(red(250 + 15, 300));
    // Only the vertical scale doubles. Row 20 moves from 400 - 100 to 400 - 200, and column 3
    // stays on pixel 25.
    w->previewScy->setValue(10);
    EXPECT_TRUE(red(25, 200));
}

TEST_F(Editor, QuittingWithChangesAsks) {
    // Each answer gets a fresh file and window, because Save changes the one and leaves the other
    // without changes to ask about.
    for (const SaveAnswer a : {SaveAnswer::Cancel, SaveAnswer::Discard, SaveAnswer::Save}) {
        dir.write("font.txt", kFixture);
        auto w = Open(path);
        ASSERT_TRUE(w);
        w->ShowCode(0x3441);
        Pick(*w, Between(*w, {8, 31}, {8, 0}));
        QTest::keyClick(w.get(), Qt::Key_Delete);
        // Set before close(), which asks the question while it runs.
        answer = a;
        questions.clear();
        // Cancel alone keeps the window open.
        EXPECT_EQ(w->close(), a != SaveAnswer::Cancel);
        EXPECT_EQ(questions, QStringList{"font.txt への変更を保存しますか？"});
        // Of the three answers, only Save may touch the file.
        EXPECT_EQ(ReadFile(path), a == SaveAnswer::Save ? Replaced(kFixture, "*\xBF\xC0(\xA8V", "f\xA8V") : kFixture);
    }
}

TEST_F(Editor, AFontThatCannotBeReadOpensNothingAndSaysWhy) {
    const QString missing = QString::fromStdString(dir.path("missing.txt"));
    const QString folder = QString::fromStdString(dir.path(""));
    EXPECT_FALSE(EditorWindow::Open(missing, Fake()));
    EXPECT_FALSE(EditorWindow::Open(folder, Fake()));
    // The box names the file.
    EXPECT_EQ(errors, (QStringList{missing + " を開けません: ファイルが見つかりません.",
                                   folder + " を開けません: ファイルへのアクセスが拒否されました."}));
}

TEST_F(Editor, ASaveCutShortLeavesTheFileAsItWas) {
    auto w = Open(path);
    ASSERT_TRUE(w);
    w->ShowCode(0x42);
    Draw(*w, {{2, 5}, {12, 5}});
    // A file size limit below the font's size makes the write fail.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit low = old;
    low.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &low);
    const bool saved = w->Save();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(errors, QStringList{QString::fromStdString(path) + " に保存できません: I/O エラー (27)"});
    EXPECT_EQ(ReadFile(path), kFixture);
    EXPECT_EQ(lokvar::test::FolderContents(dir.path("")), std::set<std::string>{"font.txt"});
    EXPECT_TRUE(w->isWindowModified());
    answer = SaveAnswer::Discard;
}

TEST_F(Editor, StartsWithoutAFontAndOffersWhatToBeginWith) {
    const std::string other = dir.write("other.txt", "0041 N\r\n");
    recent = {QString::fromStdString(other), QString::fromStdString(dir.path("gone.txt"))};
    EditorWindow w(Fake());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_TRUE(w.starting());
    EXPECT_EQ(w.windowTitle(), "ストロークフォント編集");
    // Only what needs no font works on the start page.
    EXPECT_TRUE(w.newAction->isEnabled() && w.openAction->isEnabled());
    EXPECT_FALSE(w.saveAction->isEnabled() || w.saveAsAction->isEnabled() || w.drawAction->isEnabled());
    EXPECT_EQ(w.bundledAction->isEnabled(), !FindBundledFont().isEmpty());
    EXPECT_EQ(w.startRecent->count(), 2);
    EXPECT_EQ(w.recentMenu->actions().size(), 2);
    EXPECT_EQ(w.startBundled->isEnabled(), !FindBundledFont().isEmpty());

    // A file lately opened that is gone: the box names it, and the list forgets it.
    w.startRecent->setCurrentRow(1);
    QTest::keyClick(w.startRecent, Qt::Key_Return);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().startsWith(QString::fromStdString(dir.path("gone.txt")) + " を開けません: ")) << errors.front().toStdString();
    EXPECT_EQ(recent, QStringList{QString::fromStdString(other)});
    EXPECT_TRUE(w.starting());

    // 新規: an empty font, saved under a name asked for.
    w.startNew->click();
    EXPECT_FALSE(w.starting());
    EXPECT_TRUE(w.fontPath().isEmpty());
    ASSERT_TRUE(w.ShowCode(0x41));
    Draw(w, {{2, 5}, {12, 5}});
    EXPECT_EQ(w.windowTitle(), "ストロークフォント編集 - 無題[*]");
    EXPECT_TRUE(w.isWindowModified());
    toSave = QString::fromStdString(dir.path("new.txt"));
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ReadFile(dir.path("new.txt")), "0041 b\xA5L\r\n");
    EXPECT_EQ(w.fontPath(), toSave);
    EXPECT_EQ(w.windowTitle(), "ストロークフォント編集 - new.txt[*]");
    EXPECT_EQ(recent.front(), toSave);

    // 名前を付けて保存 to another file; the first stays as it was.
    Draw(w, {{2, 20}, {12, 20}});
    toSave = QString::fromStdString(dir.path("copy.txt"));
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(ReadFile(dir.path("copy.txt")), "0041 b\xA5Lb\xB4L\r\n");
    EXPECT_EQ(ReadFile(dir.path("new.txt")), "0041 b\xA5L\r\n");
    EXPECT_EQ(recent, (QStringList{toSave, QString::fromStdString(dir.path("new.txt")), QString::fromStdString(other)}));

    // 開く and 新規 ask about unsaved changes first; cancelled, nothing changes.
    Draw(w, {{2, 10}, {12, 10}});
    toOpen = QString::fromStdString(path);
    answer = SaveAnswer::Cancel;
    EXPECT_FALSE(w.OpenChosen());
    EXPECT_FALSE(w.NewFont());
    EXPECT_EQ(questions, (QStringList{"copy.txt への変更を保存しますか？", "copy.txt への変更を保存しますか？"}));
    EXPECT_EQ(w.fontPath(), toSave);
    EXPECT_EQ(w.canvas->strokes().size(), 3u);
    answer = SaveAnswer::Discard;
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(w.fontPath(), toOpen);
    EXPECT_EQ(w.windowTitle(), "ストロークフォント編集 - font.txt[*]");
    EXPECT_FALSE(w.isWindowModified());
    EXPECT_EQ(w.undoStack->count(), 0);
    EXPECT_EQ(ReadFile(dir.path("copy.txt")), "0041 b\xA5Lb\xB4L\r\n");

    // A font file dropped on the window opens.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(other))});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&w, &drop);
    EXPECT_EQ(w.fontPath(), QString::fromStdString(other));
    EXPECT_EQ(w.currentCode(), Code{0x41});
    EXPECT_EQ(recent.front(), QString::fromStdString(other));
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(Editor, ScalingGivesTheArrowKeysBackToTheGlyph) {
    auto w = Open(path);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->ShowCode(0x42));
    Draw(*w, {{2, 5}, {12, 5}});
    QTest::keyClick(w.get(), Qt::Key_A, Qt::ControlModifier);
    w->sampleText->setFocus();
    w->scaleX->setValue(50);
    QTest::mouseClick(w->scaleButton, Qt::LeftButton);
    EXPECT_EQ(w->canvas->strokes(), (Strokes{{{5, 5}, {10, 5}}}));
    const QString sample = w->sampleText->text();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(w->canvas->strokes(), (Strokes{{{6, 5}, {11, 5}}}));
    EXPECT_EQ(w->sampleText->text(), sample);
    answer = SaveAnswer::Discard;
}

// A great many records the lookup never reaches, and glyphs of a great
// many findings each: the check list and the font view once took a minute
// or more for these before the window showed.
TEST_F(Editor, AFontOfManyRecordsAndFindingsOpensAtOnce) {
    std::vector<GridStroke> flagged;  // each stroke on the hidden row and drawn right to left
    for (int p = 0; p < 150; ++p) flagged.push_back({{20 + p % 9, 0}, {2 + p % 7, 0}});
    const std::string data = lokvar::EncodeStrokes(flagged, 2);
    std::string bytes;
    for (int i = 0; i < 2000; ++i) bytes += lokvar::FormatCode(static_cast<Code>(0x3021 + i / 94 * 256 + i % 94)) + " " + data + "\r\n";
    for (int i = 0; i < 400000; ++i) bytes += "3021 (\xA8V\r\n";
    const std::string many = dir.write("many.txt", bytes);
    const auto start = std::chrono::steady_clock::now();
    auto w = Open(many);
    ASSERT_TRUE(w);
    QApplication::processEvents();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 10.0);
    EXPECT_EQ(w->checkList->rowCount(), 2000 * 300 + 400000);
    EXPECT_EQ(w->grid->cells().size(), TypableCodes().size() + 400000);
    // The last cell, found and shown as quickly.
    w->grid->SetCurrent(static_cast<int>(w->grid->cells().size()) - 1);
    EXPECT_EQ(w->grid->CellOfRecord(2000 + 399999), static_cast<int>(w->grid->cells().size()) - 1);
    EXPECT_EQ(w->checkList->index(w->checkList->rowCount() - 1).data().toString(),
              "402000 行目 「3021」: 重複したコード (参照されません)");
}

TEST(BundledFont, IsLookedForBesideTheProgramThenInTheDataFolders) {
    const QString source = QStringLiteral(LOKVAR_FONT_FILE);
    const auto in = [](const QString& folder) { return folder + "/lokvar/fonts/lokvar-gothic.txt"; };
    EXPECT_EQ(BundledFontPlaces("/opt/lv/bin", "", "", "/home/u"),
              (QStringList{in("/opt/lv/share"), in("/home/u/.local/share"), in("/usr/local/share"), in("/usr/share"),
                           source}));
    // Relative folders in the variables do not count.
    EXPECT_EQ(BundledFontPlaces("/opt/lv/bin/", "/d/home", "/a:rel/x::/b/", "/home/u"),
              (QStringList{in("/opt/lv/share"), in("/d/home"), in("/a"), in("/b"), source}));
}

// --- The bundled font

TEST_F(Editor, TheBundledFontSavedAsItIs) {
    const std::string original = ReadFile(LOKVAR_FONT_FILE);
    // Makes sure the real font is there, so that the comparisons below are not made on an empty or
    // tiny file.
    ASSERT_GT(original.size(), 100000u);
    const std::string copy = dir.write("gothic.txt", original);
    auto w = Open(copy);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->Save());
    // Compared inside EXPECT_TRUE, so a failure does not print the whole font twice.
    EXPECT_TRUE(ReadFile(copy) == original);

    // One stroke of 漢 reversed: that record's line alone changes.
    w->ShowCode(0x3441);
    QTest::keyClick(w.get(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w.get(), Qt::Key_R);
    EXPECT_TRUE(w->Save());
    const std::string edited = ReadFile(copy);
    // The line from `at` up to its CR, without it. If no CR follows, the length is so large that
    // substr takes the rest of the text.
    const auto lineAt = [](const std::string& text, std::size_t at) {
        return text.substr(at, text.find('\r', at) - at);
    };
    // The line end in front ties the match to the start of a line, and the 2 steps over it to the
    // code.
    const std::size_t at = original.find("\r\n3441 ") + 2;
    // The same offset in both files means that nothing before the record grew or shrank.
    ASSERT_EQ(edited.find("\r\n3441 ") + 2, at);
    const std::string before = lineAt(original, at);
    const std::string after = lineAt(edited, at);
    EXPECT_NE(after, before);
    EXPECT_EQ(edited.substr(0, at), original.substr(0, at));
    // Each tail starts after its own line, so the comparison holds even when the edited record has
    // another length.
    EXPECT_EQ(edited.substr(at + after.size()), original.substr(at + before.size()));
}

TEST_F(Editor, TheBundledFontPassesItsOwnChecks) {
    const FontDocument font(ReadFile(LOKVAR_FONT_FILE));
    QStringList found;
    for (const Code code : font.Codes()) {
        for (const Finding& f : CheckGlyph(code, font.StrokesOf(code))) found << Describe(f, font);
    }
    for (const Finding& f : CheckRecords(font)) found << Describe(f, font);
    EXPECT_EQ(found, QStringList{});
    EXPECT_GT(font.Codes().size(), 6000u);
}

TEST(EditorProgram, AnswersHelpAndVersionWithoutADisplay) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    for (const char* option : {"--help", "--version"}) {
        const lokvar::test::ProcessRun run = lokvar::test::RunProcess(LOKVAR_EDIT, {option}, env);
        EXPECT_EQ(run.status, 0) << option << ": " << run.err;
        EXPECT_EQ(run.err, "") << option;
        EXPECT_TRUE(run.out.starts_with(option == std::string("--help") ? "Usage: lokvar-edit [FONT]\n"
                                                                       : "lokvar-edit " LOKVAR_VERSION "\n"))
            << run.out;
    }
}

// --- As a user meets it: the installed menu entry, under X with a window manager

// A program of this test's own, ended when the test ends.
class Child {
public:
    // With `keepOutput`, its standard output is there to read.
    Child(const QString& program, const QStringList& args, const QProcessEnvironment& env, bool keepOutput = false) {
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (!keepOutput) process_.setStandardOutputFile(QProcess::nullDevice());
        process_.start(program, args);
    }
    ~Child() {
        process_.terminate();
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished(3000);
    }
    bool started() { return process_.waitForStarted(5000); }
    // The first line of its output, waited for up to 10 s.
    QString FirstLine() {
        for (int i = 0; i < 100 && !process_.canReadLine(); ++i) process_.waitForReadyRead(100);
        return QString::fromUtf8(process_.readLine()).trimmed();
    }

private:
    QProcess process_;
};

// Runs a program to its end; its standard output, or nothing when it fails.
// Output that programs it starts go on writing after it ends goes to `log`.
std::optional<std::string> RunTool(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                                   const QString& log = {}) {
    // Separate channels keep error text out of the returned output and leave it for the failure
    // message.
    const lokvar::test::ProcessRun run = lokvar::test::RunProcess(program, args, env, QProcess::SeparateChannels, log);
    if (run.status != 0) {
        // Recorded here, so a failed tool fails the test even when the caller does not look at the
        // result.
        ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString() << ": " << run.err;
        return std::nullopt;
    }
    return run.out;
}

// Where the glyph view lies on the screen: its grey band of row 0, the
// row the window never shows, spans 30 grid units (half a unit past
// columns 0 and 29) and is one unit high.
struct GridOnScreen {
    double left = 0;  // column 0
    double bottom = 0;  // row 0
    double unit = 0;
    // Grid rows count upwards and pixel rows downwards, hence the minus. With left 100, bottom 700
    // and unit 20, the point (5, 20) is at pixel (200, 300).
    QPoint At(int x, int y) const {
        return {static_cast<int>(std::lround(left + x * unit)), static_cast<int>(std::lround(bottom - y * unit))};
    }
};

// Works out the position and scale of the glyph view from a screenshot alone, since the editor
// runs as another process. Returns nothing when no wide enough band is found.
std::optional<GridOnScreen> FindGrid(const QImage& screen) {
    const QRgb band = qRgb(215, 215, 215);
    // The rows of the band, where the line of row 0 crosses it too.
    int first = -1, last = -1, minX = INT_MAX, maxX = -1;
    // The line of row 0 splits the band, so up to three rows without a match are stepped over. A
    // longer gap ends the search, and grey areas further down cannot stretch the band.
    for (int y = 0; y < screen.height() && (last < 0 || y - last <= 3); ++y) {
        int count = 0, lo = INT_MAX, hi = -1;
        for (int x = 0; x < screen.width(); ++x) {
            if (screen.pixel(x, y) != band) continue;
            ++count;
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
        // Rows with only a few pixels of this grey belong to something else and must not widen the
        // range.
        if (count < 150) continue;
        if (first < 0) first = y;
        last = y;
        minX = std::min(minX, lo);
        maxX = std::max(maxX, hi);
    }
    if (first < 0) return std::nullopt;
    GridOnScreen grid;
    // A band from pixel 100 to 699 is 600 wide, so a unit is 20 and column 0 lies at 110, half a
    // unit in.
    grid.unit = (maxX - minX + 1) / 30.0;
    grid.left = minX + grid.unit / 2;
    grid.bottom = (first + last) / 2.0;
    return grid;
}

// The installed editor under its own X server with a window manager, its
// home a folder of the test's: the menu entry opened with `files`.
class EditorOnScreen {
public:
    explicit EditorOnScreen(TempFolder& dir) : dir_(dir), env_(QProcessEnvironment::systemEnvironment()) {}

    // False (after a failure or a skip) when the editor is not on the screen.
    bool Start(const QStringList& files) {
        const std::string prefix = dir_.path("prefix");
        if (!RunTool(LOKVAR_CMAKE, {"--install", LOKVAR_BUILD_DIR, "--prefix", QString::fromStdString(prefix)}, env_))
            return false;
        // The server picks a free display and names it once it listens, so
        // that tests run side by side each get their own.
        xserver_ = std::make_unique<Child>(
            QStringLiteral("Xvfb"), QStringList{"-displayfd", "1", "-screen", "0", "1280x860x24", "-nolisten", "tcp"}, env_,
            true);
        const QString display = xserver_->started() ? xserver_->FirstLine() : QString();
        if (display.isEmpty()) {
            skipped = true;
            return false;
        }
        env_.insert("DISPLAY", QStringLiteral(":") + display);
        env_.insert("QT_QPA_PLATFORM", "xcb");
        env_.insert("HOME", QString::fromStdString(dir_.path("")));
        env_.remove("XDG_CONFIG_HOME");
        env_.remove("XDG_DATA_HOME");
        windowManager_ = std::make_unique<Child>(QStringLiteral("openbox"), QStringList{}, env_);
        if (!windowManager_->started()) {
            ADD_FAILURE() << "openbox did not start";
            return false;
        }
        QTest::qWait(1000);

        // Started as a menu opens its entry.
        entry = QString::fromStdString(prefix + "/share/applications/lokvar-edit.desktop");
        log_ = QString::fromStdString(dir_.path("editor.log"));
        if (!RunTool(QStringLiteral("gio"), QStringList{"launch", entry} + files, env_, log_)) return false;
        id_ = WaitForTitle(QStringLiteral("ストロークフォント編集"));
        if (id_.isEmpty()) {
            ADD_FAILURE() << "the editor's window did not appear: " << ReadFile(log_.toStdString());
            return false;
        }
        if (!Xdotool({"windowactivate", "--sync", id_})) return false;
        QTest::qWait(500);
        return true;
    }

    // The first window whose title holds `title`, waited for up to 10 s.
    QString WaitForTitle(const QString& title) {
        for (int i = 0; i < 50; ++i) {
            QProcess search;
            search.setProcessEnvironment(env_);
            search.start("xdotool", {"search", "--onlyvisible", "--name", title});
            search.waitForFinished(5000);
            const QString found = QString::fromUtf8(search.readAllStandardOutput()).trimmed();
            if (!found.isEmpty()) return found.section(QLatin1Char('\n'), 0, 0);
            QTest::qWait(200);
        }
        return {};
    }

    QString Title() {
        const std::optional<std::string> name = RunTool(QStringLiteral("xdotool"), {"getwindowname", id_}, env_);
        return name ? QString::fromStdString(*name).trimmed() : QString();
    }
    bool WaitForWindowTitle(const QString& title) {
        for (int i = 0; i < 50 && Title() != title; ++i) QTest::qWait(200);
        return Title() == title;
    }

    bool Xdotool(const QStringList& args) { return RunTool(QStringLiteral("xdotool"), args, env_).has_value(); }
    bool Keys(const QString& keys) { return Xdotool({"key", "--delay", "100", keys}); }
    bool Type(const QString& text) { return Xdotool({"type", "--delay", "30", text}); }

    // The whole screen, kept as `name` in the test's folder (and in
    // LOKVAR_SCREENSHOTS, when set, to be looked at).
    QImage Screen(const QString& name) {
        const QString shot = QString::fromStdString(dir_.path(name.toStdString()));
        if (!RunTool(QStringLiteral("import"), {"-window", "root", shot}, env_)) return {};
        if (const QString keep = qEnvironmentVariable("LOKVAR_SCREENSHOTS"); !keep.isEmpty()) {
            QFile::remove(keep + "/" + name);
            QFile::copy(shot, keep + "/" + name);
        }
        return QImage(shot).convertToFormat(QImage::Format_RGB32);
    }

    // The list of files lately opened, as the editor keeps it for the user.
    QStringList Recent() const {
        QSettings settings(QString::fromStdString(dir_.path(".config/lokvar/lokvar-edit.ini")), QSettings::IniFormat);
        return settings.value("recent").toStringList();
    }

    const QProcessEnvironment& env() const { return env_; }
    bool skipped = false;
    QString entry;

private:
    TempFolder& dir_;
    QProcessEnvironment env_;
    std::unique_ptr<Child> xserver_;
    std::unique_ptr<Child> windowManager_;
    QString log_;
    QString id_;
};

// Clicks grid points of the glyph view found on the screen.
bool Click(EditorOnScreen& x, const GridOnScreen& grid, int gx, int gy) {
    const QPoint at = grid.At(gx, gy);
    return x.Xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

TEST(EditorUnderX, AGlyphDrawnWithTheMouseFromTheMenuEntryIsSavedAndRendered) {
    TempFolder dir;
    const std::string font = dir.write("font.txt", kFixture);
    EditorOnScreen x(dir);
    if (!x.Start({QString::fromStdString(font)})) {
        if (x.skipped) GTEST_SKIP() << "the X server (Xvfb) cannot start here";
        return;
    }
    ASSERT_TRUE(x.Keys("ctrl+f"));
    ASSERT_TRUE(x.Type("3021"));
    ASSERT_TRUE(x.Keys("Return"));
    QTest::qWait(500);

    const std::optional<GridOnScreen> grid = FindGrid(x.Screen("drawing.png"));
    ASSERT_TRUE(grid) << "no glyph view on the screen";
    EXPECT_GT(grid->unit, 8);
    // 亜 (3021) gets a cross: a line across, then one down.
    ASSERT_TRUE(Click(x, *grid, 5, 20) && Click(x, *grid, 25, 20) && x.Keys("Return"));
    ASSERT_TRUE(Click(x, *grid, 15, 28) && Click(x, *grid, 15, 4) && x.Keys("Return"));
    ASSERT_TRUE(x.Keys("ctrl+s"));
    for (int i = 0; i < 50 && ReadFile(font) == kFixture; ++i) QTest::qWait(100);
    EXPECT_EQ(ReadFile(font), Replaced(kFixture, "3022 (", "3021 e\xB4Yo\xBC\xC4\r3022 ("));
    ASSERT_TRUE(x.Keys("ctrl+q"));
    const QProcessEnvironment& env = x.env();

    const std::string png = dir.path("drawn.png");
    ASSERT_TRUE(RunTool(LOKVAR_RENDER, {"--font", QString::fromStdString(font), "--text", "亜", "-o",
                                    QString::fromStdString(png)},
                    env));
    const QImage drawn(QString::fromStdString(png));
    ASSERT_EQ(drawn.size(), QSize(6000, 400));
    // Scale 5: grid (x, y) on pixel (10 + 5x, 400 - 5y).
    const auto red = [&](int x, int y) { return drawn.pixel(10 + 5 * x, 400 - 5 * y) == qRgb(255, 0, 0); };
    EXPECT_TRUE(red(5, 20) && red(10, 20) && red(25, 20));
    EXPECT_TRUE(red(15, 28) && red(15, 12) && red(15, 4));
    EXPECT_FALSE(red(10, 10) || red(20, 26) || red(15, 2));
}

// From the menu entry without a file: the start page, the bundled font as
// installed, 新規 with a glyph drawn and 名前を付けて保存, then 開く; the
// file dialogs are Qt's own, answered by typing the file's path.
TEST(EditorUnderX, StartedWithoutAFileItOffersNewOpenAndTheBundledFont) {
    TempFolder dir;
    const std::string font = dir.write("font.txt", kFixture);
    EditorOnScreen x(dir);
    if (!x.Start({})) {
        if (x.skipped) GTEST_SKIP() << "the X server (Xvfb) cannot start here";
        return;
    }
    EXPECT_EQ(x.Title(), "ストロークフォント編集");
    x.Screen("start.png");

    // The bundled font, found where the install put it.
    ASSERT_TRUE(x.Keys("alt+f") && x.Keys("g"));
    ASSERT_TRUE(x.WaitForWindowTitle("ストロークフォント編集 - lokvar-gothic.txt")) << x.Title().toStdString();
    const QString installed = QString::fromStdString(dir.path("prefix/share/lokvar/fonts/lokvar-gothic.txt"));
    EXPECT_EQ(x.Recent(), QStringList{installed});
    x.Screen("bundled.png");

    // 新規, a cross drawn into 亜, saved under a name typed into the dialog.
    ASSERT_TRUE(x.Keys("ctrl+n"));
    ASSERT_TRUE(x.WaitForWindowTitle("ストロークフォント編集 - 無題"));
    ASSERT_TRUE(x.Keys("ctrl+f") && x.Type("3021") && x.Keys("Return"));
    QTest::qWait(500);
    const std::optional<GridOnScreen> grid = FindGrid(x.Screen("new.png"));
    ASSERT_TRUE(grid) << "no glyph view on the screen";
    ASSERT_TRUE(Click(x, *grid, 5, 20) && Click(x, *grid, 25, 20) && x.Keys("Return"));
    ASSERT_TRUE(Click(x, *grid, 15, 28) && Click(x, *grid, 15, 4) && x.Keys("Return"));
    ASSERT_TRUE(x.Keys("ctrl+shift+s"));
    ASSERT_FALSE(x.WaitForTitle("名前を付けて保存").isEmpty()) << "no save dialog";
    QTest::qWait(500);
    x.Screen("save-as.png");
    const std::string saved = dir.path("new font.txt");
    ASSERT_TRUE(x.Type(QString::fromStdString(saved)) && x.Keys("Return"));
    ASSERT_TRUE(x.WaitForWindowTitle("ストロークフォント編集 - new font.txt")) << x.Title().toStdString();
    EXPECT_EQ(ReadFile(saved), "3021 e\xB4Yo\xBC\xC4\r\n");

    // 開く: the dialog, the fixture's path typed.
    ASSERT_TRUE(x.Keys("ctrl+o"));
    ASSERT_FALSE(x.WaitForTitle("フォントを開く").isEmpty()) << "no open dialog";
    QTest::qWait(500);
    ASSERT_TRUE(x.Type(QString::fromStdString(font)) && x.Keys("Return"));
    ASSERT_TRUE(x.WaitForWindowTitle("ストロークフォント編集 - font.txt")) << x.Title().toStdString();
    x.Screen("opened.png");
    EXPECT_EQ(x.Recent(), (QStringList{QString::fromStdString(font), QString::fromStdString(saved), installed}));
    ASSERT_TRUE(x.Keys("ctrl+q"));
}

}  // namespace
