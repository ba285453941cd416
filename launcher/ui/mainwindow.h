#pragma once

#include <QMainWindow>

#include <memory>

class AccountClient;
class Desktop;
class FileDownloader;
class LocalData;
class QProcess;
class QTimer;
class ServerData;

namespace Ui {
class MainWindow;
}

// The launcher's window and the composition root of its long-lived objects.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Without a desktop the window shows real message boxes over itself.
    explicit MainWindow(Desktop *desktop = nullptr, QWidget *parent = nullptr);
    ~MainWindow() override;

    [[noreturn]] void quitLauncher();

    void startNewsBanner();

public slots:
    void on_changeStatusFilesChecker(QString status);
    void onChangeActualServerStats();
    void onChangeNewsImage();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void applyLaunchArguments();
    void checkUpdaterPresence();

    std::unique_ptr<Desktop> ownDesktop;
    QProcess *gameProcess = nullptr;
    Ui::MainWindow *ui;
    QTimer *statsTimer = nullptr;
    AccountClient *accountClient = nullptr;
    FileDownloader *newsDownloader = nullptr;
    ServerData *serverData = nullptr;
    LocalData *localData;
};
