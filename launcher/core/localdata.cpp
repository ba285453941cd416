#include "localdata.h"

#include "buildsettings.h"
#include "desktop.h"
#include "eventlog.h"
#include "launcherfolders.h"
#include "launchersettings.h"
#include "weblink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QXmlStreamReader>

LocalData::LocalData(Desktop *desktop)
    : QObject(nullptr)
    , window(desktop)
{
    manifestSignature = QByteArray::fromHex(BuildSettings::manifestSignatureHex);
    manifestMagic = QByteArray::fromHex("4B56545A");
    manifestVersion = QStringLiteral("2.2");
    terminatorByte = QByteArray::fromHex("00");
    baseGameArchiveName = QStringLiteral("GameBaseFiles.zip");
    readIdentity();
    clientOs = QSysInfo::productType() + QLatin1Char('_') + QSysInfo::productVersion();
    cpuArchitecture = QSysInfo::currentCpuArchitecture();
    readSettingsLauncher();
}

void LocalData::readIdentity()
{
    QFile file(QStringLiteral(":/resources/static_data.xml"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        writeLog(QStringLiteral("LocalData() | Couldn't open static_data.xml"));
        return;
    }
    QXmlStreamReader reader(&file);
    while (!reader.atEnd() && !reader.hasError()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("name_launcher"))
            name = reader.readElementText();
        else if (reader.name() == QLatin1String("version_launcher"))
            version = reader.readElementText();
        else if (reader.name() == QLatin1String("type_release"))
            releaseType = reader.readElementText();
    }
}

QByteArray LocalData::userAgent() const
{
    return QStringLiteral("Mozilla/5.0 (%1 %2) %3 %4").arg(clientOs, cpuArchitecture, name, version).toUtf8();
}

QString LocalData::boxTitle() const
{
    return name + QLatin1Char(' ') + version;
}

void LocalData::showMessage(const QString &text)
{
    window->information(boxTitle(), text);
}

bool LocalData::askYesNo(const QString &text, Desktop::DefaultAnswer defaultAnswer)
{
    return window->question(boxTitle(), text, defaultAnswer);
}

void LocalData::resetLog()
{
    if (!resetLogFile())
        showMessage(tr("cannot_reset_the_log_file_msg").arg(QDir::toNativeSeparators(QFileInfo(logFilePath()).path())));
    // Reading the settings came before the reset; what it found is told again.
    for (const QString &line : takeSettingsReadingNotes())
        writeLog(line);
}

void LocalData::askRulesAgreement(const QString &rulesLink)
{
    // The link comes from the server: it is escaped so it cannot add markup, and it is
    // offered as a link only when it is a web address.
    QString text = tr("pls_read_rulse") + QLatin1Char('\n');
    if (isWebLink(rulesLink)) {
        const QString href = rulesLink.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;"));
        text += QStringLiteral("<a href='%1'>%2</a>").arg(href, tr("open_rules"));
    } else {
        writeLog(QStringLiteral("askRulesAgreement | the rules link is not a web address"));
    }
    window->rulesPrompt(boxTitle(), text, tr("rules_read"), [] {
        updateSettingsLauncher(QStringLiteral("agree_rules"), QStringLiteral("1"));
    });
}
