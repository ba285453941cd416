#pragma once

#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>

// The launcher's persistent settings, mirrored in settings.xml after every change.
extern const QString settingsPath;
// Every key the launcher knows, with its default, in file order.
extern const QVector<QPair<QString, QString>> knownSettings;
extern QMap<QString, QString> settingsMap;

void readSettingsLauncher();
QString getSettingsLauncher(const QString &key);
void updateSettingsLauncher(const QString &key, const QString &value);
void writeSettingsLauncher();
