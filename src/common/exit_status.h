// The exit statuses of the three programs. Deployment tools read them, so each value is
// documented in README and never reused for another meaning: "retry later" (network) must stay
// distinguishable from "fix the machine" (rights, disk).
#pragma once

namespace vex {

enum class ExitStatus : int {
    Success = 0,
    BadCommandLine = 2,
    ProductNotIdentified = 3, // "_logver.lic" missing or unreadable, or a product code unknown
    NoWorkstationProgram = 4, // the folder holds no program for the workstations (client)
    InputRefused = 5, // establishment details or installation folder refused
    CopyFailed = 6, // a file or library could not be copied (disk, media)
    NetworkFailed = 7, // both transports failed: retry later
    SignatureRefused = 8, // a package's signature missing or wrong, or the key missing
    PackageFailed = 9, // the package could not start or ended with a failure status
    ManualProcedureNeeded = 10,
    NotAllowed = 11, // missing rights: the registry store or a system folder
    Cancelled = 1602, // the user left before the job was done (the installers' usual value)
    RestartNeeded = 3010, // success; a package asked for a restart
};

constexpr int exitCode(ExitStatus status)
{
    return static_cast<int>(status);
}

} // namespace vex
