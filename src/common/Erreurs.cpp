/*
 * Holds each error's French text as a QString next to its UTF-8 `what()`, and finds a readable
 * class name and text for any `std::exception` to put in log entries.
 */
#include "common/Erreurs.h"

#include <cstdlib>
#include <memory>
#include <typeinfo>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#endif

namespace vex::common {

Exception::Exception(const QString& message)
    : std::runtime_error(message.toStdString())
    , message_(message)
{ }

QString NomClasseErreur(const std::exception& error)
{
    const char* mangled = typeid(error).name();
#if __has_include(<cxxabi.h>)
    int status = 0;
    // `__cxa_demangle` allocates its result with malloc, so `std::free` releases it.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    // On a demangling failure the raw type name is used as it is.
    QString name = QString::fromUtf8(status == 0 && demangled ? demangled.get() : mangled);
#else
    // Compilers without the Itanium ABI name the type in full ("class vex::common::X").
    QString name = QString::fromUtf8(mangled);
    name = name.mid(name.lastIndexOf(u' ') + 1);
#endif
    // Keeps only the part after the last scope, so "vex::common::EInOutError" gives "EInOutError".
    const qsizetype scope = name.lastIndexOf(QLatin1String("::"));
    return scope < 0 ? name : name.mid(scope + 2);
}

QString MessageErreur(const std::exception& error)
{
    // Own errors give back their QString, so their text is not rebuilt from the UTF-8 copy.
    if (const auto* own = dynamic_cast<const Exception*>(&error))
        return own->Message();
    return QString::fromUtf8(error.what());
}

} // namespace vex::common
