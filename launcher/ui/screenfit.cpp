#include "screenfit.h"

#include "startscreen.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtMath>

#include <algorithm>

namespace {

constexpr double baseDpi = 96;
// Below this the texts can no longer be read: a window that still does not fit is cut.
constexpr double smallestScale = 0.5;
const char *const globalFactorVariable = "QT_SCALE_FACTOR";

struct ScaleChoice {
    StartScreen screen;
    double asked = 1;
    double used = 1;
    // QT_SCALE_FACTOR as the player set it, given back once Qt has read the lowered one, so
    // that the programs the launcher starts see the player's own.
    bool lowered = false;
    bool playerHadFactor = false;
    QByteArray playerFactor;
};

ScaleChoice &choice()
{
    static ScaleChoice value;
    return value;
}

double positiveVariable(const char *name)
{
    bool ok = false;
    const double value = qEnvironmentVariable(name).toDouble(&ok);
    return ok && value > 0 ? value : 1.0;
}

// Qt's own switches for the scale that follows the screen's DPI: set to 0, they turn it off.
bool screenScaleTurnedOff()
{
    for (const char *name : {"QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING"}) {
        bool ok = false;
        if (qEnvironmentVariableIntValue(name, &ok) < 1 && ok)
            return true;
    }
    return false;
}

double largestFittingScale(const QSize &windowSize, const StartScreen &screen)
{
    const double across = double(screen.available.width() - screen.frameWidth) / windowSize.width();
    const double down = double(screen.available.height() - screen.frameHeight) / windowSize.height();
    // Two decimals, rounded down, keep the window's device size within the area.
    return std::floor(std::min(across, down) * 100) / 100;
}

QString sizeText(const QSize &size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

QString pointText(const QPoint &point)
{
    return QStringLiteral("%1,%2").arg(point.x()).arg(point.y());
}

} // namespace

void fitScaleToScreen(const QSize &windowSize)
{
    ScaleChoice &chosen = choice();
    chosen.screen = startScreen();
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    const bool screenScales = chosen.screen.dpiSet && !screenScaleTurnedOff();
    if (screenScales)
        QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    const double screenFactor = screenScales ? chosen.screen.dpi / baseDpi : 1.0;
    chosen.asked = positiveVariable(globalFactorVariable) * screenFactor;
    chosen.used = chosen.asked;
    if (chosen.screen.available.isEmpty() || windowSize.isEmpty())
        return;
    const double fitting = largestFittingScale(windowSize, chosen.screen);
    if (fitting >= chosen.asked)
        return;
    chosen.used = std::max(fitting, std::min(chosen.asked, smallestScale));
    chosen.lowered = true;
    chosen.playerHadFactor = qEnvironmentVariableIsSet(globalFactorVariable);
    chosen.playerFactor = qgetenv(globalFactorVariable);
    // Qt multiplies the screen's own factor by this one.
    qputenv(globalFactorVariable, QByteArray::number(chosen.used / screenFactor, 'g', 12));
}

QString placeOnScreen(QWidget *window)
{
    ScaleChoice &chosen = choice();
    if (chosen.lowered) {
        if (chosen.playerHadFactor)
            qputenv(globalFactorVariable, chosen.playerFactor);
        else
            qunsetenv(globalFactorVariable);
        chosen.lowered = false;
    }
    QScreen *screen = window->windowHandle() && window->windowHandle()->screen() ? window->windowHandle()->screen()
                                                                                  : QGuiApplication::primaryScreen();
    if (!screen)
        return QStringLiteral("Screen: none found, the window stays where the system puts it");
    const qreal ratio = screen->devicePixelRatio();
    // In device pixels, as the system gave them where it was asked: Qt's logical figures come
    // back rounded, and a rounded pixel may cut a row of the window.
    const QRect area = screen->availableGeometry();
    const QRect deviceArea = screen == QGuiApplication::primaryScreen() && !chosen.screen.available.isEmpty()
                                 ? chosen.screen.available
                                 : QRect(area.topLeft() * ratio, area.size() * ratio);
    // The title bar and borders: the window manager's once it has framed the window, else the
    // system's usual ones at this scale.
    QSize frame = (window->frameGeometry().size() - window->geometry().size()) * ratio;
    if (frame.isEmpty())
        frame = QSize(chosen.screen.frameWidth, chosen.screen.frameHeight);
    const QSize room((deviceArea.width() - frame.width()) / ratio, (deviceArea.height() - frame.height()) / ratio);
    // Never smaller than its pages need: text larger than the layout's scale makes them grow.
    const QSize smallest = window->minimumSizeHint().expandedTo(window->minimumSize());
    const QSize size = window->size().expandedTo(smallest).boundedTo(room).expandedTo(smallest);
    window->resize(size);
    const QSize outer(qCeil(size.width() * ratio) + frame.width(), qCeil(size.height() * ratio) + frame.height());
    const QPoint devicePlace(deviceArea.x() + std::max(0, (deviceArea.width() - outer.width()) / 2),
                             deviceArea.y() + std::max(0, (deviceArea.height() - outer.height()) / 2));
    window->move(QPoint(qFloor(devicePlace.x() / ratio), qFloor(devicePlace.y() / ratio)));
    QString line = QStringLiteral("Screen: %1 available at %2, %3")
                       .arg(sizeText(deviceArea.size()), pointText(deviceArea.topLeft()),
                            chosen.screen.dpiSet ? QStringLiteral("%1 dpi").arg(chosen.screen.dpi)
                                                 : QStringLiteral("no dpi set by the desktop"));
    if (!chosen.screen.dpiAwareness.isEmpty())
        line += QStringLiteral(", DPI awareness ") + chosen.screen.dpiAwareness;
    line += QStringLiteral("; scale %1").arg(ratio);
    if (qAbs(ratio - chosen.asked) > 0.001)
        line += QStringLiteral(" (asked %1%2)")
                    .arg(chosen.asked)
                    .arg(ratio < chosen.asked ? QStringLiteral(", lowered so that the window fits") : QString());
    line += QStringLiteral("; window %1 (%2 pixels, %3 with its frame) at %4")
                .arg(sizeText(size), sizeText(size * ratio), sizeText(outer), pointText(window->pos() * ratio));
    if (outer.width() > deviceArea.width() || outer.height() > deviceArea.height())
        line += QStringLiteral(", larger than the screen even so");
    return line;
}
