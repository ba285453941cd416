/*
 * Loads the translations and brings the window's texts into the chosen language.
 * installStartCatalogue() serves the time before the form exists; changeLanguage() then replaces
 * that catalogue, switches Qt's own texts along with it and renews the texts of the form. The
 * members translator and qtTranslator hold the catalogues in use, and an old one is removed and
 * deleted before its successor is made. Russian is the fallback when a language has no catalogue.
 */
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "eventlog.h"
#include "launchersettings.h"
#include "localdata.h"
#include "serverdata.h"
#include "systemlanguage.h"

#include <QLibraryInfo>
#include <QTranslator>

namespace {

const QString cataloguePrefix = QStringLiteral(":/resources/translations/tavrix_");
// Qt's catalogue as the system has it, else the copy built in (Windows has none).
const QString qtCatalogueName = QStringLiteral("qtbase_");
const QString bundledQtCatalogues = QStringLiteral(":/resources/translations/qt/");

} // namespace

void MainWindow::changeQtLanguage(const QString &code)
{
    // Without this, each change of language would leave one more catalogue installed.
    if (qtTranslator) {
        QCoreApplication::removeTranslator(qtTranslator);
        delete qtTranslator;
    }
    qtTranslator = new QTranslator(this);
    const QString name = qtCatalogueName + code;
    // The second load runs only if the first fails, and the log entry is written only if both do.
    // A translator that loaded nothing translates nothing, so Qt's texts then stay as they are in
    // its source.
    if (!qtTranslator->load(name, QLibraryInfo::location(QLibraryInfo::TranslationsPath))
        && !qtTranslator->load(bundledQtCatalogues + name))
        writeLog(QStringLiteral("changeLanguage | Qt's catalogue '%1' not found").arg(name));
    QCoreApplication::installTranslator(qtTranslator);
}

// Before the window is built, so that a box of the start-up (the log's reset) already speaks
// the player's language; changeLanguage() takes over once the form is there.
void MainWindow::installStartCatalogue()
{
    // The form does not exist yet, so nothing here may use ui.
    translator = new QTranslator(this);
    const QString code = getSettingsLauncher(QStringLiteral("language"));
    if (!translator->load(cataloguePrefix + (code.isEmpty() ? systemLanguage() : code)))
        translator->load(cataloguePrefix + QStringLiteral("ru"));
    QCoreApplication::installTranslator(translator);
}

void MainWindow::changeLanguage(const QString &code, bool save)
{
    writeLog(QStringLiteral("changeLanguage | set language '%1'").arg(code));
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    translator = new QTranslator(this);
    // Until the player picks one, the system's language; the setting stays empty.
    const QString wanted = code.isEmpty() ? systemLanguage() : code;
    if (code.isEmpty())
        writeLog(QStringLiteral("changeLanguage | none chosen, the system's language '%1'").arg(wanted));
    // Qt's texts follow the catalogue that was really found. If "de" had none, both would turn to
    // "ru", and with save set "ru" would be stored in place of "de".
    const bool found = translator->load(cataloguePrefix + wanted);
    changeQtLanguage(found ? wanted : QStringLiteral("ru"));
    if (!found) {
        translator->load(cataloguePrefix + QStringLiteral("ru"));
        writeLog(QStringLiteral("changeLanguage | language not found"));
        if (save)
            updateSettingsLauncher(QStringLiteral("language"), QStringLiteral("ru"));
    } else if (save) {
        updateSettingsLauncher(QStringLiteral("language"), wanted);
    }
    QCoreApplication::installTranslator(translator);
    // Needs the new translator installed, since it fetches the texts through it. It also puts the
    // form's own texts back over those set at run time, which is why refreshDynamicTexts() must
    // follow.
    ui->retranslateUi(this);
    refreshDynamicTexts();
}

// A widget whose text is set at run time has to be renewed here, or it falls back to the form's
// text at a change of language.
void MainWindow::refreshDynamicTexts()
{
    refreshWindowTitle();
    showGamePath();
    ui->version->setText(QStringLiteral("v.") + localData->version);
    ui->Online_value->setText(serverData->onlineText);
    ui->Ping_value->setText(serverData->pingText);
    ui->Registered_value->setText(serverData->registeredText);
    showConnectionState();
    showRequestWaiting();
    refreshAccessibleTexts();
}

void MainWindow::on_change_lang_ru_clicked()
{
    changeLanguage(QStringLiteral("ru"), true);
}

void MainWindow::on_change_lang_en_clicked()
{
    changeLanguage(QStringLiteral("en"), true);
}

void MainWindow::on_change_lang_ru2_clicked()
{
    changeLanguage(QStringLiteral("ru"), true);
}

void MainWindow::on_change_lang_en2_clicked()
{
    changeLanguage(QStringLiteral("en"), true);
}
