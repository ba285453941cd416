#pragma once

#include <QString>
#include <functional>

// Everything that waits for the player or hands work to the desktop. The launcher
// uses message boxes; tests use a scripted implementation.
class Desktop
{
public:
    // What Enter picks in a question: No where Yes would throw something away.
    enum class DefaultAnswer { Yes, No };

    virtual ~Desktop() = default;

    virtual void information(const QString &title, const QString &text) = 0;
    // True for Yes; No and closing the box count as No.
    virtual bool question(const QString &title, const QString &text, DefaultAnswer defaultAnswer) = 0;
    // Rich-text prompt with one check box; onTicked runs each time the box becomes ticked.
    virtual void rulesPrompt(const QString &title, const QString &richText,
                             const QString &checkBoxText, const std::function<void()> &onTicked) = 0;
    // Each returns the chosen path with "/" separators, empty when the player cancels.
    virtual QString chooseExistingFile(const QString &title, const QString &startFolder, const QString &filter) = 0;
    virtual QString chooseFolder(const QString &title, const QString &startFolder) = 0;
    virtual void openLink(const QString &webLink) = 0;
};
