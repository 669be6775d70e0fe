// The Settings page drawn from the root view: its controls, the form "Save" sends, and a save
// read back through the real worker.

#include "core/config/wslconfig.hpp"
#include "core/platform/credentials.hpp"
#include "fake_painter.hpp"
#include "gui/app/event_pump.hpp"
#include "gui/karv_fixture.hpp"
#include "gui/page_probe.hpp"
#include "gui/pages.hpp"
#include "gui/toolkit/ui.hpp"
#include "gui/ui/palette.hpp"

#include <chrono>
#include <functional>
#include <thread>

namespace karv::gui {
namespace {

namespace fs = std::filesystem;

using testing::click;
using testing::find_text;
using testing::is_live;
using testing::node_by_id;
using testing::texts_of;

class SettingsPage : public test::KarvFixture {
  protected:
    void SetUp() override {
        KarvFixture::SetUp();
        sent();
    }
    Element draw() { return render_settings_page(*karv, karv); }
    std::vector<Job> sent() {
        std::vector<Job> jobs;
        while (auto job = worker_jobs.try_receive())
            jobs.push_back(std::move(*job));
        return jobs;
    }
    // The form as the worker reads it from the files.
    void load(SettingsForm form) {
        apply_worker_event(*karv, WorkerEvent{WorkerEvent::Settings{std::move(form)}});
    }
};

std::string first_text(const Node& node) {
    std::string all = texts_of(node);
    return all.substr(0, all.find('|'));
}

TEST_F(SettingsPage, RowsInOrder) {
    Element page = draw();
    std::vector<std::string> firsts;
    for (const auto& child : page.node().children)
        firsts.push_back(first_text(child.node()));
    EXPECT_EQ(firsts, (std::vector<std::string>{
                          "Shared virtual machine (.wslconfig)", "Memory", "Processors",
                          "Networking", "Proxy for terminals karv opens", "Proxy: off", "Host",
                          "Port", "User", "Password", "No proxy for", "Save",
                          "Changes to the shared virtual machine take effect after Shut down "
                          "WSL, not immediately."}));
    EXPECT_TRUE(page.node().style.overflow_x_hidden && page.node().style.overflow_y_hidden);
}

// Until the files were read the inputs are empty: saving them would remove memory and
// processors, reset the networking mode and empty the proxy.
TEST_F(SettingsPage, SaveIsDimmedUntilTheFormHasLoaded) {
    Element unloaded = draw();
    const Node& before = node_by_id(unloaded, "save-settings");
    EXPECT_FALSE(is_live(before));
    EXPECT_EQ(texts_of(before), "Save");
    EXPECT_EQ(before.style.text.color, palette::disabled_text);

    load(SettingsForm{"8GB", "4", "nat", {}});
    Element page = draw();
    const Node& after = node_by_id(page, "save-settings");
    EXPECT_TRUE(is_live(after));
    EXPECT_EQ(after.style.text.color, palette::text);
    // Nothing else is ever dimmed.
    for (const char* id : {"nat", "mirrored", "proxy-toggle"}) {
        EXPECT_TRUE(is_live(node_by_id(page, id))) << id;
        EXPECT_TRUE(is_live(node_by_id(render_settings_page(*karv, karv), id))) << id;
    }
}

// The chip equal to the form's mode, byte for byte, is marked; choosing one changes the form
// only, not the mode the Network page shows.
TEST_F(SettingsPage, NetworkingChips) {
    struct Case {
        std::string mode;
        bool nat_marked;
        bool mirrored_marked;
    };
    for (const auto& c : std::vector<Case>{{"nat", true, false},
                                           {"mirrored", false, true},
                                           {"Nat", false, false},
                                           {"bridged", false, false}}) {
        SCOPED_TRACE(c.mode);
        karv->settings_form.networking_mode = c.mode;
        Element page = draw();
        for (auto [id, marked] : {std::pair{"nat", c.nat_marked}, {"mirrored", c.mirrored_marked}})
            EXPECT_EQ(node_by_id(page, id).style.border_color,
                      marked ? palette::accent : palette::border)
                << id;
    }
    Element page = draw();
    int redraws = ui.redraws;
    click(page, "mirrored");
    EXPECT_EQ(karv->settings_form.networking_mode, "mirrored");
    EXPECT_EQ(karv->networking_mode, "nat");
    EXPECT_GT(ui.redraws, redraws);
    click(draw(), "mirrored");
    EXPECT_EQ(karv->settings_form.networking_mode, "mirrored");
    click(page, "nat");
    EXPECT_EQ(karv->settings_form.networking_mode, "nat");
    EXPECT_TRUE(sent().empty());
}

TEST_F(SettingsPage, ProxySwitchTurnsAndWritesNothing) {
    EXPECT_EQ(texts_of(node_by_id(draw(), "proxy-toggle")), "Proxy: off");
    click(draw(), "proxy-toggle");
    EXPECT_TRUE(karv->proxy_enabled);
    EXPECT_EQ(texts_of(node_by_id(draw(), "proxy-toggle")), "Proxy: on");
    click(draw(), "proxy-toggle");
    EXPECT_FALSE(karv->proxy_enabled);
    EXPECT_TRUE(sent().empty());
}

struct FormCase {
    std::string title;
    std::function<void(Karv&)> type;
    SettingsForm expected;
};

// Every field is trimmed of Unicode white space but the password, which is sent as typed; the
// networking choice goes back unchanged, even one the page does not offer.
TEST_F(SettingsPage, SaveSendsTheFormAsTyped) {
    const std::string nbsp = "\u00A0", ideographic = "\u3000";
    const std::vector<FormCase> cases = {
        {"blanks around the values",
         [&](Karv& k) {
             k.memory_input.set_text("  8GB\t");
             k.processors_input.set_text(nbsp + "4" + ideographic);
             k.proxy_host_input.set_text(" proxy.local\n");
             k.proxy_port_input.set_text(" 3128 ");
             k.proxy_user_input.set_text("  me  ");
             k.proxy_password_input.set_text("  pass word  ");
             k.no_proxy_input.set_text(" localhost,.corp ");
             k.proxy_enabled = true;
         },
         {"8GB",
          "4",
          "bridged",
          {true, "proxy.local", "3128", "me", "  pass word  ", "localhost,.corp"}}},
        {"blank memory and processors go as empty texts; an empty host is accepted",
         [](Karv& k) {
             k.memory_input.set_text("   ");
             k.processors_input.set_text("");
             k.proxy_enabled = true;
         },
         {"", "", "bridged", {true, "", "", "", "", ""}}},
        {"what is not white space stays, an unreadable byte included",
         [](Karv& k) {
             k.memory_input.set_text("\u200B8GB"); // a zero-width space is no white space
             k.proxy_user_input.set_text("é\xFF ");
             k.proxy_port_input.set_text("\xC2\xA0\xC2");
         },
         {"\u200B8GB", "", "bridged", {false, "", "\xC2", "é\xFF", "", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        load(SettingsForm{"1GB", "1", "bridged", {}});
        for (TextField* f : {&karv->memory_input, &karv->processors_input, &karv->proxy_host_input,
                             &karv->proxy_port_input, &karv->proxy_user_input,
                             &karv->proxy_password_input, &karv->no_proxy_input})
            f->set_text("");
        c.type(*karv);
        const SettingsForm before = karv->settings_form;
        const std::string typed_memory = karv->memory_input.text();
        Element page = draw();
        int redraws = ui.redraws;
        click(page, "save-settings");
        click(page, "save-settings");
        const Job job{Job::SaveSettings{c.expected}};
        EXPECT_EQ(sent(), (std::vector<Job>{job, job})) << "no machine-list read follows";
        EXPECT_GT(ui.redraws, redraws);
        EXPECT_EQ(karv->settings_form, before);
        EXPECT_EQ(karv->memory_input.text(), typed_memory);
    }
}

TEST_F(SettingsPage, ClicksAfterTheViewIsGoneDoNothing) {
    load(SettingsForm{});
    Element page = draw();
    karv.reset();
    for (const char* id : {"nat", "mirrored", "proxy-toggle", "save-settings"})
        click(page, id);
    EXPECT_TRUE(sent().empty());
}

bool pump_until(test::ManualUiHost& ui, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ui.advance(kPumpInterval);
    }
    return done();
}

// Through the real worker: the form is read, edited, saved and read back; the proxy password
// lands in the credential store and never in settings.json.
TEST(SettingsEndToEnd, SaveAndReadBack) {
    test::FakeHost host;
    test::write_file(host.profile / ".wslconfig",
                     "[wsl2]\n# no swap here\nswap=0\nmemory=2GB\n\n[other]\nkey=1\n");
    test::ManualUiHost ui;
    auto created = Karv::create(ui);
    ASSERT_TRUE(created.ok()) << created.error().text();
    auto karv = std::move(*created);
    karv->select_page(Page::Settings);
    ASSERT_TRUE(pump_until(ui, [&] { return karv->settings_loaded; }));
    EXPECT_EQ(karv->memory_input.text(), "2GB");

    karv->memory_input.set_text(" 8GB ");
    karv->processors_input.set_text("4");
    click(render_settings_page(*karv, karv), "mirrored");
    click(render_settings_page(*karv, karv), "proxy-toggle");
    karv->proxy_host_input.set_text("proxy.local");
    karv->proxy_port_input.set_text("3128");
    karv->proxy_user_input.set_text("me");
    karv->proxy_password_input.set_text(" s3cret ");
    karv->no_proxy_input.set_text("localhost");
    click(render_settings_page(*karv, karv), "save-settings");
    ASSERT_TRUE(pump_until(ui, [&] {
        return karv->status_line == "Saving settings: done" ||
               karv->status_line == "Saving settings: failed";
    }));
    ASSERT_EQ(karv->status_line, "Saving settings: done")
        << (karv->log.empty() ? "" : karv->log.back());

    std::string wslconfig = test::read_file(host.profile / ".wslconfig");
    EXPECT_NE(wslconfig.find("memory=8GB"), std::string::npos) << wslconfig;
    EXPECT_NE(wslconfig.find("processors=4"), std::string::npos) << wslconfig;
    EXPECT_NE(wslconfig.find("networkingMode=mirrored"), std::string::npos) << wslconfig;
    EXPECT_NE(wslconfig.find("swap=0"), std::string::npos) << "the rest of the file stays";
    EXPECT_NE(wslconfig.find("[wsl2]\r\n# no swap here\r\nswap=0\r\n"), std::string::npos)
        << "and so do the user's notes: " << wslconfig;
    EXPECT_NE(wslconfig.find("[other]"), std::string::npos);
    std::string settings_json = test::read_file(host.data_dir() / "settings.json");
    EXPECT_EQ(settings_json.find("s3cret"), std::string::npos) << settings_json;
    auto stored = platform::read_credential(platform::proxy_credential_target);
    ASSERT_TRUE(stored.ok() && *stored);
    EXPECT_EQ((*stored)->secret, " s3cret ");

    // Read back into emptied inputs.
    for (TextField* f : {&karv->memory_input, &karv->processors_input, &karv->proxy_host_input,
                         &karv->proxy_port_input, &karv->proxy_user_input,
                         &karv->proxy_password_input, &karv->no_proxy_input})
        f->set_text("");
    karv->settings_form = SettingsForm{};
    karv->proxy_enabled = false;
    karv->select_page(Page::Settings);
    ASSERT_TRUE(pump_until(ui, [&] { return karv->memory_input.text() == "8GB"; }));
    EXPECT_EQ(
        karv->settings_form,
        (SettingsForm{
            "8GB", "4", "mirrored", {true, "proxy.local", "3128", "me", " s3cret ", "localhost"}}));
    EXPECT_TRUE(karv->proxy_enabled);
    EXPECT_EQ(karv->proxy_password_input.text(), " s3cret ");
    EXPECT_EQ(texts_of(node_by_id(render_settings_page(*karv, karv), "proxy-toggle")), "Proxy: on");
}

// The window of the real worker as the user drives it: clicks land where the layout put an
// element, keys go to the field that has the focus.
class SettingsWindow : public ::testing::Test {
  protected:
    test::FakeHost host;
    test::ManualUiHost ui_host;
    testing::FakeWindow window;
    std::shared_ptr<Karv> karv;
    std::unique_ptr<Ui> ui;
    const fs::path credential = host.host / "karv-host" / "credentials" / "karv%2Fproxy.json";

    void open() {
        window.size.height = 1000; // the page never scrolls: tall enough for "Save" to show
        auto created = Karv::create(ui_host);
        ASSERT_TRUE(created.ok()) << created.error().text();
        karv = std::move(*created);
        std::weak_ptr<Karv> handle = karv;
        ui = std::make_unique<Ui>(
            window, [this, handle] { return karv->render(handle, window.size.height); });
        ASSERT_TRUE(pump_until(ui_host, [&] { return ended(); }));
    }
    void TearDown() override {
        if (karv) // the worker is idle before the host goes
            pump_until(ui_host, [&] { return ended(); });
    }
    bool ended() const {
        return karv->status_line.ends_with(": done") || karv->status_line.ends_with(": failed");
    }
    const Element& frame() {
        window.fake_painter.ops.clear();
        ui->on_paint(window.fake_painter, window.size);
        return *ui->last_tree();
    }
    void click_on(const Node& node) {
        const Rect r = node.computed.rect;
        const Point at{r.x + r.width / 2, r.y + r.height / 2};
        ui->on_event(MouseDown{at});
        ui->on_event(MouseUp{at});
    }
    // The form row whose label is `label`.
    static const Node* row_of(const Node& node, std::string_view label) {
        if (node.children.size() >= 2 && texts_of(node.children[0].node()) == label)
            return &node;
        for (const auto& child : node.children)
            if (const Node* found = row_of(child.node(), label))
                return found;
        return nullptr;
    }
    static const Node* key_taker(const Node& node) {
        if (node.on_key_down)
            return &node;
        for (const auto& child : node.children)
            if (const Node* found = key_taker(child.node()))
                return found;
        return nullptr;
    }
    // The Settings page read from the files, its reads ended.
    void show_settings() {
        karv->status_line.clear();
        karv->select_page(Page::Settings);
        ASSERT_TRUE(pump_until(ui_host, [&] { return ended(); }));
        // The machine list is read last.
        ASSERT_EQ(karv->status_line, "Reading distributions: done");
        ASSERT_TRUE(karv->settings_loaded);
    }
    // A click on the Password field, then the keys.
    void in_password(const std::vector<KeyDown>& keys) {
        const Node* row = row_of(frame().node(), "Password");
        ASSERT_NE(row, nullptr);
        const Node* field = key_taker(*row);
        ASSERT_NE(field, nullptr);
        click_on(*field);
        for (const auto& key : keys) {
            frame();
            ui->on_event(key);
        }
    }
    void save(const std::string& closing = "Saving settings: done") {
        karv->status_line.clear();
        click_on(node_by_id(frame(), "save-settings"));
        ASSERT_TRUE(
            pump_until(ui_host, [&] { return karv->status_line.starts_with("Saving settings:"); }));
        ASSERT_EQ(karv->status_line, closing) << (karv->log.empty() ? "" : karv->log.back());
    }
    void clear_password(std::size_t characters) {
        in_password(std::vector<KeyDown>(characters, KeyDown{"backspace", ""}));
        EXPECT_EQ(karv->proxy_password_input.text(), "");
    }
    bool note_shown() {
        return find_text(frame().node(), "The stored password could not be read — it is kept "
                                         "unless you type a new one.") != nullptr;
    }
    std::optional<std::string> stored_secret() const {
        auto stored = platform::read_credential(platform::proxy_credential_target);
        if (!stored.ok() || !*stored)
            return std::nullopt;
        return (*stored)->secret;
    }
};

// A password the store could not give back when the page was read may still be the user's:
// the page says so, and "Save" leaves it in the store, even once the store answers again, until
// a new one is typed. A password that was read and is cleared by the user is removed.
TEST_F(SettingsWindow, AStoredPasswordThatCouldNotBeReadIsKeptUntilANewOneIsTyped) {
    Settings saved;
    saved.proxy = {true, "proxy.corp", "3128", "ann", "s3cret", ""};
    ASSERT_TRUE(save_settings(saved).ok());
    const std::string good = test::read_file(credential);
    test::write_file(credential, "{damaged");

    open();
    show_settings();
    EXPECT_EQ(karv->proxy_password_input.text(), "");
    EXPECT_TRUE(note_shown());
    EXPECT_EQ(karv->proxy_user_input.text(), "ann") << "the rest of the proxy was read";

    test::write_file(credential, good); // the store answers again
    save();
    EXPECT_EQ(test::read_file(credential), good);
    EXPECT_EQ(stored_secret(), "s3cret");

    // Typing a new one replaces it; the note goes while the field holds it.
    in_password({{"n", "n"}, {"e", "e"}, {"w", "w"}});
    EXPECT_EQ(karv->proxy_password_input.text(), "new");
    EXPECT_FALSE(note_shown());
    save();
    EXPECT_EQ(stored_secret(), "new");

    // Read now: shown, no note; cleared by the user, the save removes it.
    show_settings();
    EXPECT_EQ(karv->proxy_password_input.text(), "new");
    EXPECT_FALSE(note_shown());
    in_password({{"backspace", ""}, {"backspace", ""}, {"backspace", ""}});
    EXPECT_EQ(karv->proxy_password_input.text(), "");
    EXPECT_FALSE(note_shown());
    save();
    EXPECT_FALSE(fs::exists(credential));
    EXPECT_EQ(stored_secret(), std::nullopt);
    EXPECT_EQ(load_settings().proxy.host, "proxy.corp");
}

// Once a Save has written a typed password over one the page could not read, the store holds
// what the page knows: the note goes when the field is cleared, and the next Save removes it.
TEST_F(SettingsWindow, APasswordStoredOverAnUnreadOneIsRemovedOnceCleared) {
    Settings saved;
    saved.proxy = {true, "proxy.corp", "3128", "ann", "s3cret", ""};
    ASSERT_TRUE(save_settings(saved).ok());
    test::write_file(credential, "{damaged");

    open();
    show_settings();
    EXPECT_TRUE(note_shown());
    in_password({{"n", "n"}, {"e", "e"}, {"w", "w"}});
    save();
    EXPECT_EQ(stored_secret(), "new");
    const std::string settings_json = test::read_file(host.data_dir() / "settings.json");
    EXPECT_EQ(settings_json.find("new"), std::string::npos) << settings_json;

    clear_password(3);
    EXPECT_FALSE(note_shown());
    save();
    EXPECT_FALSE(fs::exists(credential));
    EXPECT_EQ(load_settings().proxy, (Proxy{true, "proxy.corp", "3128", "ann", "", ""}));
}

// A password the page read and the user cleared stays when the store cannot be read at Save,
// and the window says so instead of "done"; a Save once the store answers again removes it.
TEST_F(SettingsWindow, AClearedPasswordTheStoreCannotReadAtSaveIsKeptAndSaidSo) {
    Settings saved;
    saved.proxy = {true, "proxy.corp", "3128", "ann", "s3cret", ""};
    ASSERT_TRUE(save_settings(saved).ok());
    const std::string good = test::read_file(credential);

    open();
    show_settings();
    EXPECT_EQ(karv->proxy_password_input.text(), "s3cret");
    clear_password(6);
    test::write_file(credential, "{damaged");
    save("Saving settings: done, but the stored password could not be read and was kept");
    EXPECT_EQ(karv->log.back(),
              "the Password field is empty, but the stored password could not be read and was "
              "kept — the stored credential karv/proxy is damaged");
    EXPECT_EQ(test::read_file(credential), "{damaged");
    EXPECT_EQ(load_settings().proxy.host, "proxy.corp") << "the rest was saved";

    test::write_file(credential, good);
    save();
    EXPECT_FALSE(fs::exists(credential));
}

} // namespace
} // namespace karv::gui
