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
// Steps between seeing a thing and acting on it.
constexpr size_t kReaction = 6;
// The things besides enemies a person looks out for.
const char* const kThings[] = {"obj_health", "obj_par_powerup", "obj_par_gun_pickup",
                               "obj_spawner"};

}  // namespace

bool LevelDriver::InView(double px, double py, double x, double y) const {
    return (std::abs(x - px) <= kViewHalfWidth && std::abs(y - py) <= kViewHalfHeight) ||
           std::hypot(x - px, y - py) <= kRadar;
}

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
    // The solids drawn so far.
    size_t kept = 0;
    for (const size_t i : m_unknown) {
        LiveSolid& s = m_live[i];
        const Box& b = s.box;
        if (b.right >= x - kViewHalfWidth && b.left <= x + kViewHalfWidth &&
            b.bottom >= y - kViewHalfHeight && b.top <= y + kViewHalfHeight) {
            s.known = true;
            m_knownSolids.insert(s.id);
        } else {
            m_unknown[kept++] = i;
        }
    }
    m_unknown.resize(kept);
    m_liveKnown = m_live.size() - m_unknown.size();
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
            now.enemies.push_back({static_cast<double>(e->i_id), ex, ey, 0, 0, e->i_objindex});
    }
    for (const char* object : kThings)
        for (CInstance* i : Instances(object))
            if (InView(x, y, Real(i, "x"), Real(i, "y"))) now.things.push_back(i->i_id);
    m_sight.push_back(std::move(now));
    if (m_sight.size() <= kReaction) return;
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
    for (const auto& [id, e] : m_remembered) m_seen.push_back(e);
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
