/*
 * Compares the launcher's translations with the texts that need them. Free helpers read the .ts
 * catalogues as XML and search the C++ sources and the form for texts, and each side ends up as
 * keys made of a context and a source text. The tests then compare counts, gaps and shapes, and
 * ask the compiled .qm catalogues for sample answers. initTestCase fills the two maps that later
 * tests read, and Qt Test runs no test if it fails. The source tree is read at run time below
 * TAVRIX_SOURCE_DIR, so it has to be present where the tests run.
 */
#include "launcherlanguage.h"
#include "testfolder.h"

#include <QDirIterator>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

using Key = QPair<QString, QString>; // context, source text

// Entries of a translation source: key to text, null text for an entry without one.
QMap<Key, QString> readCatalogue(const QString &path)
{
    // A file that cannot be opened gives an empty map, the same answer as broken XML. initTestCase
    // turns either into a failure.
    QMap<Key, QString> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    QXmlStreamReader reader(&file);
    // Both carry over from one element to the next: a context's name comes before its messages,
    // and a message's source before its translation. The entry can therefore be stored when the
    // translation is reached.
    QString context, source;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("name"))
            context = reader.readElementText();
        else if (reader.name() == QLatin1String("source"))
            source = reader.readElementText();
        else if (reader.name() == QLatin1String("translation")) {
            // The attribute has to be read before readElementText, which moves the reader on to
            // the end tag, where the attributes are gone.
            const bool unfinished = reader.attributes().value("type") == QLatin1String("unfinished");
            // readElementText accepts no child elements. A translation with plural forms inside
            // would raise a reader error, end the loop and empty the result below.
            const QString text = reader.readElementText();
            // A text marked unfinished is stored as null even if some text is there, so a lookup
            // answers the same for it as for a key that is absent. Tests that must tell the two
            // apart use contains().
            entries.insert({context, source}, unfinished ? QString() : text);
        }
    }
    // Entries read before an error are thrown away, so that a damaged file cannot pass for a
    // catalogue with a few gaps.
    return reader.hasError() ? QMap<Key, QString>() : entries;
}

// The translatable texts of the form, all in the window's context.
QSet<QString> formTexts()
{
    // A set, since the form may use one caption several times and the catalogue holds it once. The
    // caller compares the exact size, so a form that could not be read fails there.
    QSet<QString> texts;
    QFile file(QStringLiteral(TAVRIX_SOURCE_DIR "/launcher/ui/mainwindow.ui"));
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        // Strings marked notr="true" are left out, because Qt's form tools do not pass them to
        // translation.
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("string")
            && reader.attributes().value("notr") != QLatin1String("true")) {
            const QString text = reader.readElementText();
            if (!text.isEmpty())
                texts.insert(text);
        }
    }
    return texts;
}

// A message key the code can show, where the code names it.
struct ShownKey {
    Key key;
    // File name and line as lineOf writes them, used in failure messages and not in comparisons.
    QString place;
};

QString lineOf(const QString &file, const QString &text, int position)
{
    return file + ":" + QString::number(text.leftRef(position).count('\n') + 1);
}

