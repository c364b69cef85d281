# The libraries of the Windows cross build, as the same imported targets the Linux build gets
# from its find modules, so the library targets link them unchanged. They are static
# archives that scripts/build-windows-deps.sh builds from Debian's packages into one prefix.
set(SORREL_WIN_DEPS ${CMAKE_SOURCE_DIR}/build-win/deps CACHE PATH
    "Prefix of the static Windows libraries (scripts/build-windows-deps.sh)")
if(NOT EXISTS ${SORREL_WIN_DEPS}/lib/libsqlite3.a)
  message(FATAL_ERROR "No Windows libraries in ${SORREL_WIN_DEPS}: run scripts/build-windows-deps.sh")
endif()

function(sorrel_windows_library target archive)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION ${SORREL_WIN_DEPS}/lib/${archive}
    INTERFACE_INCLUDE_DIRECTORIES ${SORREL_WIN_DEPS}/include)
endfunction()

sorrel_windows_library(SQLite::SQLite3 libsqlite3.a)
sorrel_windows_library(ZLIB::ZLIB libz.a)
sorrel_windows_library(JPEG::JPEG libjpeg.a)
sorrel_windows_library(PkgConfig::LIBDEFLATE libdeflate.a)

# Windows' own ODBC driver manager.
add_library(ODBC::ODBC INTERFACE IMPORTED GLOBAL)
set_target_properties(ODBC::ODBC PROPERTIES INTERFACE_LINK_LIBRARIES odbc32)

find_package(Threads REQUIRED)

# The code calls the wide-character (*W) functions of the Windows API by name; the headers
# come without the min/max macros that break std::min and friends.
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
