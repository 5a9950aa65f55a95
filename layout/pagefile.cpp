#include "pagefile.h"

#include "numbers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QString>

#include <cmath>

namespace lokvar::layout {
namespace {

std::string Utf8(const QString& s) { return s.toStdString(); }

// A value as the file spells it, for messages.
std::string Spelled(const QJsonValue& value) {
    if (value.isString()) return "\"" + Utf8(value.toString()) + "\"";
    if (value.isDouble()) return FormatMm(value.toDouble());
    if (value.isBool()) return value.toBool() ? "true" : "false";
    if (value.isNull()) return "null";
    if (value.isArray()) return Utf8(QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)));
    return "an object";
}

class Reader {
public:
    Reader(std::string shown) : shown_(std::move(shown)) {}

    [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
        throw PageFileError("the page file " + shown_ + (where.empty() ? "" : ", " + where) + ": " + what);
    }

    double Length(const std::string& where, const QString& key, const QJsonValue& v, double low, bool lowIncluded,
                  double high) const {
        const double x = v.toDouble();
        if (!v.isDouble() || !std::isfinite(x) || x > high || (lowIncluded ? x < low : x <= low)) {
            Fail(where, "\"" + Utf8(key) + "\" must be a number " + (lowIncluded ? "from " : "above ") +
                            FormatMm(low) + (lowIncluded ? " to " : " and at most ") + FormatMm(high) + ", not " +
                            Spelled(v));
        }
        return x;
    }

    bool Flag(const std::string& where, const QString& key, const QJsonValue& v) const {
        if (!v.isBool()) Fail(where, "\"" + Utf8(key) + "\" must be true or false, not " + Spelled(v));
        return v.toBool();
    }

    std::string Word(const std::string& where, const QString& key, const QJsonValue& v,
                     std::initializer_list<const char*> words) const {
        std::string list;
        for (const char* w : words) {
            if (v.isString() && Utf8(v.toString()) == w) return w;
            list += (list.empty() ? "" : ", ") + std::string(w);
        }
        Fail(where, "\"" + Utf8(key) + "\" must be one of " + list + ", not " + Spelled(v));
    }

    Size Pair(const std::string& where, const QString& key, const QJsonValue& v) const {
        const QJsonArray a = v.toArray();
        if (!v.isArray() || a.size() != 2) {
            Fail(where, "\"" + Utf8(key) + "\" must be [width, height] in mm, not " + Spelled(v));
        }
        return {Length(where, key + "[0]", a[0], 0, false, kMaxLengthMm),
                Length(where, key + "[1]", a[1], 0, false, kMaxLengthMm)};
    }

private:
    std::string shown_;
};

std::string Folder(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

}  // namespace

