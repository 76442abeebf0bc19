// The default cursor for the length of a message box or a dialog, even inside a step that shows
// the hourglass: the user is asked something and must see that the program waits for them.
#pragma once

namespace vex::ui {

class DefaultCursor {
public:
    DefaultCursor();
    ~DefaultCursor();
    DefaultCursor(const DefaultCursor&) = delete;
    DefaultCursor& operator=(const DefaultCursor&) = delete;

private:
    bool pushed_ = false;
};

} // namespace vex::ui
