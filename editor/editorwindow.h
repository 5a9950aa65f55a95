// The editor's window: the font view on the left, the glyph being edited
// with its tools and a preview line in the middle, the checks on the right.
// Every edit goes through the undo stack as a glyph's strokes before and
// after.
#pragma once

#include "canvas.h"
#include "editorplatform.h"
#include "fontdocument.h"
#include "glyphchecks.h"
#include "strokeedits.h"

#include <QMainWindow>

#include <map>
#include <memory>
#include <optional>
#include <set>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QUndoStack;
class ImageView;

namespace lokvar::editor {

class FontGrid;
class GlyphCanvas;

class EditorWindow : public QMainWindow {
    Q_OBJECT

public:
    // Reads the font at `path`; when it cannot be read, shows why and
    // returns nothing.
    static std::unique_ptr<EditorWindow> Open(const QString& path, EditorPlatform platform);

    EditorWindow(const QString& path, std::string bytes, EditorPlatform platform, QWidget* parent = nullptr);
    ~EditorWindow() override;

    // The glyph shown: a code, or none for a record the lookup never reaches.
    std::optional<Code> currentCode() const { return currentCode_; }
    // Shows the glyph of `code` (an empty cell for a code without one).
    bool ShowCode(Code code);
    // Writes the file; false, after the error box, when it cannot.
    bool Save();

    FontGrid* grid;
    QScrollArea* gridScroll;
    QLineEdit* search;
    GlyphCanvas* canvas;
    QLabel* glyphInfo;
    QSpinBox* scaleX;  // per cent
    QSpinBox* scaleY;
    QPushButton* scaleButton;
    QLineEdit* sampleText;
    QSpinBox* previewScx;
    QSpinBox* previewScy;
    QSpinBox* previewPen;
    ImageView* preview;
    QScrollArea* previewScroll;
    QListWidget* checks;
    QPushButton* reverseTicked;
    QUndoStack* undoStack;

    QAction* saveAction;
    QAction* quitAction;
    QAction* undoAction;
    QAction* redoAction;
    QAction* copyAction;
    QAction* pasteAction;
    QAction* deleteAction;
    QAction* selectAllAction;
    QAction* scaleAction;
    QAction* drawAction;
    QAction* selectAction;
    QAction* earlierAction;
    QAction* laterAction;
    QAction* reverseAction;
    QAction* splitAction;
    QAction* joinAction;
    QAction* previousAction;
    QAction* nextAction;
    QAction* findAction;

    const Canvas& previewCanvas() const { return previewCanvas_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void BuildActions();
    void ShowCell(int cell);
    void Find();
    void Step(int delta);
    void ShowInfo();

    // The undo stack's way in: puts strokes into a glyph and shows it.
    void Apply(Code code, const Strokes& strokes, const Selection& selection);
    void Edit(const Strokes& after, const Selection& selection, const QString& what, int mergeKey = 0);

    void Copy();
    void Paste();
    void DeleteSelection();
    void SelectAll();
    void Scale();
    void MoveStrokeBy(int delta);
    void Reverse();
    void Split();
    void Join();
    void ReverseTicked();

    void CheckAll();
    void UpdateChecks(Code code);
    void FillChecks();
    void CheckActivated(QListWidgetItem* item);

    void RenderPreview();
    void UpdateTitle();
    void Fail(const QString& message);

    QString path_;
    EditorPlatform platform_;
    QString title_;
    std::unique_ptr<FontDocument> document_;
    std::optional<Code> currentCode_;
    Strokes clipboard_;
    std::map<Code, std::vector<Finding>> findings_;
    std::vector<Finding> recordFindings_;
    std::set<std::pair<Code, int>> ticked_;
    bool filling_ = false;
    Canvas previewCanvas_;
};

}  // namespace lokvar::editor
