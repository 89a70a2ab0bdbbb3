// RTree: a two-dimensional R-tree (Guttman) over integer rectangles with
// inclusive bounds (rectangles that touch overlap), at most MAXN and at least
// MINN branches per node, the quadratic split, and nodes from a pool. The
// collision index keeps instances in RTree<CInstance*, int32_t, float, 6, 2>.
//
// Areas are plain (max - min) products in REAL, not counting the edge pixel.
// Nodes come in chunks of 1024 and released nodes go to a free list, so once
// a room runs inserts and removals allocate nothing; the tree frees whole
// chunks when destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

template <typename DATA, typename ELEM, typename REAL, int MAXN, int MINN>
class RTree {
    static_assert(MINN >= 1 && 2 * MINN <= MAXN + 1, "a split must be able to fill both nodes");

public:
    struct Rect {
        ELEM minX, minY, maxX, maxY;
    };
    struct Node;
    struct Branch {
        Rect rect;
        Node* child;  // internal nodes
        DATA data;    // leaves
    };
    struct Node {
        int32_t count;
        int32_t level;  // 0 for a leaf
        Branch branch[MAXN];
        bool IsLeaf() const { return level == 0; }
    };
    using Callback = bool (*)(DATA data, void* context);

    static constexpr int32_t kNodesPerChunk = 1024;

    RTree() { m_root = AllocNode(0); }
    virtual ~RTree() = default;
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    void Insert(const Rect& rect, DATA data) {
        Branch b{rect, nullptr, data};
        InsertRect(b, 0);
    }

    // True when the entry was found under the rectangle and removed (a leaf
    // entry is matched by its data alone); false when it is not there.
    bool Remove(const Rect& rect, DATA data) {
        std::vector<Node*> reinsert;
        if (!RemoveRec(rect, data, m_root, &reinsert)) return false;
        // Last listed first: the nodes nearest the root go back in first.
        for (auto it = reinsert.rbegin(); it != reinsert.rend(); ++it) {
            Node* node = *it;
            for (int32_t i = 0; i < node->count; ++i) InsertRect(node->branch[i], node->level);
            FreeNode(node);
        }
        if (!m_root->IsLeaf() && m_root->count == 1) {
            Node* child = m_root->branch[0].child;
            FreeNode(m_root);
            m_root = child;
        }
        return true;
    }

    // Calls back with every entry whose rectangle overlaps the query, adding 1
    // to *found for each; false when a callback returned false, which stops
    // the search. Without a callback the search only counts.
    bool Search(const Rect& rect, Callback callback, void* context, int32_t* found) const {
        return SearchRec(m_root, rect, callback, context, found);
    }

    // The smallest rectangle holding every entry (all zero for an empty tree).
    Rect Cover() const { return NodeCover(m_root); }
    const Node* Root() const { return m_root; }

    // Every entry's data, in tree order.
    template <typename F>
    void ForEach(F&& f) const {
        ForEachRec(m_root, f);
    }

private:
    static bool Overlap(const Rect& a, const Rect& b) {
        return !(a.minX > b.maxX || b.minX > a.maxX || a.minY > b.maxY || b.minY > a.maxY);
    }
    static Rect Combine(const Rect& a, const Rect& b) {
        return {a.minX < b.minX ? a.minX : b.minX, a.minY < b.minY ? a.minY : b.minY,
                a.maxX > b.maxX ? a.maxX : b.maxX, a.maxY > b.maxY ? a.maxY : b.maxY};
    }
    static REAL Area(const Rect& r) {
        return (static_cast<REAL>(r.maxX) - static_cast<REAL>(r.minX)) *
               (static_cast<REAL>(r.maxY) - static_cast<REAL>(r.minY));
    }
    static Rect NodeCover(const Node* node) {
        if (node->count == 0) return Rect{0, 0, 0, 0};
        Rect r = node->branch[0].rect;
        for (int32_t i = 1; i < node->count; ++i) r = Combine(r, node->branch[i].rect);
        return r;
    }

    // --- The node pool ---
    Node* AllocNode(int32_t level) {
        Node* n;
        if (!m_free.empty()) {
            n = m_free.back();
            m_free.pop_back();
        } else {
            if (m_chunks.empty() || m_used == kNodesPerChunk) {
                m_chunks.push_back(std::make_unique<Node[]>(kNodesPerChunk));
                m_used = 0;
            }
            n = &m_chunks.back()[m_used++];
        }
        n->count = 0;
        n->level = level;
        return n;
    }
    void FreeNode(Node* n) { m_free.push_back(n); }

    // --- Insertion ---
    // The branch whose rectangle grows least; on equal growth the smaller.
    static int32_t PickBranch(const Rect& rect, const Node* node) {
        int32_t best = 0;
        REAL bestGrowth = 0, bestArea = 0;
        for (int32_t i = 0; i < node->count; ++i) {
            const REAL area = Area(node->branch[i].rect);
            const REAL growth = Area(Combine(rect, node->branch[i].rect)) - area;
            if (i == 0 || growth < bestGrowth || (growth == bestGrowth && area < bestArea)) {
                best = i;
                bestGrowth = growth;
                bestArea = area;
            }
        }
        return best;
    }

    // Adds the branch; a full node splits and *split receives the new node.
    bool AddBranch(const Branch& b, Node* node, Node** split) {
        if (node->count < MAXN) {
            node->branch[node->count++] = b;
            return false;
        }
        SplitNode(node, b, split);
        return true;
    }

