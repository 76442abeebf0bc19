// The errors the programs raise, each with the French text it shows, and the class name that
// the proxy look-up writes into its log entries.
#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

namespace vex::common {

// The base error of the programs.
class Exception : public std::runtime_error {
public:
    explicit Exception(const QString& message);
    const QString& Message() const noexcept { return message_; }

private:
    QString message_;
};

// A file or folder that could not be created, opened or written.
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

// The unqualified class name of `error` ("EInOutError", "PlatformError").
QString NomClasseErreur(const std::exception& error);
// The text of `error`: Message() for the programs' own errors, what() read as UTF-8 otherwise.
QString MessageErreur(const std::exception& error);

} // namespace vex::common
