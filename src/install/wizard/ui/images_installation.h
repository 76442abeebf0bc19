// The pictures of the installer's windows, drawn at run time so that they stay sharp and need
// no binary resources: the install picture of the main window, the side pictures and banners
// of the wizard and the marker that runs over the progress bar.
#pragma once

#include <QPixmap>
#include <QRect>
#include <QString>

namespace vex::install::images {

// The rectangle of the install button on the install picture (the hit area is inclusive:
// 507..598 x 172..261).
inline constexpr QRect kZoneInstallation { 507, 172, 92, 90 };

// The main window's install picture, 731 x 489, with its install button on the install area.
QPixmap imageInstallation(const QString& nomLogiciel);
// The side picture of the uninstall page.
QPixmap imageCoteDesinstallation(int largeur, int hauteur);
// The header picture of the uninstall page.
QPixmap imageEnteteDesinstallation(int largeur, int hauteur);
// The wizard's side picture (welcome and finish pages), 163 pixels wide.
QPixmap imageColonne(int hauteur, const QString& nomLogiciel);
// The small picture at the right of a wizard banner; `motif` picks the drawing (0 conditions,
// 1 details, 2 folder, 3 copy).
QPixmap imageBandeau(int motif);
// The marker laid over the progress bar, 25 x 13.
QPixmap imageDefil();

} // namespace vex::install::images
