// The SVG writer on what the outputs' own tests do not reach: text that
// needs escaping, characters beyond ASCII, the order of what is written,
// and text that XML cannot hold.
#include "svgwriter.h"

#include <QBuffer>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lokvar::svg::Document;
using lokvar::svg::InMemory;

// The markup characters, and characters of two, three and four UTF-8 bytes.
const std::string kAwkward = "a & b < c > d \" e ' f \u00e9 \u6f22 \U00020b9f";

TEST(SvgWriter, WhatItWritesReadsBackInTheOrderWritten) {
    const std::string bytes = InMemory([](Document& doc) {
        doc.BeginSvg();
        doc.Attribute("width", "2");
        doc.Attribute("a", kAwkward);
        doc.Metadata(std::vector<std::string>{kAwkward, "line 2"});
        doc.Begin("g");
        doc.Attribute("z", "1");
        doc.Attribute("fill", kAwkward);
        doc.Text("3", "4", kAwkward);
        doc.Empty("path");
        doc.Attribute("d", "M1 2L3 4");
        doc.End();
        doc.Begin("defs");
    });

    QXmlStreamReader reader(QByteArray::fromStdString(bytes));
    std::vector<std::string> seen;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) continue;
        std::string entry = reader.name().toString().toStdString();
        for (const QXmlStreamAttribute& a : reader.attributes()) {
            entry += " " + a.name().toString().toStdString() + "=" + a.value().toString().toStdString();
        }
        if (reader.name() == QLatin1String("svg")) {
            EXPECT_EQ(reader.namespaceUri().toString(), QLatin1String("http://www.w3.org/2000/svg"));
        }
        if (reader.name() == QLatin1String("text") || reader.name() == QLatin1String("metadata")) {
            entry += " [" + reader.readElementText().toStdString() + "]";
        }
        seen.push_back(entry);
    }
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString() << "\n" << bytes;
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "svg width=2 a=" + kAwkward,
                        "metadata [\n" + kAwkward + "\nline 2\n]",
                        "g z=1 fill=" + kAwkward,
                        "text x=3 y=4 [" + kAwkward + "]",
                        "path d=M1 2L3 4",
                        "defs",
                    }));
}

// A font's file name and comment lines go into an exported font, and they
// may hold anything: the document must still read, with what XML cannot
// hold shown as U+FFFD and the rest as it was.
TEST(SvgWriter, TextXmlCannotHoldStillGivesAWellFormedDocument) {
    struct Case {
        std::string value;
        std::string read;  // the attribute and the text, as a reader sees them
    };
    const std::vector<Case> cases = {
        {"tab\there", "tab\there"},
        {"line\r\nbreak", "line\r\nbreak"},
        {"ctrl\x01<", "ctrl\uFFFD<"},
        {"bad \xC3\x28 & \"", "bad \uFFFD( & \""},
        {"\xEF\xBF\xBF>", "\uFFFD>"},
        {"\xFF\xFE", "\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read);
        const std::string bytes = InMemory([&](Document& doc) {
            doc.BeginSvg();
            doc.Attribute("a", c.value);
            doc.Text("0", "0", c.value);
        });
        QXmlStreamReader reader(QByteArray::fromStdString(bytes));
        std::string attribute;
        std::string text;
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement) continue;
            if (reader.name() == QLatin1String("svg")) attribute = reader.attributes().value("a").toString().toStdString();
            if (reader.name() == QLatin1String("text")) text = reader.readElementText().toStdString();
        }
        ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString() << "\n" << bytes;
        EXPECT_EQ(attribute, c.read);
        // Text content keeps its line ends as the reader gives them.
        EXPECT_EQ(QString::fromStdString(text).replace("\r\n", "\n").toStdString(),
                  QString::fromStdString(c.read).replace("\r\n", "\n").toStdString());
    }
}

TEST(SvgWriter, FinishTellsOfAFailedDevice) {
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    Document doc(readOnly);
    doc.BeginSvg();
    EXPECT_FALSE(doc.Finish());
}

}  // namespace
