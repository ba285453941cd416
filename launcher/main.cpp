#include "application.h"
#include "commandline.h"
#include "eventlog.h"
#include "launcherfolders.h"
#include "mainwindow.h"
#include "screenfit.h"

#include <QEventLoop>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSplashScreen>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int secondInstanceExit = -42;
constexpr int noticeShownMs = 3000;

// A heading and a line beside a sign, wide enough for both in either language.
QPixmap alreadyRunningPicture(const QStringList &texts)
{
    QFont headingFont;
    headingFont.setPixelSize(22);
    headingFont.setBold(true);
    QFont lineFont;
    lineFont.setPixelSize(15);
    const int textLeft = 130;
    const int textWidth = qMax(QFontMetrics(headingFont).horizontalAdvance(texts.value(0)),
                               QFontMetrics(lineFont).horizontalAdvance(texts.value(1)));
    const QSize size(qMax(480, textLeft + textWidth + 40), 180);
    const qreal ratio = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1.0;

    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(QColor(0x0f, 0x17, 0x13));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x23, 0x23, 0x23));
    painter.drawRoundedRect(QRect(QPoint(10, 10), size - QSize(20, 20)), 12, 12);
    painter.setBrush(QColor(0x3d, 0xb9, 0x3d));
    painter.drawEllipse(QPoint(70, 90), 40, 40);
    QFont signFont = headingFont;
    signFont.setPixelSize(50);
    painter.setFont(signFont);
    painter.setPen(QColor(0x1a, 0x1a, 0x1a));
    painter.drawText(QRect(30, 50, 80, 80), Qt::AlignCenter, QStringLiteral("!"));
    painter.setFont(headingFont);
    painter.setPen(Qt::white);
    painter.drawText(QRect(textLeft, 54, textWidth + 20, 34), Qt::AlignLeft | Qt::AlignVCenter, texts.value(0));
    painter.setFont(lineFont);
    painter.setPen(QColor(0xb4, 0xb4, 0xb4));
    painter.drawText(QRect(textLeft, 92, textWidth + 20, 26), Qt::AlignLeft | Qt::AlignVCenter, texts.value(1));
    return picture;
}

// The running launcher has been asked for its window; this start tells the player and ends.
int tellAlreadyRunning(Application &app)
{
    const QStringList texts = app.askRunningLauncherToShow();
    // For a start from a terminal too.
    std::fprintf(stderr, "%s\n%s\n", texts.value(0).toUtf8().constData(), texts.value(1).toUtf8().constData());
    // The keyboard stays with the launcher window just brought to the front.
    QSplashScreen notice(alreadyRunningPicture(texts), Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    notice.setAttribute(Qt::WA_ShowWithoutActivating);
    notice.setAccessibleName(texts.join(QLatin1Char(' ')));
    notice.show();
    QEventLoop wait;
    QTimer::singleShot(noticeShownMs, &wait, &QEventLoop::quit);
    wait.exec();
    return secondInstanceExit;
}

} // namespace

int main(int argc, char *argv[])
{
    const InfoRequest request = infoRequest(argc, argv);
    if (request != InfoRequest::None) {
        // The answer needs no window, so no display either.
        QCoreApplication app(argc, argv);
        return printInfo(request);
    }
    Q_INIT_RESOURCE(resources);
    fitScaleToScreen(QSize(1069, 601));
    Application app(argc, argv);
    if (!app.lock())
        return tellAlreadyRunning(app);
    const QString problem = makeLauncherFolders();
    if (!problem.isEmpty())
        writeLog(QStringLiteral("Init !! The launcher's folders are not all there, its files may not be kept: ") + problem);
    auto *window = new MainWindow();
    const int result = app.exec();
    delete window;
    return result;
}
