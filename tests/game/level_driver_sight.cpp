// What the automatic player knows (see level_driver.h): the full profile
// every enemy as the game holds it; the person profile only what the screen
// showed it, a reaction time late.
#include <algorithm>
#include <cmath>

#include "engine/runtime/instance.h"
#include "tests/game/level_driver.h"

namespace {

// The drawn view of a 1280 x 720 window reaches this far from the player to
// each side and up and down: the camera looks straight down from 600 units
// with the lens camera_lens.cpp gives a 16:9 view, whose half-width is
// 600 tan(hfov / 2) = 327 units on the ground. The mini-map shows every
// enemy and pickup within kRadar where it stands, farther ones at its rim:
// a direction only, which a person with nothing else to go for follows.
constexpr double kViewHalfWidth = 327, kViewHalfHeight = 184, kRadar = 400;
// The points along a rim icon's direction (at so many times kRadar) that
// the walk makes for: one of them lies clear of the walls known.
constexpr double kRimReaches[] = {1, 1.5, 2};
// The things besides enemies a person looks out for.
const char* const kThings[] = {"obj_health", "obj_par_powerup", "obj_par_gun_pickup",
                               "obj_spawner"};

}  // namespace

bool LevelDriver::InView(double px, double py, double x, double y) const {
    return OnScreen(px, py, x, y) || std::hypot(x - px, y - py) <= kRadar;
}

bool LevelDriver::OnScreen(double px, double py, double x, double y) {
    return std::abs(x - px) <= kViewHalfWidth && std::abs(y - py) <= kViewHalfHeight;
}

namespace {

// Adds a drawn part of a solid to those known; false when it adds nothing.
// Parts of one band (both edges across the same) that meet become one, so a
// wall walked along stays a single box.
bool AddPart(std::vector<LevelDriverBox>& parts, LevelDriverBox part) {
    for (const LevelDriverBox& q : parts)
        if (q.left <= part.left && q.right >= part.right && q.top <= part.top &&
            q.bottom >= part.bottom)
            return false;
    for (size_t i = 0; i < parts.size();) {
        const LevelDriverBox& q = parts[i];
        const bool row = q.top == part.top && q.bottom == part.bottom && q.left <= part.right &&
                         part.left <= q.right;
        const bool column = q.left == part.left && q.right == part.right && q.top <= part.bottom &&
                            part.top <= q.bottom;
        const bool inside = part.left <= q.left && part.right >= q.right && part.top <= q.top &&
                            part.bottom >= q.bottom;
        if (row || column || inside) {
            part = {std::min(part.left, q.left), std::min(part.top, q.top),
                    std::max(part.right, q.right), std::max(part.bottom, q.bottom)};
            parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(i));
            i = 0;
        } else {
            ++i;
        }
    }
    parts.push_back(part);
    return true;
}

}  // namespace

