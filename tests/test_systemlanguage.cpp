/*
 * Feeds systemLanguage() one combination of LANGUAGE, LC_ALL, LC_MESSAGES and LANG at a time and
 * expects "ru" or "en" back. Qt Test runs languageFollowsTheLocale() once for each row that
 * languageFollowsTheLocale_data() adds, and the row's values reach the function under test through
 * the process environment, not as arguments.
 */
#include "scopedvariable.h"
#include "systemlanguage.h"

#include <QtTest>

// The first start's language from the locale variables, in the order Qt reads them.
class TestSystemLanguage : public QObject
{
    Q_OBJECT

private slots:
    // The four byte arrays of a row stand in order of precedence, strongest first, and must be
    // streamed in the order of the columns. In these rows the first one with text decides the
    // result.
    void languageFollowsTheLocale_data()
    {
        QTest::addColumn<QByteArray>("language"); // LANGUAGE
        QTest::addColumn<QByteArray>("all");      // LC_ALL
        QTest::addColumn<QByteArray>("messages"); // LC_MESSAGES
        QTest::addColumn<QByteArray>("lang");     // LANG
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray() << QByteArray() << "en";
        QTest::newRow("LANG Russian") << QByteArray() << QByteArray() << QByteArray() << QByteArray("ru_RU.UTF-8") << "ru";
        // Only the language part counts: ru_RU, ru_UA, bare ru and ru_RU.KOI8-R@cyrillic give
        // "ru", whatever territory, codeset or modifier follows.
        QTest::newRow("LANG Russian of Ukraine") << QByteArray() << QByteArray() << QByteArray() << QByteArray("ru_UA.UTF-8") << "ru";
        QTest::newRow("LANG bare ru") << QByteArray() << QByteArray() << QByteArray() << QByteArray("ru") << "ru";
        QTest::newRow("LANG with modifier") << QByteArray() << QByteArray() << QByteArray() << QByteArray("ru_RU.KOI8-R@cyrillic") << "ru";
        QTest::newRow("LANG English") << QByteArray() << QByteArray() << QByteArray() << QByteArray("en_US.UTF-8") << "en";
        QTest::newRow("LANG German") << QByteArray() << QByteArray() << QByteArray() << QByteArray("de_DE.UTF-8") << "en";
        QTest::newRow("LANG C") << QByteArray() << QByteArray() << QByteArray() << QByteArray("C.UTF-8") << "en";
        QTest::newRow("LANG POSIX") << QByteArray() << QByteArray() << QByteArray() << QByteArray("POSIX") << "en";
        QTest::newRow("LC_MESSAGES before LANG") << QByteArray() << QByteArray() << QByteArray("ru_RU.UTF-8") << QByteArray("en_US.UTF-8") << "ru";
        // English is a match like Russian, not just the fallback: en_GB ends the search here, so
        // the Russian LANG is not reached.
        QTest::newRow("LC_MESSAGES English, LANG Russian") << QByteArray() << QByteArray() << QByteArray("en_GB.UTF-8") << QByteArray("ru_RU.UTF-8") << "en";
        QTest::newRow("LC_ALL before LC_MESSAGES") << QByteArray() << QByteArray("en_US.UTF-8") << QByteArray("ru_RU.UTF-8") << QByteArray("ru_RU.UTF-8") << "en";
        QTest::newRow("LC_ALL Russian") << QByteArray() << QByteArray("ru_RU.UTF-8") << QByteArray() << QByteArray("en_US.UTF-8") << "ru";
        QTest::newRow("LANGUAGE before everything") << QByteArray("ru") << QByteArray("en_US.UTF-8") << QByteArray() << QByteArray("en_US.UTF-8") << "ru";
        QTest::newRow("LANGUAGE list, first known wins") << QByteArray("de_DE:ru_RU:en_US") << QByteArray() << QByteArray() << QByteArray("en_US.UTF-8") << "ru";
        QTest::newRow("LANGUAGE list, English first") << QByteArray("fr:en_GB:ru") << QByteArray() << QByteArray() << QByteArray("ru_RU.UTF-8") << "en";
        // Neither de nor fr is known, and the result is "en", not the "ru" of LANG: a list without
        // a match does not hand over to the weaker variables.
        QTest::newRow("LANGUAGE of unknowns only") << QByteArray("de:fr") << QByteArray() << QByteArray() << QByteArray("ru_RU.UTF-8") << "en";
        QTest::newRow("LANGUAGE empty, LANG Russian") << QByteArray("") << QByteArray() << QByteArray() << QByteArray("ru_RU.UTF-8") << "ru";
    }
    void languageFollowsTheLocale()
    {
        QFETCH(QByteArray, language);
        QFETCH(QByteArray, all);
        QFETCH(QByteArray, messages);
        QFETCH(QByteArray, lang);
        QFETCH(QString, expected);
        // The four objects must be named locals, so that they live until the comparison at the end
        // has called systemLanguage(). The last argument is false when the row's value is empty.
        const ScopedVariable languageVariable("LANGUAGE", language, !language.isEmpty());
        const ScopedVariable allVariable("LC_ALL", all, !all.isEmpty());
        const ScopedVariable messagesVariable("LC_MESSAGES", messages, !messages.isEmpty());
        const ScopedVariable langVariable("LANG", lang, !lang.isEmpty());
        QCOMPARE(systemLanguage(), expected);
    }
};

QTEST_GUILESS_MAIN(TestSystemLanguage)
#include "test_systemlanguage.moc"
