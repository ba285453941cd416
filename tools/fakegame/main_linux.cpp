// Substitute game program. It behaves as the launcher expects of the game: one main
// window of class "GameFrame", exactly four arguments, an exit code, killable at any time.
//
// Environment:
//   FAKEGAME_ARGUMENTS_FILE  where the arguments are written, one a line
//                            (default: fakegame-arguments.txt in the current directory)
//   FAKEGAME_TITLE           the window title, may be empty (default: "Need for Speed World")
//   FAKEGAME_EXIT_CODE       the exit code (default 0), on close or after FAKEGAME_RUN_MS
//   FAKEGAME_RUN_MS          ends the game by itself after this many milliseconds
//   FAKEGAME_STDERR_MB       writes this many MiB of diagnostic lines to standard error once
//                            its window is shown, as a game under Wine can
// Its last words, on standard output, name its exit code and its sign-in token.

#include "noise.h"
#include "windowtitle.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

const int expectedArguments = 4;
const int wrongArgumentsExit = 2;

void writeArguments(const QStringList &arguments)
{
    const QString path = qEnvironmentVariableIsSet("FAKEGAME_ARGUMENTS_FILE")
                             ? qEnvironmentVariable("FAKEGAME_ARGUMENTS_FILE")
                             : QStringLiteral("fakegame-arguments.txt");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        std::fprintf(stderr, "nfsw.exe: cannot write %s\n", qPrintable(path));
        return;
    }
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    for (const QString &argument : arguments)
        stream << argument << '\n';
}

} // namespace

int main(int argc, char *argv[])
{
    // The class part of WM_CLASS is the application name at the first window.
    QApplication::setApplicationName(QStringLiteral("GameFrame"));
    QApplication app(argc, argv);

    const QStringList arguments = app.arguments().mid(1);
    writeArguments(arguments);
    if (arguments.size() != expectedArguments) {
        std::fprintf(stderr, "nfsw.exe: expected %d arguments, got %d\n", expectedArguments, int(arguments.size()));
        return wrongArgumentsExit;
    }
    const int exitCode = qEnvironmentVariableIntValue("FAKEGAME_EXIT_CODE");

    const QString title = qEnvironmentVariableIsSet("FAKEGAME_TITLE") ? qEnvironmentVariable("FAKEGAME_TITLE")
                                                                      : QStringLiteral("Need for Speed World");
    QWidget window;
    window.setWindowTitle(title);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Substitute game program"), &window));
    layout->addWidget(new QLabel(QStringLiteral("Server: ") + arguments.at(1), &window));
    layout->addWidget(new QLabel(QStringLiteral("Account: ") + arguments.at(3), &window));
    window.resize(480, 160);
    window.show();
    if (title.isEmpty())
        clearWindowTitle(window);

    if (qEnvironmentVariableIsSet("FAKEGAME_STDERR_MB"))
        writeNoise(qEnvironmentVariableIntValue("FAKEGAME_STDERR_MB"),
                   [](const char *data, size_t size) { std::fwrite(data, 1, size, stderr); });
    if (qEnvironmentVariableIsSet("FAKEGAME_RUN_MS"))
        QTimer::singleShot(qEnvironmentVariableIntValue("FAKEGAME_RUN_MS"), &app, &QApplication::quit);
    app.exec();
    std::printf("nfsw.exe: ends with code %d (token %s)\n", exitCode, qPrintable(arguments.at(2)));
    std::fflush(stdout);
    return exitCode;
}
