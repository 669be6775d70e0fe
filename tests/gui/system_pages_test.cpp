// What the Network, USB, Tasks and Disks pages share: a body that takes the remaining height
// and clips rows beyond it, the labelled form row, and clicks that do nothing once the view is
// gone.

#include "gui/page_fixture.hpp"
#include "gui/pages.hpp"
#include "gui/system/system_layout.hpp"

#include <fmt/format.h>

namespace karv::gui {
namespace {

using testing::node_by_id;

class SystemPages : public test::PageFixture {};

TEST_F(SystemPages, TheBodyFillsThePageAndClipsRowsThatDoNotFit) {
    for (int i = 0; i < 30; ++i)
        karv->tasks.push_back({fmt::format("task{:02}", i), "", "DAILY", "N/A", "Ready"});
    auto drawn = testing::draw(render_tasks_page(*karv, karv), {980, 300});
    const Node& body = drawn.page.node().children.at(2).node();
    const Rect page = drawn.page.node().computed.rect;
    EXPECT_FLOAT_EQ(body.computed.rect.y + body.computed.rect.height, page.y + page.height)
        << "the body takes the remaining height";
    EXPECT_TRUE(body.style.overflow_x_hidden && body.style.overflow_y_hidden);
    EXPECT_FALSE(drawn.texts_in("task-task00").empty()) << "the first rows show";
    EXPECT_TRUE(drawn.texts_in("task-task29").empty()) << "the rows beyond the bottom do not";
    // Nothing scrolls them into view: they lie below the edge, cut off whole and not laid out.
    EXPECT_FALSE(node_by_id(drawn.page, "task-task29").computed.laid_out);
    const Computed& first_cut = node_by_id(drawn.page, "task-task20").computed;
    EXPECT_TRUE(!first_cut.laid_out || first_cut.rect.y > page.y + page.height);
}

TEST_F(SystemPages, ALabelledRowIsA150PxLabelAndA280PxFieldBox) {
    testing::FakePainter painter;
    Element row = system_labelled_row("Memory", div().id("field").height(px(24)));
    Element root = div().text_size(px(14)).child(row);
    layout(root, {980, 100}, painter);
    const Node& label = row.node().children.at(0).node();
    const Node& box = row.node().children.at(1).node();
    EXPECT_EQ(testing::label_of(label), "Memory");
    EXPECT_FLOAT_EQ(label.computed.rect.width, 150);
    EXPECT_FLOAT_EQ(box.computed.rect.width, 280);
    EXPECT_FLOAT_EQ(box.computed.rect.x, label.computed.rect.x + 150 + 8);
    EXPECT_FLOAT_EQ(node_by_id(root, "field").computed.rect.width, 280);
}

// Every handler of the four pages holds only a weak handle: once the view is gone, none acts.
TEST_F(SystemPages, ClicksAfterTheViewIsGoneDoNothing) {
    list_machines({"dev"});
    karv->port_forwards = {{"0.0.0.0", 8080, "172.20.1.2", 80}};
    karv->usb_devices = std::vector<UsbDevice>{{"1-4", "Serial", "", true, false}};
    karv->selected_usb = "1-4";
    karv->tasks = {{"backup", "", "DAILY", "N/A", "Ready"}};
    karv->selected_task = "backup";
    karv->disks = {{"\\\\.\\PHYSICALDRIVE1", "HDD", "USB", 1024, 1}};
    karv->selected_disk = "\\\\.\\PHYSICALDRIVE1";
    std::vector<Element> pages = {render_network_page(*karv, karv), render_usb_page(*karv, karv),
                                  render_tasks_page(*karv, karv), render_disks_page(*karv, karv)};
    karv.reset();
    const int redraws = ui.redraws;
    int clicked = 0;
    std::function<void(const Node&)> click_all = [&](const Node& node) {
        if (node.on_click) {
            node.on_click();
            ++clicked;
        }
        for (const auto& child : node.children)
            click_all(child.node());
    };
    for (const auto& page : pages)
        click_all(page.node());
    EXPECT_EQ(clicked, 18); // every button and row of the four pages
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(ui.redraws, redraws);
    EXPECT_TRUE(ui.picker.requests.empty());
}

} // namespace
} // namespace karv::gui
