/*
 * Finds the game's window and reads and sets its title, through Wine's own class or directly over
 * X11. For a native game, find collects matching processes from /proc, walks the X window tree for
 * windows of the class, and pairs the two by process id. The X11 methods open a connection of
 * their own and close it on return, so nothing is kept between calls. A handle is just the X
 * window id, and the window behind it may be gone by the next call.
 */
#include "gamewindow.h"

#include "gameprocess.h"
#include "gamewindow_wine.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Empty when the process has ended or the file may not be read; such a process then simply fails
// the name comparison.
QByteArray readProcFile(uint pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? file.readAll() : QByteArray();
}

// A native program shows its file name as the kernel's process name; under Wine the
// name may show only in argv[0], often as a Windows path.
bool isNamed(uint pid, const QByteArray &name)
{
    QByteArray comm = readProcFile(pid, "comm");
    if (comm.endsWith('\n'))
        comm.chop(1);
    // The kernel cuts comm to 15 bytes, so a longer name cannot match here and is left to argv[0].
    if (comm == name)
        return true;
    const QByteArray cmdline = readProcFile(pid, "cmdline");
    const QByteArray argv0 = cmdline.left(cmdline.indexOf('\0'));
    // Both separators count: in C:\game\a.exe the last one is at 7, so the name starts at 8.
    // Without a separator the result is -1 and the whole text is compared.
    const int separator = std::max(argv0.lastIndexOf('/'), argv0.lastIndexOf('\\'));
    return argv0.mid(separator + 1) == name;
}

// Ids of the processes of that name, in ascending order.
std::vector<uint> processesNamed(const QString &processName)
{
    const QByteArray name = QFile::encodeName(processName);
    std::vector<uint> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isNumber = false;
        const uint pid = entry.toUInt(&isNumber);
        if (isNumber && isNamed(pid, name))
            pids.push_back(pid);
    }
    // entryList sorts the names as text, which puts 1000 before 999, so the ids are sorted again
    // as numbers.
    std::sort(pids.begin(), pids.end());
    return pids;
}

template<typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// xcb hands over replies as malloc memory that the caller must free. A failed request gives null,
// which callers test for before use.
template<typename T>
Reply<T> take(T *reply)
{
    return Reply<T>(reply, &std::free);
}

