#pragma once
// Downloads through a loopback proxy that asks for a Basic login, run by each HTTP backend
// (libcurl on Linux, WinHTTP on Windows) against the same proxy: the login of the proxy's URL
// reaches it, and NO_PROXY sends the hosts it lists straight to the server.

#include "core/platform/http.hpp"
#include "support/fake_host.hpp"
#include "support/http_server.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace karv::test {

class ProxyLoginCases : public ::testing::Test {
  protected:
    ProxyLoginCases() {
        for (const char* name : {"ALL_PROXY", "all_proxy", "HTTPS_PROXY", "https_proxy",
                                 "HTTP_PROXY", "http_proxy", "NO_PROXY", "no_proxy"})
            host.set_env(name, std::nullopt);
        server.serve("/file", {.body = "through"});
        server.require_proxy_login("me@corp", "p@ss w\xC3\xB6rd");
    }
    // The proxy's URL with the login in it, escaped as a URL's user part is.
    std::string proxy_with_login(const std::string& login) const {
        return "http://" + login + "@" + server.proxy_address().substr(7);
    }

    void login_of_the_proxy_url_reaches_the_proxy() {
        using ::testing::HasSubstr;
        host.set_env("ALL_PROXY", proxy_with_login("me%40corp:p%40ss%20w%C3%B6rd"));
        // A host only the proxy can reach.
        auto body = platform::http_get_text("http://files.example.test/file");
        ASSERT_TRUE(body.ok()) << body.error().text();
        EXPECT_EQ(*body, "through");
        EXPECT_GE(server.proxied_requests(), 1);

        host.set_env("ALL_PROXY", proxy_with_login("me%40corp:wrong"));
        auto refused = platform::http_get_text("http://files.example.test/file");
        ASSERT_FALSE(refused.ok());
        EXPECT_THAT(refused.error().text(), HasSubstr("407"));

        host.set_env("ALL_PROXY", server.proxy_address());
        auto anonymous = platform::http_get_text("http://files.example.test/file");
        ASSERT_FALSE(anonymous.ok());
        EXPECT_THAT(anonymous.error().text(), HasSubstr("407"));
    }

    // The server is the proxy and the destination at once: a request that bypasses the proxy
    // reaches it directly, in origin form.
    void no_proxy_lists_the_hosts_that_go_straight_to_the_server() {
        struct Case {
            const char* no_proxy;
            bool proxied;
        };
        const Case cases[] = {{"", true},
                              {"localhost", false},
                              {".localhost", false},
                              {"*", false},
                              {"LOCALHOST", false},
                              {"other.test", true},
                              {"calhost", true},
                              {"other.test, localhost", false}};
        host.set_env("ALL_PROXY", proxy_with_login("me%40corp:p%40ss%20w%C3%B6rd"));
        std::string url = "http://localhost:" + server.url().substr(server.url().rfind(':') + 1);
        for (const auto& c : cases) {
            host.set_env("NO_PROXY", std::string(c.no_proxy));
            int before = server.proxied_requests();
            auto body = platform::http_get_text(url + "/file");
            ASSERT_TRUE(body.ok()) << c.no_proxy << ": " << body.error().text();
            EXPECT_EQ(server.proxied_requests() > before, c.proxied) << "NO_PROXY=" << c.no_proxy;
        }
    }

    FakeHost host;
    HttpServer server;
};

} // namespace karv::test
