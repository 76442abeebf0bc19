// The programs' Windows-style options: "/quiet", "-QUIET", "/log=FILE"; names in any case,
// "/" or "-" before them. Words without a sign ("sv") are the programs' own parameters.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace vex::common {

struct Option {
    QString name; // lower case, without its sign
    bool takesValue = false; // "/name=value"
};

struct ParsedCommandLine {
    QMap<QString, QString> options; // lower-case name -> value (empty for a flag)
    QStringList words; // lower case
    bool help = false; // "/?" was given
    QString error; // in French; empty when the line is sound

    bool has(const QString& name) const { return options.contains(name); }
    QString value(const QString& name) const { return options.value(name); }
};

// Whether `argument` is written as an option ("/x", "-x", "/?").
bool isOption(const QString& argument);

// Whether `argument` is the option `name` (lower case), with a value or not: "/quiet",
// "-QUIET", "/quiet=oui".
bool namesOption(const QString& argument, const QString& name);

// `arguments` without the options of Qt's own ("-platform offscreen", "-style=fusion",
// "-reverse"...), which the application object reads and the programs leave to it.
QStringList withoutQtOptions(const QStringList& arguments);

// Reads `arguments` (without the program) against the options and words a program accepts.
ParsedCommandLine parseCommandLine(
    const QStringList& arguments, const QList<Option>& options, const QStringList& words);

} // namespace vex::common
