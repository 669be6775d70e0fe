#pragma once
// What the settings give a terminal: the proxy variables of its shell and its start directory.

#include "core/platform/environment.hpp"
#include "core/settings/settings.hpp"

namespace karv {

// No pair, four pairs (the URL under HTTP_PROXY, http_proxy, HTTPS_PROXY, https_proxy) or six
// (NO_PROXY and no_proxy as well).
platform::EnvList proxy_environment(const Settings& settings);
// "http://[user:password@]host:port"; the user name and password are percent-encoded so that
// characters such as '@' and ':' in them reach the programs as they were typed.
std::string proxy_url(const Proxy& proxy);
// The saved start directory of the distribution, else "~".
std::string start_directory(std::string_view name);

std::string percent_encode(std::string_view text);

} // namespace karv
