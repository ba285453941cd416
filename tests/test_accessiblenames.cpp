// What a screen reader is told of each control, through Qt's accessibility interface (the one
// its AT-SPI bridge reads): every control of every page has a name in the interface language.
#include "mainwindow.h"
#include "programnames.h"
#include "scripteddesktop.h"
#include "testfolder.h"
#include "windowtest.h"

#include <QAccessible>
#include <QStackedWidget>

namespace {

// Every control a player can reach on the page that shows, with what a reader says of it.
QStringList unnamedControls(QWidget *window)
{
    QStringList unnamed;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        // isVisibleTo asks whether the widget would show if the window did, so controls on the
        // hidden pages of a stack are passed over and the caller has to bring up each page in
        // turn. Names starting with qt_ belong to widgets that Qt makes inside its own controls.
        if (widget->focusPolicy() == Qt::NoFocus || !widget->isVisibleTo(window)
            || widget->objectName().startsWith(QLatin1String("qt_")))
            continue;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << widget->objectName() + QStringLiteral(" (") + widget->metaObject()->className() + ')';
    }
    return unnamed;
}

QString nameOf(QWidget &window, const char *name)
{
    return QAccessible::queryAccessibleInterface(child(window, name))->text(QAccessible::Name);
}

} // namespace

class TestAccessibleNames : public QObject
{
    Q_OBJECT

private slots:
    void everyControlOfEveryPageHasAName_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("mainPage");
        QTest::addColumn<QString>("signInEmail");
        QTest::addColumn<QString>("brightness");
        QTest::newRow("ru") << "ru" << "Главная страница" << "E-mail для входа" << "Яркость";
        QTest::newRow("en") << "en" << "Main page" << "Sign-in e-mail" << "Brightness";
    }
    // Brings up the pages one by one in the language of the row and gathers nameless controls from
    // all of them, so that one failure lists every gap at once. Three known controls are then
    // checked for the exact wording.
    void everyControlOfEveryPageHasAName()
    {
        QFETCH(QString, language);
        QFETCH(QString, mainPage);
        QFETCH(QString, signInEmail);
        QFETCH(QString, brightness);
        TestFolder folder;
        folder.write(updaterProgramName(), "");
        folder.write("settings.xml", "<SETTINGS><language>" + language.toUtf8() + "</language></SETTINGS>");
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *status = child<QStackedWidget>(window, "StatusFrame");
        auto *main = child<QStackedWidget>(window, "MainFrame");
        auto *settings = child<QStackedWidget>(window, "stackSettings");

        QStringList unnamed;
        int controls = 0;
        // Reports what shows at this moment under the given page name, and adds to controls the
        // number of focusable widgets that were there to be looked at.
        const auto look = [&](const QString &page) {
            for (const QString &name : unnamedControls(&window))
                unnamed << page + ": " + name;
            for (QWidget *widget : window.findChildren<QWidget *>())
                controls += widget->focusPolicy() != Qt::NoFocus && widget->isVisibleTo(&window);
        };
        look("loading");
        status->setCurrentIndex(2);
        look("authorization");
        status->setCurrentIndex(0);
        for (int page = 0; page < main->count(); ++page) {
            main->setCurrentIndex(page);
            // Page 2 is not looked at as a whole: only the current tab of the settings stack is
            // visible, so each tab is brought up and reported under its own name.
            if (page != 2) {
                look(main->widget(page)->objectName());
                continue;
            }
            for (int tab = 0; tab < settings->count(); ++tab) {
                settings->setCurrentIndex(tab);
                look(settings->widget(tab)->objectName());
            }
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join('\n')));
        // An empty list would also result if no control had been visible at all, so the test
        // demands that more than 60 were seen. A control that shows on several pages counts once
        // for each.
        QVERIFY2(controls > 60, qPrintable(QString::number(controls)));
        QCOMPARE(nameOf(window, "play_button"), mainPage);
        QCOMPARE(child(window, "play_button")->toolTip(), mainPage);
        QCOMPARE(nameOf(window, "auth_auth_email_lineEdit"), signInEmail);
        QCOMPARE(nameOf(window, "brightness"), brightness);

        // A switch of language renames everything at once.
        const bool toEnglish = language == "ru";
        // The row's language is the one the window started in, so the button of the other language
        // is clicked: "ru" goes to English, "en" to Russian. The same window must then answer with
        // the new names.
        click(window, toEnglish ? "change_lang_en2" : "change_lang_ru2");
        QCOMPARE(nameOf(window, "play_button"), toEnglish ? QString("Main page") : QString("Главная страница"));
        QCOMPARE(nameOf(window, "brightness"), toEnglish ? QString("Brightness") : QString("Яркость"));
    }
};

int main(int argc, char **argv)
{
    return runWindowTest<TestAccessibleNames>(argc, argv, unreachableHost());
}
#include "test_accessiblenames.moc"
