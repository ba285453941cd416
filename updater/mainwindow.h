#pragma once

#include "updateoutcome.h"

#include <QFutureWatcher>
#include <QMainWindow>
#include <QUrl>

class FileDownloader;

namespace Ui {
class MainWindow;
}

// Downloads the launcher archive and its signature, has them checked and installed off the
// GUI thread, then starts the launcher and ends. On any failure it says why, starts the
// launcher that is there and ends shortly after with status 1.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(const QUrl &archiveUrl, QWidget *parent = nullptr);
    ~MainWindow() override;

public slots:
    void Unzip();
    void change_downloader_progressbar();

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void signatureDownloaded();
    void installFinished();

private:
    // Starts the launcher that is there and shows why the update failed.
    void fail(const QString &text);
    // Shows a failure for a while, then ends with status 1.
    void showNotice(const QString &text);
    QString failureText(const UpdateOutcome &outcome) const;
    QString launcherMissingText() const;
    bool startLauncher();

    FileDownloader *downloader;
    Ui::MainWindow *ui;
    FileDownloader *signatureDownloader = nullptr;
    QFutureWatcher<UpdateOutcome> installation;
    const QUrl signatureUrl;
    const QString folder;
    int exitStatus = 0;
};
