/*
 * Makes the window usable by keyboard and by screen reader. setUpKeyboard() prepares the buttons,
 * focus frames, Tab order, label buddies and shortcuts, and then fills in the accessible texts. It
 * needs the finished form and must run only once, since a second run would add the same shortcuts
 * again and Qt would find the keys ambiguous. Afterwards focusFirstControl() chooses where the
 * player starts whenever StatusFrame changes its page or a page shortcut is used.
 */
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "keyboardaccess.h"

#include <QScrollArea>
#include <QShortcut>

namespace {

// The same page indexes as in mainwindow_auth.cpp. AuthorizationPage is not named below: the
// default branch of focusFirstControl() stands for it.
enum StatusPage { MainPage = 0, LoadingPage = 1, AuthorizationPage = 2 };

// A shortcut acts only on a button the player can see and use.
void clickIfShown(QAbstractButton *button)
{
    // isVisible() is also false when a parent is hidden, as on a page of a stack that is not in
    // front. click() by itself would still work on such a button, so a shortcut could act on a
    // page the player does not see.
    if (button->isVisible() && button->isEnabled())
        button->click();
}

} // namespace

void MainWindow::setUpKeyboard()
{
    // Covers the buttons that exist now; one created later has to be passed to
    // makeKeyboardButton() on its own.
    for (QAbstractButton *button : findChildren<QAbstractButton *>())
        makeKeyboardButton(button);
    // Tab goes to the fields of a list, which scrolls to show them, never to the list itself.
    for (QScrollArea *list : findChildren<QScrollArea *>())
        list->setFocusPolicy(Qt::NoFocus);
    // Looked up by name because these two fields need not exist. A null result is passed over in
    // the loops below.
    QWidget *wineBuild = findChild<QWidget *>(QStringLiteral("wine_build"));
    QWidget *winePrefix = findChild<QWidget *>(QStringLiteral("wine_prefix"));
    const QList<QWidget *> fields{ui->path_to_the_game, ui->lang_box, ui->screen_refresh, ui->screen_width,
                                  ui->screen_height, ui->brightness, ui->paro, ui->audio_mode, ui->performancelevel,
                                  ui->globalDL, ui->base_tf, ui->af_world, ui->road_tf, ui->af_road,
                                  ui->shader_detail, ui->shadow_detail, ui->fsaa, ui->car_detail,
                                  ui->car_reflactions, ui->road_reflections, ui->auth_reg_email_lineEdit,
                                  ui->auth_reg_pass_lineEdit, ui->auth_reg_passa_lineEdit,
                                  ui->auth_auth_email_lineEdit, ui->auth_auth_pass_lineEdit};
    for (QWidget *field : fields)
        addFocusFrame(field);
    for (QWidget *wineField : {wineBuild, winePrefix}) {
        if (wineField)
            addFocusFrame(wineField);
    }

    // Each page in reading order: the side bar, then the page beside it. Tab passes over what
    // the page does not show, so one chain serves them all.
    QList<QWidget *> chain{ui->open_records_button, ui->rulesButton, ui->webMapButton, ui->play_button,
                           ui->feedback_button, ui->settings_button, ui->PLAY, ui->fb_vk_button,
                           ui->fb_discord_button, ui->fb_tg_button, ui->ls_button, ui->gs_button, ui->save_button,
                           ui->path_to_the_game, ui->change_path_to_the_game, ui->change_lang_ru2,
                           ui->change_lang_en2, ui->reinstall_check, ui->reset_fe_attrib};
    // Added here so that the Wine fields, if there are any, come between reset_fe_attrib and
    // create_shortcut.
    for (QWidget *wineField : {wineBuild, winePrefix}) {
        if (wineField)
            chain << wineField;
    }
    chain << ui->create_shortcut << ui->logout << ui->logged_forgot_password << ui->lang_box << ui->screen_windowed
          << ui->vsync << ui->dis_win_aero << ui->screen_refresh << ui->screen_width << ui->screen_height
          << ui->brightness << ui->paro << ui->audio_mode << ui->performancelevel << ui->vusiual_treatment
          << ui->bloom_effect << ui->globalDL << ui->base_tf << ui->af_world << ui->road_tf << ui->af_road
          << ui->shader_detail << ui->shadow_detail << ui->fsaa << ui->car_detail << ui->exhaust
          << ui->car_reflactions << ui->road_reflections << ui->motionblur << ui->load_retry_button
          << ui->auth_auth_email_lineEdit << ui->auth_auth_pass_lineEdit << ui->auth_auth_send_button
          << ui->auth_auth_forgot_pass_button << ui->auth_reg_email_lineEdit << ui->auth_reg_pass_lineEdit
          << ui->auth_reg_passa_lineEdit << ui->auth_reg_send_button << ui->auth_vk_button
          << ui->auth_discord_button << ui->auth_tg_button << ui->change_lang_en << ui->change_lang_ru;
    // The order of the list is the Tab order, so a new control belongs at the place where it is
    // read, not simply at the end.
    setTabChain(chain);

    // Labels lead to their fields, for the screen reader and for the label's own mnemonic.
    const QList<QPair<QLabel *, QWidget *>> buddies{
        {ui->label_20, ui->auth_auth_email_lineEdit}, {ui->label_21, ui->auth_auth_pass_lineEdit},
        {ui->label_17, ui->auth_reg_email_lineEdit},  {ui->label_18, ui->auth_reg_pass_lineEdit},
        {ui->label_19, ui->auth_reg_passa_lineEdit},  {ui->label, ui->path_to_the_game},
        {ui->label_reinstall, ui->reinstall_check},   {ui->label_9, ui->reset_fe_attrib},
        {ui->basic_text_2, ui->lang_box},             {ui->basic_text_5, ui->screen_windowed},
        {ui->basic_text_9, ui->vsync},                {ui->basic_text_10, ui->dis_win_aero},
        {ui->basic_text_4, ui->screen_refresh},       {ui->basic_text_6, ui->screen_width},
        {ui->basic_text_7, ui->screen_height},        {ui->basic_text_8, ui->brightness},
        {ui->basic_text_11, ui->paro},                {ui->basic_text_12, ui->audio_mode},
        {ui->basic_text_28, ui->performancelevel},    {ui->basic_text_13, ui->vusiual_treatment},
        {ui->basic_text_14, ui->bloom_effect},        {ui->basic_text_15, ui->globalDL},
        {ui->basic_text_16, ui->base_tf},             {ui->basic_text_17, ui->af_world},
        {ui->basic_text_18, ui->road_tf},             {ui->basic_text_19, ui->af_road},
        {ui->basic_text_20, ui->shader_detail},       {ui->basic_text_21, ui->shadow_detail},
        {ui->basic_text_22, ui->fsaa},                {ui->basic_text_23, ui->car_detail},
        {ui->basic_text_24, ui->exhaust},             {ui->basic_text_25, ui->car_reflactions},
        {ui->basic_text_26, ui->road_reflections},    {ui->basic_text_27, ui->motionblur}};
    // Must come before refreshAccessibleTexts() at the end, which finds the fields to name through
    // the buddies of their labels.
    for (const auto &row : buddies)
        row.first->setBuddy(row.second);

    // Each shortcut is a child of the window, which deletes it, and by Qt's default it works only
    // while this window is the active one.
    const auto addShortcut = [this](const QKeySequence &keys, const std::function<void()> &action) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, action);
    };
    // Does nothing on the loading and sign-in pages. The focus is set here because the side
    // buttons switch MainFrame, and only StatusFrame is connected to focusFirstControl().
    const auto openPage = [this](QAbstractButton *sideButton) {
        if (ui->StatusFrame->currentIndex() != MainPage)
            return;
        clickIfShown(sideButton);
        focusFirstControl();
    };
    // These lambdas run long after this method has returned, so they capture openPage by value; a
    // reference to the local variable would dangle.
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_1), [=] { openPage(ui->play_button); });
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_2), [=] { openPage(ui->feedback_button); });
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_3), [=] { openPage(ui->settings_button); });
    // Leads back to the first page of MainFrame. If that page is already in front, the focus stays
    // where it is.
    addShortcut(QKeySequence(Qt::Key_Escape), [=] {
        if (ui->MainFrame->currentIndex() != 0)
            openPage(ui->play_button);
    });
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { clickIfShown(ui->save_button); });
    // Works only while the retry button shows, that is, on the loading page after the master
    // service failed.
    addShortcut(QKeySequence(Qt::Key_F5), [this] { clickIfShown(ui->load_retry_button); });
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); });

    // The signal comes only when the index really changes, so code that may set the same page
    // again calls focusFirstControl() itself.
    connect(ui->StatusFrame, &QStackedWidget::currentChanged, this, &MainWindow::focusFirstControl);
    refreshAccessibleTexts();
}

