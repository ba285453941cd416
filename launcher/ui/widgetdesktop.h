#pragma once

#include "desktop.h"

class QWidget;

// The desktop as the player sees it: message boxes and file dialogs over the main window
// and the system's web browser.
class WidgetDesktop : public Desktop
{
public:
    explicit WidgetDesktop(QWidget *parentWindow);

    void information(const QString &title, const QString &text) override;
    bool question(const QString &title, const QString &text, DefaultAnswer defaultAnswer) override;
    void rulesPrompt(const QString &title, const QString &richText, const QString &checkBoxText,
                     const std::function<void()> &onTicked) override;
    QString chooseExistingFile(const QString &title, const QString &startFolder, const QString &filter) override;
    QString chooseFolder(const QString &title, const QString &startFolder) override;
    void openLink(const QString &webLink) override;

private:
    QWidget *parentWindow;
};
