// The editor's window: the font view on the left, the glyph being edited
// with its tools and a preview line in the middle, the checks on the right.
// Every edit goes through the undo stack as a glyph's strokes before and
// after. Started without a font, it offers what to begin with: a new font,
// a file, one opened lately, the bundled font, or a file dropped on it.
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
class QListView;
class QListWidget;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QStackedWidget;
class QToolBar;
class QUndoStack;
class ImageView;

namespace lokvar::editor {

class CheckList;
class FontGrid;
class GlyphCanvas;

class EditorWindow : public QMainWindow {
    Q_OBJECT

public:
    // Reads the font at `path`; when it cannot be read, shows why and
    // returns nothing.
    static std::unique_ptr<EditorWindow> Open(const QString& path, EditorPlatform platform);

    EditorWindow(const QString& path, std::string bytes, EditorPlatform platform, QWidget* parent = nullptr);
    // Without a font: the start page.
    explicit EditorWindow(EditorPlatform platform, QWidget* parent = nullptr);
    ~EditorWindow() override;

    // The file being edited; empty for a new font not saved yet.
    const QString& fontPath() const { return path_; }
    bool starting() const;  // the start page is shown
    // What the file menu does; each asks first about unsaved changes and
    // returns false when nothing changed.
    bool NewFont();
    bool OpenFile(const QString& path);
    bool OpenChosen();
    bool OpenBundled();
    bool SaveAs();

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
    QListView* checks;
    CheckList* checkList;
    QPushButton* reverseTicked;
    QUndoStack* undoStack;

    QStackedWidget* pages;
    QPushButton* startNew;
    QPushButton* startOpen;
    QPushButton* startBundled;
    QListWidget* startRecent;

    QAction* newAction;
    QAction* openAction;
    QAction* bundledAction;
    QMenu* recentMenu;
    QAction* saveAction;
    QAction* saveAsAction;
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
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildControls();
    QWidget* BuildStartPage();
    void SetDocument(const QString& path, std::string bytes);
    void ShowStart(bool start);
    // True when there is nothing unsaved, or the user saved it or let it go.
    bool MaySetAside();
    bool SaveTo(const QString& path);
    void Remember(const QString& path);
    void Forget(const QString& path);
    void FillRecent();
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
    void CheckActivated(const QModelIndex& index);

    void RenderPreview();
    void UpdateTitle();
    void Fail(const QString& message);
    QString ShownName() const;

    QString path_;
    EditorPlatform platform_;
    QString title_;
    std::unique_ptr<FontDocument> document_;
    std::optional<Code> currentCode_;
    Strokes clipboard_;
    std::map<Code, std::vector<Finding>> findings_;
    std::vector<Finding> recordFindings_;
    QString bundled_;  // the bundled font, when it is there
    QToolBar* tools_ = nullptr;
    Canvas previewCanvas_;
};

}  // namespace lokvar::editor
