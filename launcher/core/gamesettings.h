#pragma once

#include <QString>

class QDomDocument;
class QIODevice;

// The values of the game settings page, one per widget (widget names in the comments).
// A list holds the index of its selected entry in the page's item order, or -1 when the
// file's value is none of the entries: the list then shows no selection and a save leaves
// the file's value as it is. Sliders hold values inside their range.
struct GameSettings
{
    int language = 0;                  // lang_box: "EN", "RU"
    bool screenWindowed = false;       // screen_windowed
    bool disableAero = false;          // dis_win_aero
    bool vsync = false;                // vsync
    QString screenRefresh;             // screen_refresh
    QString screenHeight;              // screen_height
    QString screenWidth;               // screen_width
    QString brightness;                // brightness
    QString pixelAspectRatioOverride;  // paro
    int audioMode = 0;                 // audio_mode: "Stereo", "Surround (best)"
    int performanceLevel = 0;          // performancelevel, 0 to 5

    // The detailed settings; saved only at performance level 5.
    bool visualTreatment = false;      // vusiual_treatment
    int globalDetailLevel = 0;         // globalDL, 0 to 4
    int baseTextureFilter = 0;         // base_tf, 0 to 2
    int roadTextureFilter = 0;         // road_tf, 0 to 2
    int shaderDetail = 0;              // shader_detail, 0 to 3
    int fsaa = 0;                      // fsaa, 0 to 3
    int carDetail = 0;                 // car_detail: "min", "max"
    int shadowDetail = 0;              // shadow_detail, 0 to 2
    bool bloomEffect = false;          // bloom_effect
    bool exhaust = false;              // exhaust
    int carReflections = 0;            // car_reflactions, 0 to 4
    int roadReflections = 0;           // road_reflections, 0 to 2
    bool motionBlur = false;           // motionblur
    int anisotropyWorld = 0;           // af_world: "0x", "2x", "4x", "8x", "16x"
    int anisotropyRoad = 0;            // af_road: as af_world
};

// The game's own file nests 4 levels (Settings, UI, Audio, AudioOptions). Deeper nesting is
// taken as an XML error: it keeps the document's recursive walks to a few kilobytes of stack
// (60,000 levels overflow 8 MiB) and a save's indentation within 64 blanks a line.
constexpr int gameSettingsNestingLimit = 64;

// Loads every known element that occurs, up to the end of the document or its first XML
// error (nesting beyond the limit is one); values whose element does not occur keep what
// they held. Returns whether the file holds visualtreatment, the sign that the game has
// written the detailed settings.
bool readGameSettings(QIODevice &file, GameSettings &values);

// Puts the values into the first element of each name in document order, as its text beside
// any comments or child elements; elements that are missing or hold no text are left alone,
// and so are the detailed ones below level 5.
void writeGameSettings(QDomDocument &document, const GameSettings &values);

// What the page shows above the detailed settings.
enum class GameSettingsRequirement {
    None,              // the detailed list itself
    RestartTheGame,    // level 5 saved, but the game has not written the detailed settings yet
    PerformanceLevel5, // the detailed settings need the highest level
};

GameSettingsRequirement gameSettingsRequirement(int performanceLevel, bool visualTreatmentLoaded);
// Catalogue key (context MainWindow) of the requirement text; null for None.
const char *gameSettingsRequirementKey(GameSettingsRequirement requirement);
