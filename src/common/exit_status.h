// The exit statuses of the three programs. Deployment consoles translate a status as a Windows
// error number, so each outcome that has a Windows Installer value uses it, and the suite's own
// outcomes are application-defined codes (bit 29 set: no Windows message has one), which a
// console shows as unknown rather than as a wrong cause. Each value keeps one meaning: "retry
// later" must stay distinguishable from "fix the machine". The administrators' table lives in
// the guide on the media (tools/deploi/guide.md); a test checks both agree.
#pragma once

namespace vex {

enum class ExitStatus : int {
    Success = 0,
    AccessDenied = 5, // rights: the registry store, the system folder, the installation folder
    Cancelled = 1602,
    Failed = 1603, // a file, library or shortcut could not be written, or the package failed
    SourceAbsent = 1612, // "_logver.lic" missing or unusable, or the package to install absent
    AnotherRunInProgress = 1618,
    BadCommandLine = 1639,
    RestartStarted = 1641, // success; the package started a restart
    RestartNeeded = 3010, // success; the package asked for a restart
    InputRefused = 0x20000011, // the establishment details or the installation folder refused
    RetryLater = 0x20000012, // the vendor's servers could not be reached or the transfer broke
    SignatureRefused = 0x20000013, // a package's signature missing or wrong, or the key missing
    ManualProcedureNeeded = 0x20000014, // a person must fetch the package
    NothingToDeploy = 0x20000015, // the folder holds no program for the workstations
};

constexpr int exitCode(ExitStatus status)
{
    return static_cast<int>(status);
}

} // namespace vex
