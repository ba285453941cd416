#pragma once

#include "refserverprocess.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class TestFolder;

// What the PLAY tests play against: the reference server on a port chosen before any window
// exists, with one account, publishing a game folder (a substitute game and one data file)
// and its manifest; and launcher folders signed in to it.
class PlayScene
{
public:
    static const QString racer;
    static const QString racerPassword;
    static const QByteArray gameData;

    // game: the substitute game program the server publishes and the launchers have.
    PlayScene(quint16 port, const QString &game);

    // Publishes the game and starts the server; a failure fails the running test.
    void start();
    // The master service's file, with or without the base game archive's link.
    void publish(const QByteArray &archiveLink = QByteArray());
    // A file of the server's data folder.
    QString dataPath(const QString &name) const;
    QString engineUrl() const;
    RefServerProcess &server() { return *refServer; }

    // A game folder as the server publishes it.
    void makeGameFolder(const QString &folder) const;
    // A signed-in launcher whose game folder is folder/game; settings are added to the file's.
    void signIn(const TestFolder &folder, const QByteArray &settings, const QByteArray &language = "en") const;

private:
    quint16 port;
    QString game;
    QTemporaryDir data;
    std::unique_ptr<RefServerProcess> refServer;
};
