/*
 * Turns a tree of styled nodes into window rectangles in two walks from the root: inherit()
 * settles each node's font, colour and text fit, then place() gives boxes to the nodes that are
 * laid out. Measuring reads those settled fonts, so the first walk has to finish before the second
 * begins. On the way down, place() asks arrange() for the positions of a container's in-flow
 * children, and arrange() gets their sizes from intrinsic_width() and height_for(), which recurse
 * into the subtree. Both keep their results in a per-node cache shared by the whole run, so styles
 * must stay unchanged until the run ends.
 */
#include "gui/toolkit/layout.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace karv::gui {
namespace {

enum class Kind { Min, Max };

// The text settings a node hands to its children. Each node works on its own copy, so what one
// child sets does not reach its siblings.
struct Inherited {
    Font font;
    Color color;
    TextFit fit = TextFit::Wrap;
};

// Auto, and a percentage without a basis, count as 0. Callers pass a width as the basis for all
// four sides, so top and bottom percentages are taken of the width too.
Edges resolve_edges(const EdgeLengths& e, std::optional<float> basis) {
    return {e.top.resolve(basis).value_or(0), e.right.resolve(basis).value_or(0),
            e.bottom.resolve(basis).value_or(0), e.left.resolve(basis).value_or(0)};
}

float horizontal(const Edges& e) {
    return e.left + e.right;
}
float vertical(const Edges& e) {
    return e.top + e.bottom;
}

// The minimum is applied after the maximum and so wins when they conflict: 50 with a maximum of 40
// and a minimum of 60 becomes 40, then 60. A negative result becomes 0.
float clamp_size(float value, std::optional<float> min, std::optional<float> max) {
    if (max)
        value = std::min(value, *max);
    if (min)
        value = std::max(value, *min);
    return std::max(value, 0.0f);
}

// Children for which this is false add nothing to their container's size; place() hands them to
// place_absolute() instead.
bool in_flow(const Element& child) {
    return child.node().style.position == Position::InFlow;
}

// One in-flow child's border box, relative to the container's content box.
struct Item {
    // Borrowed from the container's children, which must outlive the arrangement.
    Node* node = nullptr;
    bool cut = false; // starts below what its container shows: neither measured nor placed
    Edges margin;
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

// The content height leaves out the container's own padding and border. When items were cut it
// covers just those before the cut, so height_for(), which needs the full height, calls arrange()
// without a shown limit.
struct Arrangement {
    std::vector<Item> items;
    float content_height = 0;
};

// Holds the measuring cache of a single layout() call. Nothing here invalidates an entry, so an
// engine must not be reused after the tree or its styles change.
class Engine {
  public:
    explicit Engine(Painter& painter) : painter_(painter) {}

    // Settles a node before its children, because their percentages and unset fields depend on the
    // result.
    void inherit(Node& node, const Inherited& parent) {
        const TextStyle& t = node.style.text;
        Inherited mine = parent;
        if (t.size) {
            // The percentage is worked out here because resolve() without a basis gives none,
            // which would fall back to the parent's size: 150% in a 20 px parent is 30 px.
            if (t.size->unit == Length::Unit::Percent)
                mine.font.size_px = parent.font.size_px * t.size->value / 100.0f;
            else
                mine.font.size_px = t.size->resolve().value_or(parent.font.size_px);
        }
        if (t.weight)
            mine.font.weight = *t.weight;
        if (t.family)
            mine.font.family = *t.family;
        if (t.color)
            mine.color = *t.color;
        if (t.fit)
            mine.fit = *t.fit;
        node.computed.font = mine.font;
        node.computed.text_color = mine.color;
        node.computed.fit = mine.fit;
        for (auto& child : node.children)
            inherit(child.node(), mine);
    }

