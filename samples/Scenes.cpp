/*
 * Paints the example scenes with QPainter, each on a Canvas of a fixed size, from shapes,
 * gradients and a seeded Dice, so every run makes the same pixels. The scene functions share
 * helpers for sky gradients, glowing discs and star fields, and several of them lean on the pen
 * and brush a helper leaves set. paintScene picks a scene by name; sceneNames lists the same five
 * names, which must stay in step with paintScene's branches.
 */
#include "Scenes.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace {

// A fixed sequence, so every build paints the same stars and windows.
class Dice
{
public:
    explicit Dice(quint32 seed) : m_state(seed) {}
    // Gives a value from 0 to n - 1, so n must be at least 1; each call advances the state by a
    // linear congruential step that wraps at 2^32, and the low 8 bits are dropped before the
    // modulo.
    int below(int n)
    {
        m_state = m_state * 1664525u + 1013904223u;
        return int((m_state >> 8) % quint32(n));
    }

private:
    // The only state; two Dice with the same seed give the same sequence.
    quint32 m_state;
};

// A transparent picture is premultiplied ARGB cleared to no colour; an opaque one is RGB32 on
// white.
QImage blank(int w, int h, bool transparent)
{
    QImage image(w, h, transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    image.fill(transparent ? Qt::transparent : Qt::white);
    return image;
}

// A picture with an antialiased painter on it; an opaque one is saved without an alpha channel.
struct Canvas
{
    // The image member is declared before the painter, so it exists before the painter is pointed
    // at it.
    Canvas(int w, int h, bool transparent) : image(blank(w, h, transparent)), p(&image)
    {
        p.setRenderHint(QPainter::Antialiasing);
    }
    QImage finish()
    {
        // Ending the painter first finishes its painting on the image before a copy of it is
        // returned.
        p.end();
        return image;
    }
    QImage image;
    QPainter p;
};

// A sun or moon with a halo fading out around it.
void shiningDisc(QPainter &p, QPointF centre, qreal radius, const QColor &colour, qreal glowRadius,
                 const QColor &glowColour)
{
    // The halo fades from glowColour at the centre to the same colour at zero alpha at glowRadius,
    // so its edge never shows.
    QRadialGradient glow(centre, glowRadius);
    glow.setColorAt(0, glowColour);
    QColor faded = glowColour;
    faded.setAlpha(0);
    glow.setColorAt(1, faded);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(centre, glowRadius, glowRadius);
    // Leaves the pen off and the brush set to colour; callers that draw next without a pen rely on
    // this.
    p.setBrush(colour);
    p.drawEllipse(centre, radius, radius);
}

void fillSky(QPainter &p, const QRect &area, const QGradientStops &stops)
{
    // QRect::bottom is the last row (219 for a height of 220), so the gradient runs to 220 and its
    // last stop lands just under the area, where a ground of that colour can start without a seam.
    QLinearGradient sky(0, area.top(), 0, area.bottom() + 1);
    sky.setStops(stops);
    p.fillRect(area, sky);
}

void stars(QPainter &p, Dice &dice, int count, const QRect &area)
{
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        // Each star takes four values from dice, so the star count shifts every value drawn after
        // it from the same dice.
        const QPointF at(area.x() + dice.below(area.width()), area.y() + dice.below(area.height()));
        // below(10) gives 0 to 9, so radii run from 0.6 to 1.5; the alpha below runs from 120 to
        // 255.
        const qreal r = 0.6 + dice.below(10) / 10.0;
        p.setBrush(QColor(255, 255, 240, 120 + dice.below(136)));
        p.drawEllipse(at, r, r);
    }
}

