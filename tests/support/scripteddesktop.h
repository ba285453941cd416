#pragma once

#include "desktop.h"

#include <QQueue>
#include <QStringList>

// A desktop for tests: records what the launcher shows and answers from a script.
class ScriptedDesktop : public Desktop
{
public:
    struct Shown {
        QString kind; // "information", "question", "rules", "file" or "folder"
        QString title;
        QString text; // for "file" the filter
        // For "question": whether Enter answers No.
        bool noByDefault = false;
        // For "file" and "folder": where the dialog opens.
        QString startFolder {};
    };

    void information(const QString &title, const QString &text) override;
    bool question(const QString &title, const QString &text, DefaultAnswer defaultAnswer) override;
    void rulesPrompt(const QString &title, const QString &richText, const QString &checkBoxText,
                     const std::function<void()> &onTicked) override;
    QString chooseExistingFile(const QString &title, const QString &startFolder, const QString &filter) override;
    QString chooseFolder(const QString &title, const QString &startFolder) override;
    void openLink(const QString &webLink) override;

    // The texts of everything shown so far, in order.
    QStringList texts() const;

    QList<Shown> shown;
    QStringList openedLinks;
    QString rulesCheckBoxText;
    // Answers for question(); an empty queue answers No, as closing the box would.
    QQueue<bool> answers;
    // Answers for the file and folder dialogs; an empty queue cancels.
    QQueue<QString> fileAnswers;
    QQueue<QString> folderAnswers;
    // Clicks on the rules check box, true for ticking, false for unticking.
    QList<bool> rulesClicks;
};
