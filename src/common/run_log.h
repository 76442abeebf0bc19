// The log of an unattended run: one time-stamped line per step, in French, appended to a file
// that deployment tools and IT staff read. Several programs (and two runs at once) may share
// one file: each line is appended in one write.
#pragma once

#include <QString>

namespace vex::common {

class RunLog {
public:
    // `program` names the writer on each line ("client"); the file is created when missing.
    RunLog(const QString& path, QString program);

    // False when the file could not be opened: the run goes on without a log.
    bool writable() const { return writable_; }
    const QString& path() const { return path_; }

    // One line: several lines of `text` (a message box's) are joined into one.
    void write(const QString& text);

private:
    QString path_;
    QString program_;
    bool writable_ = false;
};

} // namespace vex::common