// Rolling hills at dawn: 480 x 320, opaque.
QImage hills()
{
    Canvas c(480, 320, false);
    QPainter &p = c.p;

    fillSky(p, QRect(0, 0, 480, 220), {{0, QColor(84, 150, 222)}, {0.65, QColor(170, 200, 230)},
                                       {1, QColor(255, 214, 170)}});
    // The ground below the sky uses the gradient's last colour, so sky and ground meet without a
    // line.
    p.fillRect(QRect(0, 220, 480, 100), QColor(255, 214, 170));

    shiningDisc(p, QPointF(360, 120), 32, QColor(255, 246, 214), 120, QColor(255, 240, 190, 220));

    // The pen is still off from shiningDisc, so clouds are drawn without an outline.
    p.setBrush(QColor(255, 255, 255, 215));
    for (const QPointF cloud : {QPointF(90, 70), QPointF(200, 48)}) {
        p.drawEllipse(cloud, 42, 16);
        p.drawEllipse(cloud + QPointF(-24, 6), 26, 13);
        p.drawEllipse(cloud + QPointF(22, -8), 28, 17);
        p.drawEllipse(cloud + QPointF(40, 5), 22, 11);
    }

    // Drawn in order, far to near: each later layer sits lower and covers the foot of the one
    // before.
    const struct { QColor colour; qreal base; qreal swing; qreal phase; } layers[] = {
        {QColor(148, 190, 128), 200, 22, 0.4},
        {QColor(98, 160, 88), 232, 26, 2.1},
        {QColor(62, 124, 64), 268, 20, 4.0},
    };
    for (const auto &layer : layers) {
        QPainterPath hill;
        hill.moveTo(0, 320);
        // Two sines summed; the first layer's tops stay within 200 ± 22 × 1.4, that is 169.2 to
        // 230.8.
        for (int x = 0; x <= 480; x += 8)
            hill.lineTo(x, layer.base - layer.swing * qSin(x / 70.0 + layer.phase)
                               - layer.swing * 0.4 * qSin(x / 23.0 + layer.phase * 2));
        // Starting and ending at the bottom corners closes each hill down to the picture's bottom
        // edge.
        hill.lineTo(480, 320);
        hill.closeSubpath();
        p.setBrush(layer.colour);
        p.drawPath(hill);
    }

    QPainterPath lane;
    lane.moveTo(250, 320);
    lane.cubicTo(300, 300, 180, 290, 230, 262);
    lane.cubicTo(250, 252, 262, 250, 268, 244);
    // The lane is an open curve, so it is only stroked; with a brush it would be filled too.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(232, 217, 168), 9, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(lane);

    p.setPen(Qt::NoPen);
    for (const QPointF t : {QPointF(60, 270), QPointF(92, 282), QPointF(390, 262), QPointF(424, 276),
                            QPointF(455, 266)}) {
        p.setBrush(QColor(96, 66, 40));
        p.drawRect(QRectF(t.x() - 2.5, t.y() - 6, 5, 14));
        p.setBrush(QColor(34, 92, 50));
        p.drawPolygon(QPolygonF({t + QPointF(0, -46), t + QPointF(-15, -4), t + QPointF(15, -4)}));
        p.setBrush(QColor(44, 110, 58));
        p.drawPolygon(QPolygonF({t + QPointF(0, -52), t + QPointF(-10, -24), t + QPointF(10, -24)}));
    }
    return c.finish();
}

