#pragma once

#include <QMainWindow>

#include <memory>

class Desktop;
class LocalData;
class QProcess;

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

public slots:
    void on_changeStatusFilesChecker(QString status);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void checkUpdaterPresence();

    std::unique_ptr<Desktop> ownDesktop;
    QProcess *gameProcess = nullptr;
    Ui::MainWindow *ui;
    LocalData *localData;
};
