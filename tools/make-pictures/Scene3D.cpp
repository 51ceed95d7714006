// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "Scene3D.h"

#include <QLinearGradient>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Renders a simple lit 3D scene into a QImage with QPainter. Shapes are broken down into flat
// polygons, coloured by lightAt(), and end in fillPolygon(), which moves them into camera space,
// clips them at this near plane and projects them. There is no depth buffer, so callers must draw
// from far to near. Ambient light and lamps are read while a surface is painted and must be set
// first. The painter is open from the constructor until finish(), which ends the drawing.
constexpr double nearPlane = 0.05;

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

int clampChannel(double value) { return std::clamp(static_cast<int>(std::lround(value)), 0, 255); }

// Sutherland-Hodgman against the plane z = nearPlane, in camera space.
std::vector<Vec3> clipToNearPlane(const std::vector<Vec3> &polygon)
{
    std::vector<Vec3> clipped;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Vec3 a = polygon[i];
        // The modulo joins the last corner to the first, closing the outline.
        const Vec3 b = polygon[(i + 1) % polygon.size()];
        const bool aInside = a.z >= nearPlane;
        const bool bInside = b.z >= nearPlane;
        if (aInside)
            clipped.push_back(a);
        if (aInside != bInside) {
            // One end is inside and the other is not, so the depths differ and the division is
            // defined. From z = 0.25 to z = -0.15, t = -0.2 / -0.4 = 0.5. A square with one corner
            // cut off comes out with five corners.
            const double t = (nearPlane - a.z) / (b.z - a.z);
            clipped.push_back(a + (b - a) * t);
        }
    }
    return clipped;
}

} // namespace

QColor shaded(QColor colour, double light)
{
    // Light above 1 brightens until a channel saturates: 200 * 1.5 = 300 becomes 255. Light pushed
    // below 0 by noise gives black. The result is opaque whatever the alpha of the input.
    return QColor(clampChannel(colour.red() * light), clampChannel(colour.green() * light),
                  clampChannel(colour.blue() * light));
}

Scene3D::Scene3D(QSize size, CameraPose cameraPose, std::uint32_t seed)
    : image(size, QImage::Format_RGB32), pose(cameraPose),
      cosYaw(std::cos(radians(cameraPose.yawDegrees))), sinYaw(std::sin(radians(cameraPose.yawDegrees))),
      cosPitch(std::cos(radians(cameraPose.pitchDegrees))), sinPitch(std::sin(radians(cameraPose.pitchDegrees))),
      randomness(seed)
{
    image.fill(Qt::black);
    painter.begin(&image);
    // Without a pen or antialiasing, neighbouring cells meet without outlines or blended seams.
    painter.setPen(Qt::NoPen);
    painter.setRenderHint(QPainter::Antialiasing, false);
}

Vec3 Scene3D::toCamera(Vec3 point) const
{
    const Vec3 d = point - pose.position;
    // Yaw is applied before pitch, which keeps the horizon level. Positive yaw turns the view
    // towards +x: at 90 degrees a point at d = (1, 0, 0) gets z = 1, straight ahead. Negative
    // pitch looks down.
    const double x = d.x * cosYaw - d.z * sinYaw;
    const double zYawed = d.x * sinYaw + d.z * cosYaw;
    const double y = d.y * cosPitch - zYawed * sinPitch;
    const double z = d.y * sinPitch + zYawed * cosPitch;
    return {x, y, z};
}

QPointF Scene3D::project(Vec3 point) const
{
    const Vec3 c = toCamera(point);
    // Limiting the depth avoids dividing by zero and mirroring points behind the camera. It
    // distorts such points, so polygons are clipped instead and this serves for gradient ends.
    const double z = std::max(c.z, nearPlane);
    return {image.width() / 2.0 + pose.focal * c.x / z, image.height() / 2.0 - pose.focal * c.y / z};
}

bool Scene3D::isFacingCamera(Vec3 point, Vec3 normal) const
{
    return dot(normal, pose.position - point) > 0;
}

double Scene3D::lightAt(Vec3 point, Vec3 normal) const
{
    double light = ambient;
    for (const Lamp &lamp : lamps) {
        const Vec3 toLamp = lamp.position - point;
        const double distance = length(toLamp);
        // The normal must have unit length. The lower bound on the distance guards against a point
        // exactly at the lamp.
        const double facing = std::max(0.0, dot(normal, toLamp * (1.0 / std::max(distance, 1e-6))));
        // A quarter of the power arrives even on sides turned away, standing in for scattered
        // light. At a distance equal to the reach the lamp gives half: power 0.6 seen face on adds
        // 0.3. Objects in between cast no shadow.
        light += lamp.power * (0.25 + 0.75 * facing) / (1.0 + distance * distance / (lamp.reach * lamp.reach));
    }
    return light;
}

void Scene3D::fillPolygon(const std::vector<Vec3> &corners, QColor colour)
{
    fillPolygon(corners, QBrush(colour));
}

void Scene3D::fillPolygon(const std::vector<Vec3> &corners, const QBrush &brush)
{
    std::vector<Vec3> inCamera;
    inCamera.reserve(corners.size());
    for (const Vec3 &corner : corners)
        inCamera.push_back(toCamera(corner));
    // Clipping has to precede the division by z below; afterwards z is at least nearPlane, up to
    // rounding.
    const std::vector<Vec3> clipped = clipToNearPlane(inCamera);
    if (clipped.size() < 3)
        return;
    QPolygonF polygon;
    for (const Vec3 &c : clipped)
        polygon << QPointF(image.width() / 2.0 + pose.focal * c.x / c.z,
                           image.height() / 2.0 - pose.focal * c.y / c.z);
    painter.setBrush(brush);
    painter.drawPolygon(polygon);
}

