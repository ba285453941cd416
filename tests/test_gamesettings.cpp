/*
 * Checks how the game's UserSettings.xml becomes the values of a settings page and how a changed
 * page is written back. A typical test writes a file, loads it into a GameSettings, changes
 * fields, saves, and looks at the elements in the new file. Loading touches only the fields whose
 * elements it reaches, and saving changes the existing file, so what the page does not cover stays
 * in it. The performance level matters throughout: below 5 the detailed elements are not written.
 */
#include "gamesettingsfile.h"
#include "gamesettingsfixture.h"
#include "testfolder.h"

#include <QtTest>

namespace {

// The whole log of one load. Both lines are expected even when the load stops early at an XML
// error, so the closing line is logged on that path too.
const QStringList loadLines = {"on_gs_button_clicked()", "on_gs_button_clicked | close UserSettings.xml"};

} // namespace

// Lets the enum be a column type for addColumn and QFETCH. It has to stand outside any namespace
// and before the first use.
Q_DECLARE_METATYPE(GameSettingsRequirement)

// How each element of the file maps to the page and back.
class TestGameSettings : public QObject
{
    Q_OBJECT

private slots:
    // Each element is loaded onto two different pages, then saved with a changed value.
    void mappingLoadsAndSaves_data()
    {
        // All columns are text, including switches and list positions, so that one test can serve
        // fields of different types through setField and fields.
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("fileText");
        QTest::addColumn<QString>("field");
        // For a list the field holds the position of the entry, not the file's value. -1 means the
        // file's value has no entry, as with Language DE.
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<QString>("changedTo");
        // A position of -1 writes nothing, so DE, audiomode stereo and basetexturemaxani 16x
        // survive a save. Other values come out in standard form even if the player changed
        // nothing: screenwindowed 2 loads as true and is saved as 1.
        QTest::addColumn<QString>("saved");
        // Some rules the rows fix: levels are limited to their range, so performancelevel 9 loads
        // as 5, and -1 or a word as 0. disableAero is the reverse of enableaero. Position 3 of
        // shaderdetail and fsaalevel is saved as 4, and a 3 in the file also loads as position 3,
        // so it turns into 4 on saving. Anisotropy positions 1 to 4 are saved as 2, 4, 8 and 16.
        // Free text such as " 75 Hz" is loaded with its blanks.
        const QList<QStringList> rows = {
            {"Language", "EN", "language", "0", "1", "RU"},
            {"Language", "RU", "language", "1", "0", "EN"},
            {"Language", "DE", "language", "-1", "-1", "DE"},
            {"Language", "en", "language", "-1", "-1", "en"},
            {"screenwindowed", "0", "screenWindowed", "false", "true", "1"},
            {"screenwindowed", "1", "screenWindowed", "true", "false", "0"},
            {"screenwindowed", "2", "screenWindowed", "true", "true", "1"},
            {"screenwindowed", "yes", "screenWindowed", "false", "false", "0"},
            {"enableaero", "1", "disableAero", "false", "true", "0"},
            {"enableaero", "0", "disableAero", "true", "false", "1"},
            {"enableaero", "on", "disableAero", "true", "true", "0"},
            {"vsyncon", "1", "vsync", "true", "false", "0"},
            {"vsyncon", "0", "vsync", "false", "true", "1"},
            {"screenrefresh", "60", "screenRefresh", "60", "144", "144"},
            {"screenrefresh", " 75 Hz", "screenRefresh", " 75 Hz", "120", "120"},
            {"screenheight", "768", "screenHeight", "768", "1080", "1080"},
            {"screenwidth", "1024", "screenWidth", "1024", "1920", "1920"},
            {"brightness", "52", "brightness", "52", "70", "70"},
            {"brightness", "52", "brightness", "52", "<&>", "<&>"},
            {"pixelaspectratiooverride", "0", "pixelAspectRatioOverride", "0", "1.25", "1.25"},
            {"audiomode", "1", "audioMode", "0", "1", "2"},
            {"audiomode", "2", "audioMode", "1", "0", "1"},
            {"audiomode", "02", "audioMode", "1", "1", "2"},
            {"audiomode", "3", "audioMode", "-1", "-1", "3"},
            {"audiomode", "0", "audioMode", "-1", "-1", "0"},
            {"audiomode", "stereo", "audioMode", "-1", "-1", "stereo"},
            {"performancelevel", "2", "performanceLevel", "2", "4", "4"},
            {"performancelevel", "9", "performanceLevel", "5", "5", "5"},
            {"performancelevel", "-1", "performanceLevel", "0", "0", "0"},
            {"performancelevel", "high", "performanceLevel", "0", "3", "3"},
            {"visualtreatment", "1", "visualTreatment", "true", "false", "0"},
            {"visualtreatment", "0", "visualTreatment", "false", "true", "1"},
            {"globaldetaillevel", "3", "globalDetailLevel", "3", "4", "4"},
            {"globaldetaillevel", "7", "globalDetailLevel", "4", "0", "0"},
            {"basetexturefilter", "1", "baseTextureFilter", "1", "2", "2"},
            {"basetexturefilter", "5", "baseTextureFilter", "2", "0", "0"},
            {"roadtexturefilter", "2", "roadTextureFilter", "2", "0", "0"},
            {"roadtexturefilter", "-4", "roadTextureFilter", "0", "1", "1"},
            {"shaderdetail", "4", "shaderDetail", "3", "3", "4"},
            {"shaderdetail", "3", "shaderDetail", "3", "3", "4"},
            {"shaderdetail", "2", "shaderDetail", "2", "1", "1"},
            {"shaderdetail", "9", "shaderDetail", "3", "0", "0"},
            {"shaderdetail", "1", "shaderDetail", "1", "3", "4"},
            {"fsaalevel", "4", "fsaa", "3", "2", "2"},
            {"fsaalevel", "3", "fsaa", "3", "3", "4"},
            {"fsaalevel", "0", "fsaa", "0", "3", "4"},
            {"carlodlevel", "0", "carDetail", "0", "1", "1"},
            {"carlodlevel", "1", "carDetail", "1", "0", "0"},
            {"carlodlevel", "2", "carDetail", "-1", "-1", "2"},
            {"shadowdetail", "2", "shadowDetail", "2", "1", "1"},
            {"shadowdetail", "3", "shadowDetail", "2", "2", "2"},
            {"overbrightenable", "1", "bloomEffect", "true", "false", "0"},
            {"overbrightenable", "0", "bloomEffect", "false", "true", "1"},
            {"particlesystemenable", "1", "exhaust", "true", "false", "0"},
            {"particlesystemenable", "0", "exhaust", "false", "true", "1"},
            {"carenvironmentmapenable", "4", "carReflections", "4", "2", "2"},
            {"carenvironmentmapenable", "6", "carReflections", "4", "4", "4"},
            {"roadreflectionenable", "1", "roadReflections", "1", "2", "2"},
            {"roadreflectionenable", "9", "roadReflections", "2", "0", "0"},
            {"motionblurenable", "0", "motionBlur", "false", "true", "1"},
            {"motionblurenable", "1", "motionBlur", "true", "false", "0"},
            {"basetexturemaxani", "16", "anisotropyWorld", "4", "4", "16"},
            {"basetexturemaxani", "16", "anisotropyWorld", "4", "2", "4"},
            {"basetexturemaxani", "0", "anisotropyWorld", "0", "3", "8"},
            {"basetexturemaxani", "3", "anisotropyWorld", "-1", "-1", "3"},
            {"basetexturemaxani", "16x", "anisotropyWorld", "-1", "-1", "16x"},
            {"roadtexturemaxani", "8", "anisotropyRoad", "3", "1", "2"},
            {"roadtexturemaxani", "2", "anisotropyRoad", "1", "4", "16"},
        };
        for (const QStringList &row : rows) {
            // The name holds the file's text and the new value because an element has several
            // rows, which the element alone would not tell apart.
            const QString name = row[0] + " " + row[1] + " -> " + row[4];
            QTest::newRow(qPrintable(name)) << row[0] << row[1] << row[2] << row[3] << row[4] << row[5];
        }
    }
    void mappingLoadsAndSaves()
    {
        QFETCH(QString, element);
        QFETCH(QString, fileText);
        QFETCH(QString, field);
        QFETCH(QString, loaded);
        QFETCH(QString, changedTo);
        QFETCH(QString, saved);
        TestFolder folder;
        // Level 5 in the file, so that a save writes the detailed elements too.
        QByteArray body = element == "performancelevel" ? QByteArray() : leaf("performancelevel", "5");
        // Language is not put in the body because settingsFile takes it as its second argument.
        // The other texts are escaped so that they stay text inside the XML.
        if (element != "Language")
            body += leaf(element, fileText.toHtmlEscaped());
        const QByteArray language = element == "Language" ? fileText.toUtf8() : QByteArray("EN");
        writeGameFile(settingsFile(body, language));

        GameSettings values;
        // Two different starting pages are used so that a field left alone by mistake cannot pass
        // just because it already held the expected value.
        for (const GameSettings &page : {GameSettings(), changedPage()}) {
            values = page;
            QVERIFY(loadGameSettings(values).loaded);
            // Starts from the page as it was before loading. Only what the file contains is then
            // replaced: level 5, EN as position 0, and the field under test. Any other field that
            // moved makes the comparison fail.
            Fields expected = fields(page);
            if (element != "performancelevel")
                expected.insert("performanceLevel", "5");
            if (element != "Language")
                expected.insert("language", "0");
            expected.insert(field, loaded);
            QCOMPARE(fields(values), expected);
        }

        // Works on the values of the last round, loaded over changedPage(), so the save starts
        // from a page whose fields are not at their defaults.
        setField(values, field, changedTo);
        QCOMPARE(saveGameSettings(values), GameSettingsSave::Saved);
        QCOMPARE(elementText(readGameFile(), element), saved);
    }

