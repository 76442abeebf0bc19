// Shortcuts written by the system's own shell link object.
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/windows_api.h"

namespace vex::platform {

namespace {

// Owns one COM interface pointer and calls Release on it once, at scope end, which is why copying
// is deleted. out() gives the address of the held pointer to CoCreateInstance or QueryInterface,
// which fill it in.
template <typename T> class ComPointer {
public:
    ComPointer() = default;
    ~ComPointer()
    {
        if (pointer_)
            pointer_->Release();
    }
    ComPointer(const ComPointer&) = delete;
    ComPointer& operator=(const ComPointer&) = delete;
    T* operator->() const { return pointer_; }
    void** out() { return reinterpret_cast<void**>(&pointer_); }

private:
    T* pointer_ = nullptr;
};

// Turns a failing HRESULT into a PlatformError that names the step and gives the system's text for
// the code; the HRESULT itself becomes the error number.
void check(HRESULT result, const char* what)
{
    if (FAILED(result))
        throw PlatformError(std::string("cannot write the shortcut: ") + what + ": "
                + win32::errorText(static_cast<unsigned long>(result)),
            static_cast<int>(result));
}

} // namespace

void Win32Platform::writeShellLink(const fs::path& linkFile, const ShellLink& link)
{
    // An empty target is refused before COM is initialised, so nothing has to be undone.
    if (link.target.empty())
        throw PlatformError("a shortcut needs a target");
    // S_FALSE from a thread already in this apartment counts as success and is balanced like S_OK.
    // A failure, such as a thread already in another apartment model, skips CoUninitialize, and
    // the calls below run in the apartment the thread already has.
    const HRESULT initialised
        = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    struct Uninitialise {
        bool needed;
        ~Uninitialise()
        {
            if (needed)
                ::CoUninitialize();
        }
    } uninitialise { SUCCEEDED(initialised) };
    {
        // This inner block ends before the Uninitialise guard is destroyed, so both COM pointers
        // are released before CoUninitialize runs.
        ComPointer<IShellLinkW> shellLink;
        check(::CoCreateInstance(
                  CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, shellLink.out()),
            "no shell link object");
        // The shell keeps the folders as given: the user reads them in the shortcut's properties.
        check(shellLink->SetPath(fs::path(link.target).make_preferred().c_str()), "target");
        if (!link.workingDirectory.empty())
            check(shellLink->SetWorkingDirectory(
                      fs::path(link.workingDirectory).make_preferred().c_str()),
                "start-in folder");
        if (!link.arguments.empty())
            check(shellLink->SetArguments(win32::wide(link.arguments).c_str()), "arguments");
        if (!link.description.empty())
            check(shellLink->SetDescription(win32::wide(link.description).c_str()), "description");
        // The show command is set even when the caller left it at its default, so the saved
        // shortcut always carries it.
        check(shellLink->SetShowCmd(link.showCommand), "show command");

        ComPointer<IPersistFile> file;
        // IPersistFile is the interface through which the same shell link object writes itself to
        // disk.
        check(shellLink->QueryInterface(IID_IPersistFile, file.out()), "no file interface");
        // A folder in the way is refused before the shell link object sees it.
        if (::GetFileAttributesW(linkFile.c_str()) != INVALID_FILE_ATTRIBUTES
            && (::GetFileAttributesW(linkFile.c_str()) & FILE_ATTRIBUTE_DIRECTORY))
            throw PlatformError("cannot write the shortcut: a folder has its name");
        // TRUE makes linkFile the object's current file as it saves.
        check(file->Save(linkFile.c_str(), TRUE), "save");
    }
}

} // namespace vex::platform
