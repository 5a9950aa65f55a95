#include "mainu.h"

#include "desktopui.h"
#include "imageview.h"
#include "onelinevalidator.h"
#include "render.h"
#include "settings.h"
#include "spinedit.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>

#include <stdexcept>
#include <utility>

namespace {

constexpr int kClientWidth = 919;
constexpr int kClientHeight = 584;

// Keeps count of the render passes under way, nested ones included.
class PassDepth {
public:
    explicit PassDepth(int& depth) : depth_(depth) { ++depth_; }
    ~PassDepth() { --depth_; }
    PassDepth(const PassDepth&) = delete;
    PassDepth& operator=(const PassDepth&) = delete;

private:
    int& depth_;
};

}  // namespace

Tmain::Tmain(const QString& settingsPath, Platform platform, QWidget* parent)
    : QWidget(parent), OpenDialog1(platform.chooseFontFile), platform_(std::move(platform)),
      settingsPath_(settingsPath), title_(ApplicationTitle(QCoreApplication::applicationFilePath())) {
    BuildControls();
    FormCreate();
}

Tmain::~Tmain() = default;

void Tmain::BuildControls() {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("ストロークフォント表示プログラム"));
    setFont(WindowFont());
    setFixedSize(kClientWidth, kClientHeight);

    const auto label = [this](const QString& caption, int x, int y) {
        auto* l = new QLabel(caption, this);
        l->move(x, y - 1);
        l->adjustSize();  // the stand-in fonts are a little wider than the design font
        return l;
    };
    const auto button = [this](const QString& caption, int x, int y, int w, int h) {
        auto* b = new QPushButton(caption, this);
        b->setGeometry(x, y, w, h);
        b->setAutoDefault(true);  // Enter clicks the focused button
        return b;
    };
    const auto number = [this](int value, int x, int y) {
        auto* field = new SpinEdit(1, 100, this);
        field->setGeometry(x, y, 65, 21);
        field->setText(QString::number(value));
        return field;
    };

    Label4 = label(QStringLiteral("フォントファイル"), 40, 15);
    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(128, 8, 417, 20);
    Edit1->setValidator(new OneLineValidator(Edit1));
    Button3 = button(QStringLiteral("一覧"), 552, 8, 49, 25);
    Label1 = label(QStringLiteral("変換対象文字列"), 40, 37);
    Edit2 = new QLineEdit(QStringLiteral("漢字文字列"), this);
    Edit2->setGeometry(128, 32, 417, 20);
    Edit2->setValidator(new OneLineValidator(Edit2));
    Button2 = button(QStringLiteral("表示"), 128, 64, 75, 25);
    Label2 = label(QStringLiteral("倍率(X)"), 232, 69);
    scx = number(5, 280, 64);
    Label3 = label(QStringLiteral("倍率(Y)"), 232, 96);
    scy = number(5, 280, 91);
    Label5 = label(QStringLiteral("太さ"), 368, 69);
    pensize = number(3, 400, 64);
    Button4 = button(QStringLiteral("クリップボードにコピー"), 520, 64, 145, 25);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setGeometry(728, 24, 185, 297);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->hide();

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setGeometry(16, 120, 889, 425);
    ScrollBox1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ScrollBox1->setLineWidth(2);
    ScrollBox1->setFocusPolicy(Qt::NoFocus);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ScrollBox1->setBackgroundRole(QPalette::Base);
    QPalette white = ScrollBox1->palette();
    white.setColor(QPalette::Base, Qt::white);
    ScrollBox1->setPalette(white);
    Image1 = new ImageView(canvas_);
    Image1->resize(lokvar::Canvas::kWidth, lokvar::Canvas::kHeight);
    ScrollBox1->setWidget(Image1);
    ScrollBox1->horizontalScrollBar()->setSingleStep(8);
    ScrollBox1->verticalScrollBar()->setSingleStep(8);

    Button1 = button(QStringLiteral("閉じる"), 827, 555, 78, 22);

    QWidget* const order[] = {Button1, Edit1, Button2, scx, scy, Edit2, Button3, pensize, Button4};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
    Button1->setFocus();

    connect(Button1, &QPushButton::clicked, this, &Tmain::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tmain::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &Tmain::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &Tmain::Button4Click);
    connect(Edit2, &QLineEdit::textChanged, this, &Tmain::Edit2Change);
    connect(scx, &SpinEdit::changed, this, &Tmain::scxChange);
    connect(scy, &SpinEdit::changed, this, &Tmain::scyChange);
    connect(pensize, &SpinEdit::changed, this, &Tmain::pensizeChange);
}

// --- Events

void Tmain::FormCreate() { LoadSettings(); }

void Tmain::FormActivate() {
    // Brings the bottom rows of the image, where the strokes lie, into view
    // should the scroll area ever be shorter than the image.
    QScrollBar* vertical = ScrollBox1->verticalScrollBar();
    vertical->setValue(vertical->maximum());
    ScrollBox1->horizontalScrollBar()->setValue(0);
}

