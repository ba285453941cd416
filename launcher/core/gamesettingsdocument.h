#pragma once

#include <QByteArray>
#include <QDomDocument>

#include <optional>

class QTextCodec;

// The game's UserSettings.xml as a document object model, read and written so that a save
// changes only what it sets: text that is only blanks and mixed content stay as they are,
// while indentation between elements follows the serialisation.
struct GameSettingsDocument
{
    QDomDocument dom;
    // The encoding a byte order mark at the start names, or null. Such a mark decides the
    // encoding over the declaration, and it is written again.
    QTextCodec *byteOrderMark = nullptr;
};

// False when the content is no well-formed document, nests deeper than the limit of the
// page's reader, or declares a document type, which could not be written back as it stands.
bool readGameSettingsDocument(const QByteArray &content, GameSettingsDocument &document);

// The document with an indentation of 1 blank per level, in the encoding its declaration
// names (UTF-8 without one); a character that encoding lacks becomes a character reference.
// Empty when the bytes would not read back as the same document (a character XML cannot
// carry, or one the encoding cannot carry where a reference is no escape).
std::optional<QByteArray> gameSettingsDocumentContent(const GameSettingsDocument &document);
