/*
 * Advances the marker one pixel at a time and wraps it before the bar's right edge.
 */
#include "ui/progress_marker.h"

namespace vex::ui {

int nextMarkerLeft(int markerLeft, int barLeft, int barWidth, int markerWidth)
{
    if (markerLeft < barLeft + barWidth - markerWidth - 3)
        return markerLeft + 1;
    return barLeft + 3;
}

} // namespace vex::ui