    bool InsertRec(const Branch& b, Node* node, Node** split, int32_t level) {
        if (node->level > level) {
            const int32_t i = PickBranch(b.rect, node);
            Node* other = nullptr;
            if (!InsertRec(b, node->branch[i].child, &other, level)) {
                node->branch[i].rect = Combine(b.rect, node->branch[i].rect);
                return false;
            }
            node->branch[i].rect = NodeCover(node->branch[i].child);
            return AddBranch(Branch{NodeCover(other), other, DATA{}}, node, split);
        }
        return AddBranch(b, node, split);
    }

    void InsertRect(const Branch& b, int32_t level) {
        Node* split = nullptr;
        if (!InsertRec(b, m_root, &split, level)) return;
        Node* root = AllocNode(m_root->level + 1);
        root->branch[0] = Branch{NodeCover(m_root), m_root, DATA{}};
        root->branch[1] = Branch{NodeCover(split), split, DATA{}};
        root->count = 2;
        m_root = root;
    }

    // The quadratic split of a full node and one more branch.
    void SplitNode(Node* node, const Branch& extra, Node** split) {
        constexpr int32_t total = MAXN + 1;
        Branch all[total];
        for (int32_t i = 0; i < MAXN; ++i) all[i] = node->branch[i];
        all[MAXN] = extra;
        Rect cover = all[0].rect;
        for (int32_t i = 1; i < total; ++i) cover = Combine(cover, all[i].rect);

        int32_t group[total];
        for (int32_t& g : group) g = -1;
        int32_t count[2] = {0, 0};
        Rect groupCover[2];
        REAL groupArea[2];
        auto classify = [&](int32_t i, int32_t g) {
            group[i] = g;
            groupCover[g] = count[g] == 0 ? all[i].rect : Combine(all[i].rect, groupCover[g]);
            groupArea[g] = Area(groupCover[g]);
            ++count[g];
        };

        // Seeds: the pair that would waste the most area together.
        REAL worst = -Area(cover) - 1;
        int32_t seed0 = 0, seed1 = 1;
        for (int32_t i = 0; i < total - 1; ++i) {
            for (int32_t j = i + 1; j < total; ++j) {
                const REAL waste =
                    Area(Combine(all[i].rect, all[j].rect)) - Area(all[i].rect) - Area(all[j].rect);
                if (waste > worst) {
                    worst = waste;
                    seed0 = i;
                    seed1 = j;
                }
            }
        }
        classify(seed0, 0);
        classify(seed1, 1);

        // The rest by the strongest preference, while both groups can still
        // take them and leave the other its minimum.
        while (count[0] + count[1] < total && count[0] < total - MINN && count[1] < total - MINN) {
            REAL biggest = -1;
            int32_t chosen = -1, better = 0;
            for (int32_t i = 0; i < total; ++i) {
                if (group[i] >= 0) continue;
                const REAL g0 = Area(Combine(all[i].rect, groupCover[0])) - groupArea[0];
                const REAL g1 = Area(Combine(all[i].rect, groupCover[1])) - groupArea[1];
                REAL diff = g1 - g0;
                int32_t prefer = 0;
                if (diff < 0) {
                    prefer = 1;
                    diff = -diff;
                }
                if (diff > biggest) {
                    biggest = diff;
                    chosen = i;
                    better = prefer;
                } else if (diff == biggest && count[prefer] < count[better]) {
                    chosen = i;
                    better = prefer;
                }
            }
            classify(chosen, better);
        }
        if (count[0] + count[1] < total) {
            const int32_t rest = count[0] >= total - MINN ? 1 : 0;
            for (int32_t i = 0; i < total; ++i)
                if (group[i] < 0) classify(i, rest);
        }

        const int32_t level = node->level;
        node->count = 0;
        Node* other = AllocNode(level);
        for (int32_t i = 0; i < total; ++i) {
            Node* target = group[i] == 0 ? node : other;
            target->branch[target->count++] = all[i];
        }
        *split = other;
    }

    // --- Removal ---
    static void Disconnect(Node* node, int32_t i) {
        node->branch[i] = node->branch[node->count - 1];
        --node->count;
    }

    bool RemoveRec(const Rect& rect, DATA data, Node* node, std::vector<Node*>* reinsert) {
        if (node->IsLeaf()) {
            for (int32_t i = 0; i < node->count; ++i) {
                if (node->branch[i].data == data) {
                    Disconnect(node, i);
                    return true;
                }
            }
            return false;
        }
        for (int32_t i = 0; i < node->count; ++i) {
            if (!Overlap(rect, node->branch[i].rect)) continue;
            Node* child = node->branch[i].child;
            if (!RemoveRec(rect, data, child, reinsert)) continue;
            if (child->count >= MINN) {
                node->branch[i].rect = NodeCover(child);
            } else {
                // An underfull node leaves the tree; its branches go back in
                // at its level.
                reinsert->push_back(child);
                Disconnect(node, i);
            }
            return true;
        }
        return false;
    }

    // --- Search ---
    static bool SearchRec(const Node* node, const Rect& rect, Callback callback, void* context,
                          int32_t* found) {
        for (int32_t i = 0; i < node->count; ++i) {
            if (!Overlap(rect, node->branch[i].rect)) continue;
            if (!node->IsLeaf()) {
                if (!SearchRec(node->branch[i].child, rect, callback, context, found)) return false;
            } else {
                if (found) ++*found;
                if (callback && !callback(node->branch[i].data, context)) return false;
            }
        }
        return true;
    }

    template <typename F>
    static void ForEachRec(const Node* node, F& f) {
        for (int32_t i = 0; i < node->count; ++i) {
            if (node->IsLeaf())
                f(node->branch[i].data);
            else
                ForEachRec(node->branch[i].child, f);
        }
    }

    std::vector<std::unique_ptr<Node[]>> m_chunks;
    int32_t m_used = 0;
    std::vector<Node*> m_free;  // released nodes, taken again first
    Node* m_root;
};
