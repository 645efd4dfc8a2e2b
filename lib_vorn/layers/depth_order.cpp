// The drawing order by depth. An insertion sort puts each item right after the last earlier
// item that it does not beat (it beats one whose key plus the tolerance is below its own), or
// first when it beats them all. Whether an item holds its place against a key grows with its own
// key, so the last such item is found in a balanced tree over the sequence from each subtree's
// largest key, and the item goes in after it: O(log n) a step.

#include "depth_order.h"

#include <cmath>
#include <limits>

namespace {

constexpr float kTolerance = 1e-6f;

// Whether an item of key k stays ahead of a newcomer of key `incoming`: the insertion sort's
// comparison, word for word. A key that is not a number holds its place against everything, as
// an infinite one does, so it counts as infinite in the subtree maxima.
bool Holds(float k, float incoming)
{
    return !(k + kTolerance < incoming);
}

float Comparable(float k)
{
    return std::isnan(k) ? std::numeric_limits<float>::infinity() : k;
}

// A tree whose in-order walk is the sequence built so far (a treap with implicit positions: the
// shape follows fixed pseudo-random priorities, so the depth stays logarithmic).
class SequenceTree {
public:
    SequenceTree(const std::vector<float>& keys, int64_t* steps)
        : fKeys(keys)
        , fSteps(steps)
    {
        fNodes.resize(keys.size());
    }

    void Append(int32_t item)
    {
        Node& node = fNodes[size_t(item)];
        node.priority = Priority(uint64_t(item));
        node.size = 1;
        node.top = Comparable(fKeys[size_t(item)]);
        int32_t before, after;
        Split(fRoot, CountThroughLastHolder(fKeys[size_t(item)]), before, after);
        fRoot = Merge(Merge(before, item), after);
    }

    void Walk(std::vector<int32_t>& out) const
    {
        // Iterative, so that no input deepens the call stack.
        std::vector<int32_t> stack;
        int32_t t = fRoot;
        while (t >= 0 || !stack.empty()) {
            while (t >= 0) {
                stack.push_back(t);
                t = fNodes[size_t(t)].left;
            }
            t = stack.back();
            stack.pop_back();
            out.push_back(t);
            t = fNodes[size_t(t)].right;
        }
    }

private:
    struct Node {
        int32_t left = -1;
        int32_t right = -1;
        int32_t size = 0;
        uint32_t priority = 0;
        // The largest comparable key in the subtree.
        float top = 0;
    };

    static uint32_t Priority(uint64_t x)
    {
        x += 0x9E3779B97F4A7C15ull;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        return uint32_t(x ^ (x >> 31));
    }

    int32_t Size(int32_t t) const { return t < 0 ? 0 : fNodes[size_t(t)].size; }

    void Count()
    {
        if (fSteps)
            ++*fSteps;
    }

    void Update(int32_t t)
    {
        Node& n = fNodes[size_t(t)];
        n.size = 1 + Size(n.left) + Size(n.right);
        n.top = Comparable(fKeys[size_t(t)]);
        for (int32_t child : { n.left, n.right }) {
            if (child >= 0 && fNodes[size_t(child)].top > n.top)
                n.top = fNodes[size_t(child)].top;
        }
    }

    // How many items come before the newcomer: all up to the last one that holds against it.
    int32_t CountThroughLastHolder(float incoming)
    {
        int32_t t = fRoot;
        if (t < 0 || !Holds(fNodes[size_t(t)].top, incoming))
            return 0;
        int32_t before = 0;
        for (;;) {
            Count();
            const Node& n = fNodes[size_t(t)];
            if (n.right >= 0 && Holds(fNodes[size_t(n.right)].top, incoming)) {
                before += Size(n.left) + 1;
                t = n.right;
            } else if (Holds(fKeys[size_t(t)], incoming)) {
                return before + Size(n.left) + 1;
            } else {
                t = n.left;
            }
        }
    }

    // The first `count` items of t into a, the rest into b.
    void Split(int32_t t, int32_t count, int32_t& a, int32_t& b)
    {
        if (t < 0) {
            a = b = -1;
            return;
        }
        Count();
        Node& n = fNodes[size_t(t)];
        if (Size(n.left) < count) {
            Split(n.right, count - Size(n.left) - 1, n.right, b);
            a = t;
        } else {
            Split(n.left, count, a, n.left);
            b = t;
        }
        Update(t);
    }

    int32_t Merge(int32_t a, int32_t b)
    {
        if (a < 0)
            return b;
        if (b < 0)
            return a;
        Count();
        if (fNodes[size_t(a)].priority > fNodes[size_t(b)].priority) {
            fNodes[size_t(a)].right = Merge(fNodes[size_t(a)].right, b);
            Update(a);
            return a;
        }
        fNodes[size_t(b)].left = Merge(a, fNodes[size_t(b)].left);
        Update(b);
        return b;
    }

    const std::vector<float>& fKeys;
    int64_t* fSteps;
    std::vector<Node> fNodes;
    int32_t fRoot = -1;
};

} // namespace

std::vector<int32_t> DepthOrder(const std::vector<float>& keys, int64_t* steps)
{
    const int32_t n = int32_t(keys.size());
    std::vector<int32_t> order;
    order.reserve(keys.size());
    // Already in order (the usual case from one frame to the next): nothing moves.
    bool moves = false;
    for (int32_t i = 1; i < n && !moves; i++)
        moves = !Holds(keys[size_t(i - 1)], keys[size_t(i)]);
    if (!moves) {
        for (int32_t i = 0; i < n; i++)
            order.push_back(i);
        return order;
    }
    SequenceTree tree(keys, steps);
    for (int32_t i = 0; i < n; i++)
        tree.Append(i);
    tree.Walk(order);
    return order;
}
