#include "systemlanguage.h"

#include <QStringList>

namespace {

// "ru_RU.UTF-8@euro" names the language "ru"; "C" and "POSIX" name none.
QString languageOf(const QString &localeName)
{
    QString language = localeName.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    language = language.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0).toLower();
    return language == QLatin1String("c") || language == QLatin1String("posix") ? QString() : language;
}

// The variables in the order Qt reads them for the interface's languages: the list in
// LANGUAGE, else the first of LC_ALL, LC_MESSAGES and LANG that is set.
QStringList wantedLocales()
{
    const QString list = qEnvironmentVariable("LANGUAGE");
    if (!list.isEmpty())
        return list.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return {value};
    }
    return {};
}

} // namespace

QString systemLanguage()
{
    // The first language of the player's list that the launcher has.
    for (const QString &locale : wantedLocales()) {
        const QString language = languageOf(locale);
        if (language == QLatin1String("ru") || language == QLatin1String("en"))
            return language;
    }
    return QStringLiteral("en");
}
