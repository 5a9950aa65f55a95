// Drives the real window with its widgets under the offscreen platform; only
// the error box, the file dialog and the clipboard are stand-ins.
#include "desktopui.h"
#include "cp932.h"
#include "imageview.h"
#include "mainu.h"
#include "platform.h"
#include "spinedit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <functional>
#include <memory>
#include <ostream>

// Failure messages show texts as text.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

constexpr QRgb kWhite = qRgb(255, 255, 255);

class Window : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString iniPath = dir.filePath(QStringLiteral("lokvar.ini"));
    QStringList errors;
    QStringList boxes;  // the error and question boxes, in the order shown
    bool answer = false;
    QStringList dialogPresets;
    std::optional<QString> dialogAnswer;
    bool clipboardWorks = true;
    QImage clipboard;

    Platform Fake() {
        Platform p;
        p.showError = [this](QWidget*, const QString& title, const QString& text) {
            EXPECT_FALSE(title.isEmpty());
            errors << text;
            boxes << text;
        };
        p.askYesNo = [this](QWidget*, const QString& title, const QString& text) {
            EXPECT_FALSE(title.isEmpty());
            boxes << text;
            return answer;
        };
        p.chooseFontFile = [this](QWidget*, const QString& preset) {
            dialogPresets << preset;
            return dialogAnswer;
        };
        p.copyImage = [this](const QImage& image) {
            if (clipboardWorks) clipboard = image;
            return clipboardWorks;
        };
        return p;
    }

    std::unique_ptr<Tmain> Open() { return std::make_unique<Tmain>(iniPath, Fake()); }

    void WriteSettings(const QString& text) { WriteSettingsBytes(lokvar::EncodeCp932(text)); }

    void WriteSettingsBytes(const std::string& bytes) {
        QFile f(iniPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

    QString ReadSettings() {
        QFile f(iniPath);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return lokvar::DecodeCp932(f.readAll().toStdString());
    }

    // A font with a full-height vertical stroke at the left of each cell.
    QString WriteFont(const QString& name = QStringLiteral("font.txt")) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("*test\r\n0041 !\xBF\xC0\r\n0042 (\xBF\xC0\r\n3441 !\xBF\xC0\r\n");
        return f.fileName();
    }

    static int RedPixels(const Tmain& w) {
        if (!w.canvas().hasPicture()) return -1;
        const QImage& image = w.canvas().picture();
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) n += line[x] != kWhite;
        }
        return n;
    }

    static void Show(Tmain& w) {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }

    // Replaces a line edit's text the way a user does: select all, type.
    static void Retype(QLineEdit* edit, const QString& text) {
        edit->setFocus(Qt::MouseFocusReason);
        edit->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(edit, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(edit, text);
        }
    }
};

TEST_F(Window, FirstRunWithoutSettingsFile) {
    auto w = Open();
    EXPECT_EQ(w->Edit1->text(), "");
    EXPECT_EQ(w->Edit2->text(), "");  // the design-time text is replaced by the empty default
    EXPECT_EQ(w->scx->text(), "5");
    EXPECT_EQ(w->scy->text(), "5");
    EXPECT_EQ(w->pensize->text(), "3");
    EXPECT_EQ(RedPixels(*w), 0);  // the text's change drew a white image, opening no font
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(w->windowTitle(), "ストロークフォント表示プログラム");
}

TEST_F(Window, DesignTimeValuesDrawNothingAndCopyFails) {
    WriteSettings(QStringLiteral("[LOKVAR]\r\nフォントファイル名=/no/such/font.txt\r\n変換文字列=漢字文字列\r\n"
                                 "Xスケーリング率=5\r\nYスケーリング率=5\r\nペンサイズ=3\r\n"));
    auto w = Open();
    EXPECT_FALSE(w->canvas().hasPicture());
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(w->OpenDialog1.FileName, "/no/such/font.txt");
    w->Button4->click();
    EXPECT_EQ(errors, QStringList{"nil を TClipboard に代入することはできません."});
    EXPECT_TRUE(clipboard.isNull());
}

