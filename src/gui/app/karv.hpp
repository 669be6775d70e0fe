#pragma once
// The root view's state: what every page draws, the selections, the one dialog, the text
// inputs, and the two channel ends through which the window talks to its worker thread.
// It lives on the UI thread and is held by a shared_ptr; click handlers and the event pump keep
// weak handles, so that nothing acts on a view that is gone.

#include "core/disks/disks.hpp"
#include "core/info/details.hpp"
#include "core/network/forward.hpp"
#include "core/scheduler/tasks.hpp"
#include "core/settings/settings.hpp"
#include "core/usb/usb.hpp"
#include "gui/app/list_read.hpp"
#include "gui/app/ui_host.hpp"
#include "gui/input/text_field.hpp"
#include "gui/toolkit/element.hpp"
#include "gui/worker/channel.hpp"
#include "gui/worker/job.hpp"
#include "gui/worker/modal_state.hpp"
#include "gui/worker/page.hpp"
#include "gui/worker/settings_form.hpp"
#include "gui/worker/worker_event.hpp"

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karv::gui {

inline constexpr std::size_t kLogLimit = 2000;

class Karv {
  public:
    // Loads the settings, starts the worker thread and the event pump, and queues the first
    // read of the machine list. Fails only when the worker thread cannot be started.
    static Result<std::shared_ptr<Karv>> create(UiHost& host);
    // The same around channel ends that the caller made (and whose other ends it holds).
    static std::shared_ptr<Karv> assemble(UiHost& host, const Settings& loaded, Sender<Job> jobs,
                                          Receiver<WorkerEvent> events);

    Karv(UiHost& host, const Settings& loaded, Sender<Job> jobs, Receiver<WorkerEvent> events);
    Karv(const Karv&) = delete;
    Karv& operator=(const Karv&) = delete;

    // Shows the page and sends its load jobs (the current page again re-reads it).
    void select_page(Page page);
    // Adds a report line; a " done." continues a line that ends with "...". No redraw.
    void append_log(std::string_view text, bool partial);
    // Sends the job, and a re-read of the machine list behind a job that changes machines.
    // No redraw.
    void dispatch_job(Job job);
    // Sets the text scale (clamped to 0.7 ..= 2.5) and remembers it in settings.json.
    void set_text_size(float scale);
    // Opens the dialog, replacing any open one, with the prompt input holding `text`.
    void open_modal(std::string text, ModalState state);

    // The window frame around the current page, and the open dialog above it; drawn afresh on
    // every redraw. `self` is the handle its click handlers keep. Nothing below the window's
    // height can show, so a long list builds only the rows that fit within it.
    Element render(const std::weak_ptr<Karv>& self,
                   float window_height = std::numeric_limits<float>::infinity()) const;

    UiHost& host() const { return *host_; }
    // How the reads of a page's list went (the rows are in the list's own field).
    ListRead& list_read(Listing listing);

    std::string status_line = "Ready";
    Sender<Job> jobs;
    Receiver<WorkerEvent> events;
    std::vector<std::string> log;
    std::vector<DistroDetails> machine_list;
    std::vector<Forward> port_forwards;
    std::string networking_mode = "nat";
    std::vector<ScheduledTask> tasks;
    std::vector<PhysicalDisk> disks;
    SettingsForm settings_form;
    // The Settings inputs hold the files' values only once a WorkerEvent::Settings came; until
    // then a save would write empty values over the user's.
    bool settings_loaded = false;
    std::optional<std::string> selected_machine;
    std::optional<std::vector<UsbDevice>> usb_devices; // none: usbipd-win is not installed
    std::optional<std::string> selected_usb;
    std::optional<std::string> selected_task;
    std::optional<std::string> selected_disk;
    std::optional<ModalState> dialog;
    TextField modal_input{"", false, false};
    TextField conf_editor{"", false, true};
    TextField memory_input{"e.g. 8GB", false, false};
    TextField processors_input{"", false, false};
    TextField proxy_host_input{"", false, false};
    TextField proxy_port_input{"", false, false};
    TextField proxy_user_input{"", false, false};
    TextField proxy_password_input{"", true, false};
    TextField no_proxy_input{"", false, false};
    float font_scale = 1.0f;
    bool proxy_enabled = false;
    Page page = Page::Machines;
    ListRead machines_read;
    ListRead forwards_read;
    ListRead usb_read;
    ListRead tasks_read;
    ListRead disks_read;

  private:
    UiHost* host_;
};

// The machine the Network, USB and Tasks pages act on: the selected one, else the only one
// listed, else none.
std::optional<std::string> target_machine(const Karv& karv);

} // namespace karv::gui
