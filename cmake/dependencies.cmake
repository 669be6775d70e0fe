# Third-party libraries. On Linux the Debian packages are used as installed; the Windows build
# uses the header-only ones header-only, through a folder of links that holds nothing else
# (the host's /usr/include must never reach the mingw compiler).
add_library(karv_deps INTERFACE)
add_library(karv::deps ALIAS karv_deps)
add_library(karv_platform_libs INTERFACE)
add_library(karv::platform_libs ALIAS karv_platform_libs)
# What only the desktop window links (the drawing and windowing libraries).
add_library(karv_gui_libs INTERFACE)
add_library(karv::gui_libs ALIAS karv_gui_libs)

if(WIN32)
  set(KARV_HEADER_LINKS ${CMAKE_BINARY_DIR}/header-links)
  file(MAKE_DIRECTORY ${KARV_HEADER_LINKS})
  foreach(dir nlohmann CLI fmt)
    if(NOT EXISTS ${KARV_HEADER_LINKS}/${dir})
      file(CREATE_LINK /usr/include/${dir} ${KARV_HEADER_LINKS}/${dir} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(karv_deps SYSTEM INTERFACE ${KARV_HEADER_LINKS})
  target_compile_definitions(karv_deps INTERFACE FMT_HEADER_ONLY UNICODE _UNICODE
                                                 _WIN32_WINNT=0x0A00 WINVER=0x0A00 NOMINMAX
                                                 WIN32_LEAN_AND_MEAN)
  target_link_libraries(karv_platform_libs INTERFACE winhttp bcrypt advapi32 shell32 ole32
                                                     credui kernel32 user32)
  include(${CMAKE_CURRENT_LIST_DIR}/wine.cmake)
else()
  find_package(fmt REQUIRED)
  find_package(nlohmann_json REQUIRED)
  find_package(CLI11 REQUIRED)
  find_package(CURL REQUIRED)
  find_package(OpenSSL REQUIRED)
  find_package(Threads REQUIRED)
  target_link_libraries(karv_deps INTERFACE fmt::fmt nlohmann_json::nlohmann_json CLI11::CLI11)
  target_link_libraries(karv_platform_libs INTERFACE CURL::libcurl OpenSSL::Crypto
                                                     Threads::Threads)
  # The Linux window: Dear ImGui's draw lists and OpenGL 3 renderer (Debian's libimgui.a holds
  # the backends), GLFW, and FreeType for the fonts.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
  find_package(glfw3 REQUIRED)
  find_package(OpenGL REQUIRED)
  find_package(Freetype REQUIRED)
  target_link_libraries(karv_gui_libs INTERFACE PkgConfig::IMGUI glfw OpenGL::GL
                                                Freetype::Freetype ${CMAKE_DL_LIBS})
endif()
