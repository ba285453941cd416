#pragma once

#include "gamewindow.h"
#include "windowsprogram.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QSet>
#include <QString>

struct GameCommand;

// A game that Wine runs: its windows exist only inside its Wine prefix, and the title that the
// game and other Windows programs see changes only through Wine. So a Win32 helper program,
// run by the same Wine in the same prefix for the whole supervision, is asked for them.
class WineGameWindow : public GameWindow
{
public:
    explicit WineGameWindow(const GameCommand &command);
    ~WineGameWindow() override;

    bool find(const QString &processName, const QString &windowClass, Handle &window) override;
    QByteArray title(Handle window, int maxLength) override;
    bool setTitle(Handle window, const QByteArray &title) override;
    bool ready() const override;

    // The helper of the game's kind (a 32-bit one runs wherever a 32-bit game does), looked for
    // in TAVRIX_GAMEWINDOW_HELPER when set, else beside the launcher, else in the launcher's
    // installed helper folder.
    static QString helperPath(ProgramKind kind);

private:
    void startHelper();
    // The fields of the helper's answer after the id; empty when none came in time.
    QList<QByteArray> ask(const QByteArray &request);
    // Writes why the helper cannot serve, once for each reason.
    void tellOnce(const QString &reason);

    QString wineProgram;
    QString helper;
    QProcess process;
    quint64 lastId = 0;
    QSet<QString> told;
};
