/*
 * Records the outcome and status signals of a LocalData. Spies hold only what is emitted after
 * they are made, so create this before the installation starts.
 */
#include "basegameinstallation.h"

#include "localdata.h"

#include <QtTest>

Installation::Installation(LocalData &data)
    : failed(&data, &LocalData::reInstallFailed)
    , finished(&data, &LocalData::unpackFinished)
    , status(&data, &LocalData::downloading)
{
}

bool Installation::waitForOutcome(int count)
{
    // Failures and successes count together; false after 60 seconds.
    return QTest::qWaitFor([&] { return failed.count() + finished.count() >= count; }, 60000);
}

QStringList Installation::statusTexts() const
{
    QStringList texts;
    for (const QList<QVariant> &arguments : status)
        texts.append(arguments.at(0).toString());
    return texts;
}