// Every loaded value that changes a field redraws at once, with the values
// loaded so far; each failing pass shows its error and the loading goes on.
TEST_F(Window, LoadingRedrawsPerChangedFieldAndShowsEachError) {
    WriteSettings(QStringLiteral("[LOKVAR]\r\nフォントファイル名=%1\r\n変換文字列=AB\r\nXスケーリング率=0x0A\r\n"
                                 "Yスケーリング率=$FFFFFFFF\r\nペンサイズ=500\r\n")
                      .arg(dir.filePath("missing.txt")));
    auto w = Open();
    EXPECT_EQ(w->scx->text(), "10");
    EXPECT_EQ(w->scy->text(), "1");  // -1, limited
    EXPECT_EQ(w->pensize->text(), "100");
    EXPECT_EQ(errors, QStringList(4, "ファイルが見つかりません."));
    EXPECT_EQ(w->Memo1->toPlainText(), "0041\n0042");
}

TEST_F(Window, TypingRedrawsAndTheFontPathIsReadAtTheNextPass) {
    auto w = Open();
    QSignalSpy passes(w.get(), &Tmain::rendered);
    Show(*w);
    w->Edit1->setFocus();
    QTest::keyClicks(w->Edit1, WriteFont());
    EXPECT_EQ(passes.count(), 0);  // the font path alone does not redraw
    w->Edit2->setFocus();
    QTest::keyClicks(w->Edit2, "AB");
    EXPECT_EQ(passes.count(), 2);
    EXPECT_EQ(w->Memo1->toPlainText(), "0041\n0042");
    EXPECT_EQ(RedPixels(*w), 2 * 156 * 3);  // rows 245-399 and the pen's round top

    w->Edit1->setText(dir.filePath("other.txt"));
    EXPECT_EQ(passes.count(), 2);
    w->Button2->click();
    EXPECT_EQ(errors, QStringList{"ファイルが見つかりません."});
    EXPECT_EQ(RedPixels(*w), 0);
    EXPECT_TRUE(errors.size() == 1);
}