    void audioModeIsAlsoSavedToAudioOptions_data()
    {
        QTest::addColumn<QString>("fileMode");
        QTest::addColumn<QByteArray>("fileAttribute");
        QTest::addColumn<int>("loaded");
        QTest::addColumn<int>("changedTo");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("savedAttribute");
        // The page is not changed here, yet the differing attribute 1 becomes 2: a save brings the
        // attribute in line with the element.
        QTest::newRow("surround") << "2" << QByteArray("1") << 1 << 1 << "2" << "2";
        QTest::newRow("to stereo") << "2" << QByteArray("2") << 1 << 0 << "1" << "1";
        // The element says 1 and the attribute 2; position 0 is loaded, so the element decides.
        QTest::newRow("attribute is not read") << "1" << QByteArray("2") << 0 << 1 << "2" << "2";
        // With position -1 neither place is written, so the unknown 3 stays in both.
        QTest::newRow("outside the list, both kept") << "3" << QByteArray("3") << -1 << -1 << "3" << "3";
    }
    void audioModeIsAlsoSavedToAudioOptions()
    {
        QFETCH(QString, fileMode);
        QFETCH(QByteArray, fileAttribute);
        QFETCH(int, loaded);
        QFETCH(int, changedTo);
        QFETCH(QString, saved);
        QFETCH(QString, savedAttribute);
        TestFolder folder;
        writeGameFile(settingsFile(leaf("audiomode", fileMode), "EN", fileAttribute));
        GameSettings values;
        // 7 is neither a list position nor -1, so a load that leaves the field alone is noticed in
        // each row.
        values.audioMode = 7;
        QVERIFY(loadGameSettings(values).loaded);
        QCOMPARE(values.audioMode, loaded);

        values.audioMode = changedTo;
        QCOMPARE(saveGameSettings(values), GameSettingsSave::Saved);
        const QDomDocument document = parsed(readGameFile());
        QCOMPARE(firstElement(document, "audiomode").text(), saved);
        QCOMPARE(firstElement(document, "AudioOptions").attribute("AudioMode"), savedAttribute);
        // Writing AudioMode must leave the element's other attributes in place.
        QCOMPARE(firstElement(document, "AudioOptions").attribute("Type"), QString("xml"));
    }

