// The anchor for gui_frame_bench: Dear ImGui's own demo window (from Debian's libimgui) drawn by
// GLFW and ImGui's OpenGL 3 backend in a window of the same size, timed the same way: a frame from
// the start of its work to after the buffer swap, and the main thread's CPU per frame.
//   imgui_demo_bench [--frames N]

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    int frames = 300;
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--frames"))
            frames = std::stoi(argv[++i]);
    if (!glfwInit())
        return 1;
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    GLFWwindow* window = glfwCreateWindow(980, 660, "imgui demo bench", nullptr, nullptr);
    if (!window)
        return 1;
    glfwMakeContextCurrent(window);
    glfwSwapInterval(0);
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init("#version 130");

    using Clock = std::chrono::steady_clock;
    std::vector<double> frame_ms;
    double cpu = 0;
    for (int i = 0; i < frames + 10 && !glfwWindowShouldClose(window); ++i) {
        auto start = Clock::now();
        double cpu_start = thread_cpu_ms();
        glfwPollEvents();
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(980, 660));
        ImGui::ShowDemoWindow();
        ImGui::Render();
        int w = 0, h = 0;
        glfwGetFramebufferSize(window, &w, &h);
        glViewport(0, 0, w, h);
        glClearColor(0.45f, 0.55f, 0.60f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        glfwSwapBuffers(window);
        if (i >= 10) { // the first frames build the font atlas
            frame_ms.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            cpu += thread_cpu_ms() - cpu_start;
        }
    }
    std::sort(frame_ms.begin(), frame_ms.end());
    auto at = [&](double q) {
        return frame_ms[std::min(frame_ms.size() - 1,
                                 static_cast<std::size_t>(q * frame_ms.size()))];
    };
    std::printf("demo frame time over %zu frames: p50 %.2f ms, p95 %.2f ms, max %.2f ms\n",
                frame_ms.size(), at(0.5), at(0.95), frame_ms.back());
    std::printf("demo main-thread CPU per frame: %.2f ms\n",
                cpu / static_cast<double>(frame_ms.size()));
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
