/*
 * Draws the logo fish into an ImGui draw list from fixed logo coordinates. The body is a closed
 * chain of cubic curves that fish_body_outline samples into points; fish_logo scales and shifts
 * those points, then paints fins, body, sheen and eye from back to front. Nothing is kept between
 * calls, so the outline is worked out afresh for each drawing.
 */
#include "editor/fish_logo.hpp"

#include "editor/palette.hpp"

#include <cmath>
#include <numbers>

namespace hummerlin::editor {
namespace {

struct Point {
    float x, y;
};

struct Cubic {
    Point p0, p1, p2, p3;
};

// Each segment starts where the one before it ends, and the last returns to the nose at (1, 18),
// so a joint that moves must be changed in both segments.
constexpr std::array<Cubic, 4> BODY = {{
    {{1.0f, 18.0f}, {5.5f, 9.5f}, {14.0f, 6.2f}, {22.3f, 6.6f}},
    {{22.3f, 6.6f}, {30.5f, 7.0f}, {36.9f, 11.4f}, {39.1f, 18.0f}},
    {{39.1f, 18.0f}, {36.9f, 24.6f}, {30.5f, 29.0f}, {22.3f, 29.4f}},
    {{22.3f, 29.4f}, {14.0f, 29.8f}, {5.5f, 26.5f}, {1.0f, 18.0f}},
}};

// FISH_OUTLINE_POINTS depends on this: 1 + 4 * 12 = 49, so the two must change together.
constexpr int STEPS_PER_SEGMENT = 12;

constexpr std::uint32_t FIN = packed(Colour::LogoFin);
constexpr std::uint32_t BODY_FILL = packed(Colour::LogoBody);
constexpr std::uint32_t SHEEN = packed(Colour::LogoSheen);
constexpr std::uint32_t EYE_WHITE = packed(Colour::LogoEyeWhite);
constexpr std::uint32_t PUPIL = packed(Colour::LogoPupil);

// The four weights sum to 1; at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8, which puts x of the first
// segment at 10.225.
ImVec2 bezier(const Cubic& c, float t) {
    const float u = 1.0f - t;
    const float a = u * u * u;
    const float b = 3.0f * u * u * t;
    const float d = 3.0f * u * t * t;
    const float e = t * t * t;
    return {a * c.p0.x + b * c.p1.x + d * c.p2.x + e * c.p3.x,
            a * c.p0.y + b * c.p1.y + d * c.p2.y + e * c.p3.y};
}

} // namespace

std::array<ImVec2, FISH_OUTLINE_POINTS> fish_body_outline() {
    std::array<ImVec2, FISH_OUTLINE_POINTS> points{};
    std::size_t k = 0;
    points[k++] = ImVec2(BODY[0].p0.x, BODY[0].p0.y);
    for (const Cubic& segment : BODY) {
        // Starts at 1 because t = 0 would repeat the point before it.
        for (int i = 1; i <= STEPS_PER_SEGMENT; ++i) {
            points[k++] = bezier(segment, static_cast<float>(i) / STEPS_PER_SEGMENT);
        }
    }
    return points;
}

void fish_logo(ImDrawList& painter, ImVec2 origin, float scale) {
    auto at = [&](float x, float y) { return ImVec2(origin.x + scale * x, origin.y + scale * y); };

    painter.AddTriangleFilled(at(37.0f, 18.0f), at(49.5f, 7.5f), at(47.9f, 18.0f), FIN);
    painter.AddTriangleFilled(at(37.0f, 18.0f), at(47.9f, 18.0f), at(49.5f, 28.5f), FIN);
    painter.AddQuadFilled(at(19.5f, 7.8f), at(22.0f, 1.5f), at(30.3f, 1.4f), at(25.9f, 7.2f), FIN);

    std::array<ImVec2, FISH_OUTLINE_POINTS> body = fish_body_outline();
    for (ImVec2& p : body) {
        p = at(p.x, p.y);
    }
    painter.AddConvexPolyFilled(body.data(), static_cast<int>(body.size()), BODY_FILL);

    // ImGui has no ellipse primitive in this version: a circle's path, stretched.
    const ImVec2 sheen_centre = at(20.8f, 12.5f);
    const float rx = 12.0f * scale;
    const float ry = 4.2f * scale;
    constexpr int ELLIPSE_SEGMENTS = 32;
    for (int i = 0; i < ELLIPSE_SEGMENTS; ++i) {
        const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / ELLIPSE_SEGMENTS;
        painter.PathLineTo(
            ImVec2(sheen_centre.x + rx * std::cos(a), sheen_centre.y + ry * std::sin(a)));
    }
    // Filling also empties the path, so the next shape starts clean.
    painter.PathFillConvex(SHEEN);

    painter.AddCircleFilled(at(9.3f, 15.2f), 3.5f * scale, EYE_WHITE);
    painter.AddCircleFilled(at(9.5f, 14.9f), 2.85f * scale, PUPIL);
    painter.AddCircleFilled(at(10.3f, 13.5f), 0.8f * scale, EYE_WHITE);
}

} // namespace hummerlin::editor
