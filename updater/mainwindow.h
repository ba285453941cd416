#pragma once

#include "updateoutcome.h"

#include <QFutureWatcher>
#include <QLockFile>
#include <QMainWindow>
#include <QUrl>

class FileDownloader;

namespace Ui {
class MainWindow;
}

// Downloads the launcher archive to disk and its signature, has them checked and, once the
// launcher that started it has ended, installed off the GUI thread, then starts the launcher
// and ends. First it completes or undoes an update that an earlier run left unfinished. On any
// failure it says why, then starts the launcher that is there and ends with status 1. Only one
// updater at a time changes the launcher folder.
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
    // Shows why the update failed, then starts the launcher that is there.
    void fail(const QString &text);
    // Shows a failure until the player closes it or a few seconds pass, then ends with status 1.
    void showNotice(const QString &text);
    void endNotice();
    QString failureText(const UpdateOutcome &outcome) const;
    QString launcherMissingText() const;
    QString launcherPath() const;
    bool launcherExists() const;
    bool startLauncher();

    FileDownloader *downloader = nullptr;
    Ui::MainWindow *ui;
    FileDownloader *signatureDownloader = nullptr;
    QFutureWatcher<UpdateOutcome> installation;
    const QUrl signatureUrl;
    const QString folder;
    QLockFile updateLock;
    bool noticeShown = false;
    bool startLauncherAfterNotice = false;
};
