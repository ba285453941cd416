// The main window at the scales players use, chosen the way the launcher chooses them: the
// window fits the screen, title bar included, and every caption is whole, on every page and in
// both languages. One run is one setting; its CTest entry gives the variables a desktop sets
// and the size of the screen, an Xvfb of the test's own (TAVRIX_TEST_SCREEN, TAVRIX_TEST_XFT_DPI).
// Pictures of the pages go to the build folder, to be looked at.
#include "mainwindow.h"
#include "programnames.h"
#include "screenfit.h"
#include "scripteddesktop.h"
#include "testfolder.h"
#include "windowtest.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QWindow>
#include <QtTest>

#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include "ownxserver.h"
#endif

namespace {

// The window at scale 1, as the launcher's main asks for it.
const QSize windowSize(1069, 601);

bool isScrolled(const QWidget *widget, const QWidget *page)
{
    for (const QWidget *parent = widget->parentWidget(); parent && parent != page; parent = parent->parentWidget()) {
        if (qobject_cast<const QScrollArea *>(parent))
            return true;
    }
    return false;
}

QString caption(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->pixmap(Qt::ReturnByValue).isNull() ? label->text() : QString();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    return QString();
}

// What the caption of a label or button needs, against what the layout gave it.
QString cutCaption(const QWidget *widget)
{
    // A field's text is as tall as its font: the field must be too.
    if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QComboBox *>(widget)) {
        if (widget->sizeHint().height() <= widget->height())
            return QString();
        return QStringLiteral("%1 needs a height of %2, has %3")
            .arg(widget->objectName())
            .arg(widget->sizeHint().height())
            .arg(widget->height());
    }
    const QString text = caption(widget);
    if (text.isEmpty())
        return QString();
    const auto *label = qobject_cast<const QLabel *>(widget);
    const QSize needed = label && label->wordWrap() ? QSize(label->minimumSizeHint().width(),
                                                            label->heightForWidth(label->width()))
                                                    : widget->sizeHint();
    if (needed.width() <= widget->width() && needed.height() <= widget->height())
        return QString();
    return QStringLiteral("\"%1\" (%2) needs %3x%4, has %5x%6")
        .arg(text, widget->objectName())
        .arg(needed.width())
        .arg(needed.height())
        .arg(widget->width())
        .arg(widget->height());
}

// Widgets side by side in one parent must not run into each other.
QStringList overlaps(const QList<QWidget *> &widgets)
{
    QStringList found;
    for (int i = 0; i < widgets.size(); ++i) {
        for (int j = i + 1; j < widgets.size(); ++j) {
            const QWidget *a = widgets[i];
            const QWidget *b = widgets[j];
            if (a->parentWidget() == b->parentWidget() && a->geometry().intersects(b->geometry()))
                found << QStringLiteral("%1 runs into %2").arg(a->objectName(), b->objectName());
        }
    }
    return found;
}

QStringList problemsOf(QWidget *page, QWidget *window)
{
    QStringList problems;
    QList<QWidget *> shown;
    for (QWidget *widget : page->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(window) || widget->objectName().startsWith(QLatin1String("qt_"))
            || widget->objectName().isEmpty())
            continue;
        if (!isScrolled(widget, page)
            && !window->rect().contains(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size())))
            problems << widget->objectName() + QStringLiteral(" reaches past the window");
        const QString cut = cutCaption(widget);
        if (!cut.isEmpty())
            problems << cut;
        shown << widget;
        // A list that scrolls shows each row whole once scrolled to it: its rows keep their room.
        if (auto *area = qobject_cast<QScrollArea *>(widget); area && area->widget()) {
            const int needed = area->widget()->minimumSizeHint().height();
            if (area->widget()->height() < needed)
                problems << QStringLiteral("%1 squeezes its rows into %2 of %3 pixels")
                                .arg(area->objectName())
                                .arg(area->widget()->height())
                                .arg(needed);
        }
    }
    return problems + overlaps(shown);
}

// The title bar and borders a desktop adds, in device pixels, as the launcher allows for them:
// a window manager's frame is not there under Xvfb. Windows' own frame is in the frame geometry.
QSize frameAllowance()
{
#ifdef Q_OS_WIN
    return QSize();
#else
    const double desktopScale = std::max(1.0, qEnvironmentVariableIntValue("TAVRIX_TEST_XFT_DPI") / 96.0);
    return QSize(qCeil(8 * desktopScale), qCeil(40 * desktopScale));
#endif
}

} // namespace

class TestLayoutScale : public QObject
{
    Q_OBJECT

    const QString tag = qEnvironmentVariable("TAVRIX_TEST_SCALE_NAME", QStringLiteral("default"));

