/*
 * Turns the calls of the Desktop interface into Qt dialogs, with each message box blocking in exec
 * until the player closes it. Texts are shown plain except in rulesPrompt, whose links are led
 * back through openLink so that its check covers them too.
 */
#include "widgetdesktop.h"

#include "eventlog.h"
#include "weblink.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QUrl>

namespace {

// A dialog given no folder would open in the current one, the launcher's own.
QString openingFolder(const QString &startFolder)
{
    return startFolder.isEmpty() ? QDir::homePath() : startFolder;
}

} // namespace

WidgetDesktop::WidgetDesktop(QWidget *parentWindow)
    : parentWindow(parentWindow)
{
}

void WidgetDesktop::information(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parentWindow);
    // Texts may come from the server: shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool WidgetDesktop::question(const QString &title, const QString &text, DefaultAnswer defaultAnswer)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Yes | QMessageBox::No, parentWindow);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultAnswer == DefaultAnswer::No ? QMessageBox::No : QMessageBox::Yes);
    // Escape and the box's close button count as No, also when Yes is the default, so true comes
    // back only for a real Yes.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void WidgetDesktop::rulesPrompt(const QString &title, const QString &richText, const QString &checkBoxText,
                                const std::function<void()> &onTicked)
{
    QMessageBox box(QMessageBox::Information, title, richText, QMessageBox::Ok | QMessageBox::Cancel);
    box.setTextFormat(Qt::RichText);
    box.setDefaultButton(QMessageBox::Cancel);
    auto *checkBox = new QCheckBox(checkBoxText, &box);
    box.setCheckBox(checkBox);
    // Runs onTicked while the box is still open, and again each time the box is ticked anew.
    // Unticking does nothing, and neither does the choice between Ok and Cancel, as the result of
    // exec is not used.
    QObject::connect(checkBox, &QCheckBox::stateChanged, &box, [onTicked](int state) {
        if (state == Qt::Checked)
            onTicked();
    });
    // Links go through openLink, which hands only web addresses to the browser.
    for (QLabel *label : box.findChildren<QLabel *>()) {
        label->setOpenExternalLinks(false);
        QObject::connect(label, &QLabel::linkActivated, &box, [this](const QString &link) { openLink(link); });
    }
    box.exec();
}

QString WidgetDesktop::chooseExistingFile(const QString &title, const QString &startFolder, const QString &filter)
{
    // Cancelling gives a null string, here and in chooseFolder, so callers test the result with
    // isEmpty.
    return QFileDialog::getOpenFileName(parentWindow, title, openingFolder(startFolder), filter);
}

QString WidgetDesktop::chooseFolder(const QString &title, const QString &startFolder)
{
    return QFileDialog::getExistingDirectory(parentWindow, title, openingFolder(startFolder));
}

void WidgetDesktop::openLink(const QString &webLink)
{
    // A refused link is only logged; the player sees no message and no browser opens.
    if (!isWebLink(webLink)) {
        writeLog(QStringLiteral("openLink | refused, not a web address: ") + webLink);
        return;
    }
    QDesktopServices::openUrl(QUrl(webLink));
}
