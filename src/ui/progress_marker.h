// The moving marker the installers lay over their progress bar while they copy: there is no
// measure of progress, only a small block that runs along the bar and wraps, so the user sees
// that the work goes on. Plain arithmetic, so that it is tested without a window.
#pragma once

namespace vex::ui {

// The marker's next left position after one step: one pixel to the right while it stays
// three pixels inside the bar's right edge, else back to three pixels from the bar's left edge.
// With a bar at 53 of width 417 and a marker 25 wide it runs from 56 to 442 and wraps.
int nextMarkerLeft(int markerLeft, int barLeft, int barWidth, int markerWidth);

// One step of `marker` over `bar` (any widget-like types with x(), y(), width() and move()),
// for the windows' `FaireDefiler` and `AvancerDefilement`; pumping events is the caller's part.
template <class Marker, class Bar> void advanceMarker(Marker& marker, const Bar& bar)
{
    marker.move(nextMarkerLeft(marker.x(), bar.x(), bar.width(), marker.width()), marker.y());
}

} // namespace vex::ui