    // `box` is the border box in window coordinates, `clip` what the ancestors let show, and
    // `basis_w` the width that percentage paddings are taken of. The box is taken as final: the
    // node's own size styles are not looked at here.
    void place(Node& node, const Rect& box, const Rect& clip, std::optional<float> basis_w) {
        const Style& s = node.style;
        Edges pad = resolve_edges(s.padding, basis_w);
        const Edges& border = s.border_widths;
        node.computed.laid_out = true;
        node.computed.rect = box;
        node.computed.visible = intersect(box, clip);
        // Borders or padding wider than the box leave a zero-sized inner box, not a negative one.
        Rect padding_box{box.x + border.left, box.y + border.top,
                         std::max(0.0f, box.width - horizontal(border)),
                         std::max(0.0f, box.height - vertical(border))};
        node.computed.content = {padding_box.x + pad.left, padding_box.y + pad.top,
                                 std::max(0.0f, padding_box.width - horizontal(pad)),
                                 std::max(0.0f, padding_box.height - vertical(pad))};
        if (node.text)
            return;

        // Each axis is clipped on its own, and at the padding box: children may show over the
        // padding but not over the border. An axis that is not hidden keeps the ancestors' limit.
        Rect child_clip = clip;
        if (s.overflow_x_hidden) {
            float left = std::max(child_clip.x, padding_box.x);
            float right = std::min(child_clip.right(), padding_box.right());
            child_clip.x = left;
            child_clip.width = std::max(0.0f, right - left);
        }
        if (s.overflow_y_hidden) {
            float top = std::max(child_clip.y, padding_box.y);
            float bottom = std::min(child_clip.bottom(), padding_box.bottom());
            child_clip.y = top;
            child_clip.height = std::max(0.0f, bottom - top);
        }

        const Rect& content = node.computed.content;
        // Measured from the content's top, like the item positions: a clip ending at 400 with
        // content starting at 100 gives 300. It can be negative when the content starts below the
        // clip.
        std::optional<float> shown_until;
        if (s.overflow_y_hidden)
            shown_until = child_clip.bottom() - content.y;
        Arrangement arrangement = arrange(node, content.width, content.height, shown_until);
        // Item positions are relative to the content box, so its origin is added here. A cut item
        // has no measured size; its node gets a default result in place of what inherit() left
        // there.
        for (auto& item : arrangement.items) {
            if (item.cut)
                item.node->computed = {};
            else
                place(*item.node, {content.x + item.x, content.y + item.y, item.width, item.height},
                      child_clip, content.width);
        }
        // Absolute children take their offsets and percentages from the padding box, not the
        // content box, so the container's padding does not move them.
        for (auto& child : node.children)
            if (!in_flow(child))
                place_absolute(child.node(), padding_box, child_clip);
    }

  private:
    // Boxes that do not meet give a zero size instead of a negative one: spans 0 to 10 and 20 to
    // 30 give a start of 20 and a width of 0.
    static Rect intersect(const Rect& a, const Rect& b) {
        float left = std::max(a.x, b.x);
        float top = std::max(a.y, b.y);
        float right = std::min(a.right(), b.right());
        float bottom = std::min(a.bottom(), b.bottom());
        return {left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top)};
    }

    float frame_width(const Node& node, std::optional<float> basis_w) const {
        return horizontal(resolve_edges(node.style.padding, basis_w)) +
               horizontal(node.style.border_widths);
    }
    // Takes a width as its basis although it returns a height, since percentage paddings follow
    // the width on every side.
    float frame_height(const Node& node, std::optional<float> basis_w) const {
        return vertical(resolve_edges(node.style.padding, basis_w)) +
               vertical(node.style.border_widths);
    }

    // The border-box width the node takes with no room limit (Max) or at its narrowest (Min).
    float intrinsic_width(Node& node, Kind kind) {
        // The reference is held while the recursion below adds entries for descendants. That works
        // because std::unordered_map keeps references to its elements valid when it rehashes; a
        // container that moves its elements would break it.
        auto& cache = cache_[&node];
        float& slot = kind == Kind::Max ? cache.max_width : cache.min_width;
        // Stored widths are clamped to 0 or more, so a negative value means not computed yet and a
        // true width of 0 still counts as cached.
        if (slot >= 0)
            return slot;
        const Style& s = node.style;
        float width;
        // No basis is passed, so a percentage width is sized by content here. The result then does
        // not depend on the container, which is why one slot per kind is enough.
        if (auto fixed = s.width.resolve())
            width = *fixed;
        else
            width = content_intrinsic(node, kind) + frame_width(node, std::nullopt);
        slot = clamp_size(width, s.min_width.resolve(), s.max_width.resolve());
        return slot;
    }

