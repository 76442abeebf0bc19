/*
 * Paints the wizard's images in code with QPainter: the install splash with its clickable-looking
 * install button, the uninstall side panel and header, a tall side column, the 48-pixel page
 * badges and the small progress tile. Each public function makes its own QPixmap, paints it and
 * returns it, and shares no state beyond the fixed palette. All of them draw the same grid of
 * rounded cells through grilleEmploiDuTemps, over a blue gradient or a light one. Positions are
 * fixed pixel coordinates, and text sizes are in pixels.
 */
#include "install/wizard/ui/images_installation.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

using namespace Qt::StringLiterals;

namespace vex::install::images {

namespace {

// Shared palette, from darkest to lightest blue, then two oranges: the lighter one marks filled
// cells and rules, the darker one shades buttons and borders.
const QColor kBleuNuit(14, 38, 74);
const QColor kBleu(28, 86, 150);
const QColor kBleuClair(70, 150, 215);
const QColor kOrange(240, 138, 36);
const QColor kOrangeFonce(204, 98, 16);

// Sizes are set in pixels rather than points, so text keeps the same footprint in the fixed-pixel
// layouts below whatever the screen density.
QFont police(int taille, bool gras = false)
{
    QFont resultat(u"Tahoma"_s);
    resultat.setPixelSize(taille);
    resultat.setBold(gras);
    return resultat;
}

// A timetable grid: the product's mark, drawn in white over a dark background.
void grilleEmploiDuTemps(
    QPainter& peintre, QRectF zone, int lignes, int colonnes, int opacite, bool fondClair = false)
{
    // lignes and colonnes must be above zero. For the splash, 240/7 ≈ 34.3 by 114/4 = 28.5 per
    // cell. Each cell is inset by 2 on every side, which leaves a 4-pixel gap between neighbours.
    const qreal largeur = zone.width() / colonnes;
    const qreal hauteur = zone.height() / lignes;
    peintre.setPen(Qt::NoPen);
    for (int ligne = 0; ligne < lignes; ++ligne) {
        for (int colonne = 0; colonne < colonnes; ++colonne) {
            // A fixed arithmetic pattern rather than a random one, so every image shows the same
            // cells. In row 0 the sums are 0, 3, 6, 9, 12, 15, 18, whose remainders by 5 are 0, 3,
            // 1, 4, 2, 0, 3. Columns 0, 2 and 5 are therefore orange.
            const bool occupe = (ligne * 7 + colonne * 3) % 5 < 2;
            QColor couleur = occupe ? kOrange : (fondClair ? kBleuClair : QColor(255, 255, 255));
            // Filled cells stay strongly opaque whatever opacite asks for; only the empty cells
            // take the caller's faint alpha.
            couleur.setAlpha(occupe ? 215 : opacite);
            peintre.setBrush(couleur);
            peintre.drawRoundedRect(QRectF(zone.left() + colonne * largeur + 2,
                                        zone.top() + ligne * hauteur + 2, largeur - 4, hauteur - 4),
                3, 3);
        }
    }
}

void fondDegrade(QPainter& peintre, QRect zone)
{
    // A diagonal from the top-left to the bottom-right corner: light blue turns to mid blue at 55%
    // and to night blue at the far corner.
    QLinearGradient fond(zone.topLeft(), zone.bottomRight());
    fond.setColorAt(0, kBleuClair);
    fond.setColorAt(0.55, kBleu);
    fond.setColorAt(1, kBleuNuit);
    peintre.fillRect(zone, fond);
}

} // namespace

QPixmap imageInstallation(const QString& nomLogiciel)
{
    // A fixed 731 by 489 canvas. Every rectangle below is placed in these coordinates.
    QPixmap image(731, 489);
    image.fill(Qt::white);
    QPainter peintre(&image);
    peintre.setRenderHint(QPainter::Antialiasing);
    peintre.setRenderHint(QPainter::TextAntialiasing);

    // The band across the top holds the product's name.
    const QRect bandeau(0, 0, 731, 150);
    fondDegrade(peintre, bandeau);
    grilleEmploiDuTemps(peintre, QRectF(470, 18, 240, 114), 4, 7, 40);
    peintre.setPen(Qt::white);
    peintre.setFont(police(40, true));
    peintre.drawText(QRect(36, 26, 440, 52), Qt::AlignLeft | Qt::AlignVCenter, nomLogiciel);
    peintre.setFont(police(17));
    peintre.drawText(QRect(38, 80, 420, 24), Qt::AlignLeft | Qt::AlignVCenter,
        u"Emploi du temps — version réseau"_s);
    peintre.setPen(QColor(255, 255, 255, 190));
    peintre.setFont(police(13));
    peintre.drawText(
        QRect(38, 108, 440, 20), Qt::AlignLeft | Qt::AlignVCenter, u"Norvane Software"_s);
    // A 4-pixel orange rule sits just under the 150-pixel band, at rows 150 to 153.
    QLinearGradient filet(0, 150, 731, 150);
    filet.setColorAt(0, kOrange);
    filet.setColorAt(1, kOrangeFonce);
    peintre.fillRect(QRect(0, 150, 731, 4), filet);

    // The steps on the left, the install button on the right.
    peintre.setPen(kBleuNuit);
    peintre.setFont(police(20, true));
    peintre.drawText(
        QRect(36, 180, 440, 30), Qt::AlignLeft | Qt::AlignVCenter, u"Installation du logiciel"_s);
    const QStringList etapes { u"Acceptez les conditions générales de services"_s,
        u"Choisissez le dossier d'installation"_s,
        u"Renseignez les coordonnées de l'établissement"_s,
        u"Le Centre de Téléchargement termine la mise à jour"_s };
    peintre.setFont(police(14));
    for (int i = 0; i < etapes.size(); ++i) {
        // The rows start at 226 and step by 38. The four steps therefore sit at 226, 264, 302 and
        // 340, each 24 pixels high, which leaves a 14-pixel gap between them.
        const int y = 226 + i * 38;
        peintre.setPen(Qt::NoPen);
        peintre.setBrush(kBleu);
        peintre.drawEllipse(QRectF(38, y, 24, 24));
        peintre.setPen(Qt::white);
        // The font is switched for the bold number and back for the label on each pass, since both
        // are drawn in the same iteration.
        peintre.setFont(police(13, true));
        peintre.drawText(QRectF(38, y, 24, 24), Qt::AlignCenter, QString::number(i + 1));
        peintre.setPen(QColor(40, 40, 40));
        peintre.setFont(police(14));
        peintre.drawText(QRect(74, y, 400, 24), Qt::AlignLeft | Qt::AlignVCenter, etapes[i]);
    }

    // The install button covers the install area exactly.
    const QRectF bouton(kZoneInstallation);
    peintre.setPen(Qt::NoPen);
    peintre.setBrush(QColor(0, 0, 0, 40));
    // A faint shadow, offset 2 right and 3 down, is drawn first so the button body covers all of
    // it except the lower-right edge.
    peintre.drawRoundedRect(bouton.translated(2, 3), 14, 14);
    QLinearGradient relief(bouton.topLeft(), bouton.bottomLeft());
    relief.setColorAt(0, QColor(255, 176, 80));
    relief.setColorAt(1, kOrangeFonce);
    peintre.setBrush(relief);
    peintre.setPen(QPen(kOrangeFonce.darker(115), 1));
    // Shrinking by half a pixel puts the 1-pixel outline on whole pixels, so it renders crisp
    // instead of blurred over two rows.
    peintre.drawRoundedRect(bouton.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    // A download arrow over a tray.
    peintre.setPen(Qt::NoPen);
    peintre.setBrush(Qt::white);
    // The arrow is anchored 34 pixels below the button's top. It runs from 20 above this point to
    // 14 below it, and the tray sits at 18 to 23 below. The label takes the button's bottom 30
    // pixels.
    const QPointF centre(bouton.center().x(), bouton.top() + 34);
    QPainterPath fleche;
    fleche.moveTo(centre.x() - 7, centre.y() - 20);
    fleche.lineTo(centre.x() + 7, centre.y() - 20);
    fleche.lineTo(centre.x() + 7, centre.y() - 2);
    fleche.lineTo(centre.x() + 16, centre.y() - 2);
    fleche.lineTo(centre.x(), centre.y() + 14);
    fleche.lineTo(centre.x() - 16, centre.y() - 2);
    fleche.lineTo(centre.x() - 7, centre.y() - 2);
    fleche.closeSubpath();
    peintre.drawPath(fleche);
    peintre.drawRoundedRect(QRectF(centre.x() - 22, centre.y() + 18, 44, 5), 2, 2);
    peintre.setPen(Qt::white);
    peintre.setFont(police(14, true));
    peintre.drawText(QRectF(bouton.left(), bouton.bottom() - 30, bouton.width(), 22),
        Qt::AlignCenter, u"Installer"_s);
    // The caption under it says what the button does.
    peintre.setPen(kBleu);
    peintre.setFont(police(12));
    // The caption is 60 pixels wider than the button on each side and may wrap over the 36 pixels
    // given, so a long product name takes two lines rather than being cut short.
    peintre.drawText(QRectF(bouton.left() - 60, bouton.bottom() + 10, bouton.width() + 120, 36),
        Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
        u"Cliquez ici pour installer "_s + nomLogiciel);

    // The footer line.
    peintre.setPen(QColor(120, 120, 120));
    peintre.setFont(police(11));
    peintre.drawText(QRect(36, 440, 660, 20), Qt::AlignLeft | Qt::AlignVCenter,
        u"© Norvane Software. Ce logiciel est protégé par le droit d'auteur."_s);
    peintre.setPen(QColor(225, 225, 225));
    // The separator at row 432 lies just above the footer text, which spans 440 to 460.
    peintre.drawLine(36, 432, 695, 432);
    return image;
}

QPixmap imageCoteDesinstallation(int largeur, int hauteur)
{
    // The pixmap is not filled first because fondDegrade paints its whole rectangle. The fixed
    // rows used below, down to the title ending at 392, need a height of at least that much.
    QPixmap image(largeur, hauteur);
    QPainter peintre(&image);
    peintre.setRenderHint(QPainter::Antialiasing);
    fondDegrade(peintre, image.rect());
    grilleEmploiDuTemps(peintre, QRectF(18, 90, largeur - 36, 150), 6, 4, 45);
    // A bin over the grid says what this page does.
    const QRectF poubelle(largeur / 2.0 - 26, 280, 52, 62);
    peintre.setPen(Qt::NoPen);
    peintre.setBrush(QColor(255, 255, 255, 230));
    peintre.drawRoundedRect(
        QRectF(poubelle.left() - 6, poubelle.top() - 12, poubelle.width() + 12, 7), 2, 2);
    peintre.drawRoundedRect(QRectF(poubelle.center().x() - 9, poubelle.top() - 18, 18, 7), 2, 2);
    peintre.drawRoundedRect(poubelle, 5, 5);
    peintre.setBrush(kBleu);
    // Three slots, 6 wide, at offsets 11, 23 and 35 inside the 52-pixel body. The last one ends at
    // 41, leaving 11 pixels of margin on each side.
    for (int i = 0; i < 3; ++i)
        peintre.drawRoundedRect(
            QRectF(poubelle.left() + 11 + i * 12, poubelle.top() + 10, 6, 42), 2, 2);
    peintre.setPen(Qt::white);
    peintre.setFont(police(15, true));
    peintre.drawText(QRect(0, 370, largeur, 22), Qt::AlignCenter, u"Désinstallation"_s);
    return image;
}

QPixmap imageEnteteDesinstallation(int largeur, int hauteur)
{
    QPixmap image(largeur, hauteur);
    QPainter peintre(&image);
    peintre.setRenderHint(QPainter::Antialiasing);
    // A horizontal gradient that stays white over the left 60%, where text can sit, and only tints
    // toward blue on the right, behind the grid.
    QLinearGradient fond(0, 0, largeur, 0);
    fond.setColorAt(0, Qt::white);
    fond.setColorAt(0.6, Qt::white);
    fond.setColorAt(1, QColor(214, 230, 246));
    peintre.fillRect(image.rect(), fond);
    // On this light background the grid is drawn with fondClair, so empty cells are light blue
    // rather than invisible white. The height must exceed 12 for the cells to have room.
    grilleEmploiDuTemps(peintre, QRectF(largeur - 150, 6, 140, hauteur - 12), 2, 6, 70, true);
    peintre.fillRect(QRect(0, hauteur - 2, largeur, 2), kOrange);
    return image;
}

QPixmap imageColonne(int hauteur, const QString& nomLogiciel)
{
    // The width is fixed at 163 whatever height the caller asks for.
    constexpr int largeur = 163;
    QPixmap image(largeur, hauteur);
    QPainter peintre(&image);
    peintre.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fond(0, 0, 0, hauteur);
    fond.setColorAt(0, kBleuClair);
    fond.setColorAt(0.5, kBleu);
    fond.setColorAt(1, kBleuNuit);
    peintre.fillRect(image.rect(), fond);
    // A soft white glow, centred at x 81.5 and y 150 with a radius of 120, brightens the grid area
    // and fades to nothing at its edge.
    QRadialGradient halo(QPointF(largeur / 2.0, 150), 120);
    halo.setColorAt(0, QColor(255, 255, 255, 60));
    halo.setColorAt(1, QColor(255, 255, 255, 0));
    peintre.fillRect(image.rect(), halo);
    grilleEmploiDuTemps(peintre, QRectF(20, 80, largeur - 40, 150), 6, 4, 45);
    peintre.setPen(Qt::white);
    peintre.setFont(police(19, true));
    peintre.drawText(QRect(0, 250, largeur, 28), Qt::AlignCenter, nomLogiciel);
    peintre.setFont(police(12));
    peintre.setPen(QColor(255, 255, 255, 210));
    peintre.drawText(QRect(0, 278, largeur, 20), Qt::AlignCenter, u"Version réseau"_s);
    peintre.fillRect(QRect(40, 306, largeur - 80, 3), kOrange);
    peintre.setFont(police(11));
    peintre.setPen(QColor(255, 255, 255, 170));
    // The footer is placed from the bottom edge, so it follows the height given while everything
    // above it stays at fixed rows.
    peintre.drawText(QRect(0, hauteur - 34, largeur, 18), Qt::AlignCenter, u"Norvane Software"_s);
    return image;
}

QPixmap imageBandeau(int motif)
{
    QPixmap image(48, 48);
    // The transparent fill keeps the corners outside the 8-pixel rounding see-through.
    image.fill(Qt::transparent);
    QPainter peintre(&image);
    peintre.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fond(0, 0, 48, 48);
    fond.setColorAt(0, kBleuClair);
    fond.setColorAt(1, kBleuNuit);
    peintre.setPen(Qt::NoPen);
    peintre.setBrush(fond);
    peintre.drawRoundedRect(QRectF(1, 1, 46, 46), 8, 8);
    peintre.setBrush(Qt::white);
    // Motifs 0 to 2 pick conditions, establishment and folder. Any other value falls through to
    // the copying drawing.
    switch (motif) {
    case 0: // a page of conditions with a tick
        peintre.drawRoundedRect(QRectF(13, 9, 22, 30), 2, 2);
        peintre.setBrush(kBleu);
        for (int i = 0; i < 4; ++i)
            peintre.drawRect(QRectF(17, 14 + i * 5, 14, 2));
        // The pen is set only after the page lines are filled with no outline, so the stroke
        // applies to the tick alone.
        peintre.setPen(QPen(kOrange, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        peintre.drawPolyline(QList<QPointF> { { 24, 33 }, { 29, 38 }, { 39, 26 } });
        break;
    case 1: // a school building
        peintre.drawRect(QRectF(11, 22, 26, 16));
        peintre.drawPolygon(QList<QPointF> { { 8, 23 }, { 24, 11 }, { 40, 23 } });
        peintre.setBrush(kBleu);
        peintre.drawRect(QRectF(21, 29, 6, 9));
        peintre.drawRect(QRectF(14, 26, 4, 4));
        peintre.drawRect(QRectF(30, 26, 4, 4));
        peintre.setBrush(kOrange);
        peintre.drawEllipse(QRectF(21, 15, 6, 6));
        break;
    case 2: // a folder
        peintre.drawRoundedRect(QRectF(9, 13, 14, 8), 2, 2);
        peintre.drawRoundedRect(QRectF(9, 17, 30, 20), 2, 2);
        peintre.setBrush(kOrange);
        peintre.drawRoundedRect(QRectF(9, 21, 30, 16), 2, 2);
        break;
    default: // copying: two sheets and an arrow
        peintre.drawRoundedRect(QRectF(9, 9, 16, 21), 2, 2);
        peintre.setBrush(QColor(255, 255, 255, 170));
        peintre.drawRoundedRect(QRectF(23, 18, 16, 21), 2, 2);
        peintre.setPen(QPen(kOrange, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        peintre.drawLine(QPointF(17, 35), QPointF(26, 27));
        peintre.drawPolyline(QList<QPointF> { { 20, 27 }, { 26, 27 }, { 26, 33 } });
        break;
    }
    return image;
}

QPixmap imageDefil()
{
    // A 25 by 13 tile with a vertical orange gradient. Its border is offset by half a pixel so the
    // 1-pixel outline stays sharp.
    QPixmap image(25, 13);
    image.fill(Qt::transparent);
    QPainter peintre(&image);
    peintre.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fond(0, 0, 0, 13);
    fond.setColorAt(0, QColor(255, 190, 110));
    fond.setColorAt(1, kOrangeFonce);
    peintre.setBrush(fond);
    peintre.setPen(QPen(kOrangeFonce.darker(120), 1));
    peintre.drawRoundedRect(QRectF(0.5, 0.5, 24, 12), 3, 3);
    return image;
}

} // namespace vex::install::images
