#include "winegame.h"

#include "testfolder.h"

#include <QDir>
#include <QFile>

QString WineGame::makePrefix()
{
    const QString missing = WineSession::missing();
    return missing.isEmpty() ? session.copyTemplate() : missing;
}

std::unique_ptr<FakeGameProcess> WineGame::start(const TestFolder &folder, const QString &subfolder,
                                                 const QString &name, const QString &title,
                                                 QProcessEnvironment settings)
{
    const QString gameFolder = folder.filePath(subfolder);
    QDir().mkpath(gameFolder);
    const QString program = gameFolder + "/" + name;
    if (!QFile::exists(program) && !QFile::copy(WIN32_FAKEGAME_BINARY, program))
        return nullptr;
    command = gameCommand(program, FakeGameProcess::standardArguments());
    if (command.wineProgram.isEmpty())
        return nullptr;
    const QProcessEnvironment wine = session.environment();
    for (const QString &key : wine.keys())
        settings.insert(key, wine.value(key));
    settings.insert("FAKEGAME_TITLE", title);
    return std::make_unique<FakeGameProcess>(command.program, gameFolder, settings, command.arguments);
}

QString titleSeenByTheGame(const QString &gameFolder)
{
    QFile file(gameFolder + "/fakegame-title.txt");
    QString title = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    if (title.endsWith('\n'))
        title.chop(1);
    return title;
}
