/*
 * Shows the stored Wine choice in two boxes, one for the program and one for the prefix. A pick
 * loads the stored choice, changes one field and saves it; showChoice then refills both boxes from
 * storage, so after a cancelled dialog or a failed save they fall back to what is stored. Picking
 * the game's own prefix while it does not exist runs Wine to make it first, and the choice is
 * saved only when that succeeded. While Wine runs, the working flag keeps both boxes locked, even
 * across a refill.
 */
#include "winesettings_linux.h"
#include "winesettings.h"

#include "eventlog.h"
#include "launcherfolders.h"
#include "localdata.h"
#include "outputlines.h"
#include "winechoice_linux.h"
#include "winerun_linux.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSpacerItem>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace {

// Must stay Qt::UserRole, the role under which addItem stores the data that addPathItem hands it.
constexpr int programRole = Qt::UserRole;
// Set only on the entry that opens the file dialog; on the others it reads as false.
constexpr int chooseRole = Qt::UserRole + 1;
// Wine may wait for the player in its Mono and Gecko installers while it makes a prefix.
constexpr int prefixMakingTimeoutMs = 10 * 60 * 1000;
// The lines of Wine's words a box has room for; LOG.txt gets them all.
constexpr int shownWineLines = 12;

const QString sectionStyle = QStringLiteral(
    "QLabel { color: rgb(255, 255, 255); }"
    " QComboBox { color: rgb(255, 255, 255); background-color: rgb(22, 22, 22); border: none; border-radius: 5px;"
    " padding: 0px 5px; }"
    " QComboBox:disabled { color: rgb(120, 120, 120); }"
    " QComboBox QFrame { background-color: rgb(22, 22, 22); border: none; }"
    " QComboBox QAbstractItemView { color: rgb(255, 255, 255); selection-background-color: rgb(64, 183, 59);"
    " selection-color: rgb(0, 0, 0); }"
    " QProgressBar { background-color: rgb(22, 22, 22); border: none; border-radius: 5px; }"
    " QProgressBar::chunk { background-color: rgb(64, 183, 59); border-radius: 5px; }");

// Paths are long: the box cuts what it shows in the middle, its list and tool tip show them whole.
class PathComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The frame and arrow come first, the text after them. Only the text in this local option
        // is cut, so the entry itself keeps its full path.
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideMiddle, field.width());
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};

QLabel *captionLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(QFont(QStringLiteral("Arial"), 15));
    return label;
}

QComboBox *pathBox(const char *name, QWidget *parent)
{
    auto *box = new PathComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setFont(QFont(QStringLiteral("Arial"), 14));
    box->setCursor(Qt::PointingHandCursor);
    // As high as the buttons above: the padding stays sideways, since the list takes it as its margins.
    box->setMinimumHeight(35);
    // The box keeps the width of its column, whatever the length of its entries.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // With the policy above, the width the box asks for comes from these eight characters and not
    // from its longest entry; the grid may still stretch it.
    box->setMinimumContentsLength(8);
    return box;
}

// The home folder as "~", so the part that tells builds and prefixes apart shows.
QString shownPath(const QString &path)
{
    // The slash at the end keeps similar names apart: with the home folder /home/user,
    // /home/user/wine becomes ~/wine, while /home/user2/wine stays whole.
    const QString home = QDir::homePath() + QLatin1Char('/');
    return path.startsWith(home) ? QStringLiteral("~/") + path.mid(home.size()) : path;
}

void addPathItem(QComboBox *box, const QString &text, const QString &path, const QVariant &data)
{
    box->addItem(text, data);
    box->setItemData(box->count() - 1, path, Qt::ToolTipRole);
}

bool sameProgram(const QString &one, const QString &other)
{
    // Two paths that lead to one file through links count as the same program. The canonical path
    // of a missing file is empty, so missing programs match only when their paths are equal as
    // text.
    if (one == other)
        return true;
    const QString canonical = QFileInfo(one).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(other).canonicalFilePath();
}

} // namespace

void addWineSettings(QWidget *area, LocalData *localData)
{
    // A widget takes only one layout, so area must come without one. The section becomes a child
    // of area and is deleted with it.
    auto *layout = new QGridLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new WineSettings(localData, area));
}

