/*
 * Lays out the launcher's pages in Russian and English, saves a picture of each, and reports
 * widgets that the window cuts off or that are too small for their text. Unlike a run against a
 * dead host, it needs a server that answers: main picks a free port before the runner starts,
 * initTestCase starts a RefServerProcess on it, and the tests change its replies through reset and
 * rule. Layout problems are gathered over the pages and reported together at the end, so one run
 * names them all. A second test opens real message boxes and reads their buttons while they block
 * the click.
 */
#include "launchersettings.h"
#include "mainwindow.h"
#include "programnames.h"
#include "refserverprocess.h"
#include "scripteddesktop.h"
#include "stylemarking.h"
#include "testfolder.h"
#include "windowtest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

// Set in main before the runner starts and read again when the server is launched, so that both
// sides use the same port. The value 0 means that main has not set it.
quint16 serverPort = 0;
const QString masterServicePath = "/tavrix/server_ip.xml";

// Walks up from the widget's parent and stops before the page. A scroll area is therefore not
// inside itself, and has to fit the window like other widgets unless another one encloses it.
bool isInScrollArea(QWidget *widget, QWidget *page)
{
    for (QWidget *parent = widget->parentWidget(); parent && parent != page; parent = parent->parentWidget()) {
        if (qobject_cast<QScrollArea *>(parent))
            return true;
    }
    return false;
}

