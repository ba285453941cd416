#include "testfolder.h"
#include "x11windows.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QProcess>
#include <QtTest>

#include <xcb/xcb.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <memory>

namespace {

// Exit status -42 as a POSIX parent sees it.
constexpr int secondInstanceExit = -42 & 0xFF;
const QString brought = QStringLiteral("Init ## Another start of the launcher brought this window to the front.");


// A window of the test's own over the whole screen, as another program's would be, holding the
// keyboard focus.
class CoveringWindow
{
public:
    CoveringWindow()
        : connection(xcb_connect(nullptr, nullptr))
    {
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        root = screen->root;
        window = xcb_generate_id(connection);
        const uint32_t values[] = {screen->white_pixel};
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, screen->width_in_pixels,
                          screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL, values);
        xcb_map_window(connection, window);
        const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
        xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_STACK_MODE, above);
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    ~CoveringWindow() { xcb_disconnect(connection); }

    // Position in the stacking order, bottom first; -1 when not a child of the root.
    int stackingIndex(uint32_t child) const
    {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
        int index = -1;
        if (tree) {
            const xcb_window_t *children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
                if (children[i] == child)
                    index = i;
            }
        }
        std::free(tree);
        return index;
    }
    uint32_t focus() const
    {
        xcb_get_input_focus_reply_t *reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
        const uint32_t result = reply ? reply->focus : 0;
        std::free(reply);
        return result;
    }

    xcb_connection_t *connection;
    xcb_window_t root = 0;
    xcb_window_t window = 0;
};

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

    std::unique_ptr<X11ServerHold> serverHold;

    // Direct mode against a closed loopback port: no test reaches outside this machine.
    void startLauncher(QProcess &launcher, const TestFolder &folder, const QString &locale = "en_US.UTF-8")
    {
        QProcessEnvironment environment = programEnvironment();
        for (const char *variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
            environment.remove(variable);
        environment.insert("LANG", locale);
        // With its updater there, the launcher starts without a box to answer.
        folder.write("Updater", "");
        launcher.setWorkingDirectory(folder.path());
        launcher.setProcessEnvironment(environment);
        launcher.setStandardOutputFile(QProcess::nullDevice());
        launcher.start(placeProgram(TAVRIX_BINARY, folder.path()), {"-d", "http://127.0.0.1:1"});
        QVERIFY(launcher.waitForStarted());
    }

    void startFirst(QProcess &first, const TestFolder &folder, const QString &locale = "en_US.UTF-8")
    {
        startLauncher(first, folder, locale);
        QVERIFY(X11Windows::waitForWindow(first.processId(), 15000));
        // Idle once it has told the player that the server is away.
        QVERIFY(folder.waitForLogLine("Init !! Master-service connection failed"));
    }

    // A second start ends with -42 and says what the player reads; its lines.
    QStringList secondStart(const TestFolder &folder, const QString &locale = "en_US.UTF-8")
    {
        QProcess second;
        startLauncher(second, folder, locale);
        if (!second.waitForFinished(15000))
            return {"still running"};
        if (second.exitCode() != secondInstanceExit)
            return {QString("exit %1").arg(second.exitCode())};
        return QString::fromUtf8(second.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    }

    void stopLauncher(QProcess &launcher)
    {
        if (launcher.state() != QProcess::NotRunning) {
            launcher.kill();
            launcher.waitForFinished();
        }
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (the test suite runs under xvfb-run)");
        serverHold = std::make_unique<X11ServerHold>();
    }

    // What a dead launcher leaves (its lock file, its socket, a lock file that names a live
    // process, as when ids repeat) never keeps the next start out, and the next launcher
    // answers later starts again.
    void deadLauncherNeverKeepsTheNextStartOut_data()
    {
        QTest::addColumn<bool>("killFirst");
        QTest::newRow("killed, started again at once") << true;
        QTest::newRow("leftovers naming a running process") << false;
    }
    void deadLauncherNeverKeepsTheNextStartOut()
    {
        QFETCH(bool, killFirst);
        TestFolder folder;
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (killFirst) {
            QProcess first;
            startLauncher(first, folder);
            QVERIFY(X11Windows::waitForWindow(first.processId(), 15000));
            // A pid of 0 would signal the whole process group, the test runner included.
            QVERIFY(first.processId() > 0);
            ::kill(pid_t(first.processId()), SIGKILL);
            QVERIFY(first.waitForFinished(5000));
            QVERIFY(QFile::exists(runtime + "/Tavrix.instance.socket"));
        } else {
            // This test is a running process; a socket nobody listens on is a dead one's.
            folder.write(".run/Tavrix.instance.lock", QByteArray::number(QCoreApplication::applicationPid()) + "\nTavrix\n"
                                                          + QHostInfo::localHostName().toUtf8() + "\n");
            const int dead = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            qstrncpy(address.sun_path, QFile::encodeName(runtime + "/Tavrix.instance.socket").constData(),
                     sizeof address.sun_path);
            QCOMPARE(::bind(dead, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
            ::close(dead);
        }

        QProcess next;
        startLauncher(next, folder);
        QVERIFY(X11Windows::waitForWindow(next.processId(), 15000));
        QVERIFY(folder.waitForLogLine("Init ## Booting UI..."));
        QCOMPARE(next.state(), QProcess::Running);
        QVERIFY(folder.waitForLogLine("Init !! Master-service connection failed"));
        QCOMPARE(secondStart(folder), (QStringList{"Tavrix is already running", "Its window is in front now."}));
        QVERIFY(folder.logLines().contains(brought));
        stopLauncher(next);
    }

    // The running launcher's window comes before the window that covered it and takes the
    // keyboard; the second start tells the player in the running launcher's language, which
    // the first start took from the system.
    void secondStartBringsTheFirstToTheFront_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("English system") << "en_GB.UTF-8" << "en"
                                        << QStringList{"Tavrix is already running", "Its window is in front now."};
        QTest::newRow("Russian system") << "ru_RU.UTF-8" << "ru"
                                        << QStringList{"Tavrix уже запущен", "Его окно теперь на переднем плане."};
    }
    void secondStartBringsTheFirstToTheFront()
    {
        QFETCH(QString, locale);
        QFETCH(QString, language);
        QFETCH(QStringList, told);
        TestFolder folder;
        QProcess first;
        startFirst(first, folder, locale);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(folder.logLines().contains(QString("changeLanguage | none chosen, the system's language '%1'").arg(language)));
        const QList<uint32_t> windows = X11Windows::ofProcess(first.processId());
        QVERIFY(!windows.isEmpty());

        CoveringWindow cover;
        const int coverIndex = cover.stackingIndex(cover.window);
        for (uint32_t window : windows)
            QVERIFY(cover.stackingIndex(window) < coverIndex);
        QCOMPARE(cover.focus(), cover.window);
        const QByteArray settings = folder.read("settings.xml");

        // The second start is in English: what it says comes from the running launcher.
        QCOMPARE(secondStart(folder), told);
        QVERIFY(folder.waitForLogLine(brought));
        // The launcher's windows as they are now: Qt may have made one more since they were counted.
        auto isInFront = [&] {
            const QList<uint32_t> now = X11Windows::ofProcess(first.processId());
            for (uint32_t window : now) {
                if (cover.stackingIndex(window) > cover.stackingIndex(cover.window) && now.contains(cover.focus()))
                    return true;
            }
            return false;
        };
        const bool cameToTheFront = QTest::qWaitFor(isInFront, 5000);
        QString seen = QString("focus %1, cover %2 at %3;").arg(cover.focus()).arg(cover.window).arg(cover.stackingIndex(cover.window));
        for (uint32_t window : X11Windows::ofProcess(first.processId()))
            seen += QString(" %1 at %2").arg(window).arg(cover.stackingIndex(window));
        QVERIFY2(cameToTheFront, qPrintable(seen));
        QCOMPARE(folder.read("settings.xml"), settings);
        QCOMPARE(first.state(), QProcess::Running);
        stopLauncher(first);
    }

    // A launcher that holds the guard but does not answer: the second start still ends, in
    // the system's language.
    void silentHolderStillTurnsTheSecondStartAway_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("English system") << "C.UTF-8" << QStringList{"Tavrix is already running", "Switch to the open launcher window."};
        QTest::newRow("Russian system") << "ru_UA.UTF-8" << QStringList{"Tavrix уже запущен", "Перейдите в открытое окно лаунчера."};
    }
    void silentHolderStillTurnsTheSecondStartAway()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, told);
        TestFolder folder;
        const QByteArray lockPath = QFile::encodeName(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/Tavrix.instance.lock");
        const int held = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(secondStart(folder, locale), told);
        QVERIFY2(timer.elapsed() >= 2900, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(!QFile::exists(folder.filePath("LOG.txt")));
        ::close(held);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_singleinstance.moc"
