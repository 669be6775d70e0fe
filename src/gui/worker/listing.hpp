#pragma once
// The lists the pages show, named so that the failure of a page's load can be told apart from
// the failure of any other job.

namespace karv::gui {

enum class Listing { Machines, Forwards, Usb, Tasks, Disks };

} // namespace karv::gui
