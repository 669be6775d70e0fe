/*
 * Sends nothing: the argument is ignored and the answer is always false.
 */
#include "support/interrupt.hpp"

namespace karv::test {

bool send_interrupt(long) {
    return false;
}

} // namespace karv::test