Page ReadPageFile(const std::string& path, const std::string& shown, const std::string& json,
                  const BlockStyle& defaults, const TextFileReader& readText) {
    const Reader r(shown);
    QJsonParseError error{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromRawData(json.data(), static_cast<qsizetype>(json.size())), &error);
    if (error.error != QJsonParseError::NoError) {
        r.Fail("", "not JSON: " + Utf8(error.errorString()) + " at byte " + std::to_string(error.offset));
    }
    if (!doc.isObject()) r.Fail("", "not a JSON object of \"width\", \"height\" and \"blocks\"");
    const QJsonObject top = doc.object();
    for (const QString& key : top.keys()) {
        if (key != "width" && key != "height" && key != "blocks") {
            r.Fail("", "unknown key \"" + Utf8(key) + "\" (a page has \"width\", \"height\" and \"blocks\")");
        }
    }
    for (const char* key : {"width", "height", "blocks"}) {
        if (!top.contains(key)) r.Fail("", std::string("no \"") + key + "\"");
    }
    Page page;
    page.size = Size{r.Length("", "width", top["width"], 0, false, kMaxLengthMm),
                       r.Length("", "height", top["height"], 0, false, kMaxLengthMm)};
    if (!top["blocks"].isArray() || top["blocks"].toArray().isEmpty()) {
        r.Fail("", "\"blocks\" must be a list of one or more blocks, not " + Spelled(top["blocks"]));
    }
    const QJsonArray blocks = top["blocks"].toArray();
    for (qsizetype n = 0; n < blocks.size(); ++n) {
        const std::string where = "block " + std::to_string(n + 1);
        if (!blocks[n].isObject()) r.Fail(where, "a block must be an object, not " + Spelled(blocks[n]));
        const QJsonObject o = blocks[n].toObject();
        Block block;
        block.style = defaults;
        BlockStyle& s = block.style;
        bool sized = false;
        for (auto it = o.begin(); it != o.end(); ++it) {
            const QString key = it.key();
            const QJsonValue v = it.value();
            if (key == "text") {
                if (!v.isString()) r.Fail(where, "\"text\" must be a string, not " + Spelled(v));
                block.text = v.toString().toStdU32String();
            } else if (key == "text-file") {
                if (!v.isString() || v.toString().isEmpty()) {
                    r.Fail(where, "\"text-file\" must name a file, not " + Spelled(v));
                }
                const std::string name = Utf8(v.toString());
                const std::string file = name.starts_with('/') ? name : Folder(path) + name;
                std::string bytes;
                try {
                    bytes = readText(file);
                } catch (const std::exception& e) {
                    r.Fail(where, e.what());
                }
                block.text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdU32String();
            } else if (key == "x") {
                block.position.x = r.Length(where, key, v, 0, true, kMaxLengthMm);
            } else if (key == "y") {
                block.position.y = r.Length(where, key, v, 0, true, kMaxLengthMm);
            } else if (key == "box") {
                block.box = r.Pair(where, key, v);
            } else if (key == "direction") {
                s.direction = r.Word(where, key, v, {"horizontal", "vertical"}) == "vertical" ? Direction::Vertical
                                                                                             : Direction::Horizontal;
            } else if (key == "align") {
                const std::string a = r.Word(where, key, v, {"start", "center", "end", "justify"});
                s.align = a == "start" ? Align::Start : a == "center" ? Align::Center : a == "end" ? Align::End
                                                                                                   : Align::Justify;
            } else if (key == "height-mm") {
                s.heightMm = r.Length(where, key, v, 0, false, kMaxLengthMm);
                s.capHeightMm.reset();
                sized = true;
            } else if (key == "cap-height-mm") {
                s.capHeightMm = r.Length(where, key, v, 0, false, kMaxLengthMm);
                if (sized) r.Fail(where, "give \"height-mm\" or \"cap-height-mm\", not both");
                sized = true;
            } else if (key == "line-pitch") {
                s.linePitchMm = r.Length(where, key, v, 0, false, kMaxLengthMm);
            } else if (key == "tracking") {
                s.trackingMm = r.Length(where, key, v, -kMaxLengthMm, true, kMaxLengthMm);
            } else if (key == "fit") {
                s.shrink = r.Word(where, key, v, {"shrink", "none"}) == "shrink";
            } else if (key == "overflow") {
                s.overflow = r.Word(where, key, v, {"error", "clip"}) == "clip" ? Overflow::Clip : Overflow::Error;
            } else if (key == "hanging-punctuation") {
                s.hangingPunctuation = r.Flag(where, key, v);
            } else if (key == "tate-chu-yoko") {
                const double d = r.Length(where, key, v, 0, true, kMaxTateChuYoko);
                if (d != std::floor(d)) r.Fail(where, "\"tate-chu-yoko\" must be a whole number, not " + Spelled(v));
                s.tateChuYoko = static_cast<int>(d);
            } else if (key == "proportional") {
                s.proportional = r.Flag(where, key, v);
            } else if (key == "mirror") {
                s.mirror = r.Flag(where, key, v);
            } else if (key == "rotate") {
                s.rotateDeg = r.Length(where, key, v, -kMaxLengthMm, true, kMaxLengthMm);
            } else {
                r.Fail(where, "unknown key \"" + Utf8(key) + "\"");
            }
        }
        if (o.contains("text") == o.contains("text-file")) r.Fail(where, "give \"text\" or \"text-file\", one of them");
        page.blocks.push_back(std::move(block));
    }
    return page;
}

}  // namespace lokvar::layout