void LevelDriver::Look(double x, double y) {
    m_seen.clear();
    // The live solids: the lists are made anew when they change (a solid is
    // made or destroyed), the full profile knowing every one.
    const std::vector<CInstance*> solids = Instances("obj_par_solid");
    bool same = solids.size() == m_live.size();
    for (size_t i = 0; same && i < solids.size(); ++i)
        same = solids[i] == m_live[i].instance && solids[i]->i_id == m_live[i].id;
    if (!same) {
        m_live.clear();
        m_unknown.clear();
        for (CInstance* s : solids) {
            const int32_t id = s->i_id;
            LiveSolid live{s, id, !Person() || m_knownSolids.count(id) > 0, {}};
            if (!live.known) {
                // A box is read once (solids keep their places).
                auto box = m_solidBoxes.find(id);
                if (box == m_solidBoxes.end())
                    box = m_solidBoxes
                              .emplace(id, Box{Real(s, "bbox_left"), Real(s, "bbox_top"),
                                               Real(s, "bbox_right"), Real(s, "bbox_bottom")})
                              .first;
                live.box = box->second;
                m_unknown.push_back(m_live.size());
            }
            m_live.push_back(live);
        }
    }
    if (!Person()) {
        m_liveKnown = m_live.size();
        for (CInstance* e : Instances("obj_par_enemy"))
            m_seen.push_back({Real(e, "id"), Real(e, "x"), Real(e, "y"), Real(e, "hp"),
                              Real(e, "attack"), e->i_objindex});
        return;
    }
    // The solids drawn so far: the part of each on the screen; one drawn
    // whole is known.
    size_t kept = 0;
    const Box screen{x - kViewHalfWidth, y - kViewHalfHeight, x + kViewHalfWidth,
                     y + kViewHalfHeight};
    for (const size_t i : m_unknown) {
        LiveSolid& s = m_live[i];
        const Box& b = s.box;
        const Box part{std::max(b.left, screen.left), std::max(b.top, screen.top),
                       std::min(b.right, screen.right), std::min(b.bottom, screen.bottom)};
        if (part.left > part.right || part.top > part.bottom) {
            m_unknown[kept++] = i;
            continue;
        }
        if (part.left == b.left && part.top == b.top && part.right == b.right &&
            part.bottom == b.bottom) {
            s.known = true;
            m_knownSolids.insert(s.id);
            m_solidParts.erase(s.id);
            continue;
        }
        if (AddPart(m_solidParts[s.id], part)) ++m_knownChanges;
        m_unknown[kept++] = i;
    }
    m_unknown.resize(kept);
    m_liveKnown = m_live.size() - m_unknown.size() + m_knownChanges;
    // A door's state is known from when it was last on the screen.
    for (CInstance* door : Instances("obj_door")) {
        const double dx = Real(door, "x"), dy = Real(door, "y");
        if (OnScreen(x, y, dx, dy)) m_doors[door->i_id] = {dx, dy, Real(door, "d") < 1};
    }
    m_closedDoors.clear();
    for (const auto& [id, door] : m_doors)
        if (door.closed) m_closedDoors.emplace_back(door.x, door.y);
    // The cells in view.
    const Grid& g = m_grid;
    if (g.cols > 0) {
        if (m_viewedCols != g.cols || m_viewedRows != g.rows) {
            m_viewed.assign(static_cast<size_t>(g.cols) * static_cast<size_t>(g.rows), 0);
            m_viewedCols = g.cols;
            m_viewedRows = g.rows;
        }
        const int32_t c0 = std::max(0, static_cast<int32_t>((x - kViewHalfWidth) / g.cell));
        const int32_t c1 =
            std::min(g.cols - 1, static_cast<int32_t>((x + kViewHalfWidth) / g.cell));
        const int32_t r0 = std::max(0, static_cast<int32_t>((y - kViewHalfHeight) / g.cell));
        const int32_t r1 =
            std::min(g.rows - 1, static_cast<int32_t>((y + kViewHalfHeight) / g.cell));
        uint8_t* viewed = m_viewed.data();
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t c = c0; c <= c1; ++c) viewed[r * g.cols + c] = 1;
    }
    // What is in sight now is acted on a reaction time later.
    Sight now{x, y, {}, {}};
    for (CInstance* e : Instances("obj_par_enemy")) {
        const double ex = Real(e, "x"), ey = Real(e, "y");
        if (InView(x, y, ex, ey))
            now.enemies.push_back({static_cast<double>(e->i_id), ex, ey, 0, 0, e->i_objindex,
                                   OnScreen(x, y, ex, ey)});
    }
    for (const char* object : kThings)
        for (CInstance* i : Instances(object))
            if (InView(x, y, Real(i, "x"), Real(i, "y"))) now.things.push_back(i->i_id);
    m_sight.push_back(std::move(now));
    if (m_sight.size() <= Reaction()) return;
    const Sight then = std::move(m_sight.front());
    m_sight.pop_front();
    m_knownThings.insert(then.things.begin(), then.things.end());
    // An enemy out of sight is where it was last seen, until that place is
    // in sight without it.
    std::set<double> there;
    for (const Seen& e : then.enemies) {
        m_remembered[e.id] = e;
        there.insert(e.id);
    }
    for (auto it = m_remembered.begin(); it != m_remembered.end();) {
        if (!there.count(it->first) && InView(then.x, then.y, it->second.x, it->second.y))
            it = m_remembered.erase(it);
        else
            ++it;
    }
    // What is only remembered is not on the screen now.
    for (const auto& [id, e] : m_remembered) {
        m_seen.push_back(e);
        if (!there.count(id)) m_seen.back().drawn = false;
    }
}

std::vector<CInstance*> LevelDriver::Things(const char* object) const {
    std::vector<CInstance*> things = Instances(object);
    if (Person())
        things.erase(std::remove_if(things.begin(), things.end(),
                                    [&](CInstance* i) { return !m_knownThings.count(i->i_id); }),
                     things.end());
    return things;
}

std::vector<std::pair<double, double>> LevelDriver::Unexplored() const {
    std::vector<std::pair<double, double>> cells;
    const Grid& g = m_grid;
    if (!Person() || m_viewedCols != g.cols || m_viewedRows != g.rows) return cells;
    // Counted first and filled in place: they are thousands, every step.
    const uint8_t* viewed = m_viewed.data();
    const uint8_t* walk = g.walk.data();
    const size_t all = m_viewed.size();
    size_t count = 0;
    for (size_t k = 0; k < all; ++k) count += !viewed[k] && !walk[k];
    cells.resize(count);
    std::pair<double, double>* cell = cells.data();
    for (int32_t r = 0; r < g.rows; ++r)
        for (int32_t c = 0; c < g.cols; ++c) {
            const size_t k = static_cast<size_t>(r * g.cols + c);
            if (!viewed[k] && !walk[k]) *cell++ = {(c + 0.5) * g.cell, (r + 0.5) * g.cell};
        }
    return cells;
}

std::vector<std::pair<double, double>> LevelDriver::RimPoints(double x, double y) const {
    std::vector<std::pair<double, double>> points;
    for (CInstance* e : Instances("obj_par_enemy")) {
        const double ex = Real(e, "x"), ey = Real(e, "y");
        const double d = std::hypot(ex - x, ey - y);
        if (d <= kRadar) continue;
        for (const double reach : kRimReaches)
            points.emplace_back(x + (ex - x) / d * kRadar * reach,
                                y + (ey - y) / d * kRadar * reach);
    }
    return points;
}