WineSettings::WineSettings(LocalData *localData, QWidget *parent)
    : QWidget(parent)
    , localData(localData)
{
    // The style first: a box makes its list, a window of its own, as its font is set, and the
    // list takes the style only as it is made.
    setStyleSheet(sectionStyle);
    buildLabel = captionLabel(this);
    prefixLabel = captionLabel(this);
    builds = pathBox("wine_build", this);
    prefixes = pathBox("wine_prefix", this);
    // The window names every field after its label, these too.
    buildLabel->setBuddy(builds);
    prefixLabel->setBuddy(prefixes);
    status = new QLabel(this);
    progress = new QProgressBar(this);
    status->setObjectName(QStringLiteral("wine_status"));
    status->setFont(QFont(QStringLiteral("Arial"), 12));
    status->hide();
    progress->setObjectName(QStringLiteral("wine_progress"));
    progress->setMaximumHeight(10);
    progress->setTextVisible(false);
    // Wine tells nothing of how far it is: the bar only shows that it works.
    progress->setRange(0, 0);
    progress->hide();

    // The columns of the rows above on the page.
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    grid->addWidget(buildLabel, 0, 0);
    grid->addWidget(builds, 0, 1, 1, 2);
    grid->addWidget(prefixLabel, 1, 0);
    grid->addWidget(prefixes, 1, 1, 1, 2);
    grid->addWidget(status, 2, 1, 1, 2);
    grid->addWidget(progress, 3, 1, 1, 2);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 4);
    grid->setColumnStretch(2, 2);
    // The rows keep to the top; the status rows show below them only while Wine works.
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 4, 0);

    // The activated signal comes only from the player's picks, not from clear or setCurrentIndex,
    // so refilling the boxes does not run these handlers again.
    connect(builds, QOverload<int>::of(&QComboBox::activated), this, &WineSettings::onBuildActivated);
    connect(prefixes, QOverload<int>::of(&QComboBox::activated), this, &WineSettings::onPrefixActivated);
    // Comes last, since it fills the boxes and sets the status rows, which must all exist by then.
    retranslate();
}

