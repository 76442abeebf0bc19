// One replaceable service of the desktop (message boxes, file dialog, shell, clipboard,
// printing). Programs use the built-in implementation; tests install a scripted one.
#pragma once

namespace vex::ui {

template <class Service> class Seam {
public:
    // The installed implementation, else the built-in one.
    static Service& get() { return installed() ? *installed() : builtIn(); }
    // Installs `service` (not owned); nullptr restores the built-in one.
    static void install(Service* service) { installed() = service; }

private:
    static Service*& installed()
    {
        static Service* service = nullptr;
        return service;
    }
    static Service& builtIn(); // defined beside each service
};

} // namespace vex::ui
