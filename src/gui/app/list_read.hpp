#pragma once
// What a page knows of one of its lists besides the rows: whether a read of it has ended well,
// and the message of the last read that failed. A page claims that a list is empty only after
// a read found it so.

#include "gui/toolkit/element.hpp"

#include <optional>
#include <string>

namespace karv::gui {

struct ListRead {
    bool succeeded = false;             // a read of the list has ended well
    std::optional<std::string> failure; // the last read's failure; none once a read succeeded
};

// The body of a page whose list has no rows: nothing while its first read runs (the status
// bar shows it), the failure's message when the last read failed, else `empty_note`.
Element empty_list_body(const ListRead& read, std::string empty_note);

} // namespace karv::gui