// The field the player starts with on the page that shows: where the sign-in goes on, PLAY on
// the main page.
void MainWindow::focusFirstControl()
{
    QWidget *first = nullptr;
    switch (ui->StatusFrame->currentIndex()) {
    case MainPage: {
        QWidget *const firsts[] = {ui->PLAY, ui->fb_vk_button, ui->ls_button};
        // The array follows the page order of MainFrame. The bound keeps the access inside it: an
        // index of -1, which an empty stack gives, becomes 0 and leads to PLAY, and a 3 would
        // become 2 and lead to ls_button.
        first = firsts[qBound(0, ui->MainFrame->currentIndex(), 2)];
        break;
    }
    case LoadingPage:
        first = ui->load_retry_button;
        break;
    default:
        // With an address already filled in, only the password is left to type, so the focus goes
        // straight there.
        first = ui->auth_auth_email_lineEdit->text().isEmpty() ? ui->auth_auth_email_lineEdit
                                                               : ui->auth_auth_pass_lineEdit;
    }
    // isVisibleTo() asks whether the control would show once the window does, so the focus can be
    // set before the window is first shown, when isVisible() is still false. A retry button that
    // is hidden during a check does not get the focus.
    if (first->isVisibleTo(this) && first->isEnabled())
        first->setFocus(Qt::OtherFocusReason);
}