// Gives one line of text per problem, so a widget that is both cut off and too small appears
// twice. The window must be laid out already, as the sizes are taken as they stand.
QStringList problemsOf(QWidget *page, QWidget *window)
{
    QStringList problems;
    const QRect windowRect = window->rect();
    for (QWidget *widget : page->findChildren<QWidget *>()) {
        // isVisibleTo() leaves out what is hidden within the window, such as the other pages of a
        // stack. Names starting with qt_ belong to the inner parts of Qt's own widgets.
        if (!widget->isVisibleTo(window) || widget->objectName().startsWith(QLatin1String("qt_")))
            continue;
        // Positions are relative to the direct parent, so they are mapped to the window before
        // they are compared with its rectangle.
        const QRect inWindow(widget->mapTo(window, QPoint(0, 0)), widget->size());
        // What a scroll area holds may reach past it; the area itself may not.
        if (!isInScrollArea(widget, page) && !windowRect.contains(inWindow))
            problems << widget->objectName() + QStringLiteral(" is cut off by the window edge");
        QString text;
        QSize needed;
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            text = label->text();
            // A wrapping label can grow only downwards: its present width is taken as given and
            // just the height is tested. Other labels must show their text in the size they ask
            // for.
            needed = label->wordWrap() ? QSize(label->width(), label->heightForWidth(label->width()))
                                       : label->sizeHint();
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            text = button->text();
            needed = button->sizeHint();
        } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            // An empty field shows its placeholder, which has to fit as well.
            text = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
            needed = QSize(edit->fontMetrics().horizontalAdvance(text), edit->fontMetrics().height());
        } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            // Room for the arrow besides the shown entry.
            text = combo->currentText();
            needed = QSize(combo->fontMetrics().horizontalAdvance(text) + 24, combo->fontMetrics().height());
        }
        // Widgets of other kinds and buttons without a caption leave the text empty; they have no
        // needed size to compare.
        if (text.isEmpty())
            continue;
        // Either direction is enough to report. A button that needs 120x20 but has 100x30 is
        // listed as "needs 120x20, has 100x30", although its height would do.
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

    QTemporaryDir serverData;
    // Declared after serverData and so destroyed before it: the server object is gone when its
    // folder is deleted.
    std::unique_ptr<RefServerProcess> server;

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(resources);
        QVERIFY(serverPort != 0);
        QDir().mkpath(serverData.filePath("content"));
        QFile master(serverData.filePath("content/server_ip.xml"));
        QVERIFY(master.open(QIODevice::WriteOnly));
        // The content names the server's own address and port, so a launcher that reads it is sent
        // back to this same server.
        master.write("<servers><ip_server>127.0.0.1</ip_server><game_port_server>" + QByteArray::number(serverPort)
                     + "</game_port_server></servers>");
        // Closing flushes the text to the disk before the server starts and can be asked for it.
        master.close();
        server = std::make_unique<RefServerProcess>(serverData.path(),
                                                    QStringList{"--port", QString::number(serverPort)});
        QVERIFY(server->isRunning());
    }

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
        // A path of ordinary length, so that the path field has a real text to measure.
        folder.write("settings.xml", "<SETTINGS><language>" + language.toUtf8()
                                         + "</language><path_to_game>C:/Games/Need for Speed World/nfsw.exe"
                                           "</path_to_game></SETTINGS>");
        // The master service fails at start-up: the loading page offers to try again.
        server->reset();
        server->rule(QJsonObject{{"path", masterServicePath}, {"status", 503}});
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        // Widgets get their final sizes only once the window is shown.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *status = window.findChild<QStackedWidget *>("StatusFrame");
        auto *main = window.findChild<QStackedWidget *>("MainFrame");
        auto *settingsStack = window.findChild<QStackedWidget *>("stackSettings");
        auto click = [&](const char *name) { window.findChild<QAbstractButton *>(name)->click(); };

        const QString shots = QStringLiteral(TAVRIX_SCREENSHOT_DIR);
        QDir().mkpath(shots);
        QStringList problems;
        auto look = [&](const QString &name, QWidget *page) {
            // Lets pending layout and paint events run, otherwise the picture and the sizes could
            // still be those of the previous page. The page "play" in Russian is saved as
            // play-ru.png.
            QCoreApplication::processEvents();
            window.grab().save(shots + QStringLiteral("/%1-%2.png").arg(name, language));
            for (const QString &problem : problemsOf(page, &window))
                problems << name + QStringLiteral(": ") + problem;
        };

        // Each wait is looked at while it runs, 400 ms into a reply that takes 1.5 s.
        auto lookWhileWaiting = [&](const QString &name, QWidget *page, const QString &slowPath, const char *button) {
            // Removes the earlier rules, among them the 503 of the start, so the one thing special
            // about the reply is its delay.
            server->reset();
            server->rule(QJsonObject{{"path", slowPath}, {"delayMs", 1500}});
            // The timer fires inside the event loop that runs while the click waits for its reply,
            // so the page is caught at 400 ms, before the answer at 1500 ms. The name and the page
            // are captured by value, since the callback does not run until later.
            QTimer::singleShot(400, [&, name, page] { look(name, page); });
            playerClick(window.findChild<QWidget *>(button));
        };

        look("loading", status->widget(1));
        lookWhileWaiting("loading-retry", status->widget(1), masterServicePath, "load_retry_button");
        // The retry got its answer this time, so the window has moved from the loading page to the
        // authorization page by the time the click returns.
        QCOMPARE(status->currentIndex(), 2);
        look("authorization", status->widget(2));
        // Both fields need a text, or the form would refuse on its own and send no request to wait
        // for.
        window.findChild<QLineEdit *>("auth_auth_email_lineEdit")->setText("racer@example.org");
        window.findChild<QLineEdit *>("auth_auth_pass_lineEdit")->setText("secret");
        lookWhileWaiting("authorization-waiting", status->widget(2),
                         "/quillan-race-core/Engine.svc/User/authenticateUser", "auth_auth_send_button");
        // How the sign-in ended does not matter for the layout; the signed-in page is brought to
        // the front by hand.
        status->setCurrentIndex(0);
        click("play_button");
        look("play", main->widget(0));
        click("feedback_button");
        look("feedback", main->widget(1));
        click("settings_button");
        look("settings-launcher", main->widget(2));
        // Shown by hand, because a click on gs_button would read or create the game's own settings
        // file. The selected mark and the save button, which that click also sets, are set here as
        // well.
        settingsStack->setCurrentIndex(1);
        markSelected(window.findChild<QWidget *>("gs_button"),
                     {window.findChild<QWidget *>("ls_button"), window.findChild<QWidget *>("gs_button")}, "28", "34");
        window.findChild<QWidget *>("save_button")->show();
        look("settings-game", main->widget(2));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }

    // Real message boxes, the language switched at run time: Qt's own buttons follow it, and
    // the question that deletes files answers No to Enter.
    void questionButtonsSpeakTheInterfaceLanguage()
    {
        TestFolder folder;
        folder.write(updaterProgramName(), "");
        QVERIFY(writeFile(folder.filePath("game/GLOBAL/FE_ATTRIB.bin"), "modded"));
        folder.write("settings.xml", "<SETTINGS><language>ru</language><path_to_game>" + folder.filePath("game/nfsw.exe").toUtf8()
                                         + "</path_to_game></SETTINGS>");
        // Clears the failure rule the page test left behind, so the window starts with a server
        // that answers.
        server->reset();
        // Built without a ScriptedDesktop, so its questions open as real message boxes.
        MainWindow window;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString shots = QStringLiteral(TAVRIX_SCREENSHOT_DIR);
        QDir().mkpath(shots);

        // Starts with empty texts and false. If no question appears, these values stay and the
        // comparisons fail.
        struct Box {
            QString yes;
            QString no;
            bool noIsDefault = false;
        };
        // Clicks the reset button; once its question shows, reads it, takes a picture of the
        // screen and presses Enter.
        const auto askReset = [&](const QString &shot) {
            // The timer's callback writes into this by reference. That holds because the click
            // below does not return until the box is closed, and the timer ends with this
            // function.
            Box seen;
            QTimer watch;
            // The box opens inside the click, where no further line of the test can run, so a
            // timer looks for it every 50 ms.
            watch.setInterval(50);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!box || !box->isVisible())
                    return;
                // Stopped before anything else: processEvents below could otherwise run the timer
                // again and handle the same box twice.
                watch.stop();
                seen.yes = box->button(QMessageBox::Yes)->text();
                seen.no = box->button(QMessageBox::No)->text();
                seen.noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
                // Gives the box a chance to paint itself before the screen is grabbed.
                QCoreApplication::processEvents();
                QGuiApplication::primaryScreen()->grabWindow(0).save(shots + "/reset-question-" + shot + ".png");
                // Enter presses the default button and closes the box, which lets the blocked
                // click return.
                QTest::keyClick(box, Qt::Key_Return);
            });
            watch.start();
            window.findChild<QAbstractButton *>("reset_fe_attrib")->click();
            return seen;
        };

        const Box russian = askReset("ru");
        QCOMPARE(russian.yes, QString("&Да"));
        QCOMPARE(russian.no, QString("&Нет"));
        QVERIFY(russian.noIsDefault);
        // Enter meant No, so the file is untouched. The same file serves the English round, which
        // needs it again.
        QCOMPARE(folder.read("game/GLOBAL/FE_ATTRIB.bin"), QByteArray("modded"));

        // Switches the same window over, so the second question has to pick up the language at run
        // time, not from the settings at start.
        window.findChild<QAbstractButton *>("change_lang_en2")->click();
        const Box english = askReset("en");
        QCOMPARE(english.yes, QString("&Yes"));
        QCOMPARE(english.no, QString("&No"));
        QVERIFY(english.noIsDefault);
        QCOMPARE(folder.read("game/GLOBAL/FE_ATTRIB.bin"), QByteArray("modded"));
    }
};

int main(int argc, char **argv)
{
    // Must come before the runner, whose host argument already contains the port.
    serverPort = freeLoopbackPort();
    return runWindowTest<TestMainWindowLook>(argc, argv, "http://127.0.0.1:" + QByteArray::number(serverPort));
}
#include "test_mainwindow_look.moc"
