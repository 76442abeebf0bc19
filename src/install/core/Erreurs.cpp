/*
 * Turns any std::exception into the class name and text shown to the user, keeping the exact
 * QString of the installer's own Exception.
 */
#include "install/core/Erreurs.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace vex::install {

Exception::Exception(const QString& message)
    : std::runtime_error(message.toStdString())
    , message_(message)
{ }

QString NomClasseErreur(const std::exception& error)
{
    const char* mangled = typeid(error).name();
    int status = 0;
    // __cxa_demangle allocates with malloc, hence free; when it fails, the mangled name is used as
    // is.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    QString name = QString::fromUtf8(status == 0 && demangled ? demangled.get() : mangled);
    // Keeps what follows the last "::": "vex::common::EInOutError" gives "EInOutError".
    const qsizetype scope = name.lastIndexOf(QLatin1String("::"));
    return scope < 0 ? name : name.mid(scope + 2);
}

QString MessageErreur(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const Exception*>(&error))
        return own->Message();
    return QString::fromUtf8(error.what());
}

} // namespace vex::install
