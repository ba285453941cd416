// The real launcher at the scales players use, on a screen of the size its CTest entry gives
// (an Xvfb of the test's own, TAVRIX_TEST_SCREEN, with TAVRIX_TEST_XFT_DPI as a desktop sets
// it), as a window manager sees its window: within the screen, title bar included, centred,
// at the scale asked for where it fits and at the largest that fits where it does not.
#include "ownxserver.h"
#include "testfolder.h"
#include "x11windows.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {

const QSize windowSize(1069, 601);
std::unique_ptr<OwnXServer> ownScreen;
QSize screenSize;

QString screenLine(const TestFolder &folder)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 15000) {
        for (const QString &line : folder.logLines()) {
            if (line.startsWith(QLatin1String("Init ## Screen: ")))
                return line;
        }
        QTest::qWait(50);
    }
    return QString();
}

// The main window among the launcher's: the message box over it is smaller.
QRect mainWindowGeometry(qint64 pid)
{
    QRect largest;
    for (uint32_t window : X11Windows::ofProcess(pid)) {
        const QRect geometry = X11Windows::geometry(window);
        if (geometry.width() * geometry.height() > largest.width() * largest.height())
            largest = geometry;
    }
    return largest;
}

} // namespace

class TestScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void windowFitsTheScreen()
    {
        TestFolder folder;
        folder.write("Updater", "");
        QProcess launcher;
        launcher.setWorkingDirectory(folder.path());
        launcher.setProcessEnvironment(programEnvironment());
        launcher.setStandardOutputFile(QProcess::nullDevice());
        launcher.setStandardErrorFile(folder.filePath("launcher-output.txt"));
        launcher.start(placeProgram(TAVRIX_BINARY, folder.path()), {"-d", "http://127.0.0.1:1"});
        QVERIFY(launcher.waitForStarted());
        QVERIFY(X11Windows::waitForWindow(launcher.processId(), 15000));
        const QString line = screenLine(folder);
        QTest::qWait(300);
        const QRect window = mainWindowGeometry(launcher.processId());
        launcher.kill();
        launcher.waitForFinished();
        qInfo().noquote() << line;
        qInfo() << "window through X" << window;

        const QRegularExpressionMatch scaleMatch = QRegularExpression(QStringLiteral("; scale ([0-9.]+)")).match(line);
        QVERIFY2(scaleMatch.hasMatch(), qPrintable(line));
        const double scale = scaleMatch.captured(1).toDouble();
        QVERIFY2(qAbs(window.width() - windowSize.width() * scale) <= 1
                     && qAbs(window.height() - windowSize.height() * scale) <= 1,
                 "the window is not the size of its scale");
        // A window manager's title bar and borders at the desktop's own scale, as a desktop adds them.
        const double desktopScale = std::max(1.0, qEnvironmentVariableIntValue("TAVRIX_TEST_XFT_DPI") / 96.0);
        const QSize frame(qCeil(8 * desktopScale), qCeil(40 * desktopScale));
        const QRect outer(window.topLeft(), window.size() + frame);
        const QRect screen(QPoint(0, 0), screenSize);
        QVERIFY2(screen.contains(outer), qPrintable(line));
        // Centred, to the rounding of a logical pixel or two.
        const int slack = qCeil(2 * scale) + 1;
        QVERIFY(qAbs(outer.x() - (screen.width() - outer.x() - outer.width())) <= slack);
        QVERIFY(qAbs(outer.y() - (screen.height() - outer.y() - outer.height())) <= slack);

        const QByteArray expected = qgetenv("TAVRIX_TEST_EXPECTED_SCALE");
        if (!expected.isEmpty()) {
            QCOMPARE(scale, expected.toDouble());
        } else {
            QVERIFY(line.contains(QLatin1String("lowered so that the window fits")));
            const double larger = scale + 0.01;
            QVERIFY(windowSize.width() * larger + frame.width() > screenSize.width() + 1
                    || windowSize.height() * larger + frame.height() > screenSize.height() + 1);
        }
    }
};

int main(int argc, char **argv)
{
    const QList<QByteArray> sides = qgetenv("TAVRIX_TEST_SCREEN").split('x');
    screenSize = QSize(sides.value(0).toInt(), sides.value(1).toInt());
    if (screenSize.isEmpty())
        qFatal("TAVRIX_TEST_SCREEN gives no screen size");
    ownScreen = std::make_unique<OwnXServer>(screenSize);
    if (ownScreen->display().isEmpty())
        qFatal("Xvfb did not start");
    qputenv("DISPLAY", ownScreen->display());
    const int dpi = qEnvironmentVariableIntValue("TAVRIX_TEST_XFT_DPI");
    if (dpi > 0 && !ownScreen->setDesktopDpi(dpi))
        qFatal("Xft.dpi could not be set");
    QCoreApplication app(argc, argv);
    TestScreenFit test;
    const int result = QTest::qExec(&test, argc, argv);
    ownScreen.reset();
    return result;
}

#include "test_screenfit.moc"
