// The limits the converter's XML readers keep (not part of its API).
#pragma once

#include "inputlimits.h"

#include <QXmlStreamReader>

#include <optional>
#include <string>
#include <string_view>

namespace lokvar::fontconv {

// Follows a reader token by token. The reader itself goes to any depth and
// expands declared entities however often they are used; a document that
// would take either further than a font needs is refused here, before the
// reader goes on to build it.
class XmlLimits {
public:
    // After each token read: why the document is refused, or nothing.
    std::string Check(const QXmlStreamReader& reader) {
        switch (reader.tokenType()) {
            case QXmlStreamReader::DTD:
                if (!reader.entityDeclarations().isEmpty()) {
                    return "the DTD declares entities, which are not accepted: fonts need none, and a few used "
                           "many times expand into gigabytes";
                }
                break;
            case QXmlStreamReader::StartElement:
                if (++depth_ > kMaxXmlDepth) {
                    return "elements are nested more than " + std::to_string(kMaxXmlDepth) +
                           " deep, the limit (fonts need a few)";
                }
                break;
            case QXmlStreamReader::EndElement:
                --depth_;
                break;
            default:
                break;
        }
        return {};
    }

    // Elements open around the reader's place, the one just started included.
    int depth() const { return depth_; }

private:
    int depth_ = 0;
};

// Why a document is refused, and the line of the input it was found on.
struct XmlRefusal {
    std::string reason;
    int line = 0;
};

// A reader of the document `xml`, which must outlive it, unless the
// document is refused before a token is read: for an element of more than
// kMaxXmlAttributes attributes, which the reader would take time in their
// square to read (50,000 took seconds), or for text that does not decode.
class XmlReader : public QXmlStreamReader {
public:
    explicit XmlReader(std::string_view xml);
    const std::optional<XmlRefusal>& refused() const { return refused_; }

private:
    std::optional<XmlRefusal> refused_;
};

}  // namespace lokvar::fontconv
