// The program's only window: the font path, the text, the three numbers, the
// drawing and the buttons. Every change of the text or of a number redraws.
#pragma once

#include "opendialog.h"
#include "platform.h"
#include "canvas.h"
#include "code.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class ImageView;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class SpinEdit;

class Tmain : public QWidget {
    Q_OBJECT

public:
    // `settingsPath`: the settings file, beside the executable in real use.
    Tmain(const QString& settingsPath, Platform platform, QWidget* parent = nullptr);
    ~Tmain() override;

    QPushButton* Button1;
    QLineEdit* Edit1;
    QLabel* Label1;
    QPushButton* Button2;
    SpinEdit* scx;
    QLabel* Label2;
    SpinEdit* scy;
    QLabel* Label3;
    QScrollArea* ScrollBox1;
    ImageView* Image1;
    QLineEdit* Edit2;
    QLabel* Label4;
    QPushButton* Button3;
    OpenDialog OpenDialog1;
    QPlainTextEdit* Memo1;  // the code list of the last pass, one code a line; never shown
    QLabel* Label5;
    SpinEdit* pensize;
    QPushButton* Button4;

    const lokvar::Canvas& canvas() const { return canvas_; }

signals:
    // A render pass has ended, drawn whole or stopped by an error.
    void rendered();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormActivate();
    void FormClose(QCloseEvent* event);
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Edit2Change();
    void scxChange();
    void scyChange();
    void pensizeChange();

    void DrawString();
    std::vector<lokvar::Code> MakeCodeList();
    void LoadSettings();
    void SaveSettings();

    // Runs a handler; an error it raises ends it and is shown in the error
    // box, or, inside a render pass, ends that pass with the same error.
    template <class Body>
    void Handle(Body&& body);
    void Fail(const QString& message);

    void BuildControls();

    // The text as loaded and its stored bytes, which the code list takes
    // while the field shows that text: they may be bytes that no text of
    // the field gives. Dropped at the first change of the text.
    struct LoadedText {
        QString shown;
        std::string bytes;
    };

    Platform platform_;
    QString settingsPath_;
    std::optional<LoadedText> loadedText_;
    std::vector<lokvar::Code> listedCodes_;  // what Memo1 holds
    QString title_;
    lokvar::Canvas canvas_;
    int passDepth_ = 0;
    std::optional<QString> nestedError_;
    bool activated_ = false;
};
