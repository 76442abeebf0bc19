// The installer's log "log.conf": one time-stamped line per entry, appended and closed at
// once, in the ANSI code page with CR LF line ends.
#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

namespace vex::install {

class TLogger {
public:
    // Creates the folder of `parlogFileName` (one level) and the file when missing; raises
    // EInOutError when either cannot be made or the file cannot be opened.
    explicit TLogger(const QString& parlogFileName);
    virtual ~TLogger() = default;
    TLogger(const TLogger&) = delete;
    TLogger& operator=(const TLogger&) = delete;

    // Appends one line to the file when it still exists. Never raises: a lost entry is
    // better than a disturbed installation.
    virtual void AjouterEntree(const QString& contexte, const QString& messageEntree) noexcept;

    // Empties the file and writes one line saying so; raises EInOutError on failure.
    void ResetLog(const QString& contexte);

    const QString& logFileName() const { return FLogFileName; }

    // The user's short date, one blank and the long time, the time always written.
    static QString Horodatage(const QDateTime& moment);

protected:
    virtual QDateTime Maintenant() const;

private:
    QString FLogFileName;
};

// The logger of the process, nullptr until the main window has created one (or when its
// creation failed: the entries are then lost).
TLogger* Logger();
void SetLogger(std::unique_ptr<TLogger> logger);
// Writes an entry through Logger() when there is one.
void Journaliser(const QString& contexte, const QString& messageEntree) noexcept;

} // namespace vex::install
