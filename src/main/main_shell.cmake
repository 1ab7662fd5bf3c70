# The main shell: launcher, section pages and the section contract. Included by the app
# library's own CMakeLists, so that its headers are scanned with the library's.
set(ZORVEL_MAIN_DIR ${PROJECT_SOURCE_DIR}/src/main)
target_sources(zorvel_app PRIVATE
  ${ZORVEL_MAIN_DIR}/main_shell.h ${ZORVEL_MAIN_DIR}/main_shell.cpp ${ZORVEL_MAIN_DIR}/main_shell_routes.cpp
  ${ZORVEL_MAIN_DIR}/main_shell_screen.h ${ZORVEL_MAIN_DIR}/main_shell_screen.cpp
  ${ZORVEL_MAIN_DIR}/session_shell_link.h ${ZORVEL_MAIN_DIR}/session_shell_link.cpp
  ${ZORVEL_MAIN_DIR}/shell_links.h
  ${ZORVEL_MAIN_DIR}/shell_contract.h ${ZORVEL_MAIN_DIR}/shell_contract.cpp
  ${ZORVEL_MAIN_DIR}/tab_keys.h ${ZORVEL_MAIN_DIR}/tab_keys.cpp
  ${ZORVEL_MAIN_DIR}/content_area.h ${ZORVEL_MAIN_DIR}/content_area.cpp
  ${ZORVEL_MAIN_DIR}/launcher_tile.h ${ZORVEL_MAIN_DIR}/launcher_tile.cpp
)

# One icon per section key, read from ":/art/tabs/<key>.png".
file(GLOB ZORVEL_TAB_ICONS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/art/tabs/*.png)
qt_add_resources(zorvel_app "tab_icons" PREFIX "/" BASE ${PROJECT_SOURCE_DIR}
  FILES ${ZORVEL_TAB_ICONS})