void Tmain::FormClose(QCloseEvent* event) {
    try {
        SaveSettings();
        event->accept();
    } catch (const std::exception& e) {
        Fail(QString::fromUtf8(e.what()));
        // The window stays open, so that the user may make the file
        // writable and close again; but where it never can be, the user
        // must still be able to close.
        if (platform_.askYesNo(this, title_, QStringLiteral("設定を保存せずに終了しますか？"))) {
            event->accept();
        } else {
            event->ignore();
        }
    }
}

void Tmain::Button1Click() { close(); }

void Tmain::Button2Click() {
    Handle([this] { DrawString(); });
}

void Tmain::Button3Click() {
    Handle([this] {
        if (const std::optional<QString> path = OpenDialog1.Execute(this)) Edit1->setText(*path);
    });
}

void Tmain::Button4Click() {
    Handle([this] {
        if (!canvas_.hasPicture()) throw std::runtime_error("nil を TClipboard に代入することはできません");
        if (!platform_.copyImage(canvas_.picture().copy())) {
            throw std::runtime_error("クリップボードを開くことができません");
        }
    });
}

void Tmain::Edit2Change() {
    Handle([this] { DrawString(); });
}

void Tmain::scxChange() {
    Handle([this] { DrawString(); });
}

void Tmain::scyChange() {
    Handle([this] { DrawString(); });
}

void Tmain::pensizeChange() {
    Handle([this] { DrawString(); });
}

bool Tmain::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && !activated_) {
        activated_ = true;
        FormActivate();
    }
    return QWidget::event(event);
}

void Tmain::closeEvent(QCloseEvent* event) { FormClose(event); }

// --- Render pass

void Tmain::DrawString() {
    PassDepth depth(passDepth_);
    // An emptied number field becomes 1; that change draws once already, in a
    // pass of its own that ends before this one goes on.
    for (SpinEdit* field : {scx, scy, pensize}) {
        if (!field->text().isEmpty()) continue;
        field->setValue(1);
        if (nestedError_) throw std::runtime_error(std::exchange(nestedError_, std::nullopt)->toStdString());
    }
    const std::vector<lokvar::Code> codes = MakeCodeList();
    lokvar::FontPassReader glyphs(QFile::encodeName(Edit1->text()).toStdString(), codes);
    // Only what the pass changed is painted again: a line of text leaves
    // most of the picture as it was.
    struct Repaint {
        Tmain* window;
        ~Repaint() {
            window->Image1->update(window->canvas_.lastChange());
            emit window->rendered();
        }
    } repaint{this};
    lokvar::RenderPass(canvas_, codes, glyphs, scx->value(), scy->value(), pensize->value());
}

std::vector<lokvar::Code> Tmain::MakeCodeList() {
    if (loadedText_ && Edit2->text() != loadedText_->shown) loadedText_.reset();
    const std::string bytes = loadedText_ ? loadedText_->bytes : lokvar::EncodeCp932(Edit2->text());
    std::vector<lokvar::Code> codes = lokvar::MakeCodeList(bytes, lokvar::LeadByteSet::Cp932());
    // The hidden list is a document of its own to keep up: a step of a number
    // leaves it as it is, and a new list goes into the document alone, past
    // the widget's cursor and selection handling, which nobody sees.
    if (codes != listedCodes_) {
        QString lines;
        lines.reserve(static_cast<qsizetype>(codes.size() * 5));
        for (const lokvar::Code code : codes) {
            if (!lines.isEmpty()) lines += QLatin1Char('\n');
            lines += QLatin1String(lokvar::FormatCode(code));
        }
        Memo1->document()->setPlainText(lines);
        listedCodes_ = codes;
    }
    return codes;
}

// --- Settings

void Tmain::LoadSettings() {
    const lokvar::LoadedSettings loaded = lokvar::LoadSettingsFile(settingsPath_);
    const lokvar::StoredSettings& stored = loaded.values;
    // Each assignment that changes a field redraws at once, with the values
    // loaded so far.
    Edit1->setText(stored.fontPath);
    loadedText_ = LoadedText{stored.text, loaded.textBytes};
    Edit2->setText(stored.text);
    scx->setValue(stored.scx);
    scy->setValue(stored.scy);
    pensize->setValue(stored.pensize);
    if (!Edit1->text().isEmpty()) OpenDialog1.FileName = Edit1->text();
}

void Tmain::SaveSettings() {
    lokvar::SaveSettingsFile(settingsPath_, {Edit1->text(), Edit2->text(), scx->value(), scy->value(), pensize->value()});
}

// --- Errors

template <class Body>
void Tmain::Handle(Body&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        Fail(QString::fromUtf8(e.what()));
    }
}

void Tmain::Fail(const QString& message) {
    if (passDepth_ > 0) {
        // Raised by a pass nested in another: the outer pass ends with it and
        // its handler shows it, once.
        if (!nestedError_) nestedError_ = message;
        return;
    }
    platform_.showError(this, title_, ErrorBoxText(message));
}
