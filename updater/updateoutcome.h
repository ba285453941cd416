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
    ReplaceFailed,
};

struct UpdateOutcome {
    UpdateError error = UpdateError::None;
    QString detail;

    bool succeeded() const { return error == UpdateError::None; }
};