    // Works without the frame, which intrinsic_width() adds. Children of 30 and 50 with a gap of
    // 10 need 90 in a row and 50 in a column.
    float content_intrinsic(Node& node, Kind kind) {
        if (node.text)
            return text_intrinsic(node, kind);
        const Style& s = node.style;
        float sum = 0;
        float widest = 0;
        int count = 0;
        for (auto& child : node.children) {
            if (!in_flow(child))
                continue;
            Node& c = child.node();
            float outer =
                intrinsic_width(c, kind) + horizontal(resolve_edges(c.style.margin, std::nullopt));
            sum += outer;
            widest = std::max(widest, outer);
            ++count;
        }
        // A wrapping row at its narrowest can put every child on a line of its own, so the widest
        // child decides, as in a column.
        if (s.direction == Direction::Column || (kind == Kind::Min && s.wrap))
            return widest;
        return sum + (count > 1 ? (count - 1) * s.gap.resolve().value_or(0) : 0);
    }

    // The narrowest width of wrapping text is that of its widest word. Text that stays on one line
    // has the same width for both kinds.
    float text_intrinsic(Node& node, Kind kind) {
        const std::string& text = *node.text;
        const Font& font = node.computed.font;
        if (kind == Kind::Max || node.computed.fit != TextFit::Wrap)
            return painter_.measure_text(text, font, std::nullopt).width;
        float widest = 0;
        std::size_t start = 0;
        // Steps from separator to separator: "ab cd" gives 0 to 2, then 3 to 5, then start is 6
        // and the loop ends. Empty text runs once, measures nothing and gives 0.
        while (start <= text.size()) {
            std::size_t end = text.find_first_of(" \n", start);
            if (end == std::string::npos)
                end = text.size();
            // Neighbouring separators leave an empty piece between them, which is skipped.
            if (end > start)
                widest = std::max(
                    widest, painter_
                                .measure_text(std::string_view(text).substr(start, end - start),
                                              font, std::nullopt)
                                .width);
            start = end + 1;
        }
        return widest;
    }

    // The border-box height of the node laid out `width` wide; `basis_h` is the height its
    // percentages are taken of, when known.
    float height_for(Node& node, float width, std::optional<float> basis_h,
                     std::optional<float> basis_w) {
        const Style& s = node.style;
        auto min = s.min_height.resolve(basis_h);
        auto max = s.max_height.resolve(basis_h);
        // A height that resolves needs no measuring. A percentage without a known basis does not
        // resolve and falls through to the content height.
        if (auto fixed = s.height.resolve(basis_h))
            return clamp_size(*fixed, min, max);

        // The key is every input that can change the answer: the width, and the bases for
        // percentage heights and paddings. Arranging and placing ask for the same heights
        // repeatedly, and without the cache each level of nesting would multiply the work.
        auto& cache = cache_[&node];
        for (const auto& entry : cache.heights)
            if (entry.width == width && entry.basis_h == basis_h && entry.basis_w == basis_w)
                return entry.height;

        float content_w = std::max(0.0f, width - frame_width(node, basis_w));
        float content_h;
        if (node.text) {
            std::optional<float> wrap;
            // Other fits stay on one line, so they are measured without a wrap width.
            if (node.computed.fit == TextFit::Wrap)
                wrap = content_w;
            content_h = painter_.measure_text(*node.text, node.computed.font, wrap).height;
        } else {
            // With no height given, children keep their content heights and a column does not
            // flex. The item positions are dropped; place() arranges again once the final height
            // is known.
            content_h = arrange(node, content_w, std::nullopt).content_height;
        }
        float height = clamp_size(content_h + frame_height(node, basis_w), min, max);
        cache.heights.push_back({width, basis_h, basis_w, height});
        return height;
    }

