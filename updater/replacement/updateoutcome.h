#pragma once

#include <QString>

// What went wrong in an update, if anything; detail is for the diagnostic output.
enum class UpdateError {
    None,
    // The archive could not be downloaded.
    Download,
    // The statement or its signature could not be downloaded.
    StatementDownload,
    // The statement is not signed with the build's key, or is no statement.
    Signature,
    // A signed statement, but of another product, platform or release channel.
    OtherProduct,
    OtherPlatform,
    OtherRelease,
    // A signed statement of an older build, or of the one that runs.
    NotNewer,
    SameVersion,
    // The archive is not the one the statement describes.
    ArchiveMismatch,
    UnsafeArchive,
    DamagedArchive,
    // The archive would unpack to more than an update may take.
    TooLarge,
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
    // The published update itself is at fault: trying the same one again cannot help.
    bool isRefusal() const
    {
        switch (error) {
        case UpdateError::Signature:
        case UpdateError::OtherProduct:
        case UpdateError::OtherPlatform:
        case UpdateError::OtherRelease:
        case UpdateError::NotNewer:
        case UpdateError::SameVersion:
        case UpdateError::ArchiveMismatch:
        case UpdateError::UnsafeArchive:
        case UpdateError::DamagedArchive:
        case UpdateError::TooLarge:
            return true;
        default:
            return false;
        }
    }
};