// The keys one source file hands to the catalogues: tr("…") in the context of the class whose
// member holds it, translate("Context", "…"), and keys handed to a helper of the file that
// translates its const char * argument, as a literal or as a constant of the file.
QList<ShownKey> keysOfSource(const QString &file, const QString &text)
{
    QList<ShownKey> keys;
    static const QRegularExpression literal("\"((?:[^\"\\\\]|\\\\.)*)\"");
    // The sources are searched as plain text, where a newline in a literal is still a backslash
    // and an n. The catalogues hold the real character, so the escapes are resolved before the
    // keys are compared.
    auto unescaped = [](QString key) { return key.replace("\\n", "\n").replace("\\\"", "\"").replace("\\\\", "\\"); };

    // Matches the heading of a member definition that starts in the first column, and captures the
    // class: "void Foo::bar(" gives Foo. Indented code inside a body does not match, because the
    // line has to begin with a word character.
    static const QRegularExpression member("^\\w[\\w:<>,*& ]*?\\b(\\w+)::~?\\w+\\(", QRegularExpression::MultilineOption);
    // The class before tr is optional, and the word boundary keeps names that merely end in tr
    // out. Only a literal right after the bracket counts; a variable handed to tr is not seen.
    static const QRegularExpression trCall("(?:(\\w+)::)?\\btr\\(\\s*\"((?:[^\"\\\\]|\\\\.)*)\"");
    for (auto match = trCall.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch call = match.next();
        QString context;
        // Goes through the headings before the call and keeps the last one, which is the member
        // that holds the call. With no heading before it, the context stays empty.
        for (auto owner = member.globalMatch(text.left(call.capturedStart())); owner.hasNext();)
            context = owner.next().captured(1);
        // A named class wins over the surrounding member, since QObject::tr looks in the context
        // QObject wherever it is called.
        if (!call.captured(1).isEmpty())
            context = call.captured(1);
        keys.append({{context, unescaped(call.captured(2))}, lineOf(file, text, call.capturedStart())});
    }

    static const QRegularExpression translateCall("\\btranslate\\(\\s*\"(\\w+)\"\\s*,\\s*\"((?:[^\"\\\\]|\\\\.)*)\"");
    for (auto match = translateCall.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch call = match.next();
        keys.append({{call.captured(1), unescaped(call.captured(2))}, lineOf(file, text, call.capturedStart())});
    }

    // Name to text of the file's string constants, gathered before the helper calls are read so
    // that a constant passed to a helper can be resolved.
    QMap<QString, QString> constants;
    static const QRegularExpression constant("const char \\*const (\\w+) = \"([^\"]+)\";");
    for (auto match = constant.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        constants.insert(found.captured(1), found.captured(2));
    }
    // A helper is a function with one const char * parameter whose body begins by returning
    // QCoreApplication::translate with a fixed context and a name. That context belongs to each
    // key passed to it.
    static const QRegularExpression helper(
        "(\\w+)\\(const char \\*(\\w+)\\)\\s*\\{\\s*return QCoreApplication::translate\\(\"(\\w+)\", (\\w+)\\);");
    for (auto match = helper.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        // The name passed to translate has to be the helper's own parameter, or the arguments of
        // its calls would not be the keys.
        if (found.captured(2) != found.captured(4))
            continue;
        // Accepts one literal or one identifier between the brackets. The helper's own definition
        // does not match, as its brackets hold a type and a name.
        const QRegularExpression use("\\b" + found.captured(1) + "\\(\\s*(?:\"([^\"]+)\"|(\\w+))\\s*\\)");
        for (auto call = use.globalMatch(text); call.hasNext();) {
            const QRegularExpressionMatch used = call.next();
            // An identifier that is no constant of this file, such as a local variable, looks up
            // as an empty text and is dropped below.
            const QString key = used.captured(1).isEmpty() ? constants.value(used.captured(2)) : used.captured(1);
            if (!key.isEmpty())
                keys.append({{found.captured(3), key}, lineOf(file, text, used.capturedStart())});
        }
    }
    return keys;
}

// Texts the launcher's own code shows: every key it can hand to the catalogues, and the places
// that show a literal, whole, without asking them.
struct CodeTexts {
    QList<ShownKey> keys;
    QStringList rawShows;
};

