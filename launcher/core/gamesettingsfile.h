#pragma once

#include "gamesettings.h"

// The game's UserSettings.xml read into and written from the game settings page.
// Both operations write the log lines of the page's load and save buttons.

extern const QString gameSettingsTemplatePath;

struct GameSettingsLoad
{
    // False when the file was missing or empty and could not be made from the template;
    // the page and the tab then stay as they were.
    bool loaded = false;
    GameSettingsRequirement requirement = GameSettingsRequirement::None;
};

// Loads the file into values, first making it from the template when it is missing or
// empty. A file that is there but cannot be read is left alone and the template's values
// are loaded instead. Values whose element does not occur keep what they held, so pass in
// what the page shows.
GameSettingsLoad loadGameSettings(GameSettings &values);

enum class GameSettingsSave {
    Saved,      // reload the page
    Missing,    // the file could not be opened: reload the page, which makes it from the template
                // (or, for a file that is there, shows the template's values and leaves it)
    Unparsable, // nothing written, the page keeps the player's values
    NotWritten, // the file keeps its previous content, the page keeps the player's values
};

// Writes the values into the file in the encoding it declares, keeping every other element,
// attribute and text. The file is replaced only once the new content is completely on disk,
// and only with content that reads back as the document meant. When replacing it failed
// (a full disk, say), writeError gets why.
GameSettingsSave saveGameSettings(const GameSettings &values, QString *writeError = nullptr);
