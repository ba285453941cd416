#pragma once

class LocalData;

// An update that the updater could not finish (it was killed, or a file could not be put
// back) leaves the launcher's files part old, part new, maybe without the updater itself.
// Called at start-up before the updater is looked for: completes such an update when the
// launcher program is new already and undoes it otherwise, and logs what it did. An updater
// still at work is left alone. When nothing can be put right, the player is told.
void finishInterruptedUpdate(LocalData *localData);

// Logs once what the updater's last run did with a published update. A refusal stays on
// record, so that the update check does not offer the same update again.
void reportLastUpdateOutcome();

// The backup folder of a finished update holds the old launcher's files. On Windows the updater
// that started this launcher still runs from there for a moment, so the folder goes once that
// updater has let go of it: tried now, then every second for a minute, without holding up the start.
void removeFinishedUpdateBackup();