CodeTexts launcherCodeTexts()
{
    CodeTexts found;
    // Matches a message function whose first argument, or second after a simple one such as this,
    // is a complete literal. A comma or closing bracket has to follow, so a literal joined to
    // something with + is not reported, nor is a text wrapped in tr().
    static const QRegularExpression rawShow(
        "\\b(?:showMessage|askYesNo|information|question|rulesPrompt|warning|critical)\\(\\s*"
        "(?:[\\w()]+,\\s*)?(?:(?:QStringLiteral|QLatin1String)\\(\"[^\"]*\"\\)|\"[^\"]*\")\\s*[,)]");
    // The order in which files are visited is not defined. The results do not depend on it: keys
    // are checked one at a time, and the list of raw texts has to be empty.
    QDirIterator files(QStringLiteral(TAVRIX_SOURCE_DIR "/launcher"), {"*.cpp", "*.h"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString name = QFileInfo(file.fileName()).fileName();
        const QString text = QString::fromUtf8(file.readAll());
        found.keys += keysOfSource(name, text);
        for (auto match = rawShow.globalMatch(text); match.hasNext();) {
            const QRegularExpressionMatch show = match.next();
            found.rawShows << lineOf(name, text, show.capturedStart()) + " " + show.captured(0);
        }
    }
    return found;
}

// TAVRIX_SOURCE_DIR has to be a string literal, as it is joined to the path by standing next to
// it. The closing slash lets callers append a bare file name.
const QString sources = QStringLiteral(TAVRIX_SOURCE_DIR "/launcher/resources/translations/");

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data fills
// the table of rows for the slot of the same name, which then runs once for each row.
class TestCatalogues : public QObject
{
    Q_OBJECT

    QMap<Key, QString> english;
    // Like the English map, it holds a null text for an unfinished entry and is not changed after
    // initTestCase.
    QMap<Key, QString> russian;

private slots:
    void initTestCase()
    {
        english = readCatalogue(sources + "tavrix_en.ts");
        russian = readCatalogue(sources + "tavrix_ru.ts");
        QVERIFY(!english.isEmpty());
        QVERIFY(!russian.isEmpty());
    }

    void togetherTheyKnowEveryKeyWithTwoGaps()
    {
        // The union of both catalogues: a key present in both counts once, and a key present in
        // one still counts.
        QSet<Key> all;
        for (const Key &key : english.keys() + russian.keys())
            all.insert(key);
        // The keys of the window's texts, one for a game that cannot be started at all, one for
        // Wine missing on Linux, one for a game a signal ended, twelve for a game that cannot
        // start under Wine or ends at once, the Linux settings of the Wine build and prefix, the
        // names screen readers read, three for a second start, one for a log that cannot be
        // started afresh and one for game settings that cannot be saved.
        QCOMPARE(all.size(), 189);
        // The split by context catches a key that moved from one context to another, which the
        // total cannot show: 26 + 129 + 14 + 20 = 189. A context seen for the first time starts at
        // 0.
        QMap<QString, int> perContext;
        for (const Key &key : all)
            ++perContext[key.first];
        QCOMPARE(perContext, (QMap<QString, int>{{"LocalData", 26}, {"MainWindow", 129}, {"QObject", 14}, {"WineSettings", 20}}));

        QStringList englishGaps, russianGaps;
        for (const Key &key : all) {
            // value() gives an empty text for an absent key as well as for an unfinished one, so
            // both count as gaps here.
            if (english.value(key).isEmpty())
                englishGaps << key.second;
            if (russian.value(key).isEmpty())
                russianGaps << key.second;
        }
        // A QSet has no fixed order, so the list is sorted before it is compared. The Russian list
        // is expected to hold one entry and needs no sorting.
        englishGaps.sort();
        QCOMPARE(englishGaps, (QStringList{"NEWS", "Online:", "PLAY", "Ping:", "Registered:", "reset FE_ATTRIB.bin"}));
        // Shows which kind of gap this is: the key is absent from the English catalogue, not
        // present and unfinished. The same holds for Stereo in the Russian one.
        QVERIFY(!english.contains({"MainWindow", "reset FE_ATTRIB.bin"}));
        QCOMPARE(russianGaps, QStringList{"Stereo"});
        QVERIFY(!russian.contains({"MainWindow", "Stereo"}));
    }

    // A key missing from a catalogue shows raw, as "cannot_reset_the_log_file_msg" once did.
    void everyKeyTheCodeShowsIsInBothCatalogues()
    {
        const CodeTexts code = launcherCodeTexts();
        // Joined into one text, so that a failure prints the places that show a raw literal and
        // not just a count.
        QCOMPARE(code.rawShows.join("\n"), QString());
        // Words that show as they stand, the gaps the catalogues keep on purpose.
        const QSet<QString> englishAsItStands{"NEWS", "Online:", "PLAY", "Ping:", "Registered:", "reset FE_ATTRIB.bin"};
        const QSet<QString> russianAsItStands{"Stereo"};
        QSet<Key> walked;
        for (const ShownKey &shown : code.keys) {
            walked.insert(shown.key);
            const QString where = shown.place + ": " + shown.key.first + " / " + shown.key.second;
            // The exceptions are compared by source text alone, whatever the context, and are the
            // same words the gap test above lists.
            QVERIFY2(!english.value(shown.key).isEmpty() || englishAsItStands.contains(shown.key.second),
                     qPrintable("no English text for " + where));
            QVERIFY2(!russian.value(shown.key).isEmpty() || russianAsItStands.contains(shown.key.second),
                     qPrintable("no Russian text for " + where));
        }
        // The walk sees keys of every form: tr, translate, a helper's literal and a helper's constant.
        for (const Key &key : {Key{"LocalData", "cannot_reset_the_log_file_msg"}, Key{"MainWindow", "updater_not_found"},
                               Key{"QObject", "update_interrupted"}, Key{"QObject", "download_stalled"},
                               Key{"QObject", "already_running_shown"}})
            QVERIFY2(walked.contains(key), qPrintable(key.second));
        // The loop above would pass on an empty list. This floor, with the sample keys before it,
        // fails the test when the search patterns stop matching the sources.
        QVERIFY2(walked.size() >= 120, qPrintable(QString::number(walked.size())));
    }

    void russianKeepsTheShapeOfEveryText()
    {
        for (auto it = english.cbegin(); it != english.cend(); ++it) {
            const QString ru = russian.value(it.key());
            // Gaps have no shape to compare; the gap test has already pinned which ones may exist.
            if (it.value().isEmpty() || ru.isEmpty())
                continue;
            const QStringList enLines = it.value().split('\n');
            const QStringList ruLines = ru.split('\n');
            QVERIFY2(enLines.size() == ruLines.size(), qPrintable(it.key().second));
            for (int i = 0; i < enLines.size(); ++i) {
                // Counts the whitespace at both ends of the line together: four spaces, a word and
                // one space give 5. Aligned columns in a message depend on these spaces.
                const int enIndent = enLines[i].size() - enLines[i].trimmed().size();
                const int ruIndent = ruLines[i].size() - ruLines[i].trimmed().size();
                QVERIFY2(enIndent == ruIndent, qPrintable(it.key().second + " line " + QString::number(i)));
            }
            // Text appended directly to a message relies on its closing space, so both languages
            // have to agree on it.
            QCOMPARE(ru.endsWith(' '), it.value().endsWith(' '));
        }
        // These two words are placeholders that the launcher replaces with the channel and the
        // version, so a translation has to keep them letter for letter.
        const QString update = russian.value({"QObject", "New_version_found"});
        QVERIFY(update.contains("type_release") && update.contains("last_version"));
        // The second line starts with eight spaces and a Y, nine characters in all. value(1) gives
        // an empty text if there is no second line, so the comparison fails instead of reading
        // past the list.
        QCOMPARE(english.value({"LocalData", "reinstall_base_game"}).split('\n').value(1).left(9), QString(8, ' ') + "Y");
    }

    void everyCaptionOfTheFormIsInTheCatalogue()
    {
        // Fixed captions that always show as they stand.
        const QSet<QString> fixed{"MainWindow", "v. 2", "0/0", "0", "0ms", "EN", "RU", "×",
                                  "0x", "2x", "4x", "8x", "16x", "..."};
        // Captions come from both catalogues, so a text known to just one of them is accepted
        // here; the gap test deals with that difference.
        QSet<QString> captions;
        for (const Key &key : english.keys() + russian.keys()) {
            if (key.first == "MainWindow")
                captions.insert(key.second);
        }
        const QSet<QString> form = formTexts();
        // 63 translated texts and 14 fixed ones make 77 distinct strings. A caption added to the
        // form or taken out of it has to be counted here.
        QCOMPARE(form.size(), 63 + fixed.size());
        for (const QString &text : form)
            QVERIFY2(captions.contains(text) || fixed.contains(text), qPrintable(text));
        // The other direction: a caption listed as fixed must not have an entry, or the list would
        // hide a text that is translated after all.
        for (const QString &text : fixed)
            QVERIFY2(!captions.contains(text), qPrintable(text));
    }

    void embeddedCataloguesAnswerByContext_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("en caption") << "en" << "MainWindow" << "WEB MAP" << "MAP";
        // An empty answer means the catalogue has nothing for the key. tr() then falls back to the
        // source text, which is how PLAY shows in English.
        QTest::newRow("en gap") << "en" << "MainWindow" << "reset FE_ATTRIB.bin" << "";
        QTest::newRow("en caption without text") << "en" << "MainWindow" << "PLAY" << "";
        QTest::newRow("en local data") << "en" << "LocalData" << "this_not_the_game_folder" << "This not the game folder";
        // An English sentence where a Russian one would show in the English interface.
        QTest::newRow("en install folder") << "en" << "LocalData" << "set_game_path_new"
                                           << "Choose the folder to install the game in.";
        QTest::newRow("en update") << "en" << "QObject" << "New_version_found"
                                   << "New type_release version last_version found. Update?";
        QTest::newRow("ru gap") << "ru" << "MainWindow" << "Stereo" << "";
        QTest::newRow("ru caption") << "ru" << "MainWindow" << "PLAY" << "ИГРАТЬ";
        // This row and the next ask for one key in two contexts and expect different texts, which
        // shows that the context takes part in the lookup.
        QTest::newRow("ru key of two contexts") << "ru" << "LocalData" << "reinstall_base_game"
                                                << russianText("LocalData", "reinstall_base_game");
        QTest::newRow("ru other context") << "ru" << "MainWindow" << "reinstall_base_game" << "Переустановить игру:";
    }
    void embeddedCataloguesAnswerByContext()
    {
        QFETCH(QString, language);
        QFETCH(QString, context);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QTranslator translator;
        // load() adds the .qm suffix itself. The translator is not installed but asked directly,
        // so a gap comes back empty and no fallback text hides it.
        QVERIFY(translator.load(":/resources/translations/tavrix_" + language));
        QCOMPARE(translator.translate(qPrintable(context), qPrintable(key)), text);
    }

    // Standard buttons and dialogs follow the interface: Qt's own catalogue is built in.
    void builtInQtCatalogueNamesTheButtons_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("yes");
        QTest::addColumn<QString>("no");
        QTest::newRow("ru") << "ru" << "&Да" << "&Нет";
        // With no text in the English catalogue, Qt shows its source text, "&Yes" or "&No".
        QTest::newRow("en") << "en" << "" << "";
    }
    void builtInQtCatalogueNamesTheButtons()
    {
        QFETCH(QString, language);
        QFETCH(QString, yes);
        QFETCH(QString, no);
        QTranslator translator;
        QVERIFY(translator.load(":/resources/translations/qt/qtbase_" + language));
        QCOMPARE(translator.translate("QPlatformTheme", "&Yes"), yes);
        QCOMPARE(translator.translate("QPlatformTheme", "&No"), no);
    }

    // The updater speaks the launcher's language, as its settings file tells it; English when
    // there is no file of the launcher to tell.
    void updaterFollowsTheLaunchersLanguage_data()
    {
        // A null settings value stands for no file at all. An empty answer is expected without a
        // file or with another root element, and Russian when the language is empty or unknown.
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("language");
        QTest::newRow("no settings file") << QByteArray() << "";
        QTest::newRow("English") << QByteArray("<SETTINGS><language>en</language></SETTINGS>") << "en";
        QTest::newRow("Russian") << QByteArray("<SETTINGS><language>ru</language></SETTINGS>") << "ru";
        QTest::newRow("not chosen yet") << QByteArray("<SETTINGS><language></language><login>a@b.c</login></SETTINGS>")
                                        << "ru";
        QTest::newRow("unknown code") << QByteArray("<SETTINGS><language>de</language></SETTINGS>") << "ru";
        QTest::newRow("later element counts")
            << QByteArray("<SETTINGS><language>ru</language><language>en</language></SETTINGS>") << "en";
        // The language had been read before the XML broke off, so it still counts.
        QTest::newRow("cut short after the language") << QByteArray("<SETTINGS><language>en</language><lo") << "en";
        QTest::newRow("not a settings file") << QByteArray("<html><language>en</language></html>") << "";
    }
    void updaterFollowsTheLaunchersLanguage()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, language);
        QTemporaryDir folder;
        const QString path = folder.filePath("settings.xml");
        // isNull() and not isEmpty(): the row without a file is told apart from one that would
        // write an empty file.
        if (!settings.isNull())
            QVERIFY(writeFile(path, settings));
        QCOMPARE(launcherLanguage(path), language);
    }

    // Every text of the updater's sources, as Qt's own extraction finds them, has its Russian
    // text with the same placeholders.
    void updaterCatalogueTranslatesEveryText()
    {
#ifdef Q_OS_WIN
        QSKIP("the extraction tool is a program of the Linux build");
#else
        // The folders are searched in the order given, so the tool of the Qt this test is built
        // with comes before one installed elsewhere.
        const QString lupdate = QStandardPaths::findExecutable(
            "lupdate", {QLibraryInfo::location(QLibraryInfo::BinariesPath), "/usr/lib/qt5/bin", "/usr/bin"});
        QVERIFY2(!lupdate.isEmpty(), "lupdate (qttools5-dev-tools) is not installed");
        QTemporaryDir folder;
        const QString extracted = folder.filePath("extracted.ts");
        const QString updater = QStringLiteral(TAVRIX_SOURCE_DIR "/updater/");
        // execute() waits for the program and returns its exit code, or a negative number if it
        // could not start or crashed, so 0 is the one good answer.
        QCOMPARE(QProcess::execute(lupdate, {"-silent", "-no-obsolete", updater + "main.cpp", updater + "mainwindow.cpp",
                                            updater + "mainwindow.ui", "-ts", extracted}),
                 0);
        // The extracted file is new and its entries have no translation yet, so just the keys of
        // this map are used.
        const QMap<Key, QString> texts = readCatalogue(extracted);
        const QMap<Key, QString> russianTexts = readCatalogue(updater + "translations/updater_ru.ts");
        QVERIFY(texts.size() >= 15);
        const QRegularExpression placeholder("%\\d");
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            const QString ru = russianTexts.value(it.key());
            QVERIFY2(!ru.isEmpty(), qPrintable("no Russian text for: " + it.key().second));
            auto placeholders = [&](const QString &text) {
                QStringList found;
                for (auto match = placeholder.globalMatch(text); match.hasNext();)
                    found << match.next().captured();
                // Sorted, because a translation may change the word order: "%1 of %2" and a text
                // with %2 before %1 both give %1, %2. A missing or repeated placeholder still
                // shows.
                found.sort();
                return found;
            };
            QCOMPARE(placeholders(ru), placeholders(it.key().second));
        }
        // The loop found a Russian text for each extracted key, so equal sizes mean that no entry
        // is left over for a text the updater no longer has.
        QCOMPARE(russianTexts.size(), texts.size());
#endif
    }

private:
    // Takes the expected text from the .ts file, so its row compares the compiled catalogue with
    // its source. An unknown key gives a null text.
    QString russianText(const QString &context, const QString &key)
    {
        return readCatalogue(sources + "tavrix_ru.ts").value({context, key});
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Registers the embedded catalogues before a test opens a path starting with ":/". Qt does not
    // do this by itself for resources that come from a static library.
    Q_INIT_RESOURCE(translations);
    TestCatalogues test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_catalogues.moc"
