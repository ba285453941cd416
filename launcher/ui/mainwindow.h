#pragma once

#include "gameprocess.h"
#include "gamestartcheck.h"
#include "gamesettings.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>

#include <memory>

class AccountClient;
class Anticheat;
class Desktop;
class FileDownloader;
class GameOutputTail;
class LocalData;
class QPushButton;
class QTimer;
class QTranslator;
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

    // "ru" or "en"; anything else falls back to Russian. With save on, the choice is stored.
    void changeLanguage(const QString &code, bool save);
    // Checks the master service and the account, then shows the page that fits.
    bool set_start_window(const QString &email, const QString &digest, bool saveCredentials, bool reportRefusal);
    void startNewsBanner();

private slots:
    void on_play_button_clicked();
    void on_auth_auth_send_button_clicked();
    void on_auth_reg_send_button_clicked();
    void on_auth_auth_forgot_pass_button_clicked();
    void on_logged_forgot_password_clicked();
    void on_auth_auth_email_lineEdit_textChanged(const QString &text);
    void on_auth_discord_button_clicked();
    void on_auth_vk_button_clicked();
    void on_auth_tg_button_clicked();
    void on_fb_discord_button_clicked();
    void on_fb_vk_button_clicked();
    void on_fb_tg_button_clicked();
    void openDiscordLink();
    void openVKLink();
    void openTelegramLink();
    void on_change_lang_ru_clicked();
    void on_change_lang_en_clicked();
    void on_open_records_button_clicked();
    void on_feedback_button_clicked();
    void on_settings_button_clicked();
    void on_change_lang_ru2_clicked();
    void on_change_lang_en2_clicked();
    void on_change_path_to_the_game_clicked();
    void on_logout_clicked();
    void on_ls_button_clicked();
    void on_create_shortcut_clicked();
    void on_rulesButton_clicked();
    void on_webMapButton_clicked();
    void on_reset_fe_attrib_clicked();
    void on_reinstall_check_clicked();
    void on_gs_button_clicked();
    void on_save_button_clicked();
    void on_load_retry_button_clicked();

public slots:
    void on_PLAY_clicked();
    void InitGameStart();
    void processFinished(int code, QProcess::ExitStatus status);
    void ReInstall_Successful();
    void ReInstall_Error();
    void on_changeStatusFilesChecker(QString status);
    void onChangeActualServerStats();
    void onChangeNewsImage();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The arguments of a sign-in check, kept when the master service fails so it can be tried again.
    struct AccountCheck {
        QString email;
        QString digest;
        bool saveCredentials = false;
        bool reportRefusal = false;
    };
    // While it lives, the buttons that send requests to the account service take no clicks,
    // the one that sent this request says that it waits, and so does the mouse pointer.
    class RequestWait
    {
    public:
        RequestWait(MainWindow *window, QObject *sentBy);
        ~RequestWait();
        RequestWait(const RequestWait &) = delete;
        RequestWait &operator=(const RequestWait &) = delete;

    private:
        MainWindow *window;
    };

    // -1 when the master service failed, otherwise the result of check_user.
    int checkAccount(const QString &email, const QString &digest, QString &description);
    void acceptAccount(const QString &email, const QString &digest, bool saveCredentials);
    void showMasterServiceFailure(const AccountCheck &check);
    void showConnectionState();
    void showRequestWaiting();
    QList<QPushButton *> requestButtons() const;
    void connectEnterKeys();
    // Focus, tab order, buddies and shortcuts, once the form and its added rows exist.
    void setUpKeyboard();
    void focusFirstControl();
    void refreshAccessibleTexts();
    void applyLaunchArguments();
    void checkUpdaterPresence();
    void refreshWindowTitle();
    void refreshDynamicTexts();
    void changeQtLanguage(const QString &code);
    void installStartCatalogue();
    void showGamePath();
    void openWebLink(const QString &link);
    void recoverPassword();
    void leaveReinstallMode(bool enablePlay);
    // Checks that the game can start on this system, offers to mend what the launcher can, and
    // tells the player what is missing otherwise.
    bool gameCanStart(const QString &gamePath);
    void showGameStartWork(GameStartWork work);
    void gameStartFailed(QProcess::ProcessError error);
    void writeGameOutput();
    void reportQuickGameEnd(const QString &exit);
    void setLaunchStatus(const QString &status);
    void showLaunchProgress(int value, int maximum);
    GameSettings gameSettingsOnPage() const;
    void showGameSettings(const GameSettings &values);

    std::unique_ptr<Desktop> ownDesktop;
    QProcess *gameProcess = nullptr;
    // How the latest game was started, and the tail of its output (it lives with its process).
    GameCommand gameStart;
    QPointer<GameOutputTail> gameOutput;
    bool gameOutputLogged = false;
    // Since the latest game's start.
    QElapsedTimer gameRunTime;
    Ui::MainWindow *ui;
    QTimer *statsTimer = nullptr;
    AccountClient *accountClient = nullptr;
    FileDownloader *newsDownloader = nullptr;
    ServerData *serverData = nullptr;
    QTranslator *translator = nullptr;
    // Qt's own texts (standard buttons, file dialogs) in the same language.
    QTranslator *qtTranslator = nullptr;
    LocalData *localData;
    Anticheat *anticheat = nullptr;
    // Set while the loading page tells that the master service failed.
    bool masterServiceFailed = false;
    AccountCheck failedCheck;
    // While a request to the account service runs: how many, the button that sent it, its caption.
    int requestsWaiting = 0;
    QPointer<QPushButton> waitingButton;
    QString waitingButtonCaption;
};