void Scene3D::surface(Vec3 origin, Vec3 u, Vec3 v, QColor colour, double cellSize, double variation)
{
    Vec3 normal = normalized(cross(u, v));
    const Vec3 centre = origin + u * 0.5 + v * 0.5;
    // Flipping the normal lights the side the camera sees, so callers may give u and v in either
    // order.
    if (!isFacingCamera(centre, normal))
        normal = -normal;
    // Rounding up keeps cells no larger than cellSize: a length of 1.3 with cells of 0.5 gives 3
    // cells of about 0.43.
    const int cellsU = std::max(1, static_cast<int>(std::ceil(length(u) / cellSize)));
    const int cellsV = std::max(1, static_cast<int>(std::ceil(length(v) / cellSize)));
    const Vec3 du = u * (1.0 / cellsU);
    const Vec3 dv = v * (1.0 / cellsV);
    for (int i = 0; i < cellsU; ++i) {
        for (int j = 0; j < cellsV; ++j) {
            const Vec3 corner = origin + du * i + dv * j;
            double light = lightAt(corner + du * 0.5 + dv * 0.5, normal);
            // Without variation no random numbers are used, so switching it on for one surface
            // shifts the noise of those painted later.
            if (variation > 0)
                light *= 1.0 + variation * randomness.gaussian();
            fillPolygon({corner, corner + du, corner + du + dv, corner + dv}, shaded(colour, light));
        }
    }
}

void Scene3D::tiles(Vec3 origin, Vec3 u, Vec3 v, QColor tile, QColor grout, double tileU, double tileV,
                    double variation)
{
    // Grout covers the whole area first, and the tiles leave it showing at their edges.
    surface(origin, u, v, grout, std::min(tileU, tileV));
    Vec3 normal = normalized(cross(u, v));
    if (!isFacingCamera(origin + u * 0.5 + v * 0.5, normal))
        normal = -normal;
    const double lengthU = length(u);
    const double lengthV = length(v);
    const Vec3 unitU = u * (1.0 / lengthU);
    const Vec3 unitV = v * (1.0 / lengthV);
    const double joint = 0.012;
    for (double s = 0; s < lengthU - 1e-9; s += tileU) {
        for (double t = 0; t < lengthV - 1e-9; t += tileV) {
            // The last tile is cut at the edge: a length of 4.0 with tiles of 0.6 gives seven, the
            // last spanning 3.6 to 4.0. Both neighbours give up a joint, so the visible line is
            // 0.024 wide.
            const double s1 = std::min(s + tileU, lengthU) - joint;
            const double t1 = std::min(t + tileV, lengthV) - joint;
            const Vec3 a = origin + unitU * (s + joint) + unitV * (t + joint);
            const Vec3 b = origin + unitU * s1 + unitV * (t + joint);
            const Vec3 c = origin + unitU * s1 + unitV * t1;
            const Vec3 d = origin + unitU * (s + joint) + unitV * t1;
            double light = lightAt((a + c) * 0.5, normal);
            if (variation > 0)
                light *= 1.0 + variation * randomness.gaussian();
            fillPolygon({a, b, c, d}, shaded(tile, light));
        }
    }
}

void Scene3D::glowing(Vec3 origin, Vec3 u, Vec3 v, QColor top, QColor bottom)
{
    // The gradient runs in image coordinates from the middle of the edge at v to the middle of the
    // edge at the origin, so v must point up for top to be at the top. Lamps have no effect here.
    QLinearGradient gradient(project(origin + u * 0.5 + v), project(origin + u * 0.5));
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    fillPolygon({origin, origin + u, origin + u + v, origin + v}, QBrush(gradient));
}

void Scene3D::box(Vec3 low, Vec3 high, QColor colour, double cellSize, double variation)
{
    // Low must be the smaller corner on each axis, or the outward normals below point the wrong
    // way.
    const Vec3 size = high - low;
    const Vec3 dx{size.x, 0, 0};
    const Vec3 dy{0, size.y, 0};
    const Vec3 dz{0, 0, size.z};
    struct Face {
        Vec3 origin, u, v, outward;
    };
    const Face faces[] = {
        {low, dy, dz, {-1, 0, 0}},      {low + dx, dy, dz, {1, 0, 0}},
        {low, dx, dz, {0, -1, 0}},      {low + dy, dx, dz, {0, 1, 0}},
        {low, dx, dy, {0, 0, -1}},      {low + dz, dx, dy, {0, 0, 1}},
    };
    for (const Face &face : faces) {
        // At most three faces pass, and they don't overlap in the picture, so their order is free.
        // A camera inside the box sees none.
        if (isFacingCamera(face.origin + face.u * 0.5 + face.v * 0.5, face.outward))
            surface(face.origin, face.u, face.v, colour, cellSize, variation);
    }
}

void Scene3D::floorShadow(double x0, double z0, double x1, double z1, double spread, double strength)
{
    // Rings of low opacity: dark under the object, fading out at the spread.
    const int rings = 6;
    for (int ring = rings; ring >= 1; --ring) {
        const double grow = spread * ring / rings;
        // The rectangles overlap, so opacity builds up inwards: strength 0.35 gives alpha 15 each,
        // about 0.3 together under the object. Call this after painting the floor and before the
        // object.
        const int alpha = clampChannel(255.0 * strength / rings);
        const double y = 0.002;
        fillPolygon({{x0 - grow, y, z0 - grow}, {x1 + grow, y, z0 - grow}, {x1 + grow, y, z1 + grow},
                     {x0 - grow, y, z1 + grow}},
                    QColor(0, 0, 0, alpha));
    }
}

QImage Scene3D::finish()
{
    // Ends painting before the image is handed out; shapes drawn after this have no active
    // painter.
    painter.end();
    return image;
}