    static std::unique_ptr<MainWindow> openWindow(const TestFolder &folder, const QString &language,
                                                  ScriptedDesktop &desktop)
    {
        folder.write(updaterProgramName(), "");
        folder.write("settings.xml", "<SETTINGS><language>" + language.toUtf8()
                                         + "</language><path_to_game>C:/Games/Need for Speed World/nfsw.exe"
                                           "</path_to_game></SETTINGS>");
        auto window = std::make_unique<MainWindow>(&desktop);
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        return window;
    }

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(resources);
    }

    // Where the window fits at the scale asked for, that scale, fractions kept; where it does
    // not, the largest scale at which it does. Either way the whole window is on the screen.
    void windowFitsTheScreen()
    {
        TestFolder folder;
        ScriptedDesktop desktop;
        const std::unique_ptr<MainWindow> window = openWindow(folder, "en", desktop);
        QVERIFY(window);
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("the offscreen platform's screen is not the one the system reports");
        QScreen *screen = window->windowHandle()->screen();
        const qreal scale = screen->devicePixelRatio();
        // In device pixels: logical ones are rounded at fractional scales.
        const QRect area(screen->availableGeometry().topLeft() * scale, screen->availableGeometry().size() * scale);
        const QRect outer(window->frameGeometry().topLeft() * scale,
                          window->frameGeometry().size() * scale + frameAllowance());
        const QSize frame = outer.size() - window->size() * scale;
        qInfo().noquote() << tag << "scale" << scale << "screen" << area.size() << "window" << window->size() * scale
                          << "at" << window->pos() * scale;
        QVERIFY2(area.contains(outer), qPrintable(QStringLiteral("%1x%2 at %3,%4 with its title bar, on %5x%6")
                                                      .arg(outer.width())
                                                      .arg(outer.height())
                                                      .arg(outer.x())
                                                      .arg(outer.y())
                                                      .arg(area.width())
                                                      .arg(area.height())));
        // Centred, to the rounding of a logical pixel or two.
        const int slack = qCeil(2 * scale) + 1;
        QVERIFY(qAbs((outer.x() - area.x()) - (area.x() + area.width() - outer.x() - outer.width())) <= slack);
        QVERIFY(qAbs((outer.y() - area.y()) - (area.y() + area.height() - outer.y() - outer.height())) <= slack);
        const QByteArray expected = qgetenv("TAVRIX_TEST_EXPECTED_SCALE");
        if (!expected.isEmpty()) {
            QCOMPARE(scale, expected.toDouble());
            return;
        }
        // Lowered to fit: a hundredth more and the window would reach past the screen.
        const double larger = scale + 0.01;
        QVERIFY2(windowSize.width() * larger + frame.width() > area.width() + 1
                     || windowSize.height() * larger + frame.height() > area.height() + 1,
                 qPrintable(QStringLiteral("scale %1 was lowered though %2 fits").arg(scale).arg(larger)));
    }

    void everyCaptionIsWhole_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("ru") << "ru";
    }
    void everyCaptionIsWhole()
    {
        QFETCH(QString, language);
        TestFolder folder;
        ScriptedDesktop desktop;
        const std::unique_ptr<MainWindow> window = openWindow(folder, language, desktop);
        QVERIFY(window);
        auto *status = child<QStackedWidget>(*window, "StatusFrame");
        auto *main = child<QStackedWidget>(*window, "MainFrame");
        const QString shots = QStringLiteral(TAVRIX_SCREENSHOT_DIR);
        QDir().mkpath(shots);
        QStringList problems;
        auto look = [&](const QString &name, QWidget *page) {
            QCoreApplication::processEvents();
            window->grab().save(shots + QStringLiteral("/scale-%1-%2-%3.png").arg(tag, name, language));
            for (const QString &problem : problemsOf(page, window.get()))
                problems << name + QStringLiteral(": ") + problem;
        };
        // The master service is unreachable: the loading page tells so and offers to try again.
        QTRY_VERIFY(child<QWidget>(*window, "load_retry_button")->isVisible());
        look("loading", status->widget(1));
        status->setCurrentIndex(2);
        look("authorization", status->widget(2));
        status->setCurrentIndex(0);
        click(*window, "play_button");
        look("play", main->widget(0));
        click(*window, "feedback_button");
        look("feedback", main->widget(1));
        click(*window, "settings_button");
        look("settings-launcher", main->widget(2));
        click(*window, "gs_button");
        look("settings-game", main->widget(2));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }
};

#ifdef Q_OS_WIN
// Windows reads its DPI setting as a program starts: the setting is made, then the test runs
// again in a process of its own. -1 when this process is the one to run the test.
int runAtLogPixels()
{
    const DWORD dpi = DWORD(qEnvironmentVariableIntValue("TAVRIX_TEST_LOGPIXELS"));
    if (dpi == 0 || qEnvironmentVariableIsSet("TAVRIX_TEST_LOGPIXELS_SET"))
        return -1;
    if (RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", REG_DWORD, &dpi, sizeof(dpi))
        != ERROR_SUCCESS)
        qFatal("LogPixels could not be set");
    SetEnvironmentVariableW(L"TAVRIX_TEST_LOGPIXELS_SET", L"1");
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, GetCommandLineW(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        qFatal("the test could not start again");
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return int(code);
}
#endif

int main(int argc, char **argv)
{
#ifdef Q_OS_WIN
    const int atLogPixels = runAtLogPixels();
    if (atLogPixels >= 0)
        return atLogPixels;
#else
    std::unique_ptr<OwnXServer> screen;
    const QByteArray screenSize = qgetenv("TAVRIX_TEST_SCREEN");
    if (!screenSize.isEmpty()) {
        const QList<QByteArray> sides = screenSize.split('x');
        screen = std::make_unique<OwnXServer>(QSize(sides.value(0).toInt(), sides.value(1).toInt()));
        if (screen->display().isEmpty())
            qFatal("Xvfb did not start");
        qputenv("DISPLAY", screen->display());
        const int dpi = qEnvironmentVariableIntValue("TAVRIX_TEST_XFT_DPI");
        if (dpi > 0 && !screen->setDesktopDpi(dpi))
            qFatal("Xft.dpi could not be set");
    }
#endif
    // As the launcher does, before the application object exists.
    fitScaleToScreen(windowSize);
    QByteArray program(argv[0]);
    QByteArray mode("d");
    QByteArray host = unreachableHost();
    char *launcherArgv[] = {program.data(), mode.data(), host.data(), nullptr};
    int launcherArgc = 3;
    EventNestingApplication app(launcherArgc, launcherArgv);
    TestLayoutScale test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_layoutscale.moc"
