#pragma once

class LocalData;
class QWidget;

// The Wine build and prefix the game runs with, chosen in area of the launcher settings page.
// Where the game runs without Wine there is nothing to choose, and area stays empty.
void addWineSettings(QWidget *area, LocalData *localData);
