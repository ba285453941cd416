#pragma once

#include <QString>

// What went wrong in an update, if anything; detail is for the diagnostic output.
enum class UpdateError {
    None,
    Download,
    SignatureDownload,
    Signature,
    UnsafeArchive,
    DamagedArchive,
    WriteFailed,
    // Something in the launcher folder stands where the update must go: a symbolic link on
    // the way, a file where a folder goes, a folder where a file goes.
    Obstructed,
    // A file could not be moved; everything moved before it went back.
    ReplaceFailed,
    // An update stopped part-way could neither be completed nor undone; its journal stays for the next run.
    RecoveryFailed,
};

struct UpdateOutcome {
    UpdateError error = UpdateError::None;
    QString detail;

    bool succeeded() const { return error == UpdateError::None; }
};
