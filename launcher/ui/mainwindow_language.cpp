#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "eventlog.h"
#include "launchersettings.h"
#include "localdata.h"
#include "serverdata.h"

#include <QTranslator>

namespace {

const QString cataloguePrefix = QStringLiteral(":/resources/translations/tavrix_");

} // namespace

void MainWindow::changeLanguage(const QString &code, bool save)
{
    writeLog(QStringLiteral("changeLanguage | set language '%1'").arg(code));
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    translator = new QTranslator(this);
    const bool found = !code.isEmpty() && translator->load(cataloguePrefix + code);
    if (!found) {
        translator->load(cataloguePrefix + QStringLiteral("ru"));
        writeLog(QStringLiteral("changeLanguage | language not found"));
        if (save)
            updateSettingsLauncher(QStringLiteral("language"), QStringLiteral("ru"));
    } else if (save) {
        updateSettingsLauncher(QStringLiteral("language"), code);
    }
    QCoreApplication::installTranslator(translator);
    ui->retranslateUi(this);
    refreshDynamicTexts();
}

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
