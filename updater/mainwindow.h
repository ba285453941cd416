#pragma once

#include "updateinstaller.h"
#include "updateoutcome.h"
#include "updatestatement.h"

#include <QFutureWatcher>
#include <QLockFile>
#include <QMainWindow>
#include <QUrl>

class FileDownloader;

namespace Ui {
class MainWindow;
}

// Fetches the signed statement of this platform's update and, when it describes a newer build
// of this launcher, downloads the archive to disk, hashing it as it comes; once the launcher
// that started it has ended, installs it off the GUI thread, then starts the launcher and ends.
// First it completes or undoes an update that an earlier run left unfinished. On any failure
// it says why, records the outcome for the launcher, starts the launcher that is there and
// ends with status 1. Only one updater at a time changes the launcher folder. Closed at any
// moment, it leaves the old or the new launcher running.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // updateFolder: where this platform's statement, signature and archive are published.
    explicit MainWindow(const QUrl &updateFolder, QWidget *parent = nullptr);
    ~MainWindow() override;

public slots:
    void Unzip();
    void change_downloader_progressbar();

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void statementDownloaded();
    void signatureDownloaded();
    void installFinished();

private:
    // Shows why the update failed, then starts the launcher that is there.
    void fail(const UpdateOutcome &outcome);
    // Shows a failure until the player closes it or a few seconds pass, then ends with status 1.
    void showNotice(const QString &text);
    void endNotice();
    void record(const UpdateOutcome &outcome);
    QString failureText(const UpdateOutcome &outcome) const;
    QString launcherMissingText() const;
    QString launcherPath() const;
    bool launcherExists() const;
    bool startLauncher();
    void cancelDownloads();

    FileDownloader *downloader = nullptr;
    Ui::MainWindow *ui;
    FileDownloader *statementDownloader = nullptr;
    FileDownloader *signatureDownloader = nullptr;
    QFutureWatcher<UpdateOutcome> installation;
    const QUrl updateFolder;
    const QString folder;
    const RunningBuild build;
    QLockFile updateLock;
    QByteArray statementText;
    UpdateStatement statement;
    bool noticeShown = false;
    bool startLauncherAfterNotice = false;
};
