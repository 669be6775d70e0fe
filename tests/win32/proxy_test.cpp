// Downloads through WinHTTP and a loopback proxy that asks for a Basic login: the login of the
// proxy's URL reaches it (after its 407), and NO_PROXY sends the hosts it lists straight to the
// server (the cases shared with libcurl, in support/proxy_login_cases.hpp). The NO_PROXY rules
// and the URL's parts are tested with the core (proxy_test.cpp).

#include "support/proxy_login_cases.hpp"

#include <gtest/gtest.h>

namespace karv {
namespace {

using Win32Proxy = test::ProxyLoginCases;

TEST_F(Win32Proxy, TheLoginOfTheProxyUrlReachesTheProxy) {
    login_of_the_proxy_url_reaches_the_proxy();
}

TEST_F(Win32Proxy, NoProxyListsTheHostsThatGoStraightToTheServer) {
    no_proxy_lists_the_hosts_that_go_straight_to_the_server();
}

} // namespace
} // namespace karv