    // Grows or shrinks the main sizes of one line to take up `free` px.
    static void flex(std::vector<float>& sizes, const std::vector<Item*>& items,
                     const std::vector<float>& floors, const std::vector<float>& ceilings,
                     float free) {
        // An item that hits its floor or ceiling is frozen, and the next round shares what it
        // could not take among the others. Two 50 px items with grow 1 and 100 px free, the first
        // capped at 60, become 60 and 100, then 60 and 140.
        std::vector<bool> frozen(sizes.size(), false);
        for (int round = 0; round < 4 && std::abs(free) > 0.01f; ++round) {
            float weight_sum = 0;
            for (std::size_t i = 0; i < sizes.size(); ++i) {
                if (frozen[i])
                    continue;
                const Style& s = items[i]->node->style;
                // Shrinking is weighted by current size, so large items give up more: 300 and 100
                // with equal shrink, 100 px over, lose 75 and 25.
                weight_sum += free > 0 ? s.grow : s.shrink * sizes[i];
            }
            // No item left can take a share; the rest stays as free space or overflow. This also
            // keeps the division below from dividing by zero.
            if (weight_sum <= 0)
                return;
            float used = 0;
            for (std::size_t i = 0; i < sizes.size(); ++i) {
                if (frozen[i])
                    continue;
                const Style& s = items[i]->node->style;
                float weight = free > 0 ? s.grow : s.shrink * sizes[i];
                float target = sizes[i] + free * weight / weight_sum;
                // std::clamp needs its lower bound not to exceed the upper one, so a ceiling below
                // the floor is raised to it and the minimum wins, as in clamp_size().
                float clamped = std::clamp(target, floors[i], std::max(floors[i], ceilings[i]));
                if (clamped != target)
                    frozen[i] = true;
                used += clamped - sizes[i];
                sizes[i] = clamped;
            }
            free -= used;
        }
    }

    // Returns where the first item starts and sets `spacing`, the extra distance between
    // neighbours on top of the gap. With 60 px free and four items, SpaceBetween gives 20.
    // Negative free space makes centred or end-justified content start before the container's
    // edge.
    static float justify_offset(Justify justify, float free, std::size_t count, float& spacing) {
        spacing = 0;
        switch (justify) {
        case Justify::Start:
            return 0;
        case Justify::Center:
            return free / 2;
        case Justify::End:
            return free;
        case Justify::SpaceBetween:
            if (free > 0 && count > 1)
                spacing = free / static_cast<float>(count - 1);
            return 0;
        }
        return 0;
    }

    // Stretch needs no offset because the callers have already sized the item to the room; one
    // whose size is fixed stays at the start.
    static float align_offset(Align align, float room) {
        switch (align) {
        case Align::Center:
            return room / 2;
        case Align::End:
            return room;
        case Align::Start:
        case Align::Stretch:
            break;
        }
        return 0;
    }

    // `shown_until`: where the part the container shows of its content ends, from the content's
    // top; known only for a container that clips vertically and is being placed.
    Arrangement arrange(Node& node, float width, std::optional<float> height,
                        std::optional<float> shown_until = std::nullopt) {
        Arrangement arrangement;
        for (auto& child : node.children) {
            if (!in_flow(child))
                continue;
            Item item;
            item.node = &child.node();
            item.margin = resolve_edges(item.node->style.margin, width);
            arrangement.items.push_back(item);
        }
        // All items are in the vector by now, and both functions rely on that: they keep pointers
        // to its elements, which a later push_back could invalidate. Rows get no shown limit, so
        // nothing in them is cut.
        if (node.style.direction == Direction::Row)
            arrange_row(node, width, height, arrangement);
        else
            arrange_column(node, width, height, shown_until, arrangement);
        return arrangement;
    }