// Owns one connection to the default display. xcb_connect returns an object even on failure, so
// ok() must be checked before any request, and the destructor disconnects in either case. A copy
// would disconnect the same connection twice, hence no copying.
class Connection
{
public:
    Connection() : c(xcb_connect(nullptr, nullptr)) {}
    ~Connection() { xcb_disconnect(c); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool ok() const { return !xcb_connection_has_error(c); }

    // Waits for the server's answer. The 0 makes the server create an atom it does not know yet,
    // so XCB_ATOM_NONE means the request failed.
    xcb_atom_t atom(const char *name) const
    {
        const auto reply = take(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // Only sends the request; the cookie goes to property() for the answer. The length counts
    // units of 4 bytes: 1024 reads at most 4096 bytes, and a longer value arrives cut.
    xcb_get_property_cookie_t askProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint32_t longs) const
    {
        return xcb_get_property(c, 0, window, property, type, 0, longs);
    }

    // The property's bytes when it has the type asked for; empty otherwise.
    QByteArray property(xcb_get_property_cookie_t cookie, xcb_atom_t type) const
    {
        const auto reply = take(xcb_get_property_reply(c, cookie, nullptr));
        if (!reply || reply->type != type)
            return QByteArray();
        return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    }

    xcb_connection_t *const c;
};

struct ClassWindow {
    xcb_window_t window;
    uint pid;
};

QByteArray classOf(const QByteArray &wmClass)
{
    // WM_CLASS holds the instance name and the class name, each ended by a zero byte.
    const QList<QByteArray> parts = wmClass.split('\0');
    // For example, "game", zero, "Game", zero splits into "game", "Game" and an empty part; index
    // 1 is the class.
    return parts.size() >= 2 ? parts.at(1) : QByteArray();
}

// Every window of that class with the process id it names, the whole tree walked level
// by level (a window manager puts client windows inside frames), one round trip a level.
std::vector<ClassWindow> windowsOfClass(const Connection &x, const QByteArray &windowClass)
{
    const xcb_atom_t pidAtom = x.atom("_NET_WM_PID");
    std::vector<ClassWindow> found;
    // The walk starts at the root of the first screen only.
    std::vector<xcb_window_t> level{xcb_setup_roots_iterator(xcb_get_setup(x.c)).data->root};
    while (!level.empty()) {
        std::vector<xcb_query_tree_cookie_t> trees;
        std::vector<xcb_get_property_cookie_t> classes;
        std::vector<xcb_get_property_cookie_t> pids;
        // The requests for the whole level go out before the first reply is read. The three lists
        // grow in step, so index i belongs to level[i] in each of them.
        for (xcb_window_t window : level) {
            trees.push_back(xcb_query_tree(x.c, window));
            classes.push_back(x.askProperty(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 64));
            pids.push_back(x.askProperty(window, pidAtom, XCB_ATOM_CARDINAL, 1));
        }
        std::vector<xcb_window_t> next;
        for (size_t i = 0; i < level.size(); ++i) {
            const QByteArray pid = x.property(pids[i], XCB_ATOM_CARDINAL);
            // A window that names no process id cannot be paired with a process and is left out,
            // but its children are still visited.
            if (classOf(x.property(classes[i], XCB_ATOM_STRING)) == windowClass && pid.size() == 4) {
                uint32_t value = 0;
                std::memcpy(&value, pid.constData(), 4);
                found.push_back({level[i], value});
            }
            // A window can close between being listed and being asked; its branch is dropped and
            // the walk goes on.
            const auto tree = take(xcb_query_tree_reply(x.c, trees[i], nullptr));
            if (!tree)
                continue;
            const xcb_window_t *children = xcb_query_tree_children(tree.get());
            next.insert(next.end(), children, children + xcb_query_tree_children_length(tree.get()));
        }
        level.swap(next);
    }
    return found;
}

// A game the system runs itself: its process in /proc, its window on the X display.
class X11GameWindow : public GameWindow
{
public:
    bool find(const QString &processName, const QString &windowClass, Handle &window) override;
    QByteArray title(Handle window, int maxLength) override;
    bool setTitle(Handle window, const QByteArray &title) override;
};

bool X11GameWindow::find(const QString &processName, const QString &windowClass, Handle &window)
{
    // Processes come first, so the X server is not contacted while the game is not running.
    const std::vector<uint> pids = processesNamed(processName);
    if (pids.empty())
        return false;
    const Connection x;
    if (!x.ok())
        return false;
    const std::vector<ClassWindow> windows = windowsOfClass(x, windowClass.toLatin1());
    // The outer loop runs over the processes: the lowest id that owns a window wins, wherever its
    // window is in the tree. The window argument is written only on success.
    for (uint pid : pids) {
        for (const ClassWindow &candidate : windows) {
            if (candidate.pid == pid) {
                window = candidate.window;
                return true;
            }
        }
    }
    return false;
}

QByteArray X11GameWindow::title(Handle window, int maxLength)
{
    const Connection x;
    if (!x.ok())
        return QByteArray();
    // Like the 8-bit title function of other systems: the Unicode title in Latin-1, with
    // "?" for what it cannot show; the legacy WM_NAME when there is no Unicode title.
    const xcb_atom_t utf8 = x.atom("UTF8_STRING");
    const auto unicodeCookie = x.askProperty(xcb_window_t(window), x.atom("_NET_WM_NAME"), utf8, 1024);
    const auto legacyCookie = x.askProperty(xcb_window_t(window), XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 1024);
    const QByteArray unicode = x.property(unicodeCookie, utf8);
    const QByteArray legacy = x.property(legacyCookie, XCB_ATOM_STRING);
    const QByteArray text = unicode.isEmpty() ? legacy : QString::fromUtf8(unicode).toLatin1();
    // Cut after the conversion to Latin-1, where one byte is one character, so no character is
    // split.
    return text.left(maxLength);
}

bool X11GameWindow::setTitle(Handle window, const QByteArray &title)
{
    const Connection x;
    if (!x.ok())
        return false;
    // The bytes are taken as Latin-1, so E9 becomes C3 A9 in the Unicode title. Both properties
    // are written because title() prefers the Unicode one and would otherwise go on returning the
    // old text.
    const QByteArray unicode = QString::fromLatin1(title).toUtf8();
    const auto legacy = xcb_change_property_checked(x.c, XCB_PROP_MODE_REPLACE, xcb_window_t(window), XCB_ATOM_WM_NAME,
                                                    XCB_ATOM_STRING, 8, uint32_t(title.size()), title.constData());
    const auto modern = xcb_change_property_checked(x.c, XCB_PROP_MODE_REPLACE, xcb_window_t(window),
                                                    x.atom("_NET_WM_NAME"), x.atom("UTF8_STRING"), 8,
                                                    uint32_t(unicode.size()), unicode.constData());
    // Each check waits for the server's verdict, not for the game; a window that no longer exists
    // shows up here as an error.
    const auto legacyError = take(xcb_request_check(x.c, legacy));
    const auto modernError = take(xcb_request_check(x.c, modern));
    return !legacyError && !modernError;
}

} // namespace

std::unique_ptr<GameWindow> GameWindow::of(const GameCommand &command)
{
    // gameCommand fills in wineProgram only when Wine is to run the game, so an empty one selects
    // the direct X11 way.
    if (!command.wineProgram.isEmpty())
        return std::make_unique<WineGameWindow>(command);
    return std::make_unique<X11GameWindow>();
}