void WineSettings::changeEvent(QEvent *event)
{
    // Only a language change touches the labels and boxes. Other changes, such as that of the
    // style set in the constructor, can arrive before they exist.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void WineSettings::showEvent(QShowEvent *event)
{
    showChoice();
    QWidget::showEvent(event);
}

void WineSettings::retranslate()
{
    buildLabel->setText(tr("Wine build:"));
    prefixLabel->setText(tr("Wine prefix:"));
    status->setText(tr("own_prefix_making"));
    // The entries hold translated words too, such as the origin of a build, so the boxes are
    // filled anew.
    showChoice();
}

void WineSettings::showChoice()
{
    const WineChoice choice = loadWineChoice();
    showBuilds(choice);
    showPrefixes(choice);
    // Applies the flag again instead of clearing it, so a refill while Wine runs leaves the boxes
    // locked and the progress bar in view.
    setWorking(working);
}

void WineSettings::showBuilds(const WineChoice &choice)
{
    builds->clear();
    const QString override = wineOverride();
    // An override takes the place of the whole list. Its entry carries no program, and setWorking
    // keeps the box disabled as long as the override is set.
    if (!override.isEmpty()) {
        const QString text = QStringLiteral("TAVRIX_WINE: ") + override;
        addPathItem(builds, text, text, QString());
        builds->setToolTip(text);
        return;
    }
    QString missing;
    const QString inEffect = wineInEffect(missing);
    struct Entry {
        QString program;
        QString origin;
    };
    QList<Entry> entries;
    for (const WineBuild &build : foundWineBuilds()) {
        // Only this origin is a word to translate; the others are shown as they come.
        const bool system = build.origin == QLatin1String("system");
        entries.append({build.program, system ? tr("wine_origin_system") : build.origin});
    }
    const auto listed = [&entries](const QString &program) {
        return std::any_of(entries.cbegin(), entries.cend(),
                           [&program](const Entry &entry) { return sameProgram(entry.program, program); });
    };
    // The program to be selected must be in the list even when the search did not find it. A
    // stored choice is added as missing when no Wine is in effect and as chosen otherwise; with
    // nothing stored, the program in effect is added as the system's.
    if (!choice.program.isEmpty() && !listed(choice.program))
        entries.append({choice.program, inEffect.isEmpty() ? tr("wine_origin_missing") : tr("wine_origin_chosen")});
    else if (choice.program.isEmpty() && !inEffect.isEmpty() && !listed(inEffect))
        entries.append({inEffect, tr("wine_origin_system")});

    const QString shown = choice.program.isEmpty() ? inEffect : choice.program;
    int selected = -1;
    for (const Entry &entry : entries) {
        // The count before the entry is added is the index it will get. Only the first match is
        // taken, so of two links to one program the upper one is selected.
        if (selected < 0 && !shown.isEmpty() && sameProgram(entry.program, shown))
            selected = builds->count();
        addPathItem(builds, QStringLiteral("%1 (%2)").arg(shownPath(entry.program), entry.origin),
                    QStringLiteral("%1 (%2)").arg(entry.program, entry.origin), entry.program);
    }
    // Nothing matched, so a line saying so goes on top and is selected. It carries an empty
    // program, which onBuildActivated ignores when it is picked.
    if (selected < 0) {
        const QString none = entries.isEmpty() ? tr("no_wine_found") : tr("no_wine_chosen");
        builds->insertItem(0, none, QString());
        builds->setItemData(0, none, Qt::ToolTipRole);
        selected = 0;
    }
    builds->addItem(tr("Choose..."));
    builds->setItemData(builds->count() - 1, true, chooseRole);
    builds->setCurrentIndex(selected);
    builds->setToolTip(builds->itemData(selected, Qt::ToolTipRole).toString());
}

void WineSettings::showPrefixes(const WineChoice &choice)
{
    prefixes->clear();
    const QString usual = usualWinePrefix();
    const QString own = ownWinePrefix();
    // The order counts: the usual prefix is entry 0 and the own one entry 1, as setCurrentIndex
    // below expects. The true or false stored with each is what onPrefixActivated reads back.
    addPathItem(prefixes, tr("wine_prefix_usual").arg(shownPath(usual)), usual, false);
    addPathItem(prefixes, tr("wine_prefix_own").arg(shownPath(own)), own, true);
    prefixes->setCurrentIndex(choice.ownPrefix ? 1 : 0);
    prefixes->setToolTip(choice.ownPrefix ? own : usual);
}

void WineSettings::onBuildActivated(int index)
{
    if (builds->itemData(index, chooseRole).toBool()) {
        chooseProgram();
        return;
    }
    const QString program = builds->itemData(index, programRole).toString();
    QString missing;
    WineChoice choice = loadWineChoice();
    // Picking the program already in effect saves nothing, so if no program was stored, none is
    // stored now.
    if (!program.isEmpty() && !sameProgram(program, wineInEffect(missing))) {
        choice.program = program;
        if (save(choice))
            writeLog(QStringLiteral("Wine ## Wine build chosen: ") + program);
    }
    showChoice();
}

void WineSettings::chooseProgram()
{
    QString missing;
    const QString inEffect = wineInEffect(missing);
    // Opens in the folder of the program in effect. With none, the folder is left empty, which
    // WidgetDesktop turns into the home folder.
    const QString chosen = localData->window->chooseExistingFile(
        tr("choose_wine_program"), inEffect.isEmpty() ? QString() : QFileInfo(inEffect).absolutePath(),
        QStringLiteral("Wine (wine*)"));
    if (!chosen.isEmpty()) {
        const QString program = QDir::cleanPath(chosen);
        const QFileInfo file(program);
        WineChoice choice = loadWineChoice();
        choice.program = program;
        // Both checks are needed, since a folder can be executable as well. A program that fails
        // them is reported and not saved.
        if (!file.isFile() || !file.isExecutable()) {
            writeLog(QStringLiteral("Wine !! Not a program that can be run: ") + program);
            localData->showMessage(tr("wine_not_a_program").arg(program));
        } else if (save(choice)) {
            writeLog(QStringLiteral("Wine ## Wine build chosen: ") + program);
        }
    }
    // Needed after a cancel too: the box stands on the "Choose..." entry by now, and the refill
    // puts it back on a program.
    showChoice();
}

void WineSettings::onPrefixActivated(int index)
{
    const bool own = prefixes->itemData(index).toBool();
    WineChoice choice = loadWineChoice();
    if (own == choice.ownPrefix) {
        showChoice();
        return;
    }
    const QString prefix = own ? ownWinePrefix() : usualWinePrefix();
    // An own prefix that already exists is only switched to; Wine runs just for one that is not
    // there.
    const bool making = own && !winePrefixExists(prefix);
    // Made before the choice is saved, so a failure here leaves the stored choice on the usual
    // prefix. makeOwnPrefix has told the player why by then.
    if (making && !makeOwnPrefix()) {
        showChoice();
        return;
    }
    choice.ownPrefix = own;
    if (save(choice)) {
        writeLog(QStringLiteral("Wine ## Wine prefix chosen: %1 (%2)")
                     .arg(prefix, own ? QStringLiteral("the game's own") : QStringLiteral("the usual one")));
        if (making)
            localData->showMessage(tr("own_prefix_made").arg(prefix));
    }
    showChoice();
}

bool WineSettings::save(const WineChoice &choice)
{
    QString error;
    if (saveWineChoice(choice, error))
        return true;
    writeLog(QStringLiteral("Wine !! The Wine choice could not be saved in %1: %2").arg(wineChoiceFilePath(), error));
    localData->showMessage(tr("wine_choice_not_saved").arg(wineChoiceFilePath(), error));
    return false;
}

bool WineSettings::makeOwnPrefix()
{
    const QString prefix = ownWinePrefix();
    QString missing;
    const QString wine = wineInEffect(missing);
    // Wine and the data folder are checked before anything is started, so these two failures leave
    // no prefix to clean up.
    if (wine.isEmpty()) {
        writeLog(QStringLiteral("Wine !! The game's own prefix %1 cannot be made: %2 was not found").arg(prefix, missing));
        localData->showMessage(tr("own_prefix_no_wine").arg(missing));
        return false;
    }
    const QString problem = makeDataFolder();
    if (!problem.isEmpty()) {
        writeLog(QStringLiteral("Wine !! The game's own prefix %1 cannot be made: %2").arg(prefix, problem));
        localData->showMessage(tr("own_prefix_failed").arg(prefix, problem));
        return false;
    }
    // Asked before Wine runs, as Wine creates the folder itself. Only a folder that was not there
    // before may be deleted after a failure; one that already held files is left alone.
    const bool isNew = !QFileInfo::exists(prefix);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WINEPREFIX"), prefix);
    // Wine's error lines, not its fixme noise, unless the player asked for something else.
    if (!environment.contains(QStringLiteral("WINEDEBUG")))
        environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("fixme-all"));
    writeLog(QStringLiteral("Wine ## Making the game's own prefix %1 with %2").arg(prefix, wine));
    setWorking(true);
    QElapsedTimer timer;
    timer.start();
    const WineRun run = runWine(wine, {QStringLiteral("wineboot"), QStringLiteral("-i")}, environment,
                                prefixMakingTimeoutMs);
    // Done before the result is looked at, so the boxes are unlocked on success and failure alike.
    setWorking(false);
    if (run.started && !run.timedOut && run.exitCode == 0) {
        writeLog(QStringLiteral("Wine ## The game's own prefix is made in %1 ms").arg(timer.elapsed()));
        return true;
    }

    QString end;
    // The order matters: the exit code tells something only once Wine has started and ended in
    // time. The time limit is shown in minutes, 600000 / 60000 = 10.
    if (!run.started)
        end = run.error;
    else if (run.timedOut)
        end = tr("wine_timed_out").arg(prefixMakingTimeoutMs / 60000);
    else
        end = tr("wine_exit_code").arg(run.exitCode);
    writeLog(QStringLiteral("Wine !! The game's own prefix %1 could not be made with %2: %3").arg(prefix, wine, end));
    const QStringList said = outputLines(run.output);
    writeOutputLines(QStringLiteral("wine output"), said);
    // A prefix Wine did not finish must not pass for made the next time: what the failed boot
    // left running there ends with the prefix's server.
    if (run.started && isNew) {
        // Takes the same environment as the run, since WINEPREFIX in it names the prefix whose
        // server is to stop.
        stopWineServer(wine, environment);
        QDir(prefix).removeRecursively();
    }
    if (said.isEmpty())
        localData->showMessage(tr("own_prefix_failed").arg(prefix, end));
    else
        localData->showMessage(tr("own_prefix_failed_said").arg(prefix, end, lastOutputLines(said, shownWineLines)));
    return false;
}

void WineSettings::setWorking(bool on)
{
    working = on;
    status->setVisible(on);
    progress->setVisible(on);
    // An override keeps the builds box locked even when Wine is idle; the prefix can still be
    // chosen then.
    builds->setEnabled(!on && wineOverride().isEmpty());
    prefixes->setEnabled(!on);
}
