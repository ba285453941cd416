#include "gamesettingsdocument.h"

#include "gamesettings.h"

#include <QDataStream>
#include <QMap>
#include <QRegularExpression>
#include <QTextCodec>
#include <QTextStream>
#include <QXmlStreamReader>

#include <vector>

namespace {

bool isBlank(const QString &text)
{
    for (const QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            return false;
    }
    return true;
}

QString declaration(const QXmlStreamReader &reader)
{
    QString data = QStringLiteral("version='%1'").arg(reader.documentVersion().toString());
    if (!reader.documentEncoding().isEmpty())
        data += QStringLiteral(" encoding='%1'").arg(reader.documentEncoding().toString());
    if (reader.isStandaloneDocument())
        data += QStringLiteral(" standalone='yes'");
    return data;
}

// QDomDocument's own parser drops text that is only blanks and cuts character references
// above U+FFFF to 16 bits; this one keeps both. An element joins its parent only once it is
// complete: appending into a node in the tree walks up to the document, which would make
// deep files quadratic.
bool build(QXmlStreamReader &reader, QDomDocument &dom)
{
    std::vector<QDomElement> open;
    const auto append = [&](const QDomNode &node) {
        if (open.empty())
            dom.appendChild(node);
        else
            open.back().appendChild(node);
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            if (!reader.documentVersion().isEmpty())
                dom.appendChild(dom.createProcessingInstruction(QStringLiteral("xml"), declaration(reader)));
            break;
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return false;
        case QXmlStreamReader::StartElement: {
            if (open.size() == std::size_t(gameSettingsNestingLimit))
                return false;
            QDomElement element = dom.createElement(reader.qualifiedName().toString());
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                element.setAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
            open.push_back(element);
            break;
        }
        case QXmlStreamReader::EndElement: {
            const QDomElement element = open.back();
            open.pop_back();
            append(element);
            break;
        }
        case QXmlStreamReader::Characters:
            // Blanks outside the root element are no content.
            if (!open.empty()) {
                const QString text = reader.text().toString();
                append(reader.isCDATA() ? QDomNode(dom.createCDATASection(text)) : QDomNode(dom.createTextNode(text)));
            }
            break;
        case QXmlStreamReader::Comment:
            append(dom.createComment(reader.text().toString()));
            break;
        case QXmlStreamReader::ProcessingInstruction:
            append(dom.createProcessingInstruction(reader.processingInstructionTarget().toString(),
                                                   reader.processingInstructionData().toString()));
            break;
        default:
            break;
        }
    }
    return !reader.hasError();
}

// The serialisation adds a line break and indentation beside every child that has no text
// next to it; empty text there keeps mixed content as it is.
void padMixedContent(QDomNode node)
{
    QDomDocument dom = node.ownerDocument();
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (!child.isText() && !child.previousSibling().isText())
            node.insertBefore(dom.createTextNode(QString()), child);
    }
    if (!node.lastChild().isText())
        node.appendChild(dom.createTextNode(QString()));
}

// Blanks between child elements are indentation, which the serialisation writes anew. Text
// beside child elements is content and stays, and so does a text of blanks alone.
void normalise(QDomNode node)
{
    bool markup = false;
    bool content = false;
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (!child.isText())
            markup = true;
        else if (child.isCDATASection() || !isBlank(child.nodeValue()))
            content = true;
    }
    for (QDomNode child = node.firstChild(); !child.isNull();) {
        const QDomNode next = child.nextSibling();
        if (child.isElement())
            normalise(child);
        else if (child.isText() && markup && !content)
            node.removeChild(child);
        child = next;
    }
    if (markup && content)
        padMixedContent(node);
}

// What a reader of the file sees: attributes in any order, adjacent texts as one.
void describe(const QDomNode &node, QDataStream &out)
{
    QString text;
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isText()) {
            text += child.nodeValue();
            continue;
        }
        if (!text.isEmpty())
            out << QStringLiteral("#text") << text;
        text.clear();
        out << child.nodeName() << child.nodeValue();
        if (child.isElement()) {
            QMap<QString, QString> attributes;
            const QDomNamedNodeMap map = child.attributes();
            for (int i = 0; i < map.count(); ++i)
                attributes.insert(map.item(i).nodeName(), map.item(i).nodeValue());
            out << attributes;
            describe(child, out);
            out << QStringLiteral("#end");
        }
    }
    if (!text.isEmpty())
        out << QStringLiteral("#text") << text;
}

QByteArray described(const QDomDocument &dom)
{
    QByteArray description;
    QDataStream out(&description, QIODevice::WriteOnly);
    describe(dom, out);
    return description;
}

// The serialisation escapes a character outside the encoding one UTF-16 unit at a time, so a
// character above U+FFFF becomes two references to surrogates, which are no characters.
QString joinSurrogateReferences(const QString &text)
{
    static const QRegularExpression pair(QStringLiteral("&#x(d[89ab][0-9a-f]{2});&#x(d[c-f][0-9a-f]{2});"));
    QString joined;
    int done = 0;
    for (auto matches = pair.globalMatch(text); matches.hasNext();) {
        const QRegularExpressionMatch match = matches.next();
        const uint codePoint = QChar::surrogateToUcs4(ushort(match.captured(1).toUInt(nullptr, 16)),
                                                      ushort(match.captured(2).toUInt(nullptr, 16)));
        joined += text.midRef(done, match.capturedStart() - done);
        joined += QStringLiteral("&#x%1;").arg(codePoint, 0, 16);
        done = match.capturedEnd();
    }
    joined += text.midRef(done);
    return joined;
}

} // namespace

bool readGameSettingsDocument(const QByteArray &content, GameSettingsDocument &document)
{
    QXmlStreamReader reader(content);
    reader.setNamespaceProcessing(false);
    // The default document gets its content only with its first node, too late for build().
    document.dom = QDomDocument(QDomDocumentType());
    document.byteOrderMark = QTextCodec::codecForUtfText(content, nullptr);
    if (!build(reader, document.dom))
        return false;
    normalise(document.dom);
    return true;
}

std::optional<QByteArray> gameSettingsDocumentContent(const GameSettingsDocument &document)
{
    QString text;
    QTextStream stream(&text);
    // Takes the codec from the declaration and escapes what it cannot encode.
    document.dom.save(stream, 1, QDomNode::EncodingFromDocument);
    stream.flush();
    const QString escaped = joinSurrogateReferences(text);
    QTextCodec *codec = document.byteOrderMark ? document.byteOrderMark : stream.codec();
    QTextCodec::ConverterState state(document.byteOrderMark ? QTextCodec::DefaultConversion
                                                            : QTextCodec::IgnoreHeader);
    const QByteArray content = codec->fromUnicode(escaped.constData(), escaped.size(), &state);
    GameSettingsDocument written;
    if (state.invalidChars > 0 || !readGameSettingsDocument(content, written)
        || described(written.dom) != described(document.dom))
        return std::nullopt;
    return content;
}
