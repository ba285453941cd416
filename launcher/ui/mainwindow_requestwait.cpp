/*
 * Blocks the request buttons and shows a busy cursor for as long as a RequestWait object lives.
 * The constructor and destructor share the counter requestsWaiting, so nested waits change the
 * window only at the outermost one.
 */
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include <QGuiApplication>

MainWindow::RequestWait::RequestWait(MainWindow *window, QObject *sentBy)
    : window(window)
{
    // The old value is tested: the first wait sees 0 and goes on, a nested one sees 1 or more and
    // only counts.
    if (window->requestsWaiting++ > 0)
        return;
    for (QPushButton *button : window->requestButtons())
        button->setEnabled(false);
    window->waitingButton = qobject_cast<QPushButton *>(sentBy);
    // A sender that is no button, or none of these, gets no waiting caption.
    if (!window->requestButtons().contains(window->waitingButton))
        window->waitingButton = nullptr;
    window->showRequestWaiting();
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
}

MainWindow::RequestWait::~RequestWait()
{
    if (--window->requestsWaiting > 0)
        return;
    QGuiApplication::restoreOverrideCursor();
    if (window->waitingButton)
        window->waitingButton->setText(window->waitingButtonCaption);
    // Cleared so that a later showRequestWaiting, outside any wait, changes no caption.
    window->waitingButton = nullptr;
    for (QPushButton *button : window->requestButtons())
        button->setEnabled(true);
}

QList<QPushButton *> MainWindow::requestButtons() const
{
    return {ui->auth_auth_send_button, ui->auth_reg_send_button, ui->auth_auth_forgot_pass_button,
            ui->logged_forgot_password, ui->logout, ui->load_retry_button};
}

// Also after a language switch, which puts the button's own caption back.
void MainWindow::showRequestWaiting()
{
    if (!waitingButton)
        return;
    waitingButtonCaption = waitingButton->text();
    waitingButton->setText(tr("request_waiting"));
}
