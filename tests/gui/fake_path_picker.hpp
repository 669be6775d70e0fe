#pragma once
// Path choosers whose answers the test gives: each request is kept with its answer callback
// until the test answers it (or never does).

#include "gui/toolkit/path_picker.hpp"

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace karv::test {

class FakePathPicker : public gui::PathPicker {
  public:
    struct Request {
        std::variant<gui::OpenPathRequest, gui::SavePathRequest> request;
        std::function<void(gui::PathAnswer)> on_answer;
    };

    void pick_open(const gui::OpenPathRequest& request,
                   std::function<void(gui::PathAnswer)> on_answer) override {
        requests.push_back({request, std::move(on_answer)});
    }
    void pick_save(const gui::SavePathRequest& request,
                   std::function<void(gui::PathAnswer)> on_answer) override {
        requests.push_back({request, std::move(on_answer)});
    }

    // Answers the oldest request not yet answered.
    void answer(gui::PathAnswer answer) {
        auto pending = std::move(requests.at(answered));
        ++answered;
        pending.on_answer(std::move(answer));
    }

    const gui::OpenPathRequest& open_request(std::size_t i) const {
        return std::get<gui::OpenPathRequest>(requests.at(i).request);
    }
    const gui::SavePathRequest& save_request(std::size_t i) const {
        return std::get<gui::SavePathRequest>(requests.at(i).request);
    }

    std::vector<Request> requests;
    std::size_t answered = 0;
};

} // namespace karv::test
