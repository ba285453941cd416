#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "atomicsave.h"
#include "bannerpicture.h"
#include "eventlog.h"
#include "eventnesting.h"
#include "filedownloader.h"
#include "launcherfolders.h"
#include "serverdata.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The banner kept in the cache folder, quoted for a style sheet whatever its path holds.
QString newsStyle()
{
    QString path = newsFilePath();
    path.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QStringLiteral("image: url(\"%1\");").arg(path);
}

// A symbolic link named news.png would have the banner written into its target: the link
// goes, so the banner becomes a file of its own. False when the link cannot be removed.
bool newsFileIsOwnFile()
{
    const QString newsFile = newsFilePath();
    const QFileInfo info(newsFile);
    if (!info.isSymLink())
        return true;
    const QString target = info.symLinkTarget();
    if (!QFile::remove(newsFile)) {
        writeLog(QStringLiteral("Info !! news.png is a symbolic link to '") + target
                 + QStringLiteral("' that cannot be removed; the banner is not saved."));
        return false;
    }
    writeLog(QStringLiteral("Info ## news.png was a symbolic link to '") + target
             + QStringLiteral("'; it was replaced by a new file."));
    return true;
}

} // namespace

void MainWindow::onChangeActualServerStats()
{
    // Inside another wait (a download slower than the timer, a message box) the refresh would
    // hold that wait until the game server answers: the next tick brings the figures instead.
    if (insideAnotherWait())
        return;
    serverData->refreshServerInformation();
    ui->Online_value->setText(serverData->onlineText);
    ui->Ping_value->setText(serverData->pingText);
    ui->Registered_value->setText(serverData->registeredText);
    writeLog(QStringLiteral("Info ## Server stats has been updated."));
}

void MainWindow::startNewsBanner()
{
    // A sign-in while a banner still loads lets the earlier download finish unheard.
    if (newsDownloader) {
        disconnect(newsDownloader, nullptr, this, nullptr);
        connect(newsDownloader, &FileDownloader::downloaded, newsDownloader, &QObject::deleteLater);
    }
    newsDownloader = new FileDownloader(QUrl(serverData->contentBase() + QStringLiteral("imageNews.png")), TransferLimits::newsBanner);
    connect(newsDownloader, &FileDownloader::downloaded, this, &MainWindow::onChangeNewsImage);
    // The banner kept from an earlier run shows while the new one loads, unless it is too big to decode.
    const QString refusal = bannerFileRefusal(newsFilePath());
    if (refusal.isEmpty()) {
        ui->News_content->setStyleSheet(newsStyle());
        return;
    }
    writeLog(QStringLiteral("Info !! the stored image banner is not shown: ") + refusal);
    ui->News_content->setStyleSheet(QString());
}

void MainWindow::onChangeNewsImage()
{
    writeLog(QStringLiteral("onChangeNewsImage"));
    const QByteArray picture = newsDownloader->downloadedData();
    const QString refusal = bannerRefusal(picture);
    if (!refusal.isEmpty()) {
        writeLog(QStringLiteral("Info !! the image banner is refused: ") + refusal);
        newsDownloader->deleteLater();
        newsDownloader = nullptr;
        return;
    }
    if (!newsFileIsOwnFile())
        return;
    newsDownloader->deleteLater();
    newsDownloader = nullptr;
    // A banner that cannot be saved whole leaves the old one shown and on the disk.
    const QString error = saveFileAtomically(newsFilePath(), picture);
    if (!error.isEmpty()) {
        writeLog(QStringLiteral("Info !! failed to save the image banner file: ") + error);
        return;
    }
    // The style sheet is set anew so the label loads the new picture.
    ui->News_content->setStyleSheet(QString());
    ui->News_content->setStyleSheet(newsStyle());
}