    // Works in a fixed order: base widths, line breaks, flexing within each line, heights at the
    // final widths, then alignment. Heights cannot come earlier because wrapped text grows taller
    // as its item gets narrower.
    void arrange_row(Node& node, float width, std::optional<float> height,
                     Arrangement& arrangement) {
        const Style& s = node.style;
        float gap = s.gap.resolve(width).value_or(0);
        auto& items = arrangement.items;

        std::vector<float> sizes, floors, ceilings;
        for (auto& item : items) {
            const Style& cs = item.node->style;
            auto min = cs.min_width.resolve(width);
            auto max = cs.max_width.resolve(width);
            auto fixed = cs.width.resolve(width);
            float base =
                clamp_size(fixed ? *fixed : intrinsic_width(*item.node, Kind::Max), min, max);
            // A fixed size stays fixed; a box that clips its content may shrink to nothing; any
            // other box keeps room for its narrowest content.
            float floor = min     ? *min
                          : fixed ? base
                          : cs.overflow_x_hidden
                              ? 0.0f
                              : std::min(base, intrinsic_width(*item.node, Kind::Min));
            sizes.push_back(base);
            floors.push_back(floor);
            ceilings.push_back(max.value_or(1e9f));
        }

        // Break into lines.
        std::vector<std::pair<std::size_t, std::size_t>> lines; // [first, last)
        std::size_t first = 0;
        float used = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            float outer = sizes[i] + horizontal(items[i].margin);
            // Lines break on base widths, before any shrinking. In a width of 100 with a gap of
            // 10, items of 50, 40 and 30 put the first two on one line (50 + 10 + 40) and the
            // third on the next. An item wider than the container still gets a line, and the
            // tolerance keeps float rounding from causing a break.
            if (s.wrap && i > first && used + gap + outer > width + 0.01f) {
                lines.push_back({first, i});
                first = i;
                used = 0;
            }
            used += (i > first ? gap : 0) + outer;
        }
        // Closes the last line. A container without items still gets one empty line, so its
        // content height follows the same path.
        if (first < items.size() || items.empty())
            lines.push_back({first, items.size()});

        float y = 0;
        for (std::size_t l = 0; l < lines.size(); ++l) {
            auto [begin, end] = lines[l];
            std::vector<float> line_sizes(sizes.begin() + begin, sizes.begin() + end);
            std::vector<float> line_floors(floors.begin() + begin, floors.begin() + end);
            std::vector<float> line_ceilings(ceilings.begin() + begin, ceilings.begin() + end);
            std::vector<Item*> line_items;
            // The test matters for an empty line: the indices are unsigned, and 0 - 1 would wrap
            // to a huge count.
            float taken = end > begin ? (end - begin - 1) * gap : 0;
            for (std::size_t i = begin; i < end; ++i) {
                line_items.push_back(&items[i]);
                taken += sizes[i] + horizontal(items[i].margin);
            }
            flex(line_sizes, line_items, line_floors, line_ceilings, width - taken);

            float line_height = 0;
            float line_used = end > begin ? (end - begin - 1) * gap : 0;
            for (std::size_t k = 0; k < line_items.size(); ++k) {
                Item& item = *line_items[k];
                item.width = line_sizes[k];
                item.height = height_for(*item.node, item.width, height, width);
                line_height = std::max(line_height, item.height + vertical(item.margin));
                line_used += item.width + horizontal(item.margin);
            }
            // The single line of a row that does not wrap fills the known height even if an item
            // is taller; the room for that item is then negative, and centring moves it up past
            // the top.
            if (!s.wrap && height)
                line_height = *height;

            float spacing;
            float x = justify_offset(s.justify, width - line_used, line_items.size(), spacing);
            for (Item* item : line_items) {
                const Style& cs = item->node->style;
                Align align = cs.align_self.value_or(s.align_items);
                // Stretching waits until the line height is known from all its items. A percentage
                // height without a basis counts as unset, so such an item stretches too.
                if (align == Align::Stretch && !cs.height.resolve(height))
                    item->height =
                        clamp_size(line_height - vertical(item->margin),
                                   cs.min_height.resolve(height), cs.max_height.resolve(height));
                float room = line_height - item->height - vertical(item->margin);
                item->x = x + item->margin.left;
                item->y = y + item->margin.top + align_offset(align, room);
                x += item->width + horizontal(item->margin) + gap + spacing;
            }
            // The gap goes between lines and not after the last, so y ends as the exact content
            // height.
            y += line_height + (l + 1 < lines.size() ? gap : 0);
        }
        arrangement.content_height = y;
    }