// A lighthouse at dusk: 320 x 480, opaque.
QImage lighthouse()
{
    Canvas c(320, 480, false);
    QPainter &p = c.p;

    fillSky(p, QRect(0, 0, 320, 330), {{0, QColor(27, 42, 74)}, {0.6, QColor(107, 76, 122)},
                                       {1, QColor(242, 158, 109)}});
    // One dice serves both the stars and the waves, so changing the star count changes the waves.
    Dice dice(7);
    stars(p, dice, 45, QRect(0, 0, 320, 180));

    fillSky(p, QRect(0, 330, 320, 150), {{0, QColor(60, 92, 128)}, {1, QColor(18, 44, 74)}});
    for (int i = 0; i < 36; ++i) {
        const int y = 336 + dice.below(140);
        const int x = dice.below(320);
        // Lower waves are longer: at y = 336 the length is 8 plus 0 to 14, at y = 475 it is 8 plus
        // 0 to 37.
        const int len = 8 + dice.below(14 + (y - 330) / 6);
        p.setPen(QPen(QColor(200, 220, 240, 60 + dice.below(60)), 1.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(x, y), QPointF(x + len, y));
    }

    // Light beams behind the tower.
    p.setPen(Qt::NoPen);
    // The beams fade from their apex at the lantern outwards and are drawn before the tower, which
    // then covers their apex.
    QLinearGradient beamLeft(170, 140, 0, 140);
    beamLeft.setColorAt(0, QColor(255, 236, 150, 150));
    beamLeft.setColorAt(1, QColor(255, 236, 150, 0));
    p.setBrush(beamLeft);
    p.drawPolygon(QPolygonF({QPointF(170, 140), QPointF(0, 96), QPointF(0, 170)}));
    QLinearGradient beamRight(170, 140, 320, 140);
    beamRight.setColorAt(0, QColor(255, 236, 150, 110));
    beamRight.setColorAt(1, QColor(255, 236, 150, 0));
    p.setBrush(beamRight);
    p.drawPolygon(QPolygonF({QPointF(170, 140), QPointF(320, 112), QPointF(320, 160)}));

    p.setBrush(QColor(43, 43, 54));
    p.drawPolygon(QPolygonF({QPointF(60, 480), QPointF(84, 410), QPointF(120, 392), QPointF(220, 388),
                             QPointF(262, 414), QPointF(290, 480)}));
    p.setBrush(QColor(62, 60, 72));
    p.drawPolygon(QPolygonF({QPointF(96, 480), QPointF(118, 420), QPointF(176, 404), QPointF(150, 480)}));

    QPainterPath tower;
    tower.addPolygon(QPolygonF({QPointF(132, 402), QPointF(148, 172), QPointF(192, 172), QPointF(208, 402)}));
    tower.closeSubpath();
    p.setBrush(QColor(244, 241, 234));
    p.drawPath(tower);
    p.save();
    // Clipping to the tower trims the rectangular stripes and shade to its tapered outline;
    // restore() drops the clip again.
    p.setClipPath(tower);
    p.setBrush(QColor(200, 66, 59));
    // Three bands, at y = 200, 280 and 360.
    for (int y = 200; y < 402; y += 80)
        p.drawRect(QRectF(120, y, 100, 38));
    // Clear at the left, darker towards the right, so the tower looks lit from the left.
    QLinearGradient shade(130, 0, 210, 0);
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, 70));
    p.setBrush(shade);
    p.drawRect(QRectF(120, 160, 100, 250));
    p.restore();

    p.setBrush(QColor(40, 40, 48));
    p.drawRect(QRectF(138, 162, 64, 10));
    p.drawRoundedRect(QRectF(162, 368, 16, 34), 7, 7);
    p.setBrush(QColor(255, 227, 138));
    p.drawRect(QRectF(152, 132, 36, 30));
    p.setPen(QPen(QColor(40, 40, 48), 2));
    p.drawLine(QPointF(164, 132), QPointF(164, 162));
    p.drawLine(QPointF(176, 132), QPointF(176, 162));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 66, 59));
    QPainterPath roof;
    roof.moveTo(146, 134);
    roof.quadTo(170, 96, 194, 134);
    roof.closeSubpath();
    p.drawPath(roof);
    p.drawEllipse(QPointF(170, 105), 3, 3);
    return c.finish();
}