TEST_F(Window, NumberFields) {
    struct Case {
        const char* what;
        const char* start;
        std::function<void(Tmain&, SpinEdit*)> act;
        const char* end;
        int passes;
    };
    const auto type = [](const char* text) {
        return [text](Tmain&, SpinEdit* f) { Retype(f->lineEdit(), QString::fromLatin1(text)); };
    };
    const auto key = [](Qt::Key k) { return [k](Tmain&, SpinEdit* f) { QTest::keyClick(f->lineEdit(), k); }; };
    const Case cases[] = {
        {"typed numbers are used unlimited", "5", type("250"), "250", 3},
        {"leaving for another control limits", "250", [](Tmain& w, SpinEdit* f) {
             f->lineEdit()->setFocus();
             QTest::keyClick(f->lineEdit(), Qt::Key_Tab);
             EXPECT_FALSE(f->lineEdit()->hasFocus());
             (void)w;
         }, "100", 1},
        {"leaving with 0 gives 1", "0", [](Tmain& w, SpinEdit* f) {
             f->lineEdit()->setFocus();
             w.Button2->setFocus(Qt::MouseFocusReason);
         }, "1", 1},
        {"switching to another program limits nothing", "250", [](Tmain&, SpinEdit* f) {
             QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
             QApplication::sendEvent(f->lineEdit(), &out);
         }, "250", 0},
        {"leaving leaves a non-number alone", "q", [](Tmain& w, SpinEdit* f) {
             f->lineEdit()->setFocus();
             w.Button2->setFocus(Qt::TabFocusReason);
         }, "q", 0},
        {"up at 100 changes nothing", "100", key(Qt::Key_Up), "100", 0},
        {"up limits first", "250", key(Qt::Key_Up), "100", 1},
        {"down", "7", key(Qt::Key_Down), "6", 1},
        {"a non-number steps as 1", "q", key(Qt::Key_Up), "2", 1},
        {"letters are not typed", "", type("a1b"), "1", 1},
        {"clearing sets 1 and draws twice", "7", type(""), "1", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        errors.clear();
        auto w = Open();
        Show(*w);
        w->scy->setText(QString::fromLatin1(c.start));
        QSignalSpy passes(w.get(), &Tmain::rendered);
        c.act(*w, w->scy);
        EXPECT_EQ(w->scy->text(), QString::fromLatin1(c.end));
        EXPECT_EQ(passes.count(), c.passes);
        EXPECT_TRUE(errors.isEmpty());
    }
}

TEST_F(Window, PastedTextIsNotFiltered) {
    auto w = Open();
    Show(*w);
    QApplication::clipboard()->setText(QStringLiteral("q7"));
    w->scx->lineEdit()->setFocus();
    w->scx->lineEdit()->selectAll();
    w->scx->lineEdit()->paste();
    EXPECT_EQ(w->scx->text(), "q7");
    EXPECT_EQ(w->scx->value(), 1);
}

TEST_F(Window, ANestedPassThatFailsIsReportedOnce) {
    WriteSettings(QStringLiteral("[LOKVAR]\r\nフォントファイル名=%1\r\n変換文字列=A\r\n").arg(dir.filePath("gone.txt")));
    auto w = Open();
    errors.clear();
    w->pensize->setText(QString());  // emptied by the user
    EXPECT_EQ(w->pensize->text(), "1");
    EXPECT_EQ(errors, QStringList{"ファイルが見つかりません."});
}

TEST_F(Window, ClosingSavesTheValuesAsTheyRead) {
    {
        auto w = Open();
        w->Edit1->setText(QStringLiteral("/fonts/a.txt"));
        w->Edit2->setText(QStringLiteral("漢字"));
        w->pensize->setText(QStringLiteral("0"));  // typed: not limited
        w->scy->setText(QStringLiteral("abc"));  // reads as 1
        Show(*w);
        EXPECT_TRUE(w->close());  // the close box: nothing is limited
    }
    EXPECT_EQ(ReadSettings(), QStringLiteral("[LOKVAR]\r\nフォントファイル名=/fonts/a.txt\r\n変換文字列=漢字\r\n"
                                             "Xスケーリング率=5\r\nYスケーリング率=1\r\nペンサイズ=0\r\n"));
    auto again = Open();
    EXPECT_EQ(again->pensize->text(), "1");
    EXPECT_EQ(again->Edit2->text(), "漢字");
}

TEST_F(Window, EnterRightAfterStartClosesAndSaves) {
    for (const Qt::Key k : {Qt::Key_Return, Qt::Key_Space}) {
        QFile::remove(iniPath);
        auto w = Open();
        Show(*w);
        ASSERT_EQ(QApplication::focusWidget(), w->Button1);
        QTest::keyClick(w->Button1, k);
        EXPECT_FALSE(w->isVisible());
        EXPECT_TRUE(QFile::exists(iniPath));
    }
}

TEST_F(Window, CloseButtonLimitsANumberBeforeSaving) {
    auto w = Open();
    Show(*w);
    Retype(w->scx->lineEdit(), QStringLiteral("250"));
    QTest::mouseClick(w->Button1, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(ReadSettings().contains(QStringLiteral("Xスケーリング率=100\r\n")));
}

// The window stays open after a failed save, so that the user may free the
// folder and try again, but the user may also close it without saving.
TEST_F(Window, AFailedSaveKeepsTheWindowOpenUnlessTheUserClosesWithoutSaving) {
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    iniPath = dir.filePath("blocker/lokvar.ini");  // its folder is a file
    auto w = Open();
    Show(*w);
    const QString error = iniPath + " に書き込めません.";
    const QString question = QStringLiteral("設定を保存せずに終了しますか？");
    answer = false;
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->close());  // every attempt tries again
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(boxes, (QStringList{error, question, error, question}));

    answer = true;
    EXPECT_TRUE(w->close());
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(boxes.size(), 6);
    EXPECT_EQ(errors, (QStringList{error, error, error}));
    EXPECT_TRUE(blocker.exists());
}

// A one-line field takes what a paste or a drop brings up to its first line
// break, so pasted lines can never reach the settings file as keys.
TEST_F(Window, PastedOrDroppedTextEndsAtItsFirstLineBreak) {
    struct Case {
        const char* what;
        bool drop;
        const char16_t* inserted;
        const char16_t* result;
    };
    const Case cases[] = {
        {"CR LF", false, u"AB\r\nXスケーリング率=77", u"12AB34"},
        {"CR", false, u"A\rB\nC", u"12A34"},
        {"a break first", false, u"\nXY", u"1234"},
        {"no break", false, u"AB", u"12AB34"},
        {"drop", true, u"CD\nE", u"12CD34"},
    };
    for (const Case& c : cases) {
        auto w = Open();
        Show(*w);
        for (QLineEdit* edit : {w->Edit1, w->Edit2}) {
            SCOPED_TRACE(std::string(c.what) + (edit == w->Edit1 ? " into the font path" : " into the text"));
            edit->setText(QStringLiteral("1234"));
            edit->setFocus();
            edit->setCursorPosition(2);
            QSignalSpy passes(w.get(), &Tmain::rendered);
            const QString inserted = QString::fromUtf16(c.inserted);
            if (c.drop) {
                QMimeData data;
                data.setText(inserted);
                const QPointF at = edit->inputMethodQuery(Qt::ImCursorRectangle).toRectF().center();
                QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(edit, &enter);
                QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(edit, &drop);
            } else {
                QApplication::clipboard()->setText(inserted);
                QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            }
            EXPECT_EQ(edit->text(), QString::fromUtf16(c.result));
            // One change, also where only a line break came: the field
            // counts the mended paste as an edit, and the pass draws the
            // same text again.
            EXPECT_EQ(passes.count(), edit == w->Edit2 ? 1 : 0);
        }
    }

    // As first seen: the pasted lines came back as keys at the next start.
    {
        auto w = Open();
        Show(*w);
        QApplication::clipboard()->setText(QStringLiteral("AB\r\nXスケーリング率=77"));
        w->Edit2->setFocus();
        QTest::keyClick(w->Edit2, Qt::Key_V, Qt::ControlModifier);
        EXPECT_TRUE(w->close());
    }
    auto again = Open();
    EXPECT_EQ(again->Edit2->text(), "AB");
    EXPECT_EQ(again->scx->text(), "5");
}

// A stored text is drawn by the codes its stored bytes give, also where
// those are no code page 932 text and the field can only show U+FFFD,
// until the user changes the text; from then on the field's text counts.
TEST_F(Window, StoredBytesThatAreNoTextGiveTheirOwnCodes) {
    // "A", an unassigned pair, 亜, and a lead byte at the end.
    const std::string stored = "A\x85\x40\x88\x9F\x81";
    WriteSettingsBytes("[LOKVAR]\r\n\x95\xCF\x8A\xB7\x95\xB6\x8E\x9A\x97\xF1=" + stored + "\r\n");
    auto w = Open();
    EXPECT_EQ(w->Edit2->text(), QString::fromUtf16(u"A\uFFFD亜\uFFFD"));
    EXPECT_EQ(w->Memo1->toPlainText(), "0041\n0000\n3021\n0000");
    w->Button2->click();
    EXPECT_EQ(w->Memo1->toPlainText(), "0041\n0000\n3021\n0000");

    Show(*w);
    w->Edit2->setFocus();
    w->Edit2->end(false);
    QTest::keyClicks(w->Edit2, "B");
    EXPECT_EQ(w->Memo1->toPlainText(), "0041\n003F\n3021\n003F\n0042");
    QTest::keyClick(w->Edit2, Qt::Key_Backspace);
    EXPECT_EQ(w->Memo1->toPlainText(), "0041\n003F\n3021\n003F");

    // The text reads as stored again, so the save keeps the stored bytes.
    EXPECT_TRUE(w->close());
    QFile f(iniPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains(QByteArray::fromStdString("=" + stored + "\r\n")));
}

TEST_F(Window, BrowsingRemembersItsOwnFileAndCancelChangesNothing) {
    auto w = Open();
    const QString font = WriteFont();
    w->Edit1->setText(QStringLiteral("typed.txt"));
    dialogAnswer = std::nullopt;
    w->Button3->click();
    EXPECT_EQ(w->Edit1->text(), "typed.txt");
    dialogAnswer = font;
    w->Button3->click();
    EXPECT_EQ(w->Edit1->text(), font);
    EXPECT_EQ(QDir::currentPath(), QDir(dir.path()).canonicalPath());
    w->Edit1->setText(QStringLiteral("else.txt"));
    w->Button3->click();
    EXPECT_EQ(dialogPresets, (QStringList{"", "", font}));  // its own last file, not the field
    // A relative path now resolves against the chosen file's folder.
    w->Edit1->setText(QStringLiteral("font.txt"));
    w->Edit2->setText(QStringLiteral("A"));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_GT(RedPixels(*w), 0);
}

TEST_F(Window, CopiesAnIndependentImageOfTheWholePicture) {
    auto w = Open();
    w->Edit1->setText(WriteFont());
    w->Edit2->setText(QStringLiteral("A"));
    w->Button4->click();
    ASSERT_EQ(clipboard.size(), QSize(6000, 400));
    EXPECT_EQ(clipboard, w->canvas().picture());
    w->Edit2->setText(QStringLiteral("AB"));
    EXPECT_NE(clipboard, w->canvas().picture());  // the copy kept its own pixels

    clipboardWorks = false;
    w->Button4->click();
    EXPECT_EQ(errors, QStringList{"クリップボードを開くことができません."});
}

TEST_F(Window, ScrollAreaShowsTheImageOneToOne) {
    auto w = Open();
    Show(*w);
    EXPECT_EQ(w->ScrollBox1->viewport()->width(), 885);
    EXPECT_EQ(w->ScrollBox1->horizontalScrollBar()->maximum(), 5115);
    EXPECT_EQ(w->ScrollBox1->horizontalScrollBar()->singleStep(), 8);
    EXPECT_EQ(w->ScrollBox1->horizontalScrollBar()->pageStep(), 885);
    EXPECT_EQ(w->ScrollBox1->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(w->ScrollBox1->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(w->Memo1->isVisible());
}

// What the view shows on the screen once the updates a change asked for
// are painted: a pass repaints only the part of the view it changed, and
// the view is opaque, so that whatever it leaves unpainted stays as it was.
QImage ShownView(const Tmain& w) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    const QWidget* viewport = w.ScrollBox1->viewport();
    const QRect area(viewport->mapTo(&w, QPoint(0, 0)), viewport->size());
    return w.screen()->grabWindow(w.winId()).toImage().copy(area).convertToFormat(QImage::Format_RGB32);
}

// The picture as the view should show it: the part the scroll bars bring
// into view, and white where there is no picture.
QImage ExpectedView(const Tmain& w) {
    QImage view(w.ScrollBox1->viewport()->size(), QImage::Format_RGB32);
    view.fill(kWhite);
    if (w.canvas().hasPicture()) {
        const QPoint scrolled(w.ScrollBox1->horizontalScrollBar()->value(), w.ScrollBox1->verticalScrollBar()->value());
        const QRect shown = QRect(scrolled, view.size()).intersected(w.canvas().picture().rect());
        QPainter painter(&view);
        painter.drawImage(shown.topLeft() - scrolled, w.canvas().picture(), shown);
    }
    return view;
}

TEST_F(Window, TheViewShowsThePictureAfterEveryChange) {
    WriteSettings(QStringLiteral("[LOKVAR]\r\nフォントファイル名=%1\r\n変換文字列=漢字文字列\r\n").arg(WriteFont()));
    auto w = Open();
    Show(*w);
    ASSERT_FALSE(w->canvas().hasPicture());
    EXPECT_EQ(ShownView(*w), ExpectedView(*w)) << "before the first pass";
    // Longer and shorter texts, glyphs that move, a number's step, the view
    // scrolled: each leaves the view as the picture is.
    const std::vector<std::function<void()>> changes = {
        [&] { w->Edit2->setText("ABBA"); },
        [&] { w->Edit2->setText("BA"); },
        [&] { w->Edit2->setText(QStringLiteral("B漢A")); },
        [&] { w->scx->setValue(9); },
        [&] { w->pensize->setValue(12); },
        [&] { w->ScrollBox1->horizontalScrollBar()->setValue(200); },
        [&] { w->Edit2->setText("A"); },
        [&] { w->Edit2->setText(""); },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        changes[i]();
        ASSERT_TRUE(w->canvas().hasPicture());
        EXPECT_EQ(ShownView(*w), ExpectedView(*w)) << "after change " << i;
    }
    EXPECT_TRUE(errors.isEmpty());
}

// Every text the window shows of its own, as the user reads it.
QStringList OwnTexts(const Tmain& w) {
    QStringList texts{w.windowTitle()};
    for (const QLabel* label : w.findChildren<QLabel*>()) texts << label->text();
    for (const QPushButton* button : w.findChildren<QPushButton*>()) texts << button->text();
    for (const QLineEdit* edit : w.findChildren<QLineEdit*>()) texts << edit->text();
    return texts;
}

TEST_F(Window, QtsOwnDialogsSpeakJapaneseAndTheWindowsTextsStay) {
    const QStringList before = OwnTexts(*Open());
    QTranslator qtTexts;
    ASSERT_TRUE(LoadQtTranslations(qtTexts)) << "Qt's translations are not installed";
    QApplication::installTranslator(&qtTexts);
    EXPECT_EQ(OwnTexts(*Open()), before);

    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QDialogButtonBox* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    const QStringList english{"&Open", "Open", "&Cancel", "Cancel"};
    for (const QAbstractButton* button : buttons->buttons()) {
        EXPECT_FALSE(english.contains(button->text())) << button->text().toStdString();
    }
    EXPECT_TRUE(buttons->button(QDialogButtonBox::Cancel)->text().contains(QStringLiteral("キャンセル")));
    QApplication::removeTranslator(&qtTexts);
}

// Run from the build folder, where no icon theme has ours, the window still
// shows its icon: the one built into the program.
TEST(ApplicationIcon, IsBuiltInWhereNoThemeHasIt) {
    const QStringList paths = QIcon::themeSearchPaths();
    QIcon::setThemeSearchPaths({});
    const QIcon icon = ApplicationIcon();
    QIcon::setThemeSearchPaths(paths);
    ASSERT_FALSE(icon.isNull());
    EXPECT_GE(icon.availableSizes().size(), 4);
    EXPECT_FALSE(icon.pixmap(64).isNull());
}

TEST(ErrorBox, TextAndTitle) {
    EXPECT_EQ(ErrorBoxText("ファイルが見つかりません"), "ファイルが見つかりません.");
    EXPECT_EQ(ErrorBoxText("I/O エラー (32)"), "I/O エラー (32)");  // ")" sorts before "."
    EXPECT_EQ(ErrorBoxText("done."), "done.");
    EXPECT_EQ(ErrorBoxText("a-"), "a-");
    EXPECT_EQ(ErrorBoxText("a/"), "a/.");
    EXPECT_EQ(ErrorBoxText(""), "");
    EXPECT_EQ(ApplicationTitle("/usr/bin/LOKVAR.EXE"), "Lokvar");
    EXPECT_EQ(ApplicationTitle("/opt/x/lokvar"), "lokvar");
    EXPECT_EQ(ApplicationTitle("/opt/x/my.tool.bin"), "my");
}

}  // namespace
