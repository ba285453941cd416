#include "launchersettings.h"
#include "mainwindow.h"
#include "programnames.h"
#include "scripteddesktop.h"
#include "stylemarking.h"
#include "testfolder.h"
#include "windowtest.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>

namespace {

bool isInScrollArea(QWidget *widget, QWidget *page)
{
    for (QWidget *parent = widget->parentWidget(); parent && parent != page; parent = parent->parentWidget()) {
        if (qobject_cast<QScrollArea *>(parent))
            return true;
    }
    return false;
}

QStringList problemsOf(QWidget *page, QWidget *window)
{
    QStringList problems;
    const QRect windowRect = window->rect();
    for (QWidget *widget : page->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(window) || widget->objectName().startsWith(QLatin1String("qt_")))
            continue;
        const QRect inWindow(widget->mapTo(window, QPoint(0, 0)), widget->size());
        // What a scroll area holds may reach past it; the area itself may not.
        if (!isInScrollArea(widget, page) && !windowRect.contains(inWindow))
            problems << widget->objectName() + QStringLiteral(" is cut off by the window edge");
        QString text;
        QSize needed;
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            text = label->text();
            needed = label->wordWrap() ? QSize(label->width(), label->heightForWidth(label->width()))
                                       : label->sizeHint();
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            text = button->text();
            needed = button->sizeHint();
        } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            text = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
            needed = QSize(edit->fontMetrics().horizontalAdvance(text), edit->fontMetrics().height());
        } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            // Room for the arrow besides the shown entry.
            text = combo->currentText();
            needed = QSize(combo->fontMetrics().horizontalAdvance(text) + 24, combo->fontMetrics().height());
        }
        if (text.isEmpty())
            continue;
        if (needed.width() > widget->width() || needed.height() > widget->height())
            problems << QStringLiteral("%1 \"%2\" needs %3x%4, has %5x%6")
                            .arg(widget->objectName(), text)
                            .arg(needed.width())
                            .arg(needed.height())
                            .arg(widget->width())
                            .arg(widget->height());
    }
    return problems;
}

} // namespace

// Every page in both languages: nothing cut off, every caption fits its widget. The
// pictures go to the build folder for a look by eye.
class TestMainWindowLook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Q_INIT_RESOURCE(resources); }

    void everyPageFits_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("ru") << "ru";
        QTest::newRow("en") << "en";
    }
    void everyPageFits()
    {
        QFETCH(QString, language);
        TestFolder folder;
        folder.write(updaterProgramName(), "");
        folder.write("settings.xml", "<SETTINGS><language>" + language.toUtf8()
                                         + "</language><path_to_game>C:/Games/Need for Speed World/nfsw.exe"
                                           "</path_to_game></SETTINGS>");
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *status = window.findChild<QStackedWidget *>("StatusFrame");
        auto *main = window.findChild<QStackedWidget *>("MainFrame");
        auto *settingsStack = window.findChild<QStackedWidget *>("stackSettings");
        auto click = [&](const char *name) { window.findChild<QAbstractButton *>(name)->click(); };

        const QString shots = QStringLiteral(TAVRIX_SCREENSHOT_DIR);
        QDir().mkpath(shots);
        QStringList problems;
        auto look = [&](const QString &name, QWidget *page) {
            QCoreApplication::processEvents();
            window.grab().save(shots + QStringLiteral("/%1-%2.png").arg(name, language));
            for (const QString &problem : problemsOf(page, &window))
                problems << name + QStringLiteral(": ") + problem;
        };

        look("loading", status->widget(1));
        status->setCurrentIndex(2);
        look("authorization", status->widget(2));
        status->setCurrentIndex(0);
        click("play_button");
        look("play", main->widget(0));
        click("feedback_button");
        look("feedback", main->widget(1));
        click("settings_button");
        look("settings-launcher", main->widget(2));
        settingsStack->setCurrentIndex(1);
        markSelected(window.findChild<QWidget *>("gs_button"),
                     {window.findChild<QWidget *>("ls_button"), window.findChild<QWidget *>("gs_button")}, "28", "34");
        window.findChild<QWidget *>("save_button")->show();
        look("settings-game", main->widget(2));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }
};

int main(int argc, char **argv)
{
    return runWindowTest<TestMainWindowLook>(argc, argv, unreachableHost());
}
#include "test_mainwindow_look.moc"