// Party balloons on a transparent ground, one of them see-through: 400 x 400.
QImage balloons()
{
    Canvas c(400, 400, true);
    QPainter &p = c.p;

    const QPointF hand(200, 388);
    const struct { QPointF centre; QColor colour; int alpha; } all[] = {
        {QPointF(112, 118), QColor(84, 160, 255), 255},
        {QPointF(288, 112), QColor(29, 209, 161), 255},
        {QPointF(200, 80), QColor(232, 74, 95), 255},
        {QPointF(148, 206), QColor(254, 202, 87), 200},
        {QPointF(262, 200), QColor(165, 94, 234), 255},
    };
    // All strings are drawn first so that every balloon lies over them.
    for (const auto &b : all) {
        const QPointF knot = b.centre + QPointF(0, 54);
        QPainterPath string;
        string.moveTo(knot);
        string.cubicTo(knot + QPointF(-18, 60), hand + QPointF(18, -90), hand);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(110, 110, 120), 1.5));
        p.drawPath(string);
    }
    for (const auto &b : all) {
        QColor base = b.colour;
        // The alpha is put on all three gradient colours, so the one balloon with 200 is
        // see-through all over, not just in part.
        base.setAlpha(b.alpha);
        QColor light = b.colour.lighter(145);
        light.setAlpha(b.alpha);
        QColor dark = b.colour.darker(135);
        dark.setAlpha(b.alpha);
        // The gradient's centre sits up and left of the balloon's, which puts the light side
        // there.
        QRadialGradient body(b.centre + QPointF(-14, -18), 64);
        body.setColorAt(0, light);
        body.setColorAt(0.55, base);
        body.setColorAt(1, dark);
        p.setPen(Qt::NoPen);
        p.setBrush(body);
        p.drawEllipse(b.centre, 42, 52);
        p.setBrush(dark);
        // The knot starts at 50 below the centre, inside the balloon's half-height of 52, so it
        // joins the body.
        const QPointF knot = b.centre + QPointF(0, 50);
        p.drawPolygon(QPolygonF({knot, knot + QPointF(-6, 9), knot + QPointF(6, 9)}));
        p.setBrush(QColor(255, 255, 255, 130));
        p.save();
        // Translating before rotating turns the highlight about its own centre.
        p.translate(b.centre + QPointF(-18, -24));
        p.rotate(-30);
        p.drawEllipse(QPointF(0, 0), 7, 14);
        p.restore();
    }
    p.setBrush(QColor(110, 110, 120));
    p.drawEllipse(hand, 4, 4);
    return c.finish();
}

// A city skyline at night with its reflection in the river: 640 x 240, opaque.
QImage skyline()
{
    Canvas c(640, 240, false);
    QPainter &p = c.p;

    fillSky(p, QRect(0, 0, 640, 190), {{0, QColor(11, 16, 38)}, {1, QColor(52, 52, 96)}});
    Dice dice(2026);
    stars(p, dice, 80, QRect(0, 0, 640, 120));

    shiningDisc(p, QPointF(548, 52), 22, QColor(245, 240, 208), 60, QColor(245, 240, 208, 120));
    p.setBrush(QColor(210, 204, 176, 150));
    p.drawEllipse(QPointF(541, 46), 5, 5);
    p.drawEllipse(QPointF(555, 60), 4, 4);
    p.drawEllipse(QPointF(553, 43), 2.5, 2.5);

    // The buildings are painted on a layer of their own, which is then mirrored into the river.
    QImage city(640, 190, QImage::Format_ARGB32_Premultiplied);
    city.fill(Qt::transparent);
    {
        QPainter b(&city);
        // Starting at -6 puts the first building's left edge outside the picture; each building
        // leaves a 2-pixel gap on its right.
        int x = -6;
        while (x < 640) {
            const int w = 30 + dice.below(42);
            const int h = 56 + dice.below(100);
            const int top = 190 - h;
            const int shade = dice.below(22);
            b.fillRect(QRect(x, top, w - 2, h), QColor(28 + shade, 35 + shade, 64 + shade));
            // About one building in four gets an antenna.
            if (dice.below(4) == 0)
                b.fillRect(QRect(x + w / 2 - 1, top - 14, 2, 14), QColor(40, 48, 80));
            // Windows every 10 pixels down and 8 across; below(100) < 34 lights about a third of
            // them.
            for (int wy = top + 6; wy + 6 < 190; wy += 10)
                for (int wx = x + 5; wx + 5 < x + w - 2; wx += 8)
                    b.fillRect(QRect(wx, wy, 4, 6),
                               dice.below(100) < 34 ? QColor(255, 213, 107) : QColor(56, 64, 106));
            x += w;
        }
    }
    p.drawImage(0, 0, city);

    p.fillRect(QRect(0, 190, 640, 50), QColor(14, 21, 48));
    p.save();
    p.setOpacity(0.35);
    // The transform maps y to 380 - y, so the city's bottom 50 rows (140 to 190) land upside down
    // between 240 and 190, foot to foot with the buildings at the water line.
    p.translate(0, 380);
    p.scale(1, -1);
    p.drawImage(QRect(0, 140, 640, 50), city, QRect(0, 140, 640, 50));
    p.restore();
    for (int i = 0; i < 40; ++i) {
        // Ripple lines in the water's colour break up the reflection; they take values from the
        // same dice after the buildings.
        const int y = 194 + dice.below(44);
        const int x = dice.below(640);
        p.setPen(QPen(QColor(14, 21, 48, 200), 1));
        p.drawLine(x, y, x + 20 + dice.below(40), y);
    }
    return c.finish();
}

