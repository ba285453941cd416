/*
 * Carries the game's settings between their file and the controls of the settings page. Opening
 * the page starts from what the controls hold, lets loadGameSettings() change those values and
 * shows the result; saving reads the controls and hands them to saveGameSettings().
 * gameSettingsOnPage() and showGameSettings() mirror each other, so a setting added to one must be
 * added to the other, or it gets lost on the way.
 */
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "gamesettingsfile.h"
#include "gamesettingspath.h"
#include "localdata.h"
#include "stylemarking.h"

#include <QDir>

void MainWindow::on_gs_button_clicked()
{
    // Elements missing from the file leave what the page shows.
    GameSettings values = gameSettingsOnPage();
    const GameSettingsLoad load = loadGameSettings(values);
    // A failed load returns before anything is touched, so the page that was open stays open with
    // its values.
    if (!load.loaded)
        return;
    showGameSettings(values);
    // Either the detailed list or the text of the requirement shows, never both. The save button
    // shows in both cases.
    const bool detailed = load.requirement == GameSettingsRequirement::None;
    ui->detailde_scroll->setVisible(detailed);
    ui->requirement->setVisible(!detailed);
    if (!detailed)
        ui->requirement->setText(tr(gameSettingsRequirementKey(load.requirement)));
    ui->save_button->show();
    ui->stackSettings->setCurrentIndex(1);
    markSelected(ui->gs_button, {ui->ls_button, ui->gs_button}, QStringLiteral("28"), QStringLiteral("34"));
}

// After Saved or Missing the page is loaded anew, so it shows what the file gives and not just
// what was typed. Another result leaves the controls alone, so the player's input is kept, and a
// message appears only if there is an error text.
void MainWindow::on_save_button_clicked()
{
    QString writeError;
    const GameSettingsSave result = saveGameSettings(gameSettingsOnPage(), &writeError);
    if (result == GameSettingsSave::Saved || result == GameSettingsSave::Missing)
        on_gs_button_clicked();
    else if (!writeError.isEmpty())
        localData->showMessage(
            tr("game_settings_not_saved").arg(QDir::toNativeSeparators(gameSettingsPath()), writeError));
}

// Combo boxes are read as indexes, so the order of their entries in the form is part of the
// setting's meaning. Text fields are taken as typed, with no check of their range here.
GameSettings MainWindow::gameSettingsOnPage() const
{
    GameSettings values;
    values.language = ui->lang_box->currentIndex();
    values.screenWindowed = ui->screen_windowed->isChecked();
    values.disableAero = ui->dis_win_aero->isChecked();
    values.vsync = ui->vsync->isChecked();
    values.screenRefresh = ui->screen_refresh->text();
    values.screenHeight = ui->screen_height->text();
    values.screenWidth = ui->screen_width->text();
    values.brightness = ui->brightness->text();
    values.pixelAspectRatioOverride = ui->paro->text();
    values.audioMode = ui->audio_mode->currentIndex();
    values.performanceLevel = ui->performancelevel->value();
    values.visualTreatment = ui->vusiual_treatment->isChecked();
    values.globalDetailLevel = ui->globalDL->value();
    values.baseTextureFilter = ui->base_tf->value();
    values.roadTextureFilter = ui->road_tf->value();
    values.shaderDetail = ui->shader_detail->value();
    values.fsaa = ui->fsaa->value();
    values.carDetail = ui->car_detail->currentIndex();
    values.shadowDetail = ui->shadow_detail->value();
    values.bloomEffect = ui->bloom_effect->isChecked();
    values.exhaust = ui->exhaust->isChecked();
    values.carReflections = ui->car_reflactions->value();
    values.roadReflections = ui->road_reflections->value();
    values.motionBlur = ui->motionblur->isChecked();
    values.anisotropyWorld = ui->af_world->currentIndex();
    values.anisotropyRoad = ui->af_road->currentIndex();
    return values;
}

// Qt's sliders and spin boxes pull a value into their range: with a top of 3, a 5 from the file
// would show as 3 and be saved as 3. A QComboBox given an index without an entry has none chosen
// and reads back as -1.
void MainWindow::showGameSettings(const GameSettings &values)
{
    ui->lang_box->setCurrentIndex(values.language);
    ui->screen_windowed->setChecked(values.screenWindowed);
    ui->dis_win_aero->setChecked(values.disableAero);
    ui->vsync->setChecked(values.vsync);
    ui->screen_refresh->setText(values.screenRefresh);
    ui->screen_height->setText(values.screenHeight);
    ui->screen_width->setText(values.screenWidth);
    ui->brightness->setText(values.brightness);
    ui->paro->setText(values.pixelAspectRatioOverride);
    ui->audio_mode->setCurrentIndex(values.audioMode);
    ui->performancelevel->setValue(values.performanceLevel);
    ui->vusiual_treatment->setChecked(values.visualTreatment);
    ui->globalDL->setValue(values.globalDetailLevel);
    ui->base_tf->setValue(values.baseTextureFilter);
    ui->road_tf->setValue(values.roadTextureFilter);
    ui->shader_detail->setValue(values.shaderDetail);
    ui->fsaa->setValue(values.fsaa);
    ui->car_detail->setCurrentIndex(values.carDetail);
    ui->shadow_detail->setValue(values.shadowDetail);
    ui->bloom_effect->setChecked(values.bloomEffect);
    ui->exhaust->setChecked(values.exhaust);
    ui->car_reflactions->setValue(values.carReflections);
    ui->road_reflections->setValue(values.roadReflections);
    ui->motionblur->setChecked(values.motionBlur);
    ui->af_world->setCurrentIndex(values.anisotropyWorld);
    ui->af_road->setCurrentIndex(values.anisotropyRoad);
}
