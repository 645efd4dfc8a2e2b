// The drawing order by depth. An insertion sort puts each item right after the last earlier
// item that it does not beat (it beats one whose key plus the tolerance is below its own), or
// first when it beats them all. Whether an item holds its place against a key grows with its own
// key, so the last such item is found in a balanced tree over the sequence from each subtree's
// largest key, and the item goes in after it: O(log n) a step. Items that move only a few places,
// as from one frame to the next, are quicker to sort in place, and are while they stay few.

#include "depth_order.h"

#include <cmath>
#include <limits>

namespace {

constexpr float kTolerance = 1e-6f;
// Places an item may move on average before the insertion sort gives way to the tree.
constexpr int64_t kSortMovesPerItem = 16;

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
        node.top = Comparable(fKeys[size_t(item)]);
        fRoot = Insert(fRoot, item, fKeys[size_t(item)]);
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

    void Count()
    {
        if (fSteps)
            ++*fSteps;
    }

    void Update(int32_t t)
    {
        Node& n = fNodes[size_t(t)];
        n.top = Comparable(fKeys[size_t(t)]);
        for (int32_t child : { n.left, n.right }) {
            if (child >= 0 && fNodes[size_t(child)].top > n.top)
                n.top = fNodes[size_t(child)].top;
        }
    }

    // Puts the item into t right after t's last item that holds against it (first when none
    // does), in one walk down: the tree goes on from where the walk stops while the item's
    // priority is below the node's, and is split there otherwise.
    int32_t Insert(int32_t t, int32_t item, float incoming)
    {
        if (t < 0)
            return item;
        Count();
        Node& n = fNodes[size_t(t)];
        if (fNodes[size_t(item)].priority > n.priority) {
            Node& node = fNodes[size_t(item)];
            Split(t, incoming, node.left, node.right);
            Update(item);
            return item;
        }
        if ((n.right >= 0 && Holds(fNodes[size_t(n.right)].top, incoming)) || Holds(fKeys[size_t(t)], incoming))
            n.right = Insert(n.right, item, incoming);
        else
            n.left = Insert(n.left, item, incoming);
        Update(t);
        return t;
    }

    // The items of t through its last one that holds against the newcomer into a, the rest into b.
    void Split(int32_t t, float incoming, int32_t& a, int32_t& b)
    {
        if (t < 0) {
            a = b = -1;
            return;
        }
        Count();
        Node& n = fNodes[size_t(t)];
        if (n.right >= 0 && Holds(fNodes[size_t(n.right)].top, incoming)) {
            Split(n.right, incoming, n.right, b);
            a = t;
        } else if (Holds(fKeys[size_t(t)], incoming)) {
            b = n.right;
            n.right = -1;
            a = t;
        } else {
            Split(n.left, incoming, a, n.left);
            b = t;
        }
        Update(t);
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
    std::vector<int32_t> order(keys.size());
    for (int32_t i = 0; i < n; i++)
        order[size_t(i)] = i;
    // From one frame to the next most items keep their place or move a few places: the insertion
    // sort itself is then the quickest way. Past a budget of moves the items are far from their
    // places, and the tree takes over.
    int64_t budget = kSortMovesPerItem * int64_t(n);
    for (int32_t i = 1; i < n; i++) {
        const int32_t item = order[size_t(i)];
        const float incoming = keys[size_t(item)];
        int32_t j = i;
        while (j > 0 && !Holds(keys[size_t(order[size_t(j - 1)])], incoming)) {
            order[size_t(j)] = order[size_t(j - 1)];
            j--;
        }
        order[size_t(j)] = item;
        budget -= i - j;
        if (steps)
            *steps += i - j;
        if (budget < 0)
            break;
    }
    if (budget >= 0)
        return order;
    order.clear();
    SequenceTree tree(keys, steps);
    for (int32_t i = 0; i < n; i++)
        tree.Append(i);
    tree.Walk(order);
    return order;
}
