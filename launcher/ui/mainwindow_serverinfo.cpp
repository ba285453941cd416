#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "eventlog.h"
#include "filedownloader.h"
#include "serverdata.h"

#include <QFile>

namespace {
const QString newsFile = QStringLiteral("news.png");
const QString newsStyle = QStringLiteral("image: url(news.png);");
}

void MainWindow::onChangeActualServerStats()
{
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
    newsDownloader = new FileDownloader(QUrl(serverData->contentBase() + QStringLiteral("imageNews.png")));
    connect(newsDownloader, &FileDownloader::downloaded, this, &MainWindow::onChangeNewsImage);
    ui->News_content->setStyleSheet(newsStyle);
}

void MainWindow::onChangeNewsImage()
{
    writeLog(QStringLiteral("onChangeNewsImage"));
    QFile file(newsFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        writeLog(QStringLiteral("Info !! failed to save the image banner file: ") + file.errorString());
        return;
    }
    file.write(newsDownloader->downloadedData());
    file.close();
    newsDownloader->deleteLater();
    newsDownloader = nullptr;
    // The style sheet is set anew so the label loads the new picture.
    ui->News_content->setStyleSheet(QString());
    ui->News_content->setStyleSheet(newsStyle);
}
