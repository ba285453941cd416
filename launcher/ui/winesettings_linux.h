#pragma once

#include <QWidget>

class LocalData;
class QComboBox;
class QLabel;
class QProgressBar;
struct WineChoice;

// The Wine build and prefix rows of the launcher settings page. Every change is saved at once,
// and the rows always show what the game starts with.
class WineSettings : public QWidget
{
    Q_OBJECT

public:
    WineSettings(LocalData *localData, QWidget *parent);

protected:
    void changeEvent(QEvent *event) override;
    // Builds appear and go while the launcher runs: they are looked for whenever the page shows.
    void showEvent(QShowEvent *event) override;

private:
    void retranslate();
    void showChoice();
    void showBuilds(const WineChoice &choice);
    void showPrefixes(const WineChoice &choice);
    void onBuildActivated(int index);
    void onPrefixActivated(int index);
    void chooseProgram();
    // False, after telling the player, when the choice could not be saved.
    bool save(const WineChoice &choice);
    bool makeOwnPrefix();
    void setWorking(bool working);

    LocalData *localData;
    QLabel *buildLabel;
    QLabel *prefixLabel;
    QComboBox *builds;
    QComboBox *prefixes;
    QLabel *status;
    QProgressBar *progress;
    bool working = false;
};
