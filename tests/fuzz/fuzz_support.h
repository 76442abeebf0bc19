// What the fuzz targets share: a scratch folder for the readers that take a file, the input as
// the texts a target needs, and the way a broken property stops the run.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace vex::fuzz {

// A folder of the run's own, removed when it ends; in memory where the system offers it, since
// some targets write and replace files at each run.
inline const QString& scratchFolder()
{
    static const QString memory = QStringLiteral("/dev/shm");
    static const QTemporaryDir folder = QFileInfo(memory).isWritable()
        ? QTemporaryDir(memory + QStringLiteral("/vex-fuzz-XXXXXX"))
        : QTemporaryDir();
    static const QString path = folder.path() + u'/';
    return path;
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
}

// Stops the run on the input at hand (libFuzzer keeps it as a crash) when a property fails.
inline void check(bool holds, const char* property)
{
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", property);
        std::abort();
    }
}

// Reads the input front to back: small numbers first, then texts cut at a separator byte, so
// that a seed stays readable in an editor.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size)
        : rest_(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))
    { }

    // The first byte (0 when none is left).
    std::uint8_t byte()
    {
        if (rest_.isEmpty())
            return 0;
        const auto value = static_cast<std::uint8_t>(rest_.front());
        rest_.remove(0, 1);
        return value;
    }

    // The bytes up to the next `separator` (dropped), or all that is left.
    QByteArray part(char separator = '\x01')
    {
        const qsizetype end = rest_.indexOf(separator);
        const QByteArray taken = end < 0 ? rest_ : rest_.left(end);
        rest_.remove(0, end < 0 ? rest_.size() : end + 1);
        return taken;
    }

    QByteArray rest()
    {
        QByteArray taken = rest_;
        rest_.clear();
        return taken;
    }

private:
    QByteArray rest_;
};

} // namespace vex::fuzz
