#pragma once
// The simulated host's state that the system pages' end-to-end tests start from: two
// port-proxy rules on 8080 with the firewall rule of the first, the USB Serial Converter shared
// and not attached, and a backup disk beside the boot disk.

#include <nlohmann/json.hpp>

namespace karv::test {

// netsh.json: 0.0.0.0:8080 to 172.20.1.2:80 and 127.0.0.1:8080 to 172.20.1.3:8000.
inline nlohmann::json port_rules_on_8080() {
    return {{"portproxy",
             {{{"listenaddress", "0.0.0.0"},
               {"listenport", "8080"},
               {"connectaddress", "172.20.1.2"},
               {"connectport", "80"}},
              {{"listenaddress", "127.0.0.1"},
               {"listenport", "8080"},
               {"connectaddress", "172.20.1.3"},
               {"connectport", "8000"}}}},
            {"firewall",
             {{{"name", "karv 8080"},
               {"dir", "in"},
               {"action", "allow"},
               {"protocol", "TCP"},
               {"localport", "8080"}}}}};
}

// One device of usbipd.json: bus 1-4, shared, attached to no machine.
inline nlohmann::json shared_serial_converter() {
    return {{"busid", "1-4"},
            {"vid_pid", "0403:6001"},
            {"description", "USB Serial Converter"},
            {"guid", "a9e2b4c1-0000-0000-0000-000000000001"},
            {"client", nullptr}};
}

// disks.json: the boot disk (index 0) and a mountable backup disk (index 1).
inline nlohmann::json boot_and_backup_disks() {
    return {{"boot", 0},
            {"disks",
             {{{"DeviceID", "\\\\.\\PHYSICALDRIVE0"},
               {"Model", "Boot SSD"},
               {"Size", 1000202273280ULL},
               {"Index", 0},
               {"InterfaceType", "NVMe"}},
              {{"DeviceID", "\\\\.\\PHYSICALDRIVE1"},
               {"Model", "Backup HDD"},
               {"Size", 2000398934016ULL},
               {"Index", 1},
               {"InterfaceType", "USB"}}}}};
}

} // namespace karv::test
