#include "eventlog.h"

#include <QDebug>
#include <QFile>
#include <QTextStream>

const QString logPath = QStringLiteral("LOG.txt");

void writeLog(QString text)
{
    qDebug() << text;
    QFile file(logPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    QTextStream stream(&file);
    stream << text << '\n';
}
