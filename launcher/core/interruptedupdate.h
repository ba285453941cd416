#pragma once

class LocalData;

// An update that the updater could not finish (it was killed, or a file could not be put
// back) leaves the launcher's files part old, part new, maybe without the updater itself.
// Called at start-up before the updater is looked for: completes such an update when the
// launcher program is new already and undoes it otherwise, and logs what it did. An updater
// still at work is left alone. When nothing can be put right, the player is told.
void finishInterruptedUpdate(LocalData *localData);