    void requirementFollowsLevelAndVisualTreatment_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("visualTreatment");
        QTest::addColumn<GameSettingsRequirement>("requirement");
        QTest::addColumn<QString>("key");
        QTest::newRow("level 5 with the detailed settings") << "5" << true << GameSettingsRequirement::None << "";
        // A missing visualtreatment element is taken to mean that the game has not yet written its
        // detailed settings.
        QTest::newRow("level 5, game not restarted")
            << "5" << false << GameSettingsRequirement::RestartTheGame << "Requirement: Restart the game";
        QTest::newRow("level 4 with the detailed settings")
            << "4" << true << GameSettingsRequirement::PerformanceLevel5 << "Requirement: Perfomance level 5";
        // Both conditions fail here, and the level is asked for first: restarting would not help
        // below level 5.
        QTest::newRow("level 0") << "0" << false << GameSettingsRequirement::PerformanceLevel5
                                 << "Requirement: Perfomance level 5";
        QTest::newRow("level 8 counts as 5") << "8" << true << GameSettingsRequirement::None << "";
    }
    void requirementFollowsLevelAndVisualTreatment()
    {
        QFETCH(QString, level);
        QFETCH(bool, visualTreatment);
        QFETCH(GameSettingsRequirement, requirement);
        QFETCH(QString, key);
        TestFolder folder;
        // The element is written with the value 0, so it is its presence that counts and not
        // whether the effect is on.
        writeGameFile(settingsFile(leaf("performancelevel", level)
                                   + (visualTreatment ? leaf("visualtreatment", "0") : QByteArray())));
        GameSettings values;
        // The previous load of the page does not count.
        values.visualTreatment = !visualTreatment;
        const GameSettingsLoad result = loadGameSettings(values);
        QVERIFY(result.loaded);
        QCOMPARE(result.requirement, requirement);
        // The key is compared letter for letter, so its spelling has to agree with the one in this
        // table.
        QCOMPARE(QString(gameSettingsRequirementKey(result.requirement)), key);
        QCOMPARE(folder.logLines(), loadLines);
    }

    void detailedElementsAreSavedOnlyAtLevel5_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("written");
        QTest::newRow("level 5") << 5 << true;
        QTest::newRow("level 4") << 4 << false;
        QTest::newRow("level 0") << 0 << false;
    }
    void detailedElementsAreSavedOnlyAtLevel5()
    {
        QFETCH(int, level);
        QFETCH(bool, written);
        TestFolder folder;
        // The file is at level 5 in each row. Only the level chosen on the page differs, which
        // shows that the save goes by the page.
        const QByteArray file = settingsFile(leaf("performancelevel", "5") + detailedElements());
        writeGameFile(file);
        GameSettings values;
        QCOMPARE(loadGameSettings(values).requirement, GameSettingsRequirement::None);
        for (const DetailedRow &row : detailedRows)
            setField(values, row.field, row.changedTo);
        // Set after the detailed fields, so at level 4 or 0 the page holds changed values that the
        // save has to leave out.
        values.performanceLevel = level;

        QCOMPARE(saveGameSettings(values), GameSettingsSave::Saved);

        const QByteArray savedFile = readGameFile();
        // The level itself is written at any level, or the player could not lower it.
        QCOMPARE(elementText(savedFile, "performancelevel"), QString::number(level));
        // When they are not written the elements keep their old texts; they are neither removed
        // nor emptied.
        for (const DetailedRow &row : detailedRows)
            QCOMPARE(elementText(savedFile, row.element), written ? row.saved : row.fileText);
    }

    void loadingStopsAtTheFirstXmlError_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Fields>("loaded");
        // Brightness stands before the broken spot and width after it, so the loaded fields show
        // where reading ended.
        const QByteArray brightness = leaf("brightness", "40");
        const QByteArray width = leaf("screenwidth", "800");
        QTest::newRow("known element with children")
            << brightness + "<screenheight><x/></screenheight>" + width << Fields{{"brightness", "40"}};
        QTest::newRow("mismatched end tag")
            << brightness + "<screenheight>700</screen>" + width << Fields{{"brightness", "40"}};
        QTest::newRow("broken markup between elements")
            << brightness + "<<>" + width << Fields{{"brightness", "40"}};
        // An element the page does not know is skipped along with its children, so width is still
        // reached. The first row fails on a child only because the page wants that element's text.
        QTest::newRow("unknown element with children is fine")
            << brightness + "<extra><x>1</x></extra>" + width
            << Fields{{"brightness", "40"}, {"screenWidth", "800"}};
    }
    void loadingStopsAtTheFirstXmlError()
    {
        QFETCH(QByteArray, body);
        QFETCH(Fields, loaded);
        TestFolder folder;
        writeGameFile("<Settings><VideoConfig>" + body + "</VideoConfig></Settings>");
        // Starts from changed values, so fields after the error can be seen to keep what the page
        // had and not fall back to defaults.
        GameSettings values = changedPage();
        // An XML error still counts as loaded, and what was read before it stays on the page.
        // Callers cannot use this flag to tell that the file was read to its end.
        QVERIFY(loadGameSettings(values).loaded);
        QCOMPARE(fields(values), with(fields(changedPage()), loaded));
        QCOMPARE(folder.logLines(), loadLines);
    }

    // The element's text is what loading reads, wherever it stands among other children.
    void textIsSetBesideOtherChildren_data()
    {
        // markup is what stands inside the brightness element, typed the new value from the page,
        // and savedMarkup the inside expected after saving.
        QTest::addColumn<QByteArray>("markup");
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("savedMarkup");
        QTest::addColumn<QString>("savedText");
        QTest::newRow("comment first") << QByteArray("<!-- set by the game -->52") << "52" << "60"
                                       << QByteArray("<!-- set by the game -->60") << "60";
        // Loading joins the pieces 5 and 2 to 52. Saving puts 60 in place of the first piece and
        // drops the second; otherwise the next load would read 602.
        QTest::newRow("text around a comment")
            << QByteArray("5<!--x-->2") << "52" << "60" << QByteArray("60<!--x-->") << "60";
        QTest::newRow("comment between texts and after")
            << QByteArray("<!--a-->5<!--b-->2<!--c-->") << "52" << "60" << QByteArray("<!--a-->60<!--b--><!--c-->")
            << "60";
        // Loading stops at the child element, so the page keeps its value.
        QTest::newRow("child element first")
            << QByteArray("<unit/>52") << "" << "60" << QByteArray("<unit/>60") << "60";
        // The section is replaced by ordinary text, since ]]> would end a CDATA section early.
        // Escaped as ]]&gt; it reads back as typed.
        QTest::newRow("CDATA section, typed text that ends one")
            << QByteArray("<![CDATA[52]]>") << "52" << "]]>" << QByteArray("]]&gt;") << "]]>";
        // Text made only of blanks is loaded as it is and still counts as text, so it can be
        // replaced.
        QTest::newRow("blanks alone") << QByteArray("  ") << "  " << "60" << QByteArray("60") << "60";
        // No text but a comment: the comment is indented as an element would be.
        QTest::newRow("comment and no text is left alone")
            << QByteArray("<!--x-->") << "" << "60" << QByteArray("\n   <!--x-->\n  ") << "";
    }
    void textIsSetBesideOtherChildren()
    {
        QFETCH(QByteArray, markup);
        QFETCH(QString, loaded);
        QFETCH(QString, typed);
        QFETCH(QByteArray, savedMarkup);
        QFETCH(QString, savedText);
        TestFolder folder;
        // Indented by eight blanks and ended with CRLF, while the saved line is expected with two
        // blanks and a plain line feed: a save lays the whole document out anew.
        writeGameFile(settingsFile("        <brightness Type=\"int\">" + markup + "</brightness>\r\n"));
        GameSettings values;
        QVERIFY(loadGameSettings(values).loaded);
        QCOMPARE(values.brightness, loaded);
        values.brightness = typed;

        QCOMPARE(saveGameSettings(values), GameSettingsSave::Saved);

        const QByteArray saved = readGameFile();
        // The Type attribute is part of the expected line, so it must survive the change of text.
        QVERIFY2(saved.contains("\n  <brightness Type=\"int\">" + savedMarkup + "</brightness>\n"), saved.constData());
        QCOMPARE(elementText(saved, "brightness"), savedText);
        // Reloading is left out where it could not give the text back: when none was written, and
        // when the unit child stops the load before the text.
        if (!savedText.isEmpty() && !markup.contains("<unit/>")) {
            GameSettings reloaded;
            QVERIFY(loadGameSettings(reloaded).loaded);
            QCOMPARE(reloaded.brightness, savedText);
        }
    }

    void firstElementOfANameCounts()
    {
        TestFolder folder;
        // The second brightness stands outside VideoConfig, later in the file. Reading it too
        // would leave 90 on the page.
        writeGameFile("<Settings><VideoConfig>" + leaf("brightness", "40") + "</VideoConfig><Other>"
                      + leaf("brightness", "90") + "</Other></Settings>");
        GameSettings values;
        QVERIFY(loadGameSettings(values).loaded);
        QCOMPARE(values.brightness, QString("40"));

        values.brightness = "45";
        QCOMPARE(saveGameSettings(values), GameSettingsSave::Saved);
        // Both elements must still be there, with 45 in the first only, so loading and saving
        // agree on which one they mean.
        const QDomNodeList both = parsed(readGameFile()).elementsByTagName("brightness");
        QCOMPARE(both.size(), 2);
        QCOMPARE(both.item(0).toElement().text(), QString("45"));
        QCOMPARE(both.item(1).toElement().text(), QString("90"));
    }
};

// Runs without a GUI application, so no display is needed: the page is represented by the plain
// GameSettings values.
QTEST_GUILESS_MAIN(TestGameSettings)
#include "test_gamesettings.moc"
