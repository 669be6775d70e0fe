/*
 * Sends SIGINT with kill; success means it was sent, not that the process ended.
 */
#include "support/interrupt.hpp"

#include <csignal>
#include <sys/types.h>

namespace karv::test {

bool send_interrupt(long process_id) {
    return ::kill(static_cast<pid_t>(process_id), SIGINT) == 0;
}

} // namespace karv::test
