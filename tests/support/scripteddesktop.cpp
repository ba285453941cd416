/*
 * Replaces dialogs with a record and prepared answers, so no call waits for a user. Each dialog
 * call appends to one shared list, which keeps the order across kinds; questions, files and
 * folders each take answers from their own queue, which a test fills before the launcher asks.
 */
#include "scripteddesktop.h"

void ScriptedDesktop::information(const QString &title, const QString &text)
{
    shown.append({QStringLiteral("information"), title, text});
}

bool ScriptedDesktop::question(const QString &title, const QString &text, DefaultAnswer defaultAnswer)
{
    shown.append({QStringLiteral("question"), title, text, defaultAnswer == DefaultAnswer::No});
    // Without a scripted answer the result is No, whatever the default answer is; the default is
    // only recorded.
    return answers.isEmpty() ? false : answers.dequeue();
}

void ScriptedDesktop::rulesPrompt(const QString &title, const QString &richText, const QString &checkBoxText,
                                  const std::function<void()> &onTicked)
{
    shown.append({QStringLiteral("rules"), title, richText});
    rulesCheckBoxText = checkBoxText;
    // Each true runs the callback again, before this call returns; false does nothing.
    for (bool tick : rulesClicks) {
        if (tick)
            onTicked();
    }
}

QString ScriptedDesktop::chooseExistingFile(const QString &title, const QString &startFolder, const QString &filter)
{
    shown.append({QStringLiteral("file"), title, filter, false, startFolder});
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

QString ScriptedDesktop::chooseFolder(const QString &title, const QString &startFolder)
{
    shown.append({QStringLiteral("folder"), title, QString(), false, startFolder});
    return folderAnswers.isEmpty() ? QString() : folderAnswers.dequeue();
}

void ScriptedDesktop::openLink(const QString &webLink)
{
    openedLinks.append(webLink);
}

QStringList ScriptedDesktop::texts() const
{
    QStringList result;
    for (const Shown &entry : shown)
        result << entry.text;
    return result;
}
