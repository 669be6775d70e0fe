// Reading schtasks' CSV listing.

#include "core/scheduler/tasks.hpp"

namespace karv {

// Each pass reads one field, and the character after it decides: a comma carries the record on,
// while CR, LF or both end it. A blank line gives a record of one empty field, which
// parse_task_csv drops for its size.
std::vector<std::vector<std::string>> read_schtasks_csv(std::string_view text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    size_t i = 0;
    auto at_field_end = [&](size_t j) {
        return j >= text.size() || text[j] == ',' || text[j] == '\r' || text[j] == '\n';
    };
    while (i < text.size()) {
        std::string field;
        if (text[i] == '"') {
            ++i;
            bool closed = false;
            while (i < text.size()) {
                // In "a "b" c", the quotes around b are followed by b and a space, so they stay in
                // the field; the one before the comma closes it.
                if (text[i] == '"' && at_field_end(i + 1)) {
                    ++i;
                    closed = true;
                    break;
                }
                field += text[i++];
            }
            if (!closed)
                break; // an unterminated last record is dropped
        } else {
            while (!at_field_end(i))
                field += text[i++];
        }
        record.push_back(std::move(field));
        if (i < text.size() && text[i] == ',') {
            // A comma at the very end still opens one more field: a, gives a and an empty one.
            ++i;
            if (i == text.size())
                record.emplace_back();
            continue;
        }
        if (i < text.size() && text[i] == '\r')
            ++i;
        if (i < text.size() && text[i] == '\n')
            ++i;
        records.push_back(std::move(record));
        // A moved-from vector has no promised content, so it is emptied before the next record.
        record.clear();
    }
    if (!record.empty())
        records.push_back(std::move(record));
    return records;
}

std::vector<ScheduledTask> parse_task_csv(std::string_view text) {
    std::string prefix = std::string(kTaskFolder) + "\\";
    std::vector<ScheduledTask> tasks;
    for (auto& fields : read_schtasks_csv(text)) {
        // Index 8 is read below, hence at least nine fields. A row of column headings fails the
        // prefix test as well.
        if (fields.size() < 9 || fields[1].compare(0, prefix.size(), prefix) != 0)
            continue;
        ScheduledTask task;
        task.name = fields[1].substr(fields[1].rfind('\\') + 1);
        task.command = std::move(fields[8]);
        task.next_run = std::move(fields[2]);
        task.status = std::move(fields[3]);
        tasks.push_back(std::move(task));
    }
    return tasks;
}

} // namespace karv