// A flower in a pot with translucent petals, on a transparent ground: 240 x 300.
QImage flower()
{
    Canvas c(240, 300, true);
    QPainter &p = c.p;
    const QPointF centre(120, 92);

    // The stem goes first so that the petals and the heart cover its top end.
    QPainterPath stem;
    stem.moveTo(120, 232);
    stem.cubicTo(112, 190, 130, 150, centre.x(), centre.y());
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(63, 143, 63), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(stem);

    p.setPen(QPen(QColor(46, 120, 50), 1.5));
    p.setBrush(QColor(92, 184, 92));
    for (const int side : {-1, 1}) {
        QPainterPath leaf;
        // The left leaf's root is at y = 210 and the right one's at 182, so the two leaves are
        // staggered.
        const QPointF root(120, 196 - side * 14);
        leaf.moveTo(root);
        leaf.quadTo(root + QPointF(side * 30, -34), root + QPointF(side * 62, -24));
        leaf.quadTo(root + QPointF(side * 34, 4), root);
        p.drawPath(leaf);
    }

    for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(centre);
        // Each petal is drawn 38 above the centre and then rotated by 45 degrees more, so the
        // eight radiate evenly.
        p.rotate(i * 45.0);
        p.setPen(QPen(QColor(214, 96, 150, 220), 1.5));
        p.setBrush(QColor(247, 161, 196, 190));
        p.drawEllipse(QPointF(0, -38), 17, 36);
        p.restore();
    }
    QRadialGradient heart(centre + QPointF(-5, -5), 22);
    heart.setColorAt(0, QColor(255, 232, 128));
    heart.setColorAt(1, QColor(232, 170, 48));
    p.setPen(Qt::NoPen);
    p.setBrush(heart);
    p.drawEllipse(centre, 19, 19);
    p.setBrush(QColor(150, 96, 30, 170));
    for (int i = 0; i < 10; ++i) {
        // The angle grows by 2.4 radians and the radius by 1.2 per seed, giving a spiral from
        // radius 4 to 14.8.
        const qreal a = i * 2.4, r = 4 + i * 1.2;
        p.drawEllipse(centre + QPointF(r * qCos(a), r * qSin(a)), 1.6, 1.6);
    }

    QLinearGradient clay(70, 0, 170, 0);
    clay.setColorAt(0, QColor(214, 128, 88));
    clay.setColorAt(1, QColor(170, 86, 56));
    p.setBrush(clay);
    p.drawPolygon(QPolygonF({QPointF(76, 240), QPointF(164, 240), QPointF(150, 298), QPointF(90, 298)}));
    p.setBrush(QColor(190, 100, 66));
    // The rim is drawn after the pot, over its top edge.
    p.drawRoundedRect(QRectF(68, 226, 104, 18), 4, 4);
    return c.finish();
}

}  // namespace

QStringList sceneNames()
{
    // Must name exactly the scenes paintScene knows.
    return {QStringLiteral("balloons"), QStringLiteral("flower"), QStringLiteral("hills"),
            QStringLiteral("lighthouse"), QStringLiteral("skyline")};
}

QImage paintScene(const QString &name)
{
    if (name == QLatin1String("balloons")) return balloons();
    if (name == QLatin1String("flower")) return flower();
    if (name == QLatin1String("hills")) return hills();
    if (name == QLatin1String("lighthouse")) return lighthouse();
    if (name == QLatin1String("skyline")) return skyline();
    // Any other name gives a null image.
    return {};
}
