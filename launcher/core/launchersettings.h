#pragma once

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// The launcher's persistent settings, mirrored in settings.xml after every change.
// Every key the launcher knows, with its default, in file order.
extern const QVector<QPair<QString, QString>> knownSettings;
extern QMap<QString, QString> settingsMap;

void readSettingsLauncher();
// The lines the last reading wrote about the file (a replaced link, a file too large, a
// password that cannot be read), once: the start-up writes them again after the log reset.
QStringList takeSettingsReadingNotes();
QString getSettingsLauncher(const QString &key);
void updateSettingsLauncher(const QString &key, const QString &value);
void writeSettingsLauncher();