    // Whether every item starts at or below its predecessor's bottom edge.
    static bool stacked(const std::vector<Item>& items) {
        // A negative margin could pull an item from beyond the cut back into the shown part.
        for (const auto& item : items)
            if (item.margin.top < 0 || item.margin.bottom < 0)
                return false;
        return true;
    }

    // Settles each item's width first, since its height depends on it, then flexes the heights and
    // places the items. Unlike a row, it has a single line and ignores wrapping.
    void arrange_column(Node& node, float width, std::optional<float> height,
                        std::optional<float> shown_until, Arrangement& arrangement) {
        const Style& s = node.style;
        float gap = s.gap.resolve(width).value_or(0);
        auto& items = arrangement.items;

        // A long list in a box that clips it (a table of many rows) costs only the rows that
        // show. Once the items so far reach past both the shown part and the box's height, what
        // follows starts below the edge, the box overflows (so nothing grows) and, when none of
        // the items so far can shrink, their sizes and places no longer depend on the rest: the
        // rest is cut off whole. Centred or end-justified content moves with the rest: never cut.
        bool may_cut = shown_until && height && gap >= 0 &&
                       (s.justify == Justify::Start || s.justify == Justify::SpaceBetween) &&
                       stacked(items);
        float cut_at = may_cut ? std::max(*shown_until, *height) : 0;
        bool rigid = true;
        std::size_t shown = items.size();

        std::vector<float> sizes, floors, ceilings;
        std::vector<Item*> pointers;
        float taken = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i > 0)
                taken += gap;
            // `taken` already includes the gap before this item, so it is where the item's margin
            // box would start. With 20 px rows, no gap and a limit of 100, rows 0 to 4 stay and
            // the sixth starts at 100 and is cut. The first item is kept whatever the limit.
            if (may_cut && rigid && i > 0 && taken >= cut_at) {
                shown = i;
                for (std::size_t k = i; k < items.size(); ++k)
                    items[k].cut = true;
                break;
            }
            Item& item = items[i];
            const Style& cs = item.node->style;
            Align align = cs.align_self.value_or(s.align_items);
            float room = std::max(0.0f, width - horizontal(item.margin));
            auto min_w = cs.min_width.resolve(width);
            auto max_w = cs.max_width.resolve(width);
            // Without a width or stretching, an item takes the room but stays between its
            // narrowest and widest content. For content of 80 to 300, a room of 200 gives 200, 50
            // gives 80 and 400 gives 300.
            if (auto fixed = cs.width.resolve(width))
                item.width = *fixed;
            else if (align == Align::Stretch)
                item.width = room;
            else
                item.width = std::min(intrinsic_width(*item.node, Kind::Max),
                                      std::max(intrinsic_width(*item.node, Kind::Min), room));
            item.width = clamp_size(item.width, min_w, max_w);

