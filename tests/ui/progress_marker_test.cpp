/*
 * Checks the marker's stepping along the bar on plain structs that offer x(), y(), width() and
 * move(). The marker functions are thus driven without any Qt widget.
 */
#include "ui/progress_marker.h"

#include <gtest/gtest.h>

namespace {

struct Widget {
    int left, top, w;
    int x() const { return left; }
    int y() const { return top; }
    int width() const { return w; }
    void move(int newLeft, int newTop)
    {
        left = newLeft;
        top = newTop;
    }
};

TEST(ProgressMarker, RunsAlongTheBarAndWraps)
{
    // The bar starts at 53 and is 417 wide; the marker is 25 wide and starts at 56.
    const Widget bar { 53, 46, 417 };
    Widget marker { 56, 48, 25 };
    int rightmost = marker.left;
    // One full lap plus one step: 56 up to 442, then back to 56.
    for (int step = 0; step < 442 - 56; ++step) {
        vex::ui::advanceMarker(marker, bar);
        ASSERT_EQ(marker.left, rightmost + 1);
        rightmost = marker.left;
    }
    EXPECT_EQ(marker.left, 442);
    vex::ui::advanceMarker(marker, bar);
    EXPECT_EQ(marker.left, 56);
    // Wrapping moves the marker only sideways; its top stays 48.
    EXPECT_EQ(marker.top, 48);
}

TEST(ProgressMarker, MarkerPastTheEndComesBack)
{
    // A left far past the end (1000) goes back to the start, 56. A left of 0 only steps forward by
    // one.
    EXPECT_EQ(vex::ui::nextMarkerLeft(1000, 53, 417, 25), 56);
    EXPECT_EQ(vex::ui::nextMarkerLeft(0, 53, 417, 25), 1);
}

} // namespace