            float base = height_for(*item.node, item.width, height, width);
            auto min_h = cs.min_height.resolve(height);
            auto max_h = cs.max_height.resolve(height);
            sizes.push_back(base);
            bool fixed = cs.height.resolve(height).has_value();
            // By default an item does not shrink below its measured height. A minimum height
            // replaces that floor, and a box that clips vertically without a fixed height may
            // shrink to nothing.
            floors.push_back(min_h ? *min_h : (cs.overflow_y_hidden && !fixed ? 0.0f : base));
            ceilings.push_back(max_h.value_or(1e9f));
            pointers.push_back(&item);
            taken += base + vertical(item.margin);
            // One item that could still shrink turns cutting off for the rest of the list, because
            // its final height depends on how much follows it.
            rigid = rigid && (floors.back() >= base || cs.shrink <= 0);
        }
        // Without a known height there is no free space to share, and the items keep their
        // measured heights.
        if (height)
            flex(sizes, pointers, floors, ceilings, *height - taken);

        // Summed again because flexing may have changed the heights, and `taken` holds a trailing
        // gap when the loop stopped at a cut.
        float used = shown > 1 ? (shown - 1) * gap : 0;
        for (std::size_t i = 0; i < shown; ++i) {
            items[i].height = sizes[i];
            used += sizes[i] + vertical(items[i].margin);
        }
        float spacing = 0;
        float y = 0;
        // With items cut off the content overflows: no room to share out.
        if (height && shown == items.size())
            y = justify_offset(s.justify, *height - used, items.size(), spacing);
        for (std::size_t i = 0; i < shown; ++i) {
            Item& item = items[i];
            Align align = item.node->style.align_self.value_or(s.align_items);
            float room = width - item.width - horizontal(item.margin);
            item.x = item.margin.left + align_offset(align, room);
            item.y = y + item.margin.top;
            y += item.height + vertical(item.margin) + gap + spacing;
        }
        arrangement.content_height = used;
    }

    // `container` is the parent's padding box. On each axis a set size comes first, then the
    // distance between two opposite offsets, then the content. With left 10 and right 20 in a 200
    // px container and no margins, the width is 170.
    void place_absolute(Node& node, const Rect& container, const Rect& clip) {
        const Style& s = node.style;
        Edges margin = resolve_edges(s.margin, container.width);
        auto left = s.left.resolve(container.width);
        auto right = s.right.resolve(container.width);
        auto top = s.top.resolve(container.height);
        auto bottom = s.bottom.resolve(container.height);

        float width;
        if (auto fixed = s.width.resolve(container.width))
            width = *fixed;
        else if (left && right)
            width = container.width - *left - *right - horizontal(margin);
        else
            width = std::min(intrinsic_width(node, Kind::Max),
                             std::max(intrinsic_width(node, Kind::Min), container.width));
        width = clamp_size(width, s.min_width.resolve(container.width),
                           s.max_width.resolve(container.width));

        // The width is settled by now, as height_for() needs it to wrap text. That call applies
        // the minimum and maximum itself, so its result is not clamped again.
        float height;
        auto min_h = s.min_height.resolve(container.height);
        auto max_h = s.max_height.resolve(container.height);
        if (auto fixed = s.height.resolve(container.height))
            height = clamp_size(*fixed, min_h, max_h);
        else if (top && bottom)
            height = clamp_size(container.height - *top - *bottom - vertical(margin), min_h, max_h);
        else
            height = height_for(node, width, container.height, container.width);

        // Left wins over right, and top over bottom, when both are set. With just right at 20, a
        // 50 px box in a container ending at 300 starts at 230. With neither, the box starts at
        // the container's corner plus its margin.
        float x = left    ? container.x + *left + margin.left
                  : right ? container.right() - *right - margin.right - width
                          : container.x + margin.left;
        float y = top      ? container.y + *top + margin.top
                  : bottom ? container.bottom() - *bottom - margin.bottom - height
                           : container.y + margin.top;
        place(node, {x, y, width, height}, clip, container.width);
    }

    // The inputs of one height_for() call and its answer. They are compared exactly, so a slightly
    // different width is measured anew.
    struct HeightEntry {
        float width;
        std::optional<float> basis_h;
        std::optional<float> basis_w;
        float height;
    };
    struct Cache {
        float max_width = -1;
        float min_width = -1;
        std::vector<HeightEntry> heights;
    };

    Painter& painter_;
    // Keyed by address, so nodes must not move or be destroyed while the engine is in use.
    std::unordered_map<const Node*, Cache> cache_;
};

} // namespace

// The window serves as the root's box and as the outermost clip, so a root with overflow left
// visible still has its `visible` areas limited to the viewport. A percentage text size on the
// root is taken of the default font's size.
void layout(Element& root, Size viewport, Painter& painter, const RootText& defaults) {
    Engine engine(painter);
    engine.inherit(root.node(), {defaults.font, defaults.color, TextFit::Wrap});
    Rect window{0, 0, viewport.width, viewport.height};
    engine.place(root.node(), window, window, viewport.width);
}

} // namespace karv::gui
